#include "shared/station/DataBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/TableRebuild.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/ParadoxVtab.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/ProgramKind.h"
#include "shared/ZMLanguage.h"
#include "shared/station/RepTables.h"
#include "shared/station/TablePaths.h"

// ---------------------------------------------------------------------------------------
// Fill ratios

double GetParadoxFillRatio(const std::string& path)
{
    if (path.empty())
        return -1;
    // Only the header is read, so the file is opened for reading alone.
    std::ifstream file(ResolveStoredPath(path), std::ios::binary);
    if (!file)
        return -1;
    unsigned char header[18];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
        return -1;
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    if (fileSize < 0)
        return -1;

    auto u16 = [&](int offset) { return unsigned(header[offset] | header[offset + 1] << 8); };
    const unsigned recordSize = u16(0);
    const unsigned headerSize = u16(2);
    const unsigned blockKb = header[5];
    const int32_t records = int32_t(uint32_t(header[6]) | uint32_t(header[7]) << 8 |
                                    uint32_t(header[8]) << 16 | uint32_t(header[9]) << 24);
    const unsigned fileBlocks = u16(12);

    if (fileSize - std::streamoff(headerSize) < 0 || recordSize == 0)
        return -1;
    // A block's first 6 bytes hold its links, so fewer records fit than the block size alone
    // suggests; counting them in would call a full table partly empty.
    const int64_t perBlock = (int64_t(blockKb) * 1024 - 6) / recordSize;
    if (perBlock < 1)
        return 0;
    const int64_t needed = records / perBlock + (records % perBlock != 0 ? 1 : 0);
    if ((records >= 1 || needed >= 2) && fileBlocks > 0)
        return 1.0 - double(needed) / double(fileBlocks);
    return 0;
}

double GetTableFillRatio(int number, const std::string& tableName)
{
    std::string path;
    if (number == kEditListTable)
        path = GetTablePath(kEditListTable);
    else if (number == kReportTable)
        path = GetRepTableName(kReportTable, Date());
    else
        path = JoinTableFolder(GetTableFolders().bases, tableName + ".db");
    return GetParadoxFillRatio(path);
}

// ---------------------------------------------------------------------------------------
// What the table operations show on the way

TDataBaseUi& DataBaseUi()
{
    static TDataBaseUi ui;
    return ui;
}

TModalResult DataBaseMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    if (Lang)
        return Lang->ShowTextDlg(text, type, buttons);
    MessageDialogRequest request;
    request.text = text;
    request.type = type;
    request.buttons = buttons;
    for (int button = 0; button < MsgDlgBtnCount; ++button)
        request.captions[size_t(button)] = StandardButtonCaption(TMsgDlgBtn(button));
    return Dialogs().MessageDialog(request);
}

void DataBaseIdleStep()
{
    if (DataBaseUi().idleStep)
        DataBaseUi().idleStep(false);
    else
        IdleStep(false);
}

