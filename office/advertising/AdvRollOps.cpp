/*
 * Works on advertising spots in two places at once: the rows of the spot and placement tables, and
 * the records of a TAdvCatalogue held in memory. The list functions filter and sort pointers to
 * catalogue records without touching a table. The refusal functions tell which orders stand in the
 * way of a change, and leave acting on that to the caller. The writers locate the spot's row by
 * name, write the table first and update the record after it, so a failed write leaves the record
 * as it was. Edits of properties and of mix markup go through TRowMerge, which sets the values as
 * read against the values wanted and reports conflicts with what is stored.
 */
#include "office/advertising/AdvRollOps.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "office/advertising/AdvTables.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/media/MediaConversions.h"

namespace {

// The width is in characters as CharCount counts them, not in bytes, so a text of multibyte
// letters is not split inside a letter.
std::string Cut(const std::string& text, size_t width)
{
    return CharCount(text) <= width ? text : CharLeft(text, width);
}

// Returning the difference itself as an int would lose fractions: sizes 10.4 and 10.0 must give 1,
// while 0.4 cut to an int gives 0 and the two would sort as equal.
int Sign(double value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Compares in ascending order; the callers turn it round for a descending sort. A column without a
// case of its own, 0 included, compares names.
int CompareRollColumn(const TAdvRollRec& a, const TAdvRollRec& b, int column)
{
    switch (column) {
        case 1:
            return Sign(static_cast<double>(a.Type) - b.Type);
        case 2:
            // Dates are compared in whole seconds (86400 to a day), so two values that differ by
            // floating-point noise count as equal and keep their order in a stable sort.
            return Sign(std::round(a.Date * 86400.0) - std::round(b.Date * 86400.0));
        case 3:
            return AnsiCompareText(a.Mode, b.Mode);
        case 4:
            return AnsiCompareText(a.Announcer, b.Announcer);
        case 5:
            return Sign(a.Size - b.Size);
        case 6:
            return Sign(a.CalcSize - b.CalcSize);
        default:
            return AnsiCompareText(a.Name, b.Name);
    }
}

// Locates the spot's row: by the exact name, or without regard to case.
bool LocateRoll(TTable& t, const std::string& name, bool anyCase)
{
    // On success the table stays open on the spot's row, and the callers edit, delete or read that
    // row directly.
    t.TableName = AdvTablePath(kAdvRollTable);
    t.Open();
    return anyCase ? t.Locate("FName", {SqlValue(name)}, {TLocateOption::loCaseInsensitive})
                   : t.Locate("FName", {SqlValue(name)});
}

// Both sides are raised to upper case, so the query returns the spot's own row too; that one is
// told apart by its exact name. Renaming "Spot" to "SPOT" finds the row "Spot", skips it and
// passes, while another spot's row "spot" makes the name taken.
bool NameTakenByAnother(const std::string& name, const std::string& own)
{
    TQuery q;
    q.SQL.Add("SELECT FName FROM " + AdvTable(kAdvRollTable) +
              " WHERE UPPER(FName) = UPPER(:Name)");
    q.ParamByName("Name").SetAsString(name);
    for (q.Open(); !q.Eof(); q.Next())
        if (q.Fields(0).AsString() != own)
            return true;
    return false;
}

// A column the table lacks is passed over silently, where FieldByName is used for the columns that
// must exist.
void SetOptional(TDataSet& t, const char* column, const SqlValue& value)
{
    if (TField* field = t.FindField(column))
        field->SetValue(value);
}

// The properties the spot page edits, into the spot's row; a column an older table lacks is
// left out.
void WriteRollProperties(TDataSet& t, const TAdvRollRec& roll)
{
    // A spot without a client is stored with an empty client name.
    t.FieldByName("FClient").SetAsString(roll.Client ? roll.Client->ShortName : std::string());
    t.FieldByName("FPath").SetAsString(roll.Path);
    t.FieldByName("FCalcSize").SetAsDateTime(SecondsToTime(roll.CalcSize));
    t.FieldByName("FAfterPlay").SetAsInteger(roll.AfterPlay);
    SetOptional(t, "FType", SqlValue(int64_t{roll.Type}));
    SetOptional(t, "FMode", SqlValue(roll.Mode));
    SetOptional(t, "FAnnouncer", SqlValue(roll.Announcer));
    SetOptional(t, "FAuthor", SqlValue(roll.Author));
    SetOptional(t, "FProducer", SqlValue(roll.Producer));
    SetOptional(t, "FMakeCost", SqlValue(roll.MakeCost.AsDouble()));
    SetOptional(t, "FMakeOrder", SqlValue(int64_t{roll.MakeOrder}));
    SetOptional(t, "FMakeYear", SqlValue(int64_t{roll.MakeYear}));
    SetOptional(t, "FDenied", SqlValue(int64_t{roll.Denied}));
    if (TField* date = t.FindField("FDate"))
        date->SetAsDateTime(roll.Date);
}

// The markup values of the spot's row; the abort fade is its fade-out.
void ReadRollMix(TDataSet& t, TMixParams& mix)
{
    auto seconds = [&](const char* column) {
        return static_cast<float>(TimeToSeconds(t.FieldByName(column).AsFloat()));
    };
    // Starts from the defaults, so nothing of the caller's earlier markup survives in fields the
    // row does not supply.
    mix = TMixParams{};
    mix.NoAutoMix = t.FieldByName("FNoAutoMix").AsBoolean();
    mix.Length = seconds("FSize");
    mix.Start = seconds("FStartTime");
    mix.FadeIn = seconds("FFadeInLen");
    mix.FadeOut = seconds("FFadeOutLen");
    mix.Abort = mix.FadeOut;
    mix.MixOut = seconds("FMixOut");
    mix.MixIn = seconds("FMixIn");
    mix.StartVolume = t.FieldByName("FStartVol").AsInteger();
    mix.EndVolume = t.FieldByName("FEndVol").AsInteger();
    const TField* amplification = t.FindField("FHAmplif");
    // The column holds hundredths: a stored 150 reads as 1.5. A table without the column gives 0.
    mix.Amplification =
        amplification ? static_cast<float>(amplification->AsInteger() / 100.0) : 0.0F;
}

// The counterpart of ReadRollMix, and the two must keep the same columns and units. Abort is not
// written, because reading takes it from the fade-out again.
void WriteRollMix(TDataSet& t, const TMixParams& mix)
{
    t.FieldByName("FSize").SetAsDateTime(SecondsToTime(mix.Length));
    t.FieldByName("FStartTime").SetAsDateTime(SecondsToTime(mix.Start));
    t.FieldByName("FFadeInLen").SetAsDateTime(SecondsToTime(mix.FadeIn));
    t.FieldByName("FFadeOutLen").SetAsDateTime(SecondsToTime(mix.FadeOut));
    t.FieldByName("FMixOut").SetAsDateTime(SecondsToTime(mix.MixOut));
    t.FieldByName("FMixIn").SetAsDateTime(SecondsToTime(mix.MixIn));
    t.FieldByName("FStartVol").SetAsInteger(mix.StartVolume);
    t.FieldByName("FEndVol").SetAsInteger(mix.EndVolume);
    t.FieldByName("FNoAutoMix").SetAsBoolean(mix.NoAutoMix);
    // Rounded rather than cut: 1.15 held as a float is slightly less, and times 100 it would be
    // cut to 114 instead of 115.
    SetOptional(t, "FHAmplif",
                SqlValue(static_cast<int64_t>(std::lround(mix.Amplification * 100.0))));
}

// Finds the placements by the old name, so RenameRoll has to call it while the record still
// carries that name.
void RenamePlacements(TStationTable table, const std::string& from, const std::string& to)
{
    TQuery q;
    q.SQL.Add("UPDATE " + AdvTable(table) + " SET FName = :New WHERE FName = :Old");
    q.ParamByName("New").SetAsString(to);
    q.ParamByName("Old").SetAsString(from);
    q.ExecSQL();
}

}  // namespace

// Descending turns the test round instead of reversing the sorted list, so rows that compare equal
// keep their earlier order in both directions.
void SortRollView(std::vector<TAdvRollRec*>& rolls, const TGridSortState& sort)
{
    std::stable_sort(rolls.begin(), rolls.end(), [&](const TAdvRollRec* a, const TAdvRollRec* b) {
        const int c = CompareRollColumn(*a, *b, sort.Column);
        return sort.Descending ? c > 0 : c < 0;
    });
}

// The pointers lead to the catalogue's own records and hold good only as long as those records do.
// No client gives an empty list.
std::vector<TAdvRollRec*> ClientRolls(const TAdvCatalogue& lists, const TAdvClientRec* client,
                                      int view, const TGridSortState& sort)
{
    std::vector<TAdvRollRec*> rolls;
    if (!client)
        return rolls;
    for (const auto& roll : lists.Rolls) {
        if (roll->Client != client)
            continue;
        // The active view leaves out recycled spots and the archive view leaves out the others;
        // any other view value shows both.
        if ((view == rvActive && roll->Recycle) || (view == rvArchive && !roll->Recycle))
            continue;
        rolls.push_back(roll.get());
    }
    SortRollView(rolls, sort);
    return rolls;
}

// Collects the distinct non-empty values of one text field, chosen by member pointer, in
// alphabetical order.
std::vector<std::string> RollValues(const TAdvCatalogue& lists, std::string TAdvRollRec::*field)
{
    std::vector<std::string> values;
    for (const auto& roll : lists.Rolls)
        if (!((*roll).*field).empty())
            values.push_back((*roll).*field);
    std::stable_sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
        return AnsiCompareText(a, b) < 0;
    });
    std::vector<std::string> unique;
    // The sort ignores case but duplicates are matched exactly, so equal values need not be
    // neighbours: "Anna", "anna", "Anna" may stay in that order. Hence the search through all
    // values kept so far instead of a comparison with the last one.
    for (std::string& value : values)
        if (std::find(unique.begin(), unique.end(), value) == unique.end())
            unique.push_back(std::move(value));
    return unique;
}

