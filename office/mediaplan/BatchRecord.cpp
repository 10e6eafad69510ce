/*
 * Keeps in a file the rows a batch replaced and wrote in AdvBlock, and later puts the old rows
 * back. WriteBatchRecord needs the finished backup, whose fingerprint it stores ahead of the rows.
 * TakeBackBatch decodes the record, checks it against the table's fields and the backup, groups
 * the rows by spot and compares each changed spot with what the table holds now. Deletes and
 * appends gather in one TTableChange and reach the table in a single commit, so a refusal at an
 * earlier step leaves AdvBlock as it was.
 */
#include "office/mediaplan/BatchRecord.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "office/advertising/AdvTables.h"
#include "office/rotation/TableChanges.h"
#include "platform/rtl/Format.h"
#include "shared/RecordFile.h"

namespace fs = std::filesystem;
using paradox::FieldType;
using paradox::Value;

namespace {

constexpr std::string_view Magic = "ZMBATCH2";
const std::string RecordName = "Запись изменений операции";
const std::string BackupName = "Файл возврата";
// AdvBlock holds only today's and coming placements (the daily clean-up moves past ones to the
// archive), 82 bytes a row: 32 MB are 400,000 placements, years of a busy station's bookings.
// A backup up to that is read for its checksum in a fraction of a second; a larger one is
// refused on its size, before it is read.
constexpr uint64_t LargestBackup = uint64_t{32} << 20;

// These numbers are written to the file as the first byte of each row, so changing them would make
// records already on disk read wrongly.
enum TBatchSide : uint8_t { bsBefore = 0, bsAfter = 1 };

// A spot of a block: its date (whole days), time of day (ms) and name.
using TSpotKey = std::tuple<int64_t, int64_t, std::string>;

// An empty Before means the batch added the spot, an empty After that it took the spot out.
struct TSpotRows {
    std::vector<paradox::Record> Before;
    std::vector<paradox::Record> After;
};

// Positions in a row, valid only for rows with the same field list as the table they were looked
// up in.
struct TKeyFields {
    size_t Date, Time, Name;
};

struct TBatchRecord {
    std::string Backup;  // the backup's fingerprint
    std::vector<paradox::FieldDef> Fields;
    std::vector<paradox::Record> Before;
    std::vector<paradox::Record> After;
};

TSpotKey KeyOf(const paradox::Record& row, const TKeyFields& at)
{
    return {row[at.Date].asInteger(), row[at.Time].asInteger(), row[at.Name].asText()};
}

// Whether the two hold the same rows, in any order.
bool SameRows(const std::vector<paradox::Record>& a, std::vector<paradox::Record> b)
{
    // With equal sizes, finding a partner for each row of `a` is enough. Each partner is struck
    // out of the copy `b`, so duplicates count: {X, X} against {X, Y} fails at the second X.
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
    // The time becomes a fraction of a day: 10:00 is 36,000,000 ms, and divided by 86,400,000 that
    // adds about 0.4167 to the date.
    return "«" + name + "» " +
           FormatDateTime("dd.mm.yy hh:nn", static_cast<double>(date) + time / 86400000.0);
}

TKeyFields KeyFieldsOf(const TTableChange& table)
{
    return {table.Field("FDate"), table.Field("FTime"), table.Field("FName")};
}

// A value as the table reads it back from its field, so that rows compare with the table's.
Value StoredForm(const Value& value, const paradox::FieldDef& field)
{
    if (value.isNull())
        return value;
    switch (field.type) {
        case FieldType::Alpha:
        case FieldType::Bytes:
            // Empty text and null are one and the same once stored, so both become null here;
            // otherwise an unchanged row could look changed.
            return value.asText().empty() ? Value() : value;
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
        case FieldType::Date:
        case FieldType::Time:
            return Value::Integer(value.asInteger());
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Bcd:
        case FieldType::Timestamp:
            return Value::Float(value.asFloat());
        case FieldType::Logical:
            return Value::Bool(value.asBool());
        default:
            return value;
    }
}

void PutValue(TRecordWriter& out, const Value& value)
{
    // The kind goes first because TakeValue needs it to know what follows. A null is this byte
    // alone.
    out.U8(static_cast<uint8_t>(value.kind()));
    switch (value.kind()) {
        case Value::Kind::Null:
            break;
        case Value::Kind::Float:
            out.F64(value.asFloat());
            break;
        case Value::Kind::Text:
            out.Text(value.asText());
            break;
        case Value::Kind::Integer:
        case Value::Kind::Bool:
            // Both kinds share one integer form; the kind byte is what lets TakeValue turn 0 or 1
            // back into a Bool.
            out.I64(value.asInteger());
            break;
    }
}

Value TakeValue(TRecordReader& in)
{
    switch (static_cast<Value::Kind>(in.U8())) {
        case Value::Kind::Null:
            return {};
        case Value::Kind::Float:
            return Value::Float(in.F64());
        case Value::Kind::Text:
            return Value::Text(in.Text());
        case Value::Kind::Integer:
            return Value::Integer(in.I64());
        case Value::Kind::Bool:
            return Value::Bool(in.I64() != 0);
    }
    in.Damaged("повреждена (неизвестный вид значения)");
}

std::string EncodeRecord(const TBlockWrite& write, const std::string& backup)
{
    TRecordWriter out;
    out.Text(backup);
    out.U64(write.Fields.size());
    for (const paradox::FieldDef& field : write.Fields) {
        out.Text(field.name);
        out.U8(static_cast<uint8_t>(field.type));
        out.I64(field.size);
    }
    // One count covers both sides; the side byte of each row tells DecodeRecord where it belongs.
    out.U64(write.Before.size() + write.After.size());
    for (const auto& [side, rows] :
         {std::pair{bsBefore, &write.Before}, std::pair{bsAfter, &write.After}})
        for (const paradox::Record& row : *rows) {
            out.U8(side);
            // No row carries its own length, so each must hold exactly one value per field. A
            // shorter row is filled up with nulls.
            for (size_t i = 0; i < write.Fields.size(); ++i)
                PutValue(out, StoredForm(i < row.size() ? row[i] : Value(), write.Fields[i]));
        }
    return out.Bytes();
}

// Reads in exactly the order EncodeRecord writes: fingerprint, fields, then rows. A change to one
// needs the same change in the other.
TBatchRecord DecodeRecord(const std::string& bytes)
{
    TRecordReader in(bytes, RecordName + " " + BatchRecordPath().string());
    TBatchRecord record;
    record.Backup = in.Text();
    const size_t fields = in.Count(10);
    for (size_t i = 0; i < fields; ++i) {
        paradox::FieldDef field;
        field.name = in.Text();
        field.type = static_cast<FieldType>(in.U8());
        field.size = static_cast<int>(in.I64());
        record.Fields.push_back(std::move(field));
    }
    // 1 + fields is the fewest bytes a row can take: its side, and a kind byte for each value when
    // all are null.
    const size_t rows = in.Count(1 + fields);
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t side = in.U8();
        if (side != bsBefore && side != bsAfter)
            in.Damaged("повреждена (неизвестная сторона строки)");
        paradox::Record row;
        for (size_t i = 0; i < fields; ++i)
            row.push_back(TakeValue(in));
        (side == bsAfter ? record.After : record.Before).push_back(std::move(row));
    }
    // Bytes left over mean the counts and the contents disagree, so the rows read so far are not
    // to be relied on.
    if (!in.AtEnd())
        in.Damaged("повреждена (лишние данные в конце)");
    return record;
}

