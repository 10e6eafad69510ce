/*
 * Loads clients, spots, agents, orders and placements from their tables into linked records, and
 * finds, sorts and removes them. Updater runs the readings that Flags asks for in a fixed order,
 * because spots and orders look up their client, orders their agent, and placements both spot and
 * order. Clients own their orders, while Orders and the links between records are plain pointers;
 * anything that frees records therefore calls Release first, so that watching views let go. The
 * lookups by name are binary searches, so a list must be sorted again after additions before
 * anything is searched in it.
 */
#include "office/advertising/AdvLists.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <span>

#include "office/advertising/AdvTables.h"
#include "office/library/LibraryTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Text.h"

namespace {

// The width counts characters, not bytes: "Весна" takes 10 bytes but passes a width of 5
// unchanged.
std::string Cut(std::string text, size_t width)
{
    // No more bytes than characters allowed: no character needs counting.
    if (text.size() <= width || CharCount(text) <= width)
        return text;
    return CharLeft(text, width);
}

// Sorts records stably in the order CompareText gives their texts. Each text's code page 1251
// codes, a-z folded, are worked out once: compared byte by byte such keys order as
// CompareText orders the texts, without decoding them again at every comparison.
template <class T, class Text>
void SortByText(std::vector<std::unique_ptr<T>>& list, Text text)
{
    // The records move into this list and back, so the original holds null pointers in between.
    // Their addresses do not change, and pointers to them stay valid.
    std::vector<std::pair<std::string, std::unique_ptr<T>>> keyed;
    keyed.reserve(list.size());
    // std::move is a mere cast here: the pointer leaves the list inside emplace_back, after the
    // key has been worked out from the record.
    for (auto& item : list)
        keyed.emplace_back(UpperCaseAscii(Utf8ToCp1251(text(*item))), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        list[i] = std::move(keyed[i].second);
}

// The same order as CompareAdvRolls, which FindRoll's binary search needs.
void SortRollsByName(std::vector<std::unique_ptr<TAdvRollRec>>& rolls)
{
    SortByText(rolls, [](const TAdvRollRec& roll) -> const std::string& { return roll.Name; });
}

// A column the table does not have reads as empty text, and IntOf and FloatOf give 0 in that case;
// tables lacking some columns can thus still be read.
std::string TextOf(TDataSet& data, std::string_view column, size_t width)
{
    TField* field = data.FindField(column);
    return field ? Cut(field->AsString(), width) : std::string();
}

int IntOf(TDataSet& data, std::string_view column)
{
    TField* field = data.FindField(column);
    return field ? field->AsInteger() : 0;
}

double FloatOf(TDataSet& data, std::string_view column)
{
    TField* field = data.FindField(column);
    return field ? field->AsFloat() : 0;
}

// The optional fields of a data set, looked up once for a whole walk.
class TFieldSet {
public:
    // Keeps the position of every name: a missing column is stored as null, so the indexes of the
    // enums below still fit. The pointers belong to the data set, which has to outlive this
    // object.
    TFieldSet(TDataSet& data, std::span<const char* const> names)
    {
        for (const char* name : names)
            fields_.push_back(data.FindField(name));
    }
    std::string Text(size_t i, size_t width) const
    {
        return fields_[i] ? Cut(fields_[i]->AsString(), width) : std::string();
    }
    int Int(size_t i) const { return fields_[i] ? fields_[i]->AsInteger() : 0; }
    double Float(size_t i) const { return fields_[i] ? fields_[i]->AsFloat() : 0; }

private:
    std::vector<TField*> fields_;
};

// The order has to match the enum in ReadClientFields, as the fields are reached by position. A
// new column goes into the same place in both.
constexpr const char* ClientColumns[] = {"FShortName", "FName",     "FFIO",      "FAddr",
                                         "FPhone",     "FFax",      "FOKPO",     "FComment",
                                         "FAgent",     "FContract", "FPayTable", "FDiscount"};

// Fills the card fields and nothing else, so the client's orders and its Active mark survive a
// second reading of the row.
void ReadClientFields(const TFieldSet& f, TAdvClientRec& client)
{
    enum {
        fShort,
        fName,
        fFIO,
        fAddr,
        fPhone,
        fFax,
        fOKPO,
        fComment,
        fAgent,
        fContract,
        fPayTable,
        fDiscount
    };
    client.ShortName = f.Text(fShort, ClientShortNameWidth);
    client.Name = f.Text(fName, 64);
    client.FIO = f.Text(fFIO, 64);
    client.Addr = f.Text(fAddr, 128);
    client.Phone = f.Text(fPhone, 16);
    client.Fax = f.Text(fFax, 16);
    client.OKPO = f.Text(fOKPO, 16);
    client.Comment = f.Text(fComment, 64);
    client.Agent = f.Text(fAgent, AgentNameWidth);
    client.Contract = f.Text(fContract, 64);
    client.PayTable = f.Text(fPayTable, 40);
    client.Discount = f.Float(fDiscount);
}

// Tied by position to the enum in ReadRollFields; a name inserted in just one of them would shift
// every field after it.
constexpr const char* RollColumns[] = {
    "FName",    "FRecycle",  "FMode",      "FAnnouncer", "FAuthor", "FProducer", "FPath",
    "FType",    "FSize",     "FStartTime", "FMixOut",    "FMixIn",  "FCalcSize", "FAfterPlay",
    "FInBlock", "FMakeCost", "FMakeOrder", "FMakeYear",  "FDenied", "FDate"};

// Leaves Client alone; ReadRolls sets it before the call.
void ReadRollFields(const TFieldSet& f, TAdvRollRec& roll)
{
    enum {
        fName,
        fRecycle,
        fMode,
        fAnnouncer,
        fAuthor,
        fProducer,
        fPath,
        fType,
        fSize,
        fStart,
        fMixOut,
        fMixIn,
        fCalc,
        fAfter,
        fInBlock,
        fCost,
        fMakeOrder,
        fMakeYear,
        fDenied,
        fDate
    };
    roll.Name = f.Text(fName, RollNameWidth);
    roll.Recycle = f.Int(fRecycle) != 0;
    roll.Mode = f.Text(fMode, 64);
    roll.Announcer = f.Text(fAnnouncer, 64);
    roll.Author = f.Text(fAuthor, 40);
    roll.Producer = f.Text(fProducer, 40);
    roll.Path = f.Text(fPath, 192);
    roll.Type = static_cast<uint8_t>(f.Int(fType));
    // Airtime is the length less the skipped start and the parts mixed with the neighbours: 30 s
    // with a mix-out of 0.1 s gives 29.9. The subtraction is done in table units and converted
    // afterwards; a negative result counts as 0.
    const double air =
        TimeToSeconds(f.Float(fSize) - f.Float(fStart) - f.Float(fMixOut) - f.Float(fMixIn));
    roll.Size = RoundToTenth(std::max(0.0, air));
    roll.CalcSize = TimeToSeconds(f.Float(fCalc));
    roll.AfterPlay = static_cast<uint8_t>(f.Int(fAfter));
    roll.InBlock = static_cast<uint8_t>(f.Int(fInBlock));
    roll.MakeCost = RoundMoney(f.Float(fCost));
    roll.MakeOrder = f.Int(fMakeOrder);
    roll.MakeYear = static_cast<int16_t>(f.Int(fMakeYear));
    roll.Denied = static_cast<int16_t>(f.Int(fDenied));
    roll.Date = f.Float(fDate);
}

// compare tells how an item stands to the wanted key: negative means the item comes before it. The
// list has to be sorted by the same comparison. Among equal items the first one probed is
// returned, not necessarily the first in the list. With 5 items the first probe is index 2; going
// right, the next is 4.
template <class T, class Compare>
T* BinaryFind(const std::vector<std::unique_ptr<T>>& list, Compare compare)
{
    size_t low = 0;
    size_t high = list.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int c = compare(*list[middle]);
        if (c == 0)
            return list[middle].get();
        if (c < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

// Reduces a 64-bit difference to -1, 0 or 1 before it becomes an int. Narrowing it directly could
// turn the sign: 4294967295 would become -1.
int Sign(int64_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

// Copies the same fields that ReadClientFields fills. A plain assignment is impossible because the
// client owns its orders through unique pointers; they and the Active mark stay with this record.
void TAdvClientRec::CopyCardFrom(const TAdvClientRec& other)
{
    ShortName = other.ShortName;
    Name = other.Name;
    FIO = other.FIO;
    Addr = other.Addr;
    Phone = other.Phone;
    Fax = other.Fax;
    OKPO = other.OKPO;
    Comment = other.Comment;
    Agent = other.Agent;
    Contract = other.Contract;
    PayTable = other.PayTable;
    Discount = other.Discount;
}

// Order 8 of 2026 gives "8/2026"; the year is needed because numbers start over with each year.
std::string OrderNumberText(int32_t order, int32_t year)
{
    return std::to_string(order) + "/" + std::to_string(year);
}

int CompareAdvRolls(const TAdvRollRec& a, const TAdvRollRec& b)
{
    return CompareText(a.Name, b.Name);
}

int CompareAdvAgents(const std::string& a, const std::string& b)
{
    return CompareText(a, b);
}

// Newest first: the operands are swapped, so 2026 comes before 2025 and, within a year, order 8
// before order 7.
int CompareAdvOrders(const TAdvOrderRec& a, const TAdvOrderRec& b)
{
    // In 64 bits the differences of two 32-bit numbers cannot overflow.
    const int64_t year = static_cast<int64_t>(b.Year) - a.Year;
    if (year != 0)
        return Sign(year);
    return Sign(static_cast<int64_t>(b.Order) - a.Order);
}

// The catalogue holds this shared and each watch holds it weakly, so either side may go first. Ids
// count upwards and are not reused, so a late erase cannot hit another view's entry.
struct TAdvCatalogue::TWatch::Watchers {
    std::map<uint64_t, std::function<void(TAdvRecordKinds)>> forget;
    uint64_t next = 0;
};

TAdvCatalogue::TWatch::TWatch(std::weak_ptr<Watchers> watchers, uint64_t id)
    : watchers_(std::move(watchers)), id_(id)
{}

// If the catalogue is already gone, the lock fails and there is nothing to erase.
TAdvCatalogue::TWatch::~TWatch()
{
    if (const std::shared_ptr<Watchers> watchers = watchers_.lock())
        watchers->forget.erase(id_);
}

// The caller has to keep the returned object: its destruction ends the watch.
TAdvCatalogue::TWatch TAdvCatalogue::Watch(std::function<void(TAdvRecordKinds)> forget)
{
    if (!watchers_)
        watchers_ = std::make_shared<TWatch::Watchers>();
    const uint64_t id = watchers_->next++;
    watchers_->forget.emplace(id, std::move(forget));
    return TWatch(watchers_, id);
}

// Tells the watchers which kinds of record are about to go, widened to what depends on them:
// clients take orders and spots along, and either of those takes the used spots. It has to be
// called while the records still exist, since a view may need them to let go.
void TAdvCatalogue::Release(TAdvRecordKinds kinds)
{
    if (kinds & akClients)
        kinds |= akOrders | akRolls;
    if (kinds & (akOrders | akRolls))
        kinds |= akUsedRolls;
    if (!watchers_)
        return;
    // A view may end a watch while it forgets: each is looked up when its turn comes.
    std::vector<uint64_t> ids;
    for (const auto& [id, call] : watchers_->forget)
        ids.push_back(id);
    for (const uint64_t id : ids)
        if (const auto found = watchers_->forget.find(id); found != watchers_->forget.end()) {
            // A copy, because the callback may end its own watch, and erasing the entry would
            // destroy the function while it runs.
            const std::function<void(TAdvRecordKinds)> call = found->second;
            call(kinds);
        }
}

// Returns true when the client list needs showing again, and clears that request. ReadUsedRolls
// sets it, so a pass that counted placements reports it at once.
bool TAdvCatalogue::Updater()
{
    auto progress = [this](const char* text, int percent) {
        if (Progress)
            Progress(text, percent);
    };
    // A reading that fails (its table held by another workplace, or damaged) stays asked for,
    // as do the readings after it, so that the next pass reads them; the progress goes.
    auto read = [this, &progress](TAdvReload flag, void (TAdvCatalogue::*step)()) {
        // Every step lowers its own flag when it starts. ReadOrders also raises the flag of the
        // used spots, which are read last and so still in the same pass.
        if (!Flags[flag])
            return;
        try {
            (this->*step)();
        } catch (...) {
            Flags[flag] = true;
            progress("", -1);
            throw;
        }
    };
    progress("Чтение клиентов", 0);
    read(arClients, &TAdvCatalogue::ReadClients);
    progress("Чтение роликов", 10);
    read(arRolls, &TAdvCatalogue::ReadRolls);
    progress("Чтение агентов", 15);
    read(arAgents, &TAdvCatalogue::UpdateAgents);
    progress("Чтение заказов", 20);
    read(arOrders, &TAdvCatalogue::ReadOrders);
    progress("Чтение рекламы", 25);
    read(arUsedRolls, &TAdvCatalogue::ReadUsedRolls);
    progress("", -1);
    const bool show = Flags[arShowClients];
    Flags[arShowClients] = false;
    return show;
}

// Empties the lists of orders and spots too, since both refer to clients. They are not refilled
// here: ReadOrders and ReadRolls do that under their own flags.
void TAdvCatalogue::ReadClients()
{
    Flags[arClients] = false;
    Release(akClients);
    // Orders belong to their clients: they go with them.
    Orders.clear();
    Rolls.clear();
    // Destroys the orders along with their clients, which is why the plain pointers in Orders were
    // dropped first.
    Clients.clear();
    // Read straight from the table, as the spots are: a statement over all rows costs more.
    TTable t;
    t.TableName = AdvTablePath(kAdvClientTable);
    t.Open();
    const TFieldSet f(t, ClientColumns);
    for (t.First(); !t.Eof(); t.Next()) {
        auto client = std::make_unique<TAdvClientRec>();
        ReadClientFields(f, *client);
        ClientAdd(std::move(client));
    }
    // One sort after all the additions; ReadRolls and ReadOrders search this list for every row
    // they read.
    SortClients();
}

// Reads a single row. The fields are looked up on every call, so a walk over many rows is better
// served by one TFieldSet, as in ReadClients.
void ReadClientRow(TDataSet& row, TAdvClientRec& client)
{
    ReadClientFields(TFieldSet(row, ClientColumns), client);
}

// Needs the clients read and sorted. A spot whose client is not found is left out of the list,
// though its row stays in the table.
void TAdvCatalogue::ReadRolls()
{
    Flags[arRolls] = false;
    Release(akRolls);
    Rolls.clear();
    TTable t;
    t.TableName = AdvTablePath(kAdvRollTable);
    t.Open();
    TField& clientField = t.FieldByName("FClient");
    TField* dateField = t.FindField("FDate");
    const TFieldSet f(t, RollColumns);
    for (t.First(); !t.Eof(); t.Next()) {
        // The name is cut to the same width as ShortName, otherwise an overlong one would miss its
        // client.
        TAdvClientRec* client = FindClient(Cut(clientField.AsString(), ClientShortNameWidth));
        if (!client)
            continue;
        auto roll = std::make_unique<TAdvRollRec>();
        roll->Client = client;
        ReadRollFields(f, *roll);
        // Dates count in days, so anything below 1 holds no day at all.
        if (roll->Date < 1) {
            // An empty arrival date is taken from the file once and written back.
            const std::string file = SpotFileOnDisk(AdvFolder, roll->Path);
            std::error_code error;
            if (!roll->Path.empty() && std::filesystem::is_regular_file(file, error)) {
                roll->Date = FileDateOf(file);
                // In a table without this column the date is set in memory only and taken from the
                // file again at the next reading.
                if (dateField) {
                    t.Edit();
                    dateField->SetAsDateTime(roll->Date);
                    t.Post();
                }
            }
        }
        Rolls.push_back(std::move(roll));
    }
    // The watches let go of every spot above: the sort need not tell them again.
    SortRollsByName(Rolls);
}

void ReadRollRow(TDataSet& row, TAdvRollRec& roll)
{
    // Client is not set here, because finding it takes the catalogue.
    ReadRollFields(TFieldSet(row, RollColumns), roll);
}

// Merges the table into the existing list instead of rebuilding it: vanished agents go, new ones
// are added, and the rest keep their string objects.
void TAdvCatalogue::UpdateAgents()
{
    Flags[arAgents] = false;
    std::vector<std::string> names;
    {
        TQuery q;
        q.SQL.Add("SELECT FName FROM " + AdvTable(kAdvAgentTable));
        q.Open();
        for (; !q.Eof(); q.Next())
            names.push_back(Cut(q.Fields(0).AsString(), AgentNameWidth));
    }
    // The names are sorted by bytes for the exact search below, apart from the order
    // CompareAdvAgents gives the finished list.
    std::vector<std::string> sortedNames = names;
    std::sort(sortedNames.begin(), sortedNames.end());
    auto inTable = [&](const std::string& name) {
        return std::binary_search(sortedNames.begin(), sortedNames.end(), name);
    };
    // Items of agents that stay keep their addresses: orders refer to them.
    if (std::any_of(Agents.begin(), Agents.end(),
                    [&](const auto& item) { return !inTable(*item); }))
        Release(akAgents);
    std::vector<std::unique_ptr<std::string>> kept;
    for (auto& item : Agents) {
        if (inTable(*item)) {
            kept.push_back(std::move(item));
            continue;
        }
        // Orders of a vanished agent lose their pointer now; the string itself is destroyed when
        // Agents is replaced below.
        for (TAdvOrderRec* order : Orders)
            if (order->Agent == item.get())
                order->Agent = nullptr;
    }
    Agents = std::move(kept);
    std::vector<std::string> known;
    for (const auto& item : Agents)
        known.push_back(*item);
    std::sort(known.begin(), known.end());
    for (const std::string& name : names) {
        if (std::binary_search(known.begin(), known.end(), name))
            continue;
        Agents.push_back(std::make_unique<std::string>(name));
        // Adding the name at once in its sorted place makes a second row with the same name be
        // skipped.
        known.insert(std::lower_bound(known.begin(), known.end(), name), name);
    }
    // Moves the pointers and not the strings, so the orders' references hold through the sort.
    std::stable_sort(Agents.begin(), Agents.end(),
                     [](const auto& a, const auto& b) { return CompareAdvAgents(*a, *b) < 0; });
}

// The plain pointers in Orders go before the clients' lists, which own the records.
void TAdvCatalogue::ClearOrders()
{
    Release(akOrders);
    Orders.clear();
    for (auto& client : Clients)
        client->Orders.clear();
}

void TAdvCatalogue::ReadOrders()
{
    Flags[arOrders] = false;
    // The new orders start without counts, so the placements have to be read again as well.
    Flags[arUsedRolls] = true;
    ClearOrders();
    TQuery q;
    q.SQL.Add("SELECT * FROM " + AdvTable(kAdvOrderTable));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TAdvClientRec* client = FindClient(TextOf(q, "FClient", ClientShortNameWidth));
        if (!client)
            continue;
        auto order = std::make_unique<TAdvOrderRec>();
        order->Client = client;
        order->Order = IntOf(q, "FOrder");
        order->Year = IntOf(q, "FYear");
        order->Date = FloatOf(q, "FDate");
        order->Exec = q.FieldByName("FExec").AsBoolean();
        order->Agent = AgentFind(TextOf(q, "FAgent", AgentNameWidth));
        // Remind is stored in 8 bits; a larger number is capped instead of wrapping, so 200
        // becomes 127.
        order->Remind = static_cast<int8_t>(std::clamp(IntOf(q, "FRemind"), -128, 127));
        order->PayTable = TextOf(q, "FPayTable", 40);
        order->Discount = FloatOf(q, "FDiscount");
        AddOrder(std::move(order));
    }
    SortOrders();
}

// Walks one placement table and adds each row to its order and to the order's entry for that spot.
// Sorting by name first gives long runs of one spot, which is then looked up once per run. byYear
// must be sorted by year and number. current carries the last order over to the next call, whose
// first change of order merges its entries.
void TAdvCatalogue::CountPlacements(TStationTable table, int fromPercent, int spanPercent,
                                    const std::vector<TAdvOrderRec*>& byYear,
                                    TAdvOrderRec*& current)
{
    TQuery q;
    q.UniDirectional = true;
    q.SQL.Add("SELECT FName,FDate,FOrder,FYearOrder FROM " + AdvTable(table) +
              " ORDER BY FName,FYearOrder,FOrder");
    q.Open();
    int count = 0;
    {
        TQuery total;
        total.SQL.Add("SELECT COUNT(*) FROM " + AdvTable(table));
        total.Open();
        count = total.Fields(0).AsInteger();
    }
    std::string previousName;
    bool haveName = false;
    TAdvRollRec* roll = nullptr;
    int64_t previousKey = std::numeric_limits<int64_t>::min();
    uint32_t lastTick = GetTickCount();
    int record = 0;
    for (q.First(); !q.Eof(); q.Next(), ++record) {
        // Progress is reported at most every 200 ms, and the clock is looked at only every 1000
        // rows. With 4000 rows, a start of 25 and a span of 65, row 1000 shows 25 + 16 = 41. The
        // 64-bit product keeps large tables from overflowing.
        if (record % 1000 == 0 && record > 0 && Progress && count > 0 &&
            GetTickCount() - lastTick >= 200) {
            lastTick = GetTickCount();
            Progress("", fromPercent +
                             static_cast<int>(static_cast<int64_t>(record) * spanPercent / count));
        }
        std::string name = Cut(q.Fields(0).AsString(), RollNameWidth);
        if (name.empty())
            continue;
        if (!haveName || name != previousName) {
            roll = FindRoll(name);
            previousName = std::move(name);
            haveName = true;
        }
        if (!roll)
            continue;
        const int32_t orderNumber = q.Fields(2).AsInteger();
        const int32_t year = q.Fields(3).AsInteger();
        // Packs year and number into one value, the year in the upper 32 bits, so a change of
        // order is a single comparison.
        const int64_t key =
            static_cast<int64_t>(year) * 4294967296LL + static_cast<uint32_t>(orderNumber);
        if (key != previousKey) {
            // The order just left gets its entries merged now; it may come up again with the next
            // spot name.
            if (current)
                OrderSorting(current->UsedRolls);
            previousKey = key;
            const auto found =
                std::lower_bound(byYear.begin(), byYear.end(), std::pair{year, orderNumber},
                                 [](const TAdvOrderRec* o, const std::pair<int32_t, int32_t>& k) {
                                     return std::pair{o->Year, o->Order} < k;
                                 });
            current =
                found != byYear.end() && (*found)->Year == year && (*found)->Order == orderNumber
                    ? *found
                    : nullptr;
        }
        if (!current)
            continue;
        const TDateTime date = q.Fields(1).AsFloat();
        auto& used = current->UsedRolls;
        // Looking at the last entry is enough, since rows of one spot and order are neighbours
        // here. Entries for the same spot that end up apart, say from the two tables, are joined
        // by OrderSorting.
        if (!used.empty() && used.back()->Roll == roll) {
            used.back()->First = std::min(used.back()->First, date);
            used.back()->Last = std::max(used.back()->Last, date);
        } else {
            used.push_back(std::make_unique<TAdvUsedRoll>(TAdvUsedRoll{roll, date, date, 0}));
        }
        // 0 stands for no placement yet, so the first date has to be taken whatever it is.
        if (current->First == 0 || current->First > date)
            current->First = date;
        if (current->Last < date)
            current->Last = date;
        ++current->Outputs;
        ++used.back()->Outputs;
    }
}

void TAdvCatalogue::ReadUsedRolls()
{
    Flags[arUsedRolls] = false;
    Flags[arShowClients] = true;
    Release(akUsedRolls);
    // A list of its own, ascending by year and number for the binary search; Orders runs the other
    // way, newest first.
    std::vector<TAdvOrderRec*> byYear;
    for (auto& client : Clients)
        for (auto& order : client->Orders) {
            order->Outputs = 0;
            order->First = 0;
            order->Last = 0;
            order->UsedRolls.clear();
            byYear.push_back(order.get());
        }
    std::stable_sort(byYear.begin(), byYear.end(),
                     [](const TAdvOrderRec* a, const TAdvOrderRec* b) {
                         return std::pair{a->Year, a->Order} < std::pair{b->Year, b->Order};
                     });
    TAdvOrderRec* current = nullptr;
    // Stored placements take progress from 25 to 90 per cent, current blocks the remaining 10.
    CountPlacements(kAdvStoreTable, 25, 65, byYear, current);
    CountPlacements(kAdvBlockTable, 90, 10, byYear, current);
    // No further change of order follows the last row, so the last order is merged here.
    if (current)
        OrderSorting(current->UsedRolls);
}

// Appends without sorting; SortClients has to follow before FindClient can be relied on.
TAdvClientRec& TAdvCatalogue::ClientAdd(std::unique_ptr<TAdvClientRec> client)
{
    client->Active = false;
    Clients.push_back(std::move(client));
    return *Clients.back();
}

void TAdvCatalogue::SortClients()
{
    SortByText(Clients,
               [](const TAdvClientRec& client) -> const std::string& { return client.ShortName; });
}

// The records stay the same and just change places, so watchers hear of the places alone.
void TAdvCatalogue::SortRolls()
{
    SortRollsByName(Rolls);
    Release(akRollPlaces);
}

// Sorts the common list only; each client's own list keeps the order of insertion.
void TAdvCatalogue::SortOrders()
{
    std::stable_sort(
        Orders.begin(), Orders.end(),
        [](const TAdvOrderRec* a, const TAdvOrderRec* b) { return CompareAdvOrders(*a, *b) < 0; });
}

void TAdvCatalogue::RemoveClient(const TAdvClientRec& client)
{
    Release(akClients);
    // Runs before the client is erased, because the test reads every order through its pointer and
    // the client's orders are destroyed with it. Spots are not touched.
    std::erase_if(Orders, [&](const TAdvOrderRec* order) { return order->Client == &client; });
    std::erase_if(Clients, [&](const auto& item) { return item.get() == &client; });
}

void TAdvCatalogue::RemoveOrder(const TAdvOrderRec& order)
{
    Release(akOrders);
    std::erase(Orders, &order);
    // This erase destroys the order, so the reference passed in must not be used after the call.
    if (order.Client)
        std::erase_if(order.Client->Orders, [&](const auto& item) { return item.get() == &order; });
}

// The orders' entries go first because they point at the spot; the last line then destroys it, and
// the caller's reference with it.
void TAdvCatalogue::RemoveRoll(const TAdvRollRec& roll)
{
    Release(akRolls);
    for (auto& client : Clients)
        for (auto& order : client->Orders)
            std::erase_if(order->UsedRolls, [&](const auto& used) { return used->Roll == &roll; });
    std::erase_if(Rolls, [&](const auto& item) { return item.get() == &roll; });
}

TAdvOrderRec& TAdvCatalogue::AddOrder(std::unique_ptr<TAdvOrderRec> order)
{
    // Taken before the pointer is moved into the client's list. Client has to be set by the
    // caller, and SortOrders is left to it as well.
    TAdvOrderRec& added = *order;
    Orders.push_back(&added);
    added.Client->Orders.push_back(std::move(order));
    return added;
}

TAdvClientRec* TAdvCatalogue::FindClient(std::string_view shortName) const
{
    return BinaryFind(Clients,
                      [&](const TAdvClientRec& c) { return CompareText(c.ShortName, shortName); });
}

TAdvRollRec* TAdvCatalogue::FindRoll(std::string_view name) const
{
    return BinaryFind(Rolls, [&](const TAdvRollRec& r) { return CompareText(r.Name, name); });
}

// Gives the spot's current place in Rolls, or -1 for an unknown name. The place is valid until the
// list is next sorted or changed.
int TAdvCatalogue::RollIndex(std::string_view name) const
{
    const TAdvRollRec* roll = FindRoll(name);
    for (size_t i = 0; roll && i < Rolls.size(); ++i)
        if (Rolls[i].get() == roll)
            return static_cast<int>(i);
    return -1;
}

// An empty name means no agent and gives null. The name is cut to the stored width first, so that
// an overlong one still matches.
const std::string* TAdvCatalogue::AgentFind(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    const std::string key = Cut(std::string(name), AgentNameWidth);
    return BinaryFind(Agents, [&](const std::string& a) { return CompareAdvAgents(a, key); });
}

// A linear search, so it also works while Orders is unsorted after AddOrder.
TAdvOrderRec* TAdvCatalogue::FindOrder(int32_t order, int32_t year) const
{
    for (TAdvOrderRec* item : Orders)
        if (item->Order == order && item->Year == year)
            return item;
    return nullptr;
}

// RemoveClient leaves Rolls alone, so this tells whether spots still point at the client.
bool TAdvCatalogue::ClientHasRolls(const TAdvClientRec& client) const
{
    return std::any_of(Rolls.begin(), Rolls.end(),
                       [&](const auto& roll) { return roll->Client == &client; });
}

// A client is active when an order with Exec set has its last placement today or later; the time
// of day is dropped on both sides. An order without placements has Last at 0 and does not count,
// so the placements must have been read before.
void TAdvCatalogue::ClientCalcActive(TAdvClientRec& client, TDateTime today)
{
    client.Active = std::any_of(client.Orders.begin(), client.Orders.end(), [&](const auto& order) {
        return order->Exec && std::floor(order->Last) >= std::floor(today);
    });
}

// Sorts an order's entries by spot name and joins those with the same name. An entry of 3 outputs
// from the stored placements and one of 2 from the current blocks become one of 5, spanning the
// earliest and the latest date. The order's own totals are not touched, as CountPlacements has
// already counted every row there.
void TAdvCatalogue::OrderSorting(std::vector<std::unique_ptr<TAdvUsedRoll>>& used)
{
    if (used.size() < 2)
        return;
    std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) {
        return CompareAdvRolls(*a->Roll, *b->Roll) < 0;
    });
    std::vector<std::unique_ptr<TAdvUsedRoll>> merged;
    for (auto& entry : used) {
        if (!merged.empty() && merged.back()->Roll->Name == entry->Roll->Name) {
            TAdvUsedRoll& kept = *merged.back();
            kept.Outputs += entry->Outputs;
            kept.First = std::min(kept.First, entry->First);
            kept.Last = std::max(kept.Last, entry->Last);
            continue;
        }
        merged.push_back(std::move(entry));
    }
    used = std::move(merged);
}
