#pragma once

#include "platform/db/paradox/ParadoxTable.h"

// The lock waits of one statement or table operation, together: however many tables and steps
// it takes (its translation checked and made again, each table of a join or subquery, a
// write's locks), they end one table lock's wait (paradox::DefaultLockTimeoutMs) after it
// began, or sooner where a budget of the thread ends sooner. A table another workplace holds
// is given up once, not once a table or a step.
class TOperationWaits : public paradox::LockWaitBudget {
public:
    TOperationWaits() : LockWaitBudget(paradox::DefaultLockTimeoutMs()) {}
};