namespace {

void IdleStepOnce()
{
    DataBaseIdleStep();
}

void DelayMs(int ms)
{
    if (DataBaseUi().delay)
        DataBaseUi().delay(ms);
    else
        Delay(ms);
}

void CloseSplash()
{
    if (DataBaseUi().closeSplash)
        DataBaseUi().closeSplash();
}

void SetSplashStatus(const std::string& text)
{
    if (DataBaseUi().setSplashStatus)
        DataBaseUi().setSplashStatus(text);
}

void ShowProgress(const std::string& text, int percent)
{
    if (DataBaseUi().showProgress)
        DataBaseUi().showProgress(text, percent);
}

void ShowErrorBox(const std::string& text)
{
    DataBaseMessage(text, mtError, mbOKOnly);
}

// A column name of a table file in a statement. The file may come from anywhere, so a name
// that is not a plain word is quoted, and cannot reach beyond its own DROP line.
std::string ColumnNameForSql(const std::string& name)
{
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    return plain ? name : "\"" + StringReplaceAll(name, "\"", "\"\"") + "\"";
}

// The file-name part of a path written either way.
std::string FileNamePart(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The folder part of a path, with its separator.
std::string FolderPart(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The CREATE TABLE statement of a catalogue entry, one line per column.
void AddCreateStatement(TQuery& query, const std::string& path, const TTableDescriptor& table)
{
    query.SQL.Add("Create TABLE " + Quoted(path) + " (");
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const TTableFieldDef& field = table.fields[i];
        std::string line =
            CharLeft(field.name + " ", 21) + TableFieldSqlType(field.typeCode);
        line += i + 1 < table.fields.size() ? "," : ");";
        query.SQL.Add(line);
    }
}

const char kUseStyleSeedColumns[] = "FType,FName,FSlipping,FCategorySlip,FProtectName";
const char* const kUseStyleSeedRows[] = {
        R"(0,"Архив",499,"","Default")",
        R"(0,"Горячая ротация",50,"Архив","Горячая Ротация")",
        R"(1,"Acid","","","")",
        R"(1,"Blues","","","")",
        R"(1,"Chanson","","","")",
        R"(1,"Classical","","","")",
        R"(1,"Comedy","","","")",
        R"(1,"Country","","","")",
        R"(1,"Disco","","","")",
        R"(1,"Folklore","","","")",
        R"(1,"Heavy Metal","","","")",
        R"(1,"Hip-Hop","","","")",
        R"(1,"Instrumental","","","")",
        R"(1,"Jazz","","","")",
        R"(1,"Pop","","","")",
        R"(1,"Rap","","","")",
        R"(1,"Rave","","","")",
        R"(1,"Retro","","","")",
        R"(1,"Rock","","","")",
        R"(1,"Rock-n-Roll","","","")",
        R"(1,"Techno","","","")",
        R"(1,"Other","","","")",
        R"(2,"Счастливый","","","")",
        R"(2,"Веселый","","","")",
        R"(2,"Нейтральный","","","")",
        R"(2,"Грустный","","","")",
        R"(2,"Несчастный","","","")",
        R"(3,"Русский","","","")",
        R"(3,"Английский","","","")",
        R"(3,"Другое","","","")",
        R"(4,"Мужской","","","")",
        R"(4,"Женский","","","")",
        R"(4,"Группа","","","")",
        R"(4,"Другое","","","")",
};

const char kProtectSeedColumns[] = "FName,FNumber,FType,FValue,FParm1,FParm2";
const char* const kProtectSeedRows[] = {
        R"("Горячая Ротация",0,0,10,"","")",
        R"("--[COMMON]--",0,0,10,"","")",
        R"("Default",0,0,20,"","")",
};

const char kAdvClientSeedColumns[] = "FName,FShortName,FPayTable";
const char* const kAdvClientSeedRows[] = {
    R"("Реклама нашей радиостанции","Своя реклама","Default")",
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation and seed rows

namespace {

// The CREATE TABLE statement of the catalogue's table `number` at the path; false when the
// catalogue has no such table.
bool AddCreateStatement(TQuery& query, const std::string& path, int number)
{
    auto descriptor = GetTableDescriptor(number);
    if (!descriptor)
        return false;
    query.SQL.Clear();
    AddCreateStatement(query, path, *descriptor);
    FreeTableDescriptor(descriptor);
    return true;
}

}  // namespace

void MakeTable(const std::string& path, int number)
{
    TQuery query;
    if (!AddCreateStatement(query, path, number))
        throw EDatabaseError(path + ": the catalogue has no table " + std::to_string(number));
    query.ExecSQL();
    SeedTableRows(query, path, number);
}

bool CreateTable(const std::string& path, int number)
{
    TQuery query;
    if (!AddCreateStatement(query, path, number))
        return false;
    try {
        query.ExecSQL();
    } catch (const std::exception& error) {
        if (IsOfficeProgram())  // the studio keeps its start-up window up
            CloseSplash();
        ShowErrorBox(std::string("Ошибка работы с Базой данных!\r") + FailureText(error) + "\r" +
                     "\r" + "Возможные решения проблемы:" + "\r" + "1. Перезагрузите компьютер" +
                     "\r" + "2. Проверьте установки путей к базам данных" + "\r" +
                     "3. Переустановите BDE (Borland Database Engine)" + "\r" +
                     "4. Свяжитесь с автором программы для разрешения проблемы");
        return false;
    }
    SeedTableRows(query, path, number);
    return true;
}

void SeedTableRows(TQuery& query, const std::string& path, int number)
{
    auto insertAll = [&](const char* columns, auto& rows) {
        for (const char* values : rows)
            InsertSeedRow(query, path, columns, values);
    };
    if (number == 4)
        insertAll(kUseStyleSeedColumns, kUseStyleSeedRows);
    else if (number == 6)
        insertAll(kProtectSeedColumns, kProtectSeedRows);
    else if (number == 33)
        insertAll(kAdvClientSeedColumns, kAdvClientSeedRows);
}

void InsertSeedRow(TQuery& query, const std::string& path, const std::string& columns,
                   const std::string& values)
{
    query.Close();
    query.SQL.Clear();
    query.SQL.Add("INSERT INTO " + Quoted(path));
    query.SQL.Add("(" + columns + ")");
    query.SQL.Add("VALUES (" + values + ");");
    query.ExecSQL();
    query.SQL.Clear();
}

// ---------------------------------------------------------------------------------------
// Structure check and upgrade

bool IsFieldTypeCompatible(TFieldType fieldClass, int dataSize, uint8_t typeCode)
{
    switch (typeCode) {
    case tcBoolean:
        return fieldClass == TFieldType::ftBoolean;
    case tcNumeric:
    case tcFloat:
        return fieldClass == TFieldType::ftFloat;
    case tcDate:
        return fieldClass == TFieldType::ftDate;
    case tcTime:
        return fieldClass == TFieldType::ftTime;
    case tcSmallInt:
        return fieldClass == TFieldType::ftSmallint;
    case tcInteger:
        return fieldClass == TFieldType::ftInteger;
    case tcChar32:
    case tcChar40:
    case tcChar64:
    case tcChar128:
    case tcChar192:
    case tcChar16:
    case tcChar160: {
        static const int kLengths[tcTypeCodeCount] = {0, 0, 0, 0, 0, 32, 40, 64, 128, 192, 16,
                                                      0, 0, 0, 160};
        return fieldClass == TFieldType::ftString && dataSize == kLengths[typeCode] + 1;
    }
    default:  // AutoInc and codes past the table match anything
        return true;
    }
}

void ShowConvertProgress(const std::string& text, int percent)
{
    const std::string status = Format("Convert %s %3d%%... Wait", {FileNamePart(text), percent});
    // The office splash line holds 64 characters; the studio's start-up line takes it whole.
    SetSplashStatus(IsOfficeProgram() ? CharLeft(status, 64) : status);
    IdleStepOnce();
}

int CheckTableStructure(const std::string& path, int number, std::exception_ptr* openFailure)
{
    IdleStepOnce();
    if (path.empty() || number < 0 || number >= kTableCount)
        return -1;
    auto descriptor = GetTableDescriptor(number);

    // A read-only copy (restored from a CD, say) must become writable to be upgraded.
    const std::filesystem::path file = ResolveTablePath(path);
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored))
        std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);