// The spots whose rows the batch changed: every row of the record by its spot, those the
// batch left as they were dropped.
std::map<TSpotKey, TSpotRows> ChangedSpots(const TBatchRecord& record, const TKeyFields& at)
{
    std::map<TSpotKey, TSpotRows> spots;
    for (const paradox::Record& row : record.Before)
        spots[KeyOf(row, at)].Before.push_back(row);
    for (const paradox::Record& row : record.After)
        spots[KeyOf(row, at)].After.push_back(row);
    // A spot merely written again with the same rows is dropped here, so later changes to it by
    // others cannot block the take-back.
    std::erase_if(spots,
                  [](const auto& spot) { return SameRows(spot.second.Before, spot.second.After); });
    return spots;
}

// The rows a spot had before the batch are the backup's rows of that spot: a record that says
// otherwise was not written by the batch of this backup, and taking it back could delete rows
// the batch never wrote.
void CheckAgainstBackup(const std::map<TSpotKey, TSpotRows>& spots,
                        const std::vector<paradox::FieldDef>& fields, const TKeyFields& at)
{
    const auto backup =
        paradox::ParadoxTable::Open(BatchBackupPath(), {paradox::OpenMode::ReadOnly});
    const auto snapshot = backup->Snapshot();
    // Checked before any row is read: the positions in `at` fit the backup only if its fields are
    // the same.
    if (snapshot->Fields() != fields || !snapshot->Damage().empty())
        throw ERecordFile(BackupName + " " + BatchBackupPath().string() +
                          " не совпадает по структуре с таблицей или повреждён");
    std::map<TSpotKey, std::vector<paradox::Record>> before;
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        paradox::Record row = snapshot->GetRecord(id);
        const TSpotKey key = KeyOf(row, at);
        if (spots.count(key))
            before[key].push_back(std::move(row));
    }
    for (const auto& [key, rows] : spots)
        if (!SameRows(before[key], rows.Before))
            throw ERecordFile(RecordName + " " + BatchRecordPath().string() +
                              " не сходится с файлом возврата (" + SpotText(key) + ")");
}

}  // namespace

