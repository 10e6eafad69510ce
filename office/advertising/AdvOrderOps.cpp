/*
 * Changes advertising orders in the station's tables and in the catalogue held in memory, and
 * prepares the lists of orders that end soon or are not being executed. An order is identified by
 * its number and year together. Removing an order's placements also closes the gaps they leave in
 * the numbering of their blocks. Reminders pass from ReadEndOrders, which hands out copies, to
 * SaveEndOrders, which compares the edited copies with both the catalogue and the table before
 * writing. Operations that write several rows or tables hold the tables concerned for the whole
 * operation.
 */
#include "office/advertising/AdvOrderOps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "office/advertising/AdvTables.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"

namespace {

// Opens the order table in the caller's `t` and leaves it on the order's row, ready for Edit.
// False means the table has no such row, and then nothing may be edited.
bool LocateOrderRow(TTable& t, const TAdvOrderRec& order)
{
    t.TableName = AdvTablePath(kAdvOrderTable);
    t.Open();
    return t.Locate("FOrder;FYear",
                    {SqlValue(int64_t{order.Order}), SqlValue(int64_t{order.Year})});
}

// For statements whose text has both :Order and :Year.
void BindOrder(TQuery& q, const TAdvOrderRec& order)
{
    q.ParamByName("Order").SetAsInteger(order.Order);
    q.ParamByName("Year").SetAsInteger(order.Year);
}

// Reduces a reminder to its kind: -1 for none, 0 for the last day, 1 for some days ahead.
// Reminders of 3 and 10 days are the same kind.
int RemindKind(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The number a row keeps when rows numbered `gone` (highest first) leave its block: each
// leaving row, from the highest down, moves the rows numbered above it up by one. A block
// numbered 1..n that loses k rows so ends numbered 1..n-k, the rows that stay in their order.
int64_t NumberAfter(int64_t number, const std::vector<int64_t>& gone)
{
    // The order matters. When rows 5 and 2 leave, row 6 goes to 5 and then to 4, as it should.
    // Taken the other way round, it would go to 5 and stop there, because 5 is not above 5.
    for (const int64_t leaving : gone)
        if (number > leaving)
            --number;
    return number;
}

// A whole number of a field; none for a blank one.
std::optional<int64_t> WholeNumber(const paradox::FieldView& value)
{
    // A fraction is cut off toward zero; text and other kinds count as no number.
    switch (value.kind) {
        case paradox::Value::Kind::Integer:
        case paradox::Value::Kind::Bool:
            return value.integer;
        case paradox::Value::Kind::Float:
            return static_cast<int64_t>(value.real);
        default:
            return std::nullopt;
    }
}

// Deletes the order's rows from a placement table and moves the later rows of their blocks
// up, in one statement of the table. A block is a date and a time; a row without either is
// in none, and a row without a number keeps it.
void FreeOrderRows(TStationTable table, const TAdvOrderRec& order)
{
    // Runs in two passes over the table: the first deletes the order's rows and notes their
    // numbers by block, the second renumbers the rows that stay. The second needs the complete
    // lists, since a row that stays may come before one that leaves.
    const std::string path = AdvTablePath(table);
    const std::shared_ptr<paradox::ParadoxTable> file =
        SqlSession::Current().SharedTable(ResolveTablePath(path));
    // The fields are looked up before the write statement starts, so a missing one is reported
    // before any row is touched.
    auto field = [&](const char* name) {
        const std::optional<size_t> index = file->FindField(name);
        if (!index)
            throw EDatabaseError(path + ": no field " + name);
        return *index;
    };
    const size_t fDate = field("FDate");
    const size_t fTime = field("FTime");
    const size_t fNumber = field("FNumber");
    const size_t fOrder = field("FOrder");
    const size_t fYear = field("FYearOrder");
    paradox::WriteStatement write(*file);
    // Rows are read from the statement's base and not from its pending changes, so the numbers
    // seen below are those from before this operation.
    const paradox::TableSnapshot& rows = write.Base();
    std::string buffer;
    auto valueOf = [&](size_t id, size_t f) { return WholeNumber(rows.View(id, f, buffer)); };
    auto blockOf = [&](size_t id) -> std::optional<std::pair<int64_t, int64_t>> {
        const std::optional<int64_t> date = valueOf(id, fDate);
        const std::optional<int64_t> time = valueOf(id, fTime);
        if (!date || !time)
            return std::nullopt;
        return std::pair{*date, *time};
    };
    // Indexed by record; keeps the second pass from updating a row the first one deleted.
    std::vector<bool> leaving(rows.RecordCount());
    std::map<std::pair<int64_t, int64_t>, std::vector<int64_t>> gone;
    for (size_t id = 0; id < rows.RecordCount(); ++id) {
        // A blank field equals no number, so a row without an order or a year does not match.
        if (valueOf(id, fOrder) != order.Order || valueOf(id, fYear) != order.Year)
            continue;
        leaving[id] = true;
        if (const auto block = blockOf(id))
            gone[*block].push_back(valueOf(id, fNumber).value_or(0));
        write.Delete(id);
    }
    // NumberAfter expects the highest number first.
    for (auto& [block, numbers] : gone)
        std::sort(numbers.begin(), numbers.end(), std::greater<>());
    // With no block to close up, the second pass ends before its first row.
    for (size_t id = 0; id < rows.RecordCount() && !gone.empty(); ++id) {
        if (leaving[id])
            continue;
        const std::optional<int64_t> number = valueOf(id, fNumber);
        const auto block = number ? blockOf(id) : std::nullopt;
        const auto found = block ? gone.find(*block) : gone.end();
        if (found == gone.end())
            continue;
        const int64_t renumbered = NumberAfter(*number, found->second);
        // Rows numbered below the gap keep their number and are not written.
        if (renumbered != *number)
            write.UpdateFields(id, {{fNumber, paradox::Value::Integer(renumbered)}});
    }
    write.Commit();
}

}  // namespace

// The first row of the descending list holds the highest number of that year; a year without
// orders gives 0, so adding one to the result gives a free number in both cases.
int32_t GetMaxOrder(int32_t year)
{
    TQuery q;
    q.SQL.Add("SELECT FOrder FROM " + AdvTable(kAdvOrderTable) +
              " WHERE FYear = :Year ORDER BY FOrder DESC");
    q.ParamByName("Year").SetAsInteger(year);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

// An empty text means the order may be added. AddNewOrder does not repeat these checks, so they
// belong before it.
std::string NewOrderRefusal(int32_t order, int32_t year)
{
    if (order < 1 || order > 99999999)
        return "Номер заказа должен быть от 1 до 99999999";
    TQuery q;
    q.SQL.Add("SELECT FClient FROM " + AdvTable(kAdvOrderTable) +
              " WHERE FOrder = :Order AND FYear = :Year");
    q.ParamByName("Order").SetAsInteger(order);
    q.ParamByName("Year").SetAsInteger(year);
    q.Open();
    if (q.Eof())
        return {};
    return "Заказ " + std::to_string(order) + "/" + std::to_string(year) +
           " уже существует у клиента " + q.Fields(0).AsString();
}

// The row is inserted first: if that throws, the catalogue is unchanged. The catalogue takes over
// the new record, which points to `client`, so `client` must live as long as the order does.
TAdvOrderRec& AddNewOrder(TAdvCatalogue& lists, TAdvClientRec& client, const TAddOrder& input,
                          TDateTime today)
{
    TQuery q;
    q.SQL.Add("INSERT INTO " + AdvTable(kAdvOrderTable) +
              " (FOrder, FYear, FDate, FClient, FExec, FAgent, FRemind)"
              " VALUES (:Order, :Year, :Date, :Client, :Exec, :Agent, :Remind)");
    q.ParamByName("Order").SetAsInteger(input.Order);
    q.ParamByName("Year").SetAsInteger(input.Year);
    q.ParamByName("Date").SetAsDate(std::floor(today));
    q.ParamByName("Client").SetAsString(client.ShortName);
    q.ParamByName("Exec").SetAsBoolean(input.Exec);
    q.ParamByName("Agent").SetAsString(input.Agent);
    q.ParamByName("Remind").SetAsInteger(input.Remind);
    q.ExecSQL();
    auto order = std::make_unique<TAdvOrderRec>();
    order->Client = &client;
    order->Order = input.Order;
    order->Year = input.Year;
    order->Date = std::floor(today);
    order->Exec = input.Exec;
    // Points to the agent's name in the catalogue's list instead of copying the text.
    order->Agent = lists.AgentFind(input.Agent);
    order->Remind = input.Remind;
    TAdvOrderRec& added = lists.AddOrder(std::move(order));
    // The record is held through a pointer, so the returned reference still names it after
    // sorting.
    lists.SortOrders();
    return added;
}

// Memory follows the table, so a failed update leaves the record as it was.
void SetOrderExec(TAdvOrderRec& order, bool exec)
{
    TQuery q;
    q.SQL.Add("UPDATE " + AdvTable(kAdvOrderTable) +
              " SET FExec = :Exec WHERE FOrder = :Order AND FYear = :Year");
    q.ParamByName("Exec").SetAsBoolean(exec);
    BindOrder(q, order);
    q.ExecSQL();
    order.Exec = exec;
}

// A null agent is stored as a blank name. False means the order has no row in the table; the
// record in memory carries the new agent in either case.
bool SaveOrderAgent(TAdvOrderRec& order, const std::string* agent)
{
    order.Agent = agent;
    TTable t;
    if (!LocateOrderRow(t, order))
        return false;
    t.Edit();
    t.FieldByName("FAgent").SetAsString(agent ? *agent : std::string());
    t.Post();
    return true;
}

// Writes the reminder without comparing it with the stored one; SaveEndOrders is the way that
// looks for changes made by others. The result is that of SaveOrderAgent.
bool SaveOrderRemind(TAdvOrderRec& order, int8_t remind)
{
    order.Remind = remind;
    TTable t;
    if (!LocateOrderRow(t, order))
        return false;
    t.Edit();
    t.FieldByName("FRemind").SetAsInteger(remind);
    t.Post();
    return true;
}

// Adds up the planned placements and the past ones, which are kept in two tables.
int CountOrderPlacements(const TAdvOrderRec& order)
{
    int count = 0;
    for (TStationTable table : {kAdvBlockTable, kAdvStoreTable}) {
        TQuery q;
        q.SQL.Add("SELECT COUNT(*) FROM " + AdvTable(table) +
                  " WHERE FOrder = :Order AND FYearOrder = :Year");
        BindOrder(q, order);
        q.Open();
        count += q.Fields(0).AsInteger();
    }
    return count;
}

// `progress` may be empty. Its last call passes an empty text and -1, which tells the caller that
// the work is over.
void FreeOrderPlacements(const TAdvOrderRec& order,
                         const std::function<void(const std::string&, int)>& progress)
{
    auto show = [&](const std::string& text, int percent) {
        if (progress)
            progress(text, percent);
    };
    // Both tables are taken before the first is written.
    const THeldTables held({AdvTablePath(kAdvBlockTable), AdvTablePath(kAdvStoreTable)});
    show("Удаление запланированных назначений", 0);
    FreeOrderRows(kAdvBlockTable, order);
    show("Удаление прошедших назначений", 0);
    FreeOrderRows(kAdvStoreTable, order);
    show("", -1);
}

// Every table to be written is held from the start, so the work does not stop halfway at a table
// another workplace holds. The placements go before the order's own row, and the catalogue comes
// last, when the tables are done. `order` may be the catalogue's own record, so it must not be
// used after RemoveOrder.
void DeleteOrder(TAdvCatalogue& lists, const TAdvOrderRec& order, bool withPlacements)
{
    std::vector<std::string> written{AdvTablePath(kAdvOrderTable)};
    if (withPlacements)
        written.insert(written.end(), {AdvTablePath(kAdvBlockTable), AdvTablePath(kAdvStoreTable)});
    const THeldTables held(written);
    if (withPlacements)
        FreeOrderPlacements(order, {});
    TQuery q;
    q.SQL.Add("DELETE FROM " + AdvTable(kAdvOrderTable) +
              " WHERE FOrder = :Order AND FYear = :Year");
    BindOrder(q, order);
    q.ExecSQL();
    lists.RemoveOrder(order);
}

// No check mark gives -1, and 5.9 days give 5. The limits are tested before the cast, because
// converting a double outside the range of int8_t is undefined.
int8_t CalcRemind(bool checked, double value)
{
    if (!checked)
        return -1;
    if (value > 127)
        return 127;
    if (value < 0)
        return 0;
    return static_cast<int8_t>(std::trunc(value));
}

// Orders with Exec unset are left out. Active receives pointers into the catalogue, valid as long
// as its records are; Due receives copies, so that edits in the window do not touch the catalogue
// before they are saved. One order can be in both lists.
TEndOrders ReadEndOrders(const TAdvCatalogue& lists, TDateTime today)
{
    TEndOrders result;
    const double day = std::floor(today);
    for (const auto& client : lists.Clients)
        for (const auto& order : client->Orders) {
            if (!order->Exec)
                continue;
            const double end = std::floor(order->EndDate());
            // An order that ends today is still active.
            if (end >= day)
                result.Active.push_back(order.get());
            // With the end on the 20th and a reminder of 3 days, the order is due from the 17th
            // on. There is no upper limit, so it stays due after its end; a negative reminder is
            // never due.
            if (order->Remind >= 0 && day >= end - order->Remind) {
                TAdvOrderRec copy;
                copy.Client = order->Client;
                copy.Order = order->Order;
                copy.Year = order->Year;
                copy.Date = order->Date;
                copy.First = order->First;
                // Takes the calculated end, not the record's own Last.
                copy.Last = order->EndDate();
                copy.Exec = order->Exec;
                copy.Agent = order->Agent;
                copy.Outputs = order->Outputs;
                copy.Remind = order->Remind;
                result.Due.push_back(std::move(copy));
            }
        }
    return result;
}

// Walks the due orders twice: first to collect conflicts without writing, then to write. Under
// Check, a single conflict means that no row is written at all and `saved` is not set.
TEndOrdersSave SaveEndOrders(TAdvCatalogue& lists, const std::vector<TAdvOrderRec>& due,
                             TRowWrite mode)
{
    TEndOrdersSave result;
    // Both lists run parallel to `due`. An order the walk skips keeps the user's value here.
    for (const TAdvOrderRec& copy : due) {
        result.stored.push_back(copy.Remind);
        result.merged.push_back(copy.Remind);
    }
    // The rows are compared and written under one hold of the table: nobody writes between.
    const THeldTables held({AdvTablePath(kAdvOrderTable)});
    TTable t;
    t.TableName = AdvTablePath(kAdvOrderTable);
    t.Open();
    // How a conflict names the due order.
    const auto orderText = [&](size_t i) {
        return "Заказ " + OrderNumberText(due[i].Order, due[i].Year);
    };
    // Each due order's reminder as the window read it (its record) and as the user chose it:
    // a choice of the kind it had writes nothing, nor one of the kind now stored.
    const auto walk = [&](const std::function<void(size_t, TRowMerge&, int, int)>& each) {
        // An order that has left the catalogue or the table in the meantime is passed over without
        // a conflict.
        for (size_t i = 0; i < due.size(); ++i) {
            const TAdvOrderRec& copy = due[i];
            const TAdvOrderRec* record = lists.FindOrder(copy.Order, copy.Year);
            if (!record || !t.Locate("FOrder;FYear",
                                     {SqlValue(int64_t{copy.Order}), SqlValue(int64_t{copy.Year})}))
                continue;
            const int read = record->Remind;
            const int stored = t.FieldByName("FRemind").AsInteger();
            // Read as 3 and chosen as 5 is the same kind, so 3 is kept and nothing is written.
            // Read as 3, chosen as 0 and stored as 0 agrees with the table. Read as 3, chosen as
            // -1 and stored as 0 is a real conflict, and -1 remains the user's choice.
            const int typed = RemindKind(copy.Remind) == RemindKind(read)     ? read
                              : RemindKind(copy.Remind) == RemindKind(stored) ? stored
                                                                              : copy.Remind;
            TRowMerge merge(
                t, [&](TDataSet& row) { row.FieldByName("FRemind").SetAsInteger(read); },
                [&](TDataSet& row) { row.FieldByName("FRemind").SetAsInteger(typed); },
                mode.ShownOf(orderText(i)));
            each(i, merge, stored, typed);
        }
    };
    walk([&](size_t i, TRowMerge& merge, int stored, int typed) {
        if (!merge.Conflicts().empty())
            result.conflicts.push_back({orderText(i), "FRemind",
                                        RemindChoices[RemindChoice(static_cast<int8_t>(stored))],
                                        RemindChoices[RemindChoice(static_cast<int8_t>(typed))],
                                        SqlValue(int64_t{stored})});
        // Makes a reader that copies the reminder of the row it is given into one place of the
        // result.
        const auto take = [](int8_t& into) {
            return [&into](TDataSet& row) {
                into = static_cast<int8_t>(row.FieldByName("FRemind").AsInteger());
            };
        };
        merge.ReadStored(take(result.stored[i]));
        merge.ReadMerged(take(result.merged[i]));
    });
    // In other modes the conflicts are still returned, but the writing goes on.
    if (mode == TRowWrite::Check && !result.conflicts.empty())
        return result;
    walk([&](size_t i, TRowMerge& merge, int, int) {
        // Overwrite is right even when the caller asked for Check: conflicts have ended the
        // function above, and the held table cannot have changed since.
        merge.Post(TRowWrite::Overwrite);
        // The value is read back from the row and put into the result and the catalogue, so that
        // the next save compares with what is really stored. FindOrder cannot fail here, as the
        // walk skips orders it does not find.
        const int8_t written = static_cast<int8_t>(t.FieldByName("FRemind").AsInteger());
        result.stored[i] = result.merged[i] = written;
        lists.FindOrder(due[i].Order, due[i].Year)->Remind = written;
    });
    result.saved = true;
    return result;
}

// The pointers lead to the catalogue's own records, in its order, so a change made through them is
// a change to the catalogue.
std::vector<TAdvOrderRec*> NotExecOrders(const TAdvCatalogue& lists)
{
    std::vector<TAdvOrderRec*> orders;
    for (TAdvOrderRec* order : lists.Orders)
        if (!order->Exec)
            orders.push_back(order);
    return orders;
}

std::string IntervalText(TDateTime first, TDateTime last, int32_t outputs)
{
    // Without outputs there is no period to show, so the dates are not looked at.
    if (outputs <= 0)
        return {};
    return FormatDateTime("dd.mm.yy", first) + " - " + FormatDateTime("dd.mm.yy", last);
}

namespace {

int Compare(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The arguments are swapped to put the larger first: order 5 of 2026 comes before order 900 of
// 2025.
int NewestFirst(const TAdvOrderRec& a, const TAdvOrderRec& b)
{
    return a.Year != b.Year ? Compare(b.Year, a.Year) : Compare(b.Order, a.Order);
}

}  // namespace

void SortEndOrders(std::vector<const TAdvOrderRec*>& orders, const TGridSortState& sort)
{
    // Rows that compare equal keep the order they had, so an earlier sort by another column still
    // shows within them.
    std::stable_sort(orders.begin(), orders.end(),
                     [&](const TAdvOrderRec* a, const TAdvOrderRec* b) {
                         int c = 0;
                         switch (sort.Column) {
                             case 1:
                                 c = AnsiCompareText(a->Client->ShortName, b->Client->ShortName);
                                 break;
                             case 2:
                                 // Swapped operands put the largest number first, and likewise the
                                 // latest date, when Descending is not set.
                                 c = Compare(b->Outputs, a->Outputs);
                                 break;
                             case 3:
                                 c = Compare(std::floor(b->EndDate()), std::floor(a->EndDate()));
                                 break;
                             default:
                                 c = NewestFirst(*a, *b);
                                 break;
                         }
                         // Descending tests for c > 0 instead of negating the ascending result,
                         // which would make equal rows come before each other and break the sort.
                         return sort.Descending ? c > 0 : c < 0;
                     });
}

// Follows the rules of SortEndOrders with columns of its own. Dates are compared by whole days, so
// two orders of the same day are equal whatever their times.
void SortNotExecOrders(std::vector<TAdvOrderRec*>& orders, const TGridSortState& sort)
{
    std::stable_sort(orders.begin(), orders.end(),
                     [&](const TAdvOrderRec* a, const TAdvOrderRec* b) {
                         int c = 0;
                         switch (sort.Column) {
                             case 1:
                                 c = CompareText(a->Client->ShortName, b->Client->ShortName);
                                 break;
                             case 2:
                                 c = Compare(std::floor(b->Date), std::floor(a->Date));
                                 break;
                             case 3:
                                 c = Compare(b->Outputs, a->Outputs);
                                 break;
                             case 4:
                                 c = Compare(std::floor(b->First), std::floor(a->First));
                                 break;
                             case 5:
                                 c = Compare(std::floor(b->Last), std::floor(a->Last));
                                 break;
                             default:
                                 c = NewestFirst(*a, *b);
                                 break;
                         }
                         return sort.Descending ? c > 0 : c < 0;
                     });
}

// An order that ends today shows "0"; only from the next day on is it shown as finished.
std::string RemainingText(const TAdvOrderRec& order, TDateTime today)
{
    const double days = std::floor(order.EndDate()) - std::floor(today);
    return days < 0 ? std::string("Завершен") : std::to_string(static_cast<int>(days));
}

// The place of a reminder in RemindChoices: -1 gives 0, 0 gives 1 and any number of days gives 2.
// It divides the values as RemindKind does.
int RemindChoice(int8_t remind)
{
    return remind < 0 ? 0 : (remind == 0 ? 1 : 2);
}
