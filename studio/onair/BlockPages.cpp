/*
 * Turns air blocks and the play history into rows for the pages' grids, and drives the panel from
 * which minilists are put on air. The panel reads categories and names from the block table, then
 * Select loads one minilist into request_, and MeasureNext measures its elements one per call
 * until ready_ is set. TakeToPlayList finishes the measuring, then either copies the content into
 * an existing block or hands over the loaded block and loads the minilist afresh. RunInfoBlock
 * loads a minilist by name without touching the panel's selection.
 */
#include "studio/onair/BlockPages.h"

#include <algorithm>

#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TheQuery.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/HourPlaylistView.h"

namespace {

// Times are in days, so two hours is 2/24.
constexpr double kTwoHours = 2.0 / 24;
constexpr int kManualMinilist = 2;
// What the page says while it cannot read its lists, or the selected minilist.
constexpr const char* kListsUnread = "Минилисты не читаются";
constexpr const char* kContentUnread = "Минилист не читается";

// The loaded minilist's block as it goes on air: its group items count as used, and it
// carries the minilist's name and length.
TAirBlockPtr TakeLoadedBlock(TMinilistRequest& request, TGroupQueues& groups)
{
    // The block is moved out, so the request has none afterwards; the caller must load again or
    // drop the request.
    TAirBlockPtr block = std::move(request.Block);
    for (const TMediaFileRec& element : block->Elements)
        groups.MarkGroupItemUsed(element);
    // Length is a fraction of a day, turned into milliseconds and rounded by the added half: 30 s,
    // or 30/86400, gives 30000.
    block->TargetLength = int32_t(request.Length * 86400000.0 + 0.5);
    block->Name = request.Name;
    block->Kind = abInfo;
    return block;
}

std::string KindText(const TMediaFileRec& element)
{
    std::string text;
    GetElementKindText(element, text);
    return text;
}

std::string LengthText(double seconds)
{
    return DurationToText(6, std::max(seconds, 0.0));
}

std::string Table(int number)
{
    return "\"" + GetTablePath(number) + "\"";
}

}  // namespace

// A null block and an empty one look the same: the header row and one row with emptyText, without
// a total.
TGridRows BlockGridRows(const TAirBlock* block, const std::string& header,
                        const std::string& emptyText)
{
    TGridRows rows{{header, "Тип", "Длина"}};
    if (!block || block->Elements.empty()) {
        rows.push_back({emptyText, "", ""});
        return rows;
    }
    for (const TMediaFileRec& element : block->Elements) {
        const std::string title =
            element.Kind == etAddSong
                ? std::string(element.Artist.view()) + " - " + std::string(element.Title.view())
                : std::string(element.Title.view());
        rows.push_back({title, KindText(element), LengthText(PlayLength(element, false))});
    }
    // The total is BlockLength's figure for the whole block, not a sum of the rows above;
    // ContentRows does add up its rows.
    rows.push_back({"ИТОГО", "", LengthText(BlockLength(block))});
    return rows;
}

TGridRows RecentPlayedRows(const std::deque<TPlayedEntry>& history, double now)
{
    TGridRows rows{{"Время", "Исполнитель", "Название"}};
    for (const TPlayedEntry& entry : history) {
        // Stopping at the first old entry relies on the history running from newest to oldest. An
        // entry exactly two hours old is still shown.
        if (entry.Start < now - kTwoHours)
            break;
        rows.push_back({FormatDateTime("hh:nn:ss", entry.Start),
                        std::string(entry.Element.Artist.view()),
                        std::string(entry.Element.Title.view())});
    }
    return rows;
}