std::vector<const TAdvOrderRec*> MakeOrderChoices(const TAdvClientRec* client)
{
    std::vector<const TAdvOrderRec*> orders;
    if (!client)
        return orders;
    for (const auto& order : client->Orders)
        orders.push_back(order.get());
    std::stable_sort(
        orders.begin(), orders.end(),
        [](const TAdvOrderRec* a, const TAdvOrderRec* b) { return CompareAdvOrders(*a, *b) < 0; });
    return orders;
}

// An order refuses while its last placement of this spot falls today or later. Whole days are
// compared, so a placement earlier today still refuses. Spots are matched by record address, so
// roll must be the catalogue's own record and not a copy.
std::vector<TOrderKey> OrdersRefusingArchive(const TAdvClientRec& client, const TAdvRollRec& roll,
                                             TDateTime today)
{
    std::vector<TOrderKey> orders;
    for (const auto& order : client.Orders)
        for (const auto& used : order->UsedRolls)
            if (used->Roll == &roll && std::floor(used->Last) >= std::floor(today))
                orders.push_back({order->Order, order->Year});
    return orders;
}

// Stricter than OrdersRefusingArchive: one use of the spot by an order is enough, however long
// past.
std::vector<TOrderKey> OrdersRefusingDelete(const TAdvClientRec& client, const TAdvRollRec& roll)
{
    std::vector<TOrderKey> orders;
    for (const auto& order : client.Orders)
        if (std::any_of(order->UsedRolls.begin(), order->UsedRolls.end(),
                        [&](const auto& used) { return used->Roll == &roll; }))
            orders.push_back({order->Order, order->Year});
    return orders;
}