    std::vector<TFieldDef> existing;
    try {
        TTable table;
        table.TableName = path;
        table.Open();
        existing.assign(table.FieldDefs().begin(), table.FieldDefs().end());
        table.Close();
    } catch (const std::exception& error) {
        if (openFailure)
            *openFailure = std::current_exception();
        return FailureCauseOf(error) == TFailureCause::Locked ? TableHeldByAnother : 1;
    }

    bool rebuildNeeded = false;
    std::vector<bool> matched(existing.size(), false);
    std::vector<std::string> lines;
    for (const TTableFieldDef& field : descriptor->fields) {
        bool found = false;
        for (size_t i = 0; i < existing.size(); ++i) {
            if (!SameText(existing[i].Name, field.name))
                continue;
            found = true;
            matched[i] = true;
            if (!IsFieldTypeCompatible(existing[i].DataType, existing[i].DataSize,
                                       field.typeCode))
                rebuildNeeded = true;
            break;
        }
        if (!found)
            lines.push_back("ADD " + field.name + " " + TableFieldSqlType(field.typeCode) + ",");
    }
    for (size_t i = 0; i < existing.size(); ++i)
        if (!matched[i])
            lines.push_back("DROP " + ColumnNameForSql(existing[i].Name) + ",");

    if (!lines.empty()) {
        SetSplashStatus("Convert base " + FileNamePart(path) + "... Wait");
        DelayMs(5);
        lines.back().back() = ';';
        TQuery query;
        query.SQL.Add("ALTER TABLE " + Quoted(path));
        for (const std::string& line : lines)
            query.SQL.Add(line);
        try {
            query.ExecSQL();
        } catch (const std::exception& error) {
            ShowErrorBox(std::string("Произошла ошибка при работе c BDE! \r") + FailureText(error));
            return 2;
        }
    }

