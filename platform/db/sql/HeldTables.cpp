#include "platform/db/sql/HeldTables.h"

#include <algorithm>
#include <filesystem>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlSession.h"

THeldTables::THeldTables(const std::vector<std::string>& tableNames)
{
    std::vector<std::filesystem::path> files;
    for (const std::string& name : tableNames)
        files.push_back(ResolveTablePath(name).lexically_normal());
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const std::filesystem::path& file : files) {
        try {
            std::shared_ptr<paradox::ParadoxTable> table = SqlSession::Current().SharedTable(file);
            table->HoldExclusive();
            held_.push_back(std::move(table));
        } catch (const std::exception& error) {
            LetGo();
            throw EDatabaseError("Table " + file.filename().string() +
                                     ": cannot be held for a save: " + error.what(),
                                 error);
        }
    }
}

THeldTables::~THeldTables()
{
    LetGo();
}

void THeldTables::LetGo()
{
    for (auto table = held_.rbegin(); table != held_.rend(); ++table)
        (*table)->LetGoExclusive();
    held_.clear();
}