// Looks in AdvBlock alone, so placements already in the archive do not hold up a type change. The
// first row found names the order; no value means no refusal.
std::optional<std::string> TypeChangeRefusal(const std::string& rollName)
{
    TQuery q;
    q.SQL.Add("SELECT FOrder, FYearOrder FROM " + AdvTable(kAdvBlockTable) +
              " WHERE FName = :Name");
    q.ParamByName("Name").SetAsString(rollName);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return OrderNumberText(q.Fields(0).AsInteger(), q.Fields(1).AsInteger());
}

bool SetRollRecycle(TAdvRollRec& roll, bool recycle)
{
    TTable t;
    if (!LocateRoll(t, roll.Name, false))
        return false;
    t.Edit();
    t.FieldByName("FRecycle").SetAsBoolean(recycle);
    t.Post();
    // Set after Post, so an exception from the table leaves the record agreeing with the row.
    roll.Recycle = recycle;
    return true;
}

// Does not ask OrdersRefusingDelete itself; that is left to the caller. After a true result treat
// roll as gone, since it has been removed from the catalogue.
bool DeleteRollRow(TAdvCatalogue& lists, const TAdvRollRec& roll)
{
    TTable t;
    if (!LocateRoll(t, roll.Name, false))
        return false;
    t.Delete();
    lists.RemoveRoll(roll);
    return true;
}