    IdleStepOnce();
    if (rebuildNeeded) {
        DelayMs(10);
        // A table left with a column of the wrong type or size is not upgraded, whatever
        // the copy's fate: the caller hears of it.
        if (!RebuildTable(path, number, false))
            return 2;
    }
    FillNewFieldDefaults(path, number);
    return 0;
}

void FillNewFieldDefaults(const std::string& path, int number)
{
    auto descriptor = GetTableDescriptor(number);
    if (!descriptor)
        return;
    // One UPDATE per defaulted column: every empty cell gets the default in one atomic
    // statement instead of one write per row.
    for (const TTableFieldDef& field : descriptor->fields) {
        if (field.defaultValue.empty())
            continue;
        try {
            TQuery query;
            query.SQL.Add("UPDATE " + Quoted(path));
            query.SQL.Add("SET " + field.name + " = :Def");
            query.SQL.Add("WHERE " + field.name + " IS NULL");
            TParam& value = query.ParamByName("Def");
            switch (field.typeCode) {
            case tcBoolean:
                value.SetAsBoolean(SameText(field.defaultValue, "True"));
                break;
            case tcSmallInt:
            case tcInteger:
                value.SetAsInteger(StrToInt(field.defaultValue));
                break;
            case tcNumeric:
            case tcFloat:
                value.SetAsFloat(StrToFloat(field.defaultValue));
                break;
            default:
                value.SetAsString(field.defaultValue);
                break;
            }
            query.ExecSQL();
        } catch (const std::exception&) {
            return;  // a table that cannot be written keeps its empty cells
        }
    }
}

// ---------------------------------------------------------------------------------------
// Rebuild

