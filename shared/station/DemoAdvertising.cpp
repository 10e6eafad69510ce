/*
 * Gives a station without advertising of its own a small working set of it. MakeDemoAdvertising
 * drives the steps: it creates missing tables, stops if the station already has advertising,
 * writes the tone files, and only then adds rows. The rows refer to one another by name, by group
 * and by order number with year, so the constants shared between the steps hold the set together.
 * TDemoTable writes short tables field by field, while TRowBatch fills the long hour-by-hour ones.
 */
#include "shared/station/DemoAdvertising.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/db/sql/Table.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/DataBase.h"
#include "shared/station/DemoTone.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

// Stored in the order row and repeated in each placement. Together with the year it is the link
// between the two, so both must use this constant.
constexpr int kDemoOrder = 1;
// Compared with FShortName as a whole string, so it has to equal the seeded row's text exactly.
// Otherwise a fresh station would look as if it had a client and would get no demo.
constexpr const char* kOwnAdvertisingClient = "Своя реклама";

struct DemoFile {
    const char* name;
    const char* file;  // stored path: relative to its folder, upper case, leading "\"
    double seconds;
    double frequency;
    const char* advertises;  // spots only
};

// Placements name a spot by its `name`, which is also the FName of its row. Any two neighbours in
// the cycle last 12 + 15, 10 + 12 or 15 + 10 seconds, at most 27 of the block template's 40.
constexpr DemoFile kSpots[] = {
    {"Кофе с собой", "\\КОФЕЙНЯ ЗЕРНО\\КОФЕ.WAV", 12, 523.25, "Кофе на вынос"},
    {"Завтраки до полудня", "\\КОФЕЙНЯ ЗЕРНО\\ЗАВТРАКИ.WAV", 15, 587.33, "Завтраки"},
    {"Скидка студентам", "\\КОФЕЙНЯ ЗЕРНО\\СКИДКА.WAV", 10, 659.25, "Скидки"},
};
constexpr DemoFile kStart = {"Рекламный влёт", "\\ВЛЕТ.WAV", 3, 784, ""};
constexpr DemoFile kEnd = {"Рекламный вылет", "\\ВЫЛЕТ.WAV", 3, 698.46, ""};
constexpr DemoFile kFillers[] = {
    {"Добивка 5 с", "\\ДОБИВКА5.WAV", 5, 330, ""},
    {"Добивка 8 с", "\\ДОБИВКА8.WAV", 8, 294, ""},
};

// The tables the demo writes, each created from the catalogue when it is missing.
constexpr int kTables[] = {kAdvClientTable, kAdvOrderTable,   kAdvRollTable,   kAdvShapeTable,
                           kAdvNetTable,    kAdvBlockTable,   kAdvStartsTable, kAdvEndsTable,
                           kAdvAddsTable,   kAdvAddShapeTable, kAdvAgentTable, kAdvCostTable};

// One open table, written through its current row: Append, then fields by name, then Post. The
// constructor opens the table by its catalogue number and does not create it, so the table must
// exist by then.
class TDemoTable {
public:
    explicit TDemoTable(int number)
    {
        table_.TableName = GetTablePath(number);
        table_.Open();
    }
    bool Empty() const { return table_.RecordCount() == 0; }
    // Whether a row's text column holds anything but the given value.
    bool HasOtherThan(const char* column, const std::string& value)
    {
        // The field is looked up once and read again after each Next, as it gives the value of
        // whichever row is current. A table without rows yields false.
        TField& field = table_.FieldByName(column);
        for (table_.First(); !table_.Eof(); table_.Next())
            if (field.AsString() != value)
                return true;
        return false;
    }
    void Append() { table_.Append(); }
    TField& operator[](const char* name) { return table_.FieldByName(name); }
    void Post() { table_.Post(); }

private:
    TTable table_;
};

// Returns an empty string on success, otherwise the reason, which MakeDemoAdvertising passes
// straight to its caller.
std::string WriteTone(const std::filesystem::path& folder, const DemoFile& file)
{
    return WriteDemoTone(folder, file.file, file.seconds, file.frequency);
}