// The lower limit ApplyRollEdit puts on a spot's date.
TDateTime EarliestRollDate()
{
    return EncodeDate(2000, 1, 1);
}

TRollApplyResult ApplyRollEdit(TAdvRollRec& roll, const TRollEdit& edit, TRowWrite mode)
{
    TRollApplyResult result;
    // Taken before the row is located, so that the row the merge compares is still the same when
    // it is written.
    const THeldTables held({AdvTablePath(kAdvRollTable)});
    TTable t;
    if (!LocateRoll(t, roll.Name, true))
        return result;
    // The edit is built on a copy: roll must stay as it was read, both as the base of the merge
    // below and for the case that nothing is written.
    TAdvRollRec next = roll;
    next.Path = Cut(Unquote(edit.Path), 192);
    // Clamped before the cast, which would otherwise wrap: 300 becomes 255 and not 44.
    next.Type = static_cast<uint8_t>(std::clamp(edit.Type, 0, 255));
    next.CalcSize = std::max(edit.CalcSeconds, 1.0);
    next.AfterPlay = static_cast<uint8_t>(std::clamp(edit.AfterPlay, 0, 255));
    next.Mode = Cut(Trim(edit.Mode), 64);
    next.Announcer = Cut(Trim(edit.Announcer), 64);
    next.Author = Cut(Trim(edit.Author), 40);
    next.Producer = Cut(Trim(edit.Producer), 40);
    // The time of day is dropped, and an earlier date is raised to the limit.
    next.Date = std::max(std::floor(edit.Date), EarliestRollDate());
    if (edit.MakeOrder) {
        next.MakeOrder = edit.MakeOrder->Order;
        next.MakeYear = static_cast<int16_t>(edit.MakeOrder->Year);
        next.MakeCost = edit.MakeCost;
    } else {
        // An order and year of -1 stand for no order, and the cost goes with them.
        next.MakeOrder = -1;
        next.MakeYear = -1;
        next.MakeCost = {};
    }
    next.Denied = edit.Denied;
    // Compares bit 0 before and after, so it must run before roll is replaced. Denied going from 2
    // to 3 sets it; from 1 to 3 does not, as the bit was set already.
    result.normalModeNewlyDenied = (next.Denied & 1) != 0 && (roll.Denied & 1) == 0;

    // The first writer gives the row as this workplace read it, the second as the user wants it.
    // The difference between them is what the user changed.
    TRowMerge merge(
        t, [&](TDataSet& row) { WriteRollProperties(row, roll); },
        [&](TDataSet& row) { WriteRollProperties(row, next); }, mode.Shown());
    if (!merge.Post(mode)) {
        result.conflicts = merge.Conflicts();
        // Both start as copies of the record, so whatever ReadRollRow does not set keeps its
        // value. The record itself stays untouched on a conflict.
        result.stored = roll;
        result.merged = roll;
        merge.ReadStored([&](TDataSet& row) { ReadRollRow(row, result.stored); });
        merge.ReadMerged([&](TDataSet& row) { ReadRollRow(row, result.merged); });
        return result;
    }
    // Read back from the row, so the record also takes up columns that another workplace changed
    // and this edit left alone.
    merge.ReadStored([&](TDataSet& row) { ReadRollRow(row, next); });
    roll = std::move(next);
    result.saved = true;
    return result;
}

std::string RenameTarget(const std::string& typed)
{
    // Trimmed before the cut, so leading blanks do not use up any of the 48 characters.
    return Cut(Trim(QuotesToApostrophes(typed)), 48);
}

