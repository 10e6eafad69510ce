/*
 * Holds a save's tables by entering them all in one journal before the first write. The
 * constructor turns the names into a sorted list of files, opens each and includes them in the
 * thread's current journal, making one only when there is none. The destructor commits a journal
 * made here; a nested scope made none and does nothing.
 */
#include "platform/db/sql/HeldTables.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/SaveJournal.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/OperationWaits.h"
#include "platform/db/sql/SqlSession.h"

namespace {

std::string CannotHold(const std::string& table, const std::exception& error)
{
    return "Table " + table + ": cannot be held for a save: " + error.what();
}

}  // namespace

THeldTables::THeldTables(const std::vector<std::string>& tableNames)
    : exceptionsAtStart_(std::uncaught_exceptions())
{
    std::vector<std::filesystem::path> files;
    for (const std::string& name : tableNames)
        files.push_back(ResolveTablePath(name).lexically_normal());
    std::sort(files.begin(), files.end());
    // unique drops only neighbours, so it needs the sort above and the normalised paths: a/./b.db
    // and a/b.db become one entry.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    const TOperationWaits waits;
    std::vector<std::shared_ptr<paradox::ParadoxTable>> tables;
    for (const std::filesystem::path& file : files) {
        try {
            tables.push_back(SqlSession::Current().SharedTable(file));
        } catch (const std::exception& error) {
            throw EDatabaseError(CannotHold(file.filename().string(), error), error);
        }
    }
    if (!paradox::SaveJournal::Current())
        save_ = std::make_unique<paradox::SaveJournal>();
    try {
        paradox::SaveJournal::Current()->Include(tables);
    } catch (const std::exception& error) {
        save_.reset();
        throw EDatabaseError(CannotHold(FailureSubjectOf(error), error), error);
    }
}

THeldTables::~THeldTables() noexcept(false)
{
    // The count from construction is compared, not just tested for zero, so a scope opened while
    // another exception was in flight still commits.
    const std::unique_ptr<paradox::SaveJournal> save = std::move(save_);
    // Left by an exception, the save takes its tables back as it goes.
    if (!save || std::uncaught_exceptions() > exceptionsAtStart_)
        return;
    try {
        save->Commit();
    } catch (const std::exception& error) {
        throw EDatabaseError(error.what(), error);
    }
}