fs::path BatchRecordPath()
{
    return fs::path(AdvTablePath(kAdvBlockTable)).replace_extension(".chg");
}

fs::path BatchBackupPath()
{
    return fs::path(AdvTablePath(kAdvBlockTable)).replace_extension(".bak");
}

void WriteBatchRecord(const TBlockWrite& write, paradox::FileLayer* files)
{
    // The backup must be complete before this call. One made afterwards has another fingerprint,
    // and TakeBackBatch would refuse the record.
    const std::string backup = FileFingerprint(BatchBackupPath(), BackupName, LargestBackup);
    WriteRecordFile(BatchRecordPath(), Magic, EncodeRecord(write, backup), files);
}

bool DeleteBatchRecord()
{
    try {
        RemoveRecordFile(BatchRecordPath());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string TakeBackBatch()
{
    const fs::path path = BatchRecordPath();
    const std::optional<std::string> bytes = ReadRecordFile(path, Magic, RecordName);
    if (!bytes)
        throw ERecordFile("нет записи изменений операции " + path.string());
    const TBatchRecord saved = DecodeRecord(*bytes);
    const std::string otherBatch = RecordName + " " + path.string() +
                                   " относится к другой операции, чем файл возврата " +
                                   BatchBackupPath().string();
    // What is cheap first; the backup is read whole only when it can be the batch's.
    if (!SameFileLength(saved.Backup, BatchBackupPath(), BackupName))
        throw ERecordFile(otherBatch + " (другой размер файла)");
    TTableChange table(AdvTablePath(kAdvBlockTable));
    // The key positions come from the table but are applied to the record's rows too, so the
    // fields must agree in order as well as in type.
    if (saved.Fields != table.Snapshot().Fields())
        throw ERecordFile("структура записи изменений не совпадает с таблицей");
    // Equal length does not prove equal contents, so the checksum is compared as well.
    if (saved.Backup != FileFingerprint(BatchBackupPath(), BackupName, LargestBackup))
        throw ERecordFile(otherBatch);
    const TKeyFields at = KeyFieldsOf(table);
    const std::map<TSpotKey, TSpotRows> spots = ChangedSpots(saved, at);
    CheckAgainstBackup(spots, saved.Fields, at);

    // Ids rather than rows are kept, since Delete needs them. A spot that has no rows now gets an
    // empty list from now[key] below.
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
        // Rows equal to After are the batch's own and can be replaced. For a spot it took out,
        // After and the current rows are both empty: nothing is deleted and the old rows are
        // appended. After and Before cannot both match, because ChangedSpots dropped the spots
        // where they are equal.
        if (SameRows(current, rows.After)) {
            for (const size_t id : now[key])
                table.Delete(id);
            for (const paradox::Record& row : rows.Before)
                table.Append(row);
        } else if (!SameRows(current, rows.Before)) {
            // Rows equal to Before are left alone: the batch stopped before its write, or the spot
            // is already as it was. Anything else is a later change.
            changedSince.push_back(SpotText(key));
        }
    }
    // One such spot stops the whole take-back: returning here skips the commit, so the deletes and
    // appends gathered above are never written. The map orders spots by date, time and name, so
    // with X and Y of one block both changed, the answer names X and adds "и ещё 1".
    if (!changedSince.empty())
        return changedSince.front() +
               (changedSince.size() > 1 ? " и ещё " + std::to_string(changedSince.size() - 1) : "");
    CommitTableChanges({&table});
    return {};
}