TRenameResult RenameRoll(TAdvCatalogue& lists, TAdvRollRec& roll, const std::string& typed)
{
    const std::string name = RenameTarget(typed);
    if (name.empty() || name == roll.Name)
        return TRenameResult::Unchanged;
    // Editing and the mix values find a spot's row in any letter case, so two names that
    // differ only in case would let an edit land in the other spot: a name another spot has
    // in any case is taken (the spot itself may change the case of its own name).
    if (NameTakenByAnother(name, roll.Name))
        return TRenameResult::Duplicate;
    // The spot and its placements take the new name together or not at all.
    const THeldTables held(
        {AdvTablePath(kAdvRollTable), AdvTablePath(kAdvBlockTable), AdvTablePath(kAdvStoreTable)});
    TTable t;
    if (!LocateRoll(t, roll.Name, false))
        return TRenameResult::Missing;
    t.Edit();
    t.FieldByName("FName").SetAsString(name);
    t.Post();
    // The spot's row is written out before the placements follow it.
    t.FlushBuffers();
    RenamePlacements(kAdvBlockTable, roll.Name, name);
    RenamePlacements(kAdvStoreTable, roll.Name, name);
    // Changed last, because the updates above still search by the old name. The list is then
    // sorted again, as the name may have moved the spot.
    roll.Name = name;
    lists.SortRolls();
    return TRenameResult::Renamed;
}

// When the spot has no row, item is left as the caller passed it.
bool LoadRollItem(const std::string& advFolder, const std::string& rollName, TMediaFileRec& item)
{
    TTable t;
    if (!LocateRoll(t, rollName, false))
        return false;
    item = TMediaFileRec{};
    item.Kind = etAdvRoll;
    item.Path = SpotFileOnDisk(advFolder, t.FieldByName("FPath").AsString());
    item.Title = rollName;
    ReadRollMix(t, item.Mix);
    return true;
}

// `read` is the markup as the caller loaded it and `mix` the markup wanted; the merge needs both
// to tell the user's changes from those of others. When the row is gone the result stays at its
// defaults.
TRollMixSave SaveRollItem(const std::string& rollName, const TMixParams& read,
                          const TMixParams& mix, TRowWrite mode)
{
    TRollMixSave result;
    const THeldTables held({AdvTablePath(kAdvRollTable)});
    TTable t;
    if (!LocateRoll(t, rollName, true))
        return result;
    TRowMerge merge(
        t, [&](TDataSet& row) { WriteRollMix(row, read); },
        [&](TDataSet& row) { WriteRollMix(row, mix); }, mode.Shown());
    result.saved = merge.Post(mode);
    result.conflicts = merge.Conflicts();
    // Filled after a conflict as well as after a save, so the caller can show what the table now
    // holds.
    merge.ReadStored([&](TDataSet& row) { ReadRollMix(row, result.stored); });
    return result;
}

// What is left of the spot after the start offset and both mix overlaps: 30 s with a start of 0.5,
// mix-out 1.2 and mix-in 0.3 gives 28.0. Cuts longer than the spot give 0, not a negative length.
double AirLength(const TMixParams& mix)
{
    return RoundToTenth(
        std::max(0.0, static_cast<double>(mix.Length) - mix.Start - mix.MixOut - mix.MixIn));
}

std::optional<std::string> SpotPathOfFile(const std::string& advFolder, const std::string& file)
{
    const std::string chosen = Unquote(file);
    std::error_code error;
    // With the error code the check does not throw on a file system error; such a file counts as
    // not found.
    if (chosen.empty() || !std::filesystem::is_regular_file(chosen, error))
        return std::nullopt;
    const std::string folder = std::filesystem::path(advFolder).lexically_normal().string();
    const std::string full = std::filesystem::path(chosen).lexically_normal().string();
    const std::string folderUpper = UpperCaseText(folder);
    const std::string fullUpper = UpperCaseText(full);
    // A matching prefix is not enough: /srv/adv2/a.wav starts with /srv/adv too, so a slash must
    // follow the folder name unless the folder already ends in one.
    if (folder.empty() || fullUpper.compare(0, folderUpper.size(), folderUpper) != 0 ||
        full.size() <= folder.size() || (full[folder.size()] != '/' && folder.back() != '/'))
        return std::nullopt;
    // Starts one character earlier when the folder ends in a slash, so the result begins with the
    // separator in both cases.
    std::string relative = full.substr(folder.back() == '/' ? folder.size() - 1 : folder.size());
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return UpperCaseText(relative);
}