namespace {

using paradox::FieldType;
using paradox::Value;

constexpr int64_t kMsPerDay = 86400000;

// The time of day of a TDateTime in whole milliseconds.
int64_t MsOfDay(TDateTime value)
{
    int64_t ms = std::llround(std::fabs(value - std::trunc(value)) * double(kMsPerDay));
    return std::min(ms, kMsPerDay - 1);
}

// A whole number that fits the column, else nothing (the cell stays empty).
std::optional<Value> FittingInteger(int64_t value, uint8_t typeCode)
{
    const int64_t limit = typeCode == tcSmallInt ? 32767 : 2147483647;
    if (value < -limit || value > limit)
        return std::nullopt;
    return Value::Integer(value);
}

// A value of the old table as the catalogue column of `typeCode` takes it, the way the
// engine's field objects convert between classes. Nothing when it cannot be converted:
// the cell of the copy then stays empty.
std::optional<Value> ConvertForColumn(const Value& source, FieldType sourceType,
                                      uint8_t typeCode)
{
    if (source.isNull())
        return Value();
    const bool sourceIsText = source.kind() == Value::Kind::Text;
    switch (typeCode) {
    case tcBoolean:
        if (sourceIsText) {
            if (SameText(source.asText(), "True") || SameText(source.asText(), "T"))
                return Value::Bool(true);
            if (SameText(source.asText(), "False") || SameText(source.asText(), "F"))
                return Value::Bool(false);
            return std::nullopt;
        }
        return Value::Bool(source.asBool());
    case tcDate:
        switch (sourceType) {
        case FieldType::Date:
            return source;
        case FieldType::Timestamp:
            return Value::Integer(int64_t(std::trunc(source.asFloat())));
        case FieldType::Alpha: {
            TDateTime date;
            if (TryStrToDate(source.asText(), date))
                return Value::Integer(int64_t(std::trunc(date)));
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    case tcTime:
        switch (sourceType) {
        case FieldType::Time:
            return source;
        case FieldType::Short: {
            // Older tables kept these durations as whole minutes.
            const int64_t minutes = source.asInteger();
            if (minutes < 0 || minutes >= 24 * 60)
                return std::nullopt;
            return Value::Integer(minutes * 60000);
        }
        case FieldType::Timestamp:
            return Value::Integer(MsOfDay(source.asFloat()));
        case FieldType::Date:
            return Value::Integer(0);
        case FieldType::Alpha: {
            TDateTime time;
            if (TryStrToTime(source.asText(), time))
                return Value::Integer(MsOfDay(time));
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    case tcChar32:
    case tcChar40:
    case tcChar64:
    case tcChar128:
    case tcChar192:
    case tcChar16:
    case tcChar160:
        switch (sourceType) {
        case FieldType::Alpha:
        case FieldType::Memo:
        case FieldType::FormattedMemo:
            return source;
        case FieldType::Logical:
            return Value::Text(source.asBool() ? "True" : "False");
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
            return Value::Text(IntToStr(source.asInteger()));
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Bcd:
            return Value::Text(FloatToStr(source.asFloat()));
        case FieldType::Date:
            return Value::Text(DateToStr(TDateTime(source.asInteger())));
        case FieldType::Time:
            return Value::Text(TimeToStr(double(source.asInteger()) / double(kMsPerDay)));
        case FieldType::Timestamp:
            return Value::Text(DateTimeToStr(source.asFloat()));
        default:
            return std::nullopt;
        }
    case tcFloat:
    case tcNumeric:
        switch (sourceType) {
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Bcd:
        case FieldType::Timestamp:
            return Value::Float(source.asFloat());
        case FieldType::Date:
            return Value::Float(double(source.asInteger()));
        case FieldType::Time:
            return Value::Float(double(source.asInteger()) / double(kMsPerDay));
        case FieldType::Alpha: {
            double number;
            if (TryStrToFloat(source.asText(), number))
                return Value::Float(number);
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    case tcSmallInt:
    case tcInteger:
        switch (sourceType) {
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
        case FieldType::Logical:
            return FittingInteger(source.asInteger(), typeCode);
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Bcd: {
            const double number = std::round(source.asFloat());
            if (!(std::fabs(number) <= 2147483647.0))
                return std::nullopt;
            return FittingInteger(int64_t(number), typeCode);
        }
        case FieldType::Alpha: {
            int number;
            if (TryStrToInt(Trim(source.asText()), number))
                return FittingInteger(number, typeCode);
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    default:  // AutoInc and codes past the table are numbered or left by the engine
        return Value();
    }
}

// Orders record numbers by the key columns the way ORDER BY does: blanks first, numbers by
// value, texts in code page 1251 byte order.
int CompareValues(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    if (a.kind() == Value::Kind::Text || b.kind() == Value::Kind::Text)
        return CompareCp1251(a.asText(), b.asText());
    const double x = a.asFloat();
    const double y = b.asFloat();
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::vector<size_t> KeyOrder(const paradox::TableSnapshot& rows, const std::string& key,
                             const paradox::ParadoxTable& table)
{
    std::vector<size_t> keyFields;
    std::string rest = key;
    for (size_t comma; !rest.empty(); rest = comma == std::string::npos ? "" : rest.substr(comma + 1)) {
        comma = rest.find(',');
        if (auto index = table.FindField(Trim(rest.substr(0, comma))))
            keyFields.push_back(*index);
    }
    std::vector<size_t> order(rows.RecordCount());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t field : keyFields) {
            const int c = CompareValues(rows.Get(a, field), rows.Get(b, field));
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    return order;
}

void DeleteTableQuietly(const std::filesystem::path& file)
{
    try {
        paradox::DeleteTable(file);
    } catch (const std::exception&) {
        // a copy that cannot be removed now is removed by the next rebuild
    }
}

void ReportProgress(bool withProgressWindow, const std::string& caption, int percent)
{
    if (withProgressWindow)
        ShowProgress(caption, percent);
    else
        ShowConvertProgress(caption, percent);
}

// The fields the catalogue's CREATE statement makes, for a copy of the table at `path`.
std::vector<paradox::FieldDef> CatalogueFields(const std::string& path,
                                               const TTableDescriptor& table)
{
    TQuery create;
    AddCreateStatement(create, path, table);
    std::vector<paradox::FieldDef> fields;
    for (const SqlColumn& column : SqlSession::Current().Prepare(create.SQL.Text()).columns)
        fields.push_back(EngineFieldOf(column));
    return fields;
}

// How the catalogue fills a rebuilt copy: each catalogue column converted from the old
// column of its name, in key order with the progress window, progress every 200 records.
paradox::RebuildOptions CatalogueCopy(const TTableDescriptor& table,
                                      const std::vector<paradox::FieldDef>& fields,
                                      bool withProgressWindow)
{
    paradox::RebuildOptions copy;
    copy.convert = [&table, &fields](const paradox::ParadoxTable& old,
                                     const paradox::TableSnapshot& rows, size_t id) {
        paradox::Record values(fields.size());
        for (size_t to = 0; to < fields.size(); ++to) {
            const uint8_t typeCode = table.fields[to].typeCode;
            const auto from = old.FindField(fields[to].name);
            if (!from || typeCode == tcAutoInc || typeCode >= tcTypeCodeCount)
                continue;
            try {
                const FieldType type = old.Fields()[*from].type;
                if (auto converted = ConvertForColumn(rows.Get(id, *from), type, typeCode))
                    values[to] = *converted;
            } catch (const std::exception&) {
                // a value that cannot be read or converted leaves its cell empty
            }
        }
        return values;
    };
    if (withProgressWindow && !table.key.empty())
        copy.order = [&table](const paradox::ParadoxTable& old, const paradox::TableSnapshot& rows) {
            return KeyOrder(rows, table.key, old);
        };
    copy.progress = [&table, withProgressWindow](size_t copied, size_t total) {
        if (copied % 200 != 0)
            return;
        ReportProgress(withProgressWindow, table.description,
                       int(copied * 100 / std::max<size_t>(total, 1)));
        IdleStepOnce();
    };
    return copy;
}

// The copy's place, Temp inside the table's folder, made ready: false after the error box
// when the folder cannot be made or an earlier copy cannot be deleted.
bool PrepareCopyPlace(const std::string& tempFolder, const std::string& copyPath)
{
    std::error_code error;
    const std::filesystem::path tempFolderOnDisk = ResolveStoredPath(tempFolder);
    std::filesystem::create_directories(tempFolderOnDisk, error);
    if (!std::filesystem::is_directory(tempFolderOnDisk, error)) {
        ShowErrorBox("Не могу создать папку " + tempFolder);
        return false;
    }
    const std::filesystem::path copyFile = ResolveTablePath(copyPath);
    SqlSession::Current().Forget(copyFile);
    if (std::filesystem::exists(copyFile, error)) {
        DeleteTableQuietly(copyFile);
        if (std::filesystem::exists(copyFile, error)) {
            ShowErrorBox("Не могу удалить файл предыдущего архивирования: " + copyPath);
            return false;
        }
    }
    return true;
}

}  // namespace

bool RebuildTable(const std::string& path, int number, bool withProgressWindow)
{
    const std::filesystem::path file = ResolveTablePath(path);
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return true;
    auto descriptor = GetTableDescriptor(number);
    if (!descriptor)
        return false;

    const std::string tempFolder = FolderPart(path) + "Temp";
    const std::string copyPath = JoinTableFolder(tempFolder, FileNamePart(path));
    if (!PrepareCopyPlace(tempFolder, copyPath))
        return false;
    // Where the old file steps aside on a file system that cannot exchange two names. An
    // old step-aside copy that cannot be removed stops the rebuild before anything is made.
    std::filesystem::path bak = file;
    bak.replace_extension(".bak");
    if (std::filesystem::exists(bak, error)) {
        std::filesystem::remove(bak, error);
        if (std::filesystem::exists(bak, error))
            return false;
    }
    std::vector<paradox::FieldDef> fields;
    try {
        fields = CatalogueFields(copyPath, *descriptor);
    } catch (const std::exception&) {
        return false;
    }

    const std::string caption = descriptor->description;
    ReportProgress(withProgressWindow, caption, 0);
    DelayMs(10);

    // The statements of this thread must not keep the old file or the copy open across the
    // swap.
    const std::filesystem::path copyFile = ResolveTablePath(copyPath);
    SqlSession::Current().Forget(file);
    SqlSession::Current().Forget(copyFile);
    paradox::RebuildOptions copy = CatalogueCopy(*descriptor, fields, withProgressWindow);
    copy.copyFile = copyFile;
    copy.asideFile = bak;
    bool rebuilt = true;
    try {
        paradox::RebuildTable(file, fields, copy);
    } catch (const std::exception&) {
        rebuilt = false;  // the old table stays as it was
    }
    if (withProgressWindow)
        ShowProgress("", -1);
    else if (rebuilt)
        ShowConvertProgress(caption, 100);
    FreeTableDescriptor(descriptor);
    DelayMs(10);
    SqlSession::Current().Forget(file);
    return rebuilt;
}
