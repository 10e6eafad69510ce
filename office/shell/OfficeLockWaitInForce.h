#pragma once

// Test helper: the office's table wait (OfficeLockWaitMs) in force while it lives, as in the
// running office. Made before a test's station: a table keeps the wait it was opened with.

#include "office/shell/Zelmora.h"
#include "platform/db/paradox/ParadoxTable.h"

class OfficeLockWaitInForce {
public:
    OfficeLockWaitInForce() { paradox::SetDefaultLockTimeoutMs(OfficeLockWaitMs); }
    ~OfficeLockWaitInForce() { paradox::SetDefaultLockTimeoutMs(saved_); }
    OfficeLockWaitInForce(const OfficeLockWaitInForce&) = delete;
    OfficeLockWaitInForce& operator=(const OfficeLockWaitInForce&) = delete;

private:
    int saved_ = paradox::DefaultLockTimeoutMs();
};