bool TRollOrderEntry::Running(TDateTime today) const
{
    // Whole days: an order whose last placement was this morning still runs today.
    return Exec && std::floor(Last) >= std::floor(today);
}

// One entry for each use of the spot by its client's orders; a spot without a client has none.
std::vector<TRollOrderEntry> RollOrderEntries(const TAdvRollRec& roll, const TGridSortState& sort)
{
    std::vector<TRollOrderEntry> entries;
    if (roll.Client)
        for (const auto& order : roll.Client->Orders)
            for (const auto& used : order->UsedRolls)
                if (used->Roll == &roll)
                    entries.push_back({order->Order, order->Year, used->Outputs, order->Exec,
                                       used->First, used->Last});
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const TRollOrderEntry& a, const TRollOrderEntry& b) {
                         // The operands are swapped, so the plain direction puts the largest
                         // first: most outputs, latest last day, or newest year and then number.
                         // Descending therefore shows the oldest or smallest first.
                         int c = 0;
                         if (sort.Column == 1)
                             c = Sign(static_cast<double>(b.Outputs) - a.Outputs);
                         else if (sort.Column == 2)
                             c = Sign(std::floor(b.Last) - std::floor(a.Last));
                         else
                             c = a.Year != b.Year ? Sign(static_cast<double>(b.Year) - a.Year)
                                                  : Sign(static_cast<double>(b.Order) - a.Order);
                         return sort.Descending ? c > 0 : c < 0;
                     });
    return entries;
}

std::vector<TAdvRollRec*> AllRolls(const TAdvCatalogue& lists, const TGridSortState& sort)
{
    std::vector<TAdvRollRec*> rolls;
    for (const auto& roll : lists.Rolls)
        rolls.push_back(roll.get());
    // The columns are numbered differently from CompareRollColumn: here 2 is the client, there it
    // is the date.
    std::stable_sort(rolls.begin(), rolls.end(), [&](const TAdvRollRec* a, const TAdvRollRec* b) {
        int c = 0;
        if (sort.Column == 1)
            c = Sign(static_cast<double>(a->Type) - b->Type);
        else if (sort.Column == 2)
            c = AnsiCompareText(a->Client->ShortName, b->Client->ShortName);
        else
            c = AnsiCompareText(a->Name, b->Name);
        return sort.Descending ? c > 0 : c < 0;
    });
    return rolls;
}

// Counts AdvBlock alone; placements in the archive do not matter here.
bool AnyPlacement()
{
    TQuery q;
    q.SQL.Add("SELECT COUNT(*) FROM " + AdvTable(kAdvBlockTable));
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

std::vector<TAdvCheckItem> CheckPlacedRolls(const std::string& advFolder)
{
    std::vector<TAdvCheckItem> items;
    TQuery names;
    // DISTINCT, so a spot placed many times is checked and reported once.
    names.SQL.Add("SELECT DISTINCT FName FROM " + AdvTable(kAdvBlockTable) + " ORDER BY FName");
    names.Open();
    TTable t;
    for (; !names.Eof(); names.Next()) {
        const std::string name = names.Fields(0).AsString();
        if (name.empty())
            continue;
        if (!LocateRoll(t, name, false)) {
            // The closing true marks a placed name that has no spot row, so there is no client,
            // path or type to give.
            items.push_back({Cut(name, 64), {}, {}, 0, true});
            continue;
        }
        const std::string path = t.FieldByName("FPath").AsString();
        std::error_code error;
        // A spot whose file is on disk needs no report. An empty path, a missing file or a failed
        // check falls through to the entry below.
        if (!path.empty() &&
            std::filesystem::is_regular_file(SpotFileOnDisk(advFolder, path), error))
            continue;
        const TField* type = t.FindField("FType");
        items.push_back({Cut(name, 64), Cut(t.FieldByName("FClient").AsString(), 64),
                         Cut(path, 192), type ? type->AsInteger() : 0, false});
    }
    return items;
}
