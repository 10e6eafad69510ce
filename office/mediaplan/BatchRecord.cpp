#include "office/mediaplan/BatchRecord.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <vector>

#include "office/advertising/AdvTables.h"
#include "office/rotation/TableChanges.h"
#include "platform/rtl/Format.h"

namespace fs = std::filesystem;

namespace {

// The column that tells the record's two sides apart.
constexpr const char* SideField = "FBatchSide";
enum TBatchSide : int64_t { bsBefore = 0, bsAfter = 1 };

// A spot of a block: its date (whole days), time of day (ms) and name.
using TSpotKey = std::tuple<int64_t, int64_t, std::string>;

struct TSpotRows {
    std::vector<paradox::Record> Before;
    std::vector<paradox::Record> After;
};

struct TKeyFields {
    size_t Date, Time, Name;
};

TSpotKey KeyOf(const paradox::Record& row, const TKeyFields& at)
{
    return {row[at.Date].asInteger(), row[at.Time].asInteger(), row[at.Name].asText()};
}

// Whether the two hold the same rows, in any order.
bool SameRows(const std::vector<paradox::Record>& a, std::vector<paradox::Record> b)
{
    if (a.size() != b.size())
        return false;
    for (const paradox::Record& row : a) {
        const auto match = std::find(b.begin(), b.end(), row);
        if (match == b.end())
            return false;
        b.erase(match);
    }
    return true;
}

std::string SpotText(const TSpotKey& key)
{
    const auto& [date, time, name] = key;
    return "«" + name + "» " +
           FormatDateTime("dd.mm.yy hh:nn", static_cast<double>(date) + time / 86400000.0);
}

TKeyFields KeyFieldsOf(const TTableChange& table)
{
    return {table.Field("FDate"), table.Field("FTime"), table.Field("FName")};
}

}  // namespace

fs::path BatchRecordPath()
{
    return fs::path(AdvTablePath(kAdvBlockTable)).replace_extension(".chg");
}

void WriteBatchRecord(const TBlockWrite& write)
{
    const fs::path path = BatchRecordPath();
    fs::path part = path;
    part += ".part";
    fs::remove(part);
    std::vector<paradox::FieldDef> fields = write.Fields;
    fields.push_back({SideField, paradox::FieldType::Short, 2});
    paradox::ParadoxTable::Create(part, fields);
    {
        const auto table = paradox::ParadoxTable::Open(part);
        paradox::WriteStatement statement(*table);
        for (const auto& [side, rows] :
             {std::pair{bsBefore, &write.Before}, std::pair{bsAfter, &write.After}})
            for (paradox::Record row : *rows) {
                row.resize(write.Fields.size());
                row.push_back(paradox::Value::Integer(side));
                statement.Append(row);
            }
        statement.Commit();
    }
    fs::rename(part, path);
}

bool DeleteBatchRecord()
{
    std::error_code error;
    fs::remove(BatchRecordPath(), error);
    return !error;
}

std::string TakeBackBatch()
{
    const fs::path path = BatchRecordPath();
    if (!fs::exists(path))
        throw std::runtime_error("нет записи изменений операции " + path.string());
    const auto saved = paradox::ParadoxTable::Open(path, {paradox::OpenMode::ReadOnly});
    TTableChange table(AdvTablePath(kAdvBlockTable));
    std::vector<paradox::FieldDef> fields = table.Snapshot().Fields();
    fields.push_back({SideField, paradox::FieldType::Short, 2});
    if (saved->Fields() != fields)
        throw std::runtime_error("структура записи изменений не совпадает с таблицей");
    const TKeyFields at = KeyFieldsOf(table);

    // The spots the batch changed, with their rows on either side.
    std::map<TSpotKey, TSpotRows> spots;
    for (size_t id = 0; id < saved->RecordCount(); ++id) {
        paradox::Record row = saved->GetRecord(id);
        const bool after = row.back().asInteger() == bsAfter;
        row.pop_back();
        TSpotRows& rows = spots[KeyOf(row, at)];
        (after ? rows.After : rows.Before).push_back(std::move(row));
    }
    std::erase_if(spots,
                  [](const auto& spot) { return SameRows(spot.second.Before, spot.second.After); });

    std::map<TSpotKey, std::vector<size_t>> now;
    for (size_t id = 0; id < table.Snapshot().RecordCount(); ++id) {
        const TSpotKey key = KeyOf(table.Snapshot().GetRecord(id), at);
        if (spots.count(key))
            now[key].push_back(id);
    }
    std::vector<std::string> changedSince;
    for (const auto& [key, rows] : spots) {
        std::vector<paradox::Record> current;
        for (const size_t id : now[key])
            current.push_back(table.Snapshot().GetRecord(id));
        if (SameRows(current, rows.After)) {
            for (const size_t id : now[key])
                table.Delete(id);
            for (const paradox::Record& row : rows.Before)
                table.Append(row);
        } else if (!SameRows(current, rows.Before)) {
            changedSince.push_back(SpotText(key));
        }
    }
    if (!changedSince.empty())
        return changedSince.front() +
               (changedSince.size() > 1 ? " и ещё " + std::to_string(changedSince.size() - 1) : "");
    CommitTableChanges({&table});
    return {};
}