size_t MinilistInsertIndex(const TAirBlock& target, int method)
{
    const size_t count = target.Elements.size();
    if (method != imAtEnd || count == 0)
        return 0;
    // In front of the non-additions that follow the last addition; in front of the last
    // element when that is itself an addition; at the head when there is no addition.
    size_t index = count - 1;
    // For spot, addition, spot, spot the walk goes from index 3 to 2 and stops at the addition,
    // giving 2. The test comes before the decrement, so the unsigned index ends at 0 without
    // wrapping.
    for (size_t i = count; i-- > 0;) {
        if (IsAddition(target.Elements[i]))
            break;
        index = i;
    }
    return index;
}

TInfoBlocksPanel::TInfoBlocksPanel(TGroupQueues& groups, TBlockFillUp* fill)
    : groups_(groups), fill_(fill)
{
    // The request holds a block from the start, because ContentRows and MeasureNext use it without
    // a null check.
    request_.Block = NewAirBlock(abInfo, "", "");
}

TInfoBlocksPanel::~TInfoBlocksPanel() = default;

bool TInfoBlocksPanel::Read(TInfoBlocksPart part, const std::string& unread,
                            const std::function<void()>& read)
{
    return reading_.Read(part, unread, read, CurrentClock().TickMs());
}

std::vector<std::string> TInfoBlocksPanel::Categories()
{
    std::vector<std::string> result{kAllCategories};
    const bool read = Read(ibCategories, kListsUnread, [&result] {
        TQuery q;
        q.SQL.Add("SELECT DISTINCT FCategory FROM " + Table(kBlockParmTable) +
                  " WHERE FTypeBlock = :T ORDER BY FCategory");
        q.ParamByName("T").SetAsInteger(kManualMinilist);
        q.Open();
        for (; !q.Eof(); q.Next())
            result.push_back(q.Fields(0).AsString());
    });
    // Nothing is shown of a table that cannot be read whole.
    if (!read)
        result.resize(1);
    return result;
}

std::vector<std::string> TInfoBlocksPanel::Names(const std::string& category,
                                                 const std::string& filter, bool& leftOut)
{
    // Set once the filter has hidden at least one name, so the caller can tell a filtered list
    // from a complete one.
    leftOut = false;
    std::vector<std::string> result;
    const bool all = category.empty() || category == kAllCategories;
    const std::string wanted = UpperText(filter);
    const bool read = Read(ibNames, kListsUnread, [&] {
        TQuery q;
        q.SQL.Add("SELECT FName FROM " + Table(kBlockParmTable) + " WHERE FTypeBlock = :T" +
                  (all ? "" : " AND FCategory = :C") + " ORDER BY FName");
        q.ParamByName("T").SetAsInteger(kManualMinilist);
        // The parameter is bound only when the category condition is in the SQL text above.
        if (!all)
            q.ParamByName("C").SetAsString(category);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const std::string name = q.Fields(0).AsString();
            if (!wanted.empty() && UpperText(name).find(wanted) == std::string::npos) {
                leftOut = true;
                continue;
            }
            result.push_back(name);
        }
    });
    // Names gathered before the failure are dropped, so a partial list is not taken for a whole
    // one.
    if (!read) {
        result.clear();
        leftOut = false;
    }
    return result;
}

void TInfoBlocksPanel::Select(const std::string& name, double today)
{
    // Choosing the loaded minilist again keeps its content and measured lengths. A failed read
    // clears loaded_ below, so the same name can then be tried again.
    if (name == loaded_ && !name.empty())
        return;
    loaded_ = name;
    ready_ = false;
    measure_ = -1;
    request_.Name = name;
    request_.BlockTime = 0;
    TCompositionContext context{groups_, SpecialMode(), nullptr};
    bool loaded = false;
    // No name reads nothing, and so leaves nothing of the content unread.
    if (!Read(ibContent, kContentUnread, [&] {
            if (!name.empty())
                loaded = LoadMinilist(request_, false, today, context, fill_);
        }))
        loaded_.clear();
    if (!loaded)
        request_.Block = NewAirBlock(abInfo, "", "");
    // Measuring runs from the last element to the first: three elements give 2, 1, 0. An empty
    // minilist gives −1 and is ready at once, provided it was loaded.
    measure_ = int(request_.Block->Elements.size()) - 1;
    ready_ = measure_ < 0 && loaded;
}