// A row of the stings' and fillers' tables (one layout).
void AddElement(TDemoTable& t, const DemoFile& file)
{
    // The group written here is the one that the block template names in FStartG and FEndG and the
    // fill-up template in FMainC. A different group would leave those templates pointing at no
    // demo element.
    t.Append();
    t["FGroup"].SetAsString(kDemoAdvGroup);
    t["FName"].SetAsString(file.name);
    t["FPath"].SetAsString(file.file);
    t["FTime"].SetAsDateTime(SecondsToTime(file.seconds));
    t["FStartVol"].SetAsInteger(100);
    t["FEndVol"].SetAsInteger(100);
    t.Post();
}

// Adds the client and the agent before the order that names them. The order's FClient and FAgent
// repeat the same constants as those rows, and `year` must be the one later given to
// AddGridAndPlacements.
void AddClientAndOrder(TDateTime today, int year)
{
    TDemoTable client(kAdvClientTable);
    client.Append();
    client["FShortName"].SetAsString(kDemoAdvClient);
    client["FName"].SetAsString("ООО «Кофейня Зерно»");
    client["FComment"].SetAsString("Клиент демонстрационной станции");
    client.Post();

    // The order came through an agent, so its media plan and certificate name one.
    TDemoTable agent(kAdvAgentTable);
    agent.Append();
    agent["FName"].SetAsString(kDemoAdvAgent);
    agent.Post();

    TDemoTable order(kAdvOrderTable);
    order.Append();
    order["FYear"].SetAsInteger(year);
    order["FOrder"].SetAsInteger(kDemoOrder);
    order["FDate"].SetAsDateTime(today);
    order["FClient"].SetAsString(kDemoAdvClient);
    order["FExec"].SetAsBoolean(true);
    order["FAgent"].SetAsString(kDemoAdvAgent);
    order["ForAgent"].SetAsInteger(0);
    order["FRemind"].SetAsInteger(-1);
    // Billed by the demo's price grid, so that the order's account and invoice carry money.
    order["FPayTable"].SetAsString(kDemoAdvPriceGrid);
    order["FDiscount"].SetAsFloat(kDemoAdvDiscount);
    order.Post();
}

// Adds one row for each entry of kSpots, owned by the demo client. FPath keeps the stored form
// with backslashes, the same string from which WriteTone derived the file's place on disk.
void AddSpots(TDateTime today)
{
    TDemoTable rolls(kAdvRollTable);
    for (const DemoFile& spot : kSpots) {
        rolls.Append();
        rolls["FName"].SetAsString(spot.name);
        rolls["FType"].SetAsInteger(artCommercial);
        rolls["FRecycle"].SetAsBoolean(false);
        rolls["FClient"].SetAsString(kDemoAdvClient);
        rolls["FPath"].SetAsString(spot.file);
        // Both lengths come from the seconds the tone was generated with, so nothing has to be
        // measured from the file.
        rolls["FSize"].SetAsDateTime(SecondsToTime(spot.seconds));
        rolls["FCalcSize"].SetAsDateTime(SecondsToTime(spot.seconds));
        rolls["FStartVol"].SetAsInteger(100);
        rolls["FEndVol"].SetAsInteger(100);
        rolls["FMode"].SetAsString(spot.advertises);
        rolls["FMakeOrder"].SetAsInteger(-1);
        rolls["FMakeYear"].SetAsInteger(-1);
        rolls["FDenied"].SetAsInteger(0);
        rolls["FDate"].SetAsDateTime(today);
        rolls.Post();
    }
}