// Measures one element per call and returns true even for the last one; false means that nothing
// was left to measure.
bool TInfoBlocksPanel::MeasureNext()
{
    if (measure_ < 0)
        return false;
    TMediaFileRec& element = request_.Block->Elements[size_t(measure_)];
    if (element.Kind != etCommand) {
        // Without a FileDuration callback the length counts as unknown, and the element falls back
        // to default mix values.
        const double seconds = FileDuration ? FileDuration(std::string(element.Path.view())) : -1;
        if (seconds > 0) {
            element.Mix.Length = float(seconds);
            ClampElementMix(element);
        } else {
            element.Mix = TMixParams{};
        }
    }
    if (--measure_ < 0)
        ready_ = true;
    return true;
}

// Until measuring is finished, the lengths and the total are partly those the minilist was loaded
// with.
TGridRows TInfoBlocksPanel::ContentRows() const
{
    TGridRows rows{{"Название", "Исполнитель", "Тип", "Длина"}};
    double total = 0;
    for (const TMediaFileRec& element : request_.Block->Elements) {
        const double length = PlayLength(element, false);
        total += length;
        rows.push_back({std::string(element.Title.view()), std::string(element.Artist.view()),
                        KindText(element), LengthText(length)});
    }
    if (!request_.Block->Elements.empty())
        rows.push_back({"ИТОГО", "", "", LengthText(total)});
    return rows;
}

std::array<int, 4> ContentColumnWidths(int gridWidth, int widestKind, int widestLength,
                                       int titleCaption, int artistCaption)
{
    constexpr int kMaxKind = 80;
    const int kind = std::min(widestKind, kMaxKind);
    // With a grid of 500, a kind of 100 and a length of 60, the kind is capped at 80 and 360
    // remain: 216 for the title and 144 for the artist. In a very narrow grid the floor of 80
    // makes the columns wider than the grid.
    const int rest = std::max(gridWidth - kind - widestLength, 80);
    const int artist =
        std::max(rest - rest * 60 / 100, std::min(artistCaption, rest - titleCaption));
    return {rest - artist, artist, kind, widestLength};
}

// Null is returned both when there is nothing to take and when the content went into the target;
// only a separate block is handed back.
TAirBlockPtr TInfoBlocksPanel::TakeToPlayList(TAirBlock* target, double today)
{
    if (loaded_.empty() || request_.Block->Elements.empty())
        return nullptr;
    // A drop before the lengths are known measures the rest at once.
    while (MeasureNext()) {}
    if (target && (target->Kind == abAdvert || target->Kind == abInfo) &&
        InsertMethod != imSeparately) {
        size_t at = MinilistInsertIndex(*target, InsertMethod);
        // The elements are inserted one behind the other, which keeps their order, and the loaded
        // block stays in the panel for another use.
        for (const TMediaFileRec& element : request_.Block->Elements) {
            groups_.MarkGroupItemUsed(element);
            InsertElementAt(*target, at++, element, false);
        }
        target->Kind |= kBlockOtherImage;
        return nullptr;
    }
    TAirBlockPtr block = TakeLoadedBlock(request_, groups_);
    // The name is copied and loaded_ cleared, as Select would otherwise return early and leave the
    // panel without a block.
    const std::string name = loaded_;
    loaded_.clear();
    Select(name, today);
    return block;
}

TAirBlockPtr TInfoBlocksPanel::RunInfoBlock(const std::string& name, double now)
{
    // The request is local, and its elements are not measured here, so they keep the lengths they
    // were loaded with.
    TMinilistRequest request;
    request.Name = name;
    request.BlockTime = now;
    TCompositionContext context{groups_, SpecialMode(), nullptr};
    if (!LoadMinilist(request, false, now, context, fill_))
        return nullptr;
    return TakeLoadedBlock(request, groups_);
}