// Adds the fill-up template first and then the block template, whose FAddShape refers to it by
// name.
void AddTemplates()
{
    TDemoTable fill(kAdvAddShapeTable);
    fill.Append();
    fill["FName"].SetAsString(kDemoAdvFillShape);
    // The fillers come from the group of block fillers.
    fill["FMainT"].SetAsInteger(0);
    fill["FMainC"].SetAsString(kDemoAdvGroup);
    fill.Post();

    TDemoTable shape(kAdvShapeTable);
    shape.Append();
    shape["FName"].SetAsString(kDemoAdvShape);
    shape["FSize"].SetAsDateTime(SecondsToTime(kDemoAdvBlockSeconds));
    shape["FPreload"].SetAsDateTime(SecondsToTime(kDemoAdvPreloadSeconds));
    shape["FWaitTime"].SetAsDateTime(SecondsToTime(kDemoAdvWaitSeconds));
    shape["FFollow"].SetAsInteger(0);
    shape["FStartG"].SetAsString(kDemoAdvGroup);
    shape["FEndG"].SetAsString(kDemoAdvGroup);
    shape["FAddShape"].SetAsString(kDemoAdvFillShape);
    shape.Post();
}

// Rows appended to one table in one statement, their columns named once.
class TRowBatch {
public:
    // Turns the column names into field positions once, so that Append can place values by index.
    // An unknown name throws, and MakeDemoAdvertising returns that text as its failure.
    TRowBatch(int number, std::initializer_list<const char*> columns)
        : table_(SqlSession::Current().SharedTable(ResolveTablePath(GetTablePath(number)))),
          write_(*table_)
    {
        for (const char* column : columns) {
            const std::optional<size_t> at = table_->FindField(column);
            if (!at)
                throw std::runtime_error(GetTablePath(number) + " has no column " + column);
            columns_.push_back(*at);
        }
    }
    // The values in the order of the columns.
    void Append(std::initializer_list<paradox::Value> values)
    {
        // The record is as wide as the whole table, and the fields not named in the constructor
        // keep their default value. More values than columns make at() throw, while fewer leave
        // the last named columns at their default.
        paradox::Record record(table_->Fields().size());
        size_t i = 0;
        for (const paradox::Value& value : values)
            record[columns_.at(i++)] = value;
        write_.Append(record);
    }
    void Commit() { write_.Commit(); }

private:
    // Must stay declared before write_, which is constructed from *table_. Members are destroyed
    // in reverse order, so the table is also released after the statement.
    std::shared_ptr<paradox::ParadoxTable> table_;
    paradox::WriteStatement write_;
    std::vector<size_t> columns_;
};

// The price grid of the demo's commercials: per minute of a spot of any length up to an hour,
// dearer in the morning and evening hours, with the usual markups for the first and the last
// place in a block.
void AddPriceGrid()
{
    using paradox::Value;
    // The values appended below follow this column order by position only, so a column added or
    // moved here needs the same change there. The loops give 7 * 24 = 168 rows, one for each hour
    // of each weekday.
    TRowBatch cost(kAdvCostTable, {"FName", "FType", "FDayOfWeek", "FHour", "FCost", "FFSize",
                                   "FUP1", "FUP2", "FUP3", "FUPL", "FMode"});
    for (int day = 0; day < 7; ++day)
        for (int hour = 0; hour < 24; ++hour) {
            // The upper bounds are exclusive: hours 7, 8, 9 and 17, 18, 19 are dear, while 10 and
            // 20 already cost the ordinary price.
            const bool prime = (hour >= 7 && hour < 10) || (hour >= 17 && hour < 20);
            cost.Append({Value::Text(kDemoAdvPriceGrid), Value::Integer(artCommercial),
                         Value::Integer(day), Value::Integer(hour),
                         Value::Float(prime ? kDemoAdvPrimeMinute : kDemoAdvMinute),
                         Value::Integer(3599), Value::Float(10), Value::Float(0),
                         Value::Float(0), Value::Float(5), Value::Integer(0)});
        }
    cost.Commit();
}

// Time of day in milliseconds since midnight, the form in which FTime is written here: 10:20 gives
// (600 + 20) * 60000 = 37200000. The day's last block, 23:50, gives 85800000, well within an int.
paradox::Value Ms(int hour, int minute)
{
    return paradox::Value::Integer((hour * 60 + minute) * 60000);
}

// The grid's blocks and the spots placed in them: two spots a block, taken in turn.
void AddGridAndPlacements(TDateTime today, int year)
{
    using paradox::Value;
    // The weekly grid has no dates: 7 days * 24 hours * 4 minutes make 672 rows, all using the one
    // block template.
    TRowBatch net(kAdvNetTable, {"FDayOfWeek", "FTime", "FAdvShape"});
    for (int day = 0; day < 7; ++day)
        for (int hour = 0; hour < 24; ++hour)
            for (int minute : kDemoAdvMinutes)
                net.Append({Value::Integer(day), Ms(hour, minute), Value::Text(kDemoAdvShape)});
    net.Commit();
    TRowBatch blocks(kAdvBlockTable,
                     {"FDate", "FTime", "FNumber", "FName", "FOrder", "FYearOrder", "FPlanPos"});
    // Runs on across blocks and days instead of restarting, so the blocks get spots 0 and 1, then
    // 2 and 0, then 1 and 2, and the pattern repeats every three blocks. A day takes 192 spots, a
    // multiple of three, so each day starts with spot 0 again.
    size_t next = 0;
    // Gives 31 * 24 * 4 * 2 = 5952 placements. FYearOrder is the year of the order, not of the
    // day, so placements that run into January still carry the old year and find their order.
    for (int day = 0; day < kDemoAdvDays; ++day)
        for (int hour = 0; hour < 24; ++hour)
            for (int minute : kDemoAdvMinutes)
                for (int number = 0; number < 2; ++number)
                    blocks.Append({Value::Integer(int64_t(today) + day), Ms(hour, minute),
                                   Value::Integer(number),
                                   Value::Text(kSpots[next++ % std::size(kSpots)].name),
                                   Value::Integer(kDemoOrder), Value::Integer(year),
                                   Value::Integer(0)});
    blocks.Commit();
}

}  // namespace

// An empty result means either that the demo was made or that the station was left as it was; the
// caller cannot tell the two apart from it. Missing tables are created in both cases.
std::string MakeDemoAdvertising(const TDemoAdvertisingFolders& folders, TDateTime today)
{
    try {
        // Drops the time of day, so that the order's date and the first day of placements are
        // whole days.
        today = std::floor(today);
        // Comes before the checks because they open the tables, and TDemoTable needs them to
        // exist.
        for (int table : kTables)
            if (!std::filesystem::exists(GetTablePath(table)))
                CreateTable(GetTablePath(table), table);
        // The client of the station's own advertising, which the catalogue seeds, does not
        // count: other clients, spots, templates or blocks are someone's work.
        if (TDemoTable(kAdvClientTable).HasOtherThan("FShortName", kOwnAdvertisingClient))
            return {};
        // These must be wholly empty, unlike the client table. A row left by an earlier demo
        // counts too, so a second run stops at the checks.
        for (int table : {kAdvRollTable, kAdvShapeTable, kAdvNetTable})
            if (!TDemoTable(table).Empty())
                return {};

        // The sound files are written before the first row, so a failure here returns its reason
        // while the tables still hold no demo rows that point at missing files.
        for (const DemoFile& spot : kSpots)
            if (std::string failed = WriteTone(folders.Advertising, spot); !failed.empty())
                return failed;
        for (const DemoFile* sting : {&kStart, &kEnd})
            if (std::string failed = WriteTone(folders.Beats, *sting); !failed.empty())
                return failed;
        for (const DemoFile& filler : kFillers)
            if (std::string failed = WriteTone(folders.AdvEmpty, filler); !failed.empty())
                return failed;

        uint16_t year = 0, month = 0, day = 0;
        // Only the year is used further on; month and day are there because DecodeDate fills all
        // three.
        DecodeDate(today, year, month, day);
        AddClientAndOrder(today, year);
        AddSpots(today);
        {
            TDemoTable starts(kAdvStartsTable);
            AddElement(starts, kStart);
            TDemoTable ends(kAdvEndsTable);
            AddElement(ends, kEnd);
            TDemoTable adds(kAdvAddsTable);
            for (const DemoFile& filler : kFillers)
                AddElement(adds, filler);
        }
        AddTemplates();
        AddPriceGrid();
        AddGridAndPlacements(today, year);
        return {};
    } catch (const std::exception& error) {
        // Exceptions from the tables, the file system or TRowBatch become the returned text, so
        // the caller has one way to learn of a failure.
        return error.what();
    }
}
