/*
 * Turns the queue of air blocks into the rows the presenter sees, and applies the presenter's
 * edits to that queue. BuildPlaylistView walks the queue once with a running start offset and lets
 * expected breaks push rows back; TimeColumnText and LeadTimeText then format the finished rows.
 * Moments are date-times counted in days while lengths and offsets are seconds, so the two are
 * converted wherever they meet. Apart from the drag source, no state is kept between calls: the
 * queue, the host for texts and the current time come in as arguments. Edits change the queue
 * directly and mark the view changed, or go through the queue's own move and delete methods.
 */
#include "studio/onair/HourPlaylistView.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/OnAirHost.h"

int StudioDragSource = dsNone;

namespace {

constexpr size_t kOutputBlocks = 34;
constexpr double kSecondsPerDay = 86400.0;

std::string PlaylistText(const TOnAirHost& host, std::string_view key, std::string_view fallback)
{
    return host.Text("Playlist", key, fallback);
}

// A place text with its position: the language text may hold a "%d" for it; otherwise the
// number follows the text.
std::string WithPosition(const std::string& text, int position)
{
    // The placeholder is looked for first because a translation may put the number mid-sentence;
    // "position %d" with 3 gives "position 3", and plain "position" gives the same.
    if (text.find("%d") != std::string::npos)
        return Format(text, {position});
    return text + " " + std::to_string(position);
}

}  // namespace

bool PlaylistAcceptsDrag(int source)
{
    // A list of refusals: a new drag source is accepted unless it is added here.
    return source != dsNone && source != dsAdvRows && source != dsInfoRows;
}

// Takes the kind byte without the flag byte. Both song kinds share an image, as do information and
// command blocks; emergency blocks fall to the default and have none.
int BlockImageIndex(uint8_t kind)
{
    switch (kind) {
    case abSong:
    case abOtherSong:
        return 0;
    case abJingle: return 1;
    case abAdvert: return 2;
    case abInfo:
    case abCommand: return 3;
    case abEffect: return 4;
    case abUnderlay: return 5;
    case abVoiceTrack: return 6;
    case abHook: return 7;
    case abAddHour: return 8;
    default: return -1;
    }
}

// The grouping differs from the images: a command block takes the advertising colour here, but the
// information image there.
int BlockColorIndex(uint8_t kind)
{
    switch (kind) {
    case abSong: return 14;
    case abAdvert:
    case abCommand: return 21;
    case abInfo: return 17;
    case abVoiceTrack: return 20;
    case abJingle: return 15;
    case abEffect: return 19;
    case abUnderlay: return 18;
    case abAddHour: return 25;
    case abHook: return 26;
    case abOtherSong:
        return 24;
    default: return -1;
    }
}

bool IsTimedBlockKind(uint8_t kind) { return kind == abAdvert || kind == abInfo || kind == abEmergency; }

double TimedBlockDueIn(const TAirBlock& block, double now)
{
    // A wait-until of 1.0 or less, in days, counts as not set. The -1 keeps "no due time" apart
    // from 0, which means due now or overdue.
    if (!IsTimedBlockKind(block.KindByte()) || block.WaitUntil <= 1.0)
        return -1;
    return std::max(0.0, (block.WaitUntil - now) * kSecondsPerDay);
}

int TPlaylistView::MarkersOn(int row) const
{
    // The sum runs from 0 to 3, as one row can carry all three markers. Unset markers are -2, so
    // they match no real row.
    return int(AdvertRow == row) + int(InfoRow == row) + int(AnnounceRow == row);
}

void BlockRowTexts(const TAirBlock& block, const TOnAirHost& host, std::string& first, std::string& second)
{
    // The first element stands for the whole block; a block without elements falls back on its own
    // names. Kinds without a case below keep an empty first line and the block name as second.
    const TMediaFileRec* element = block.Elements.empty() ? nullptr : &block.Elements.front();
    const std::string title = element ? element->Title.str() : block.Name.str();
    first.clear();
    second = block.Name.str();
    switch (block.KindByte()) {
    case abSong:
    case abOtherSong:
        first = element ? element->Artist.str() : block.SecondName.str();
        second = title;
        break;
    case abAdvert: first = PlaylistText(host, "Type.Adv", "Рекламный блок"); break;
    case abInfo: first = PlaylistText(host, "Type.Info", "Миниплейлист"); break;
    case abVoiceTrack:
        first = PlaylistText(host, "Type.Voice", "VoiceTrack");
        second = title;
        break;
    case abJingle:
        first = PlaylistText(host, "Type.Jingle", "Джингл");
        second = title;
        break;
    case abEffect: first = PlaylistText(host, "Type.Effect", "Эффект"); break;
    case abUnderlay: first = PlaylistText(host, "Type.Undercoat", "Подложка"); break;
    case abAddHour: first = PlaylistText(host, "Type.ClockAdd", "Добивка часа"); break;
    case abHook:
        first = PlaylistText(host, "Type.Hook", "Нарезка");
        second = title;
        break;
    default: break;
    }
}

namespace {

// Seconds shown beside a row. Timed blocks give the time until they are due, with the -1 of "not
// timed" raised to 0. Songs give the intro left after the start point: an intro mark at 12.5 with
// a start at 0.5 gives 12, while half a second or less counts as none.
double LeadTime(const TAirBlock& block, double now)
{
    const uint8_t kind = block.KindByte();
    if (IsTimedBlockKind(kind))
        return std::max(0.0, TimedBlockDueIn(block, now));
    if ((kind == abSong || kind == abOtherSong) && !block.Elements.empty()) {
        const TMixParams& mix = block.Elements.front().Mix;
        const double lead = double(mix.Intro) - mix.Start;
        return lead > 0.5 ? lead : 0;
    }
    return 0;
}

// The break forecast of one row: the scheduler's next blocks are expected before the first
// row that would start after their insert moment, and push that row back by their length.
void ApplyForecast(TPlaylistView& view, TPlaylistViewRow& row, int rowIndex, const TBreakForecast& forecast,
                   double now)
{
    struct Break {
        double moment;
        double length;
        int* marker;
    };
    // An unknown moment counts as far away.
    const double far = 1e12;
    Break advert{forecast.AdvertInsert > 0 ? forecast.AdvertInsert : far, forecast.AdvertLength, &view.AdvertRow};
    Break info{forecast.InfoInsert > 0 ? forecast.InfoInsert : far, forecast.InfoLength, &view.InfoRow};
    const Break* order[2] = {&advert, &info};
    // The earlier break has to be applied first, because its length can push the row past the
    // moment of the later one. With a row at 600 s, an advert of 120 s expected at 500 s moves it
    // to 720 s, so an information block expected at 700 s falls before the same row too.
    if (info.moment < advert.moment)
        std::swap(order[0], order[1]);
    for (const Break* b : order) {
        // Worked out anew for each break, since the previous pass may have moved the row.
        const double expected = now + row.StartOffset / kSecondsPerDay;
        // A marker still at -2 has not been placed, so each break is counted once, at the first
        // row starting after its moment.
        if (*b->marker == -2 && b->moment < far && expected > b->moment) {
            *b->marker = rowIndex;
            row.StartOffset += b->length;
        }
    }
    // Tested after both breaks so that it sees the pushed start. An announcement sets its marker
    // but adds no time.
    if (forecast.Announcement > 0 && view.AnnounceRow == -2 &&
        now + row.StartOffset / kSecondsPerDay > forecast.Announcement)
        view.AnnounceRow = rowIndex;
}

}  // namespace

TPlaylistView BuildPlaylistView(const TAirBlockQueue& queue, double onAirLeft, int viewMode,
                                const TBreakForecast& forecast, double now, const TOnAirHost& host)
{
    TPlaylistView view;
    // A negative remainder counts as 0. With 30 s left of the element and 60 s in the block on
    // air, the first queued row starts at 90 s.
    double t = std::max(0.0, onAirLeft) + BlockLength(queue.OnAir.get());
    double total = 0;
    for (size_t i = 0; i < queue.Queue.size(); ++i) {
        const TAirBlock& block = *queue.Queue[i];
        TPlaylistViewRow row;
        row.Index = int(i);
        row.Kind = block.Kind;
        row.Image = BlockImageIndex(block.KindByte());
        row.StartOffset = t;
        row.Length = BlockLength(&block);
        // In mode 0 the markers stay at -2 and the rows follow each other without room for breaks.
        // The call has to come before the running offset is advanced, as it may change the row's
        // start.
        if (viewMode != 0)
            ApplyForecast(view, row, int(i), forecast, now);
        BlockRowTexts(block, host, row.FirstLine, row.SecondLine);
        row.AutoMix = block.KindByte() == abSong && !block.Elements.empty() && !block.Elements.front().Mix.NoAutoMix;
        row.Timed = IsTimedBlockKind(block.KindByte());
        row.LeadTime = LeadTime(block, now);
        // Continues from the row's own start, not from the old offset, so a break's push carries
        // on to all later rows. The total takes in block lengths alone, without the breaks.
        t = row.StartOffset + row.Length;
        total += row.Length;
        view.Rows.push_back(std::move(row));
    }
    // The closing row holds the summed length and the moment the queue runs out. It is added after
    // the loop, so no forecast marker can fall on it, and its index of -1 makes the text functions
    // leave out number and lead time.
    TPlaylistViewRow closing;
    closing.Index = -1;
    closing.Length = total;
    closing.StartOffset = t;
    view.Rows.push_back(std::move(closing));
    return view;
}

std::string TimeColumnText(const TPlaylistViewRow& row, int viewMode, double now)
{
    const std::string number = row.Index >= 0 ? std::to_string(row.Index + 1) : std::string();
    const std::string countDown = "-" + DurationToText(3, row.StartOffset);
    const double at = now + row.StartOffset / kSecondsPerDay;
    // Dropping the whole days leaves the time of day, also past midnight: a now of 45000.75 plus
    // 21600 s is 45001.0, which leaves 0.0, midnight.
    const std::string clock = DayTimeToText(1, at - std::floor(at));
    // An empty number brings no line break with it, so the closing row shows its time on the first
    // line.
    auto lines = [](const std::string& a, const std::string& b) { return a.empty() ? b : a + "\n" + b; };
    switch (ClampViewMode(viewMode)) {
    case 1: return lines(number, countDown);
    case 2: return lines(number, clock);
    case 3: return countDown;
    case 4: return clock;
    default: return number;
    }
}

std::string LeadTimeText(const TPlaylistViewRow& row)
{
    if (row.LeadTime <= 0 || row.Index < 0)
        return {};
    if (row.Timed)
        return "-" + DurationToText(3, row.LeadTime);
    return "In: " + DurationToText(3, row.LeadTime);
}

// Clamping comes before the step, so a stored 7 counts as 4 and wraps to 0, and a stored -3 counts
// as 0 and goes to 1.
int NextViewMode(int mode) { return ClampViewMode(mode) >= 4 ? 0 : ClampViewMode(mode) + 1; }
int ClampViewMode(int mode) { return std::clamp(mode, 0, 4); }

int BlinkState(const TBlinkInputs& in)
{
    // The off phase gives state 0, and with it the normal colours; alternating the phase is what
    // makes the row blink.
    if (!in.OnPhase)
        return 0;
    // A timed block due within 15 s goes before the end of the element on air. The lower bound
    // keeps out the negative value that stands for no timed block.
    if (in.FirstTimedDueIn >= 0 && in.FirstTimedDueIn <= 15)
        return in.FirstSkipNotRecognised || in.RelayForced ? 3 : 2;
    const bool aboutToEnd = in.ElementPlays && in.OnAirBlockEmpty && !in.PlayerLoops && in.ListRuns &&
                            in.DetectorBlockState == 2 && in.SecondsToMixOut <= 15;
    // An ending element counts only if something follows from it: the override is neither
    // automatic nor relay, it is automatic and the clock is not a relay one, the queue is empty,
    // or the first block is of the stated kind. Under a forced relay, only the last two can apply.
    const bool leaves = (in.DetectorOverride != 0 && in.DetectorOverride != 2) ||
                        (in.DetectorOverride == 0 && in.ClockType != htRelay) || in.QueueEmpty ||
                        in.FirstIsAdvOrInfoWithoutStopAir;
    return aboutToEnd && leaves ? 1 : 0;
}

void BlinkColors(int state, int& first, int& second)
{
    switch (state) {
    case 1: first = 4, second = 5; break;
    case 2: first = 6, second = 7; break;
    case 3: first = 8, second = 9; break;
    // State 0 and any unknown state get the normal pair.
    default: first = 1, second = 2; break;
    }
}

bool DeleteAllowed(const TAirBlockQueue& queue, int row, bool enableDeleteAdv, bool enableDeleteInfo)
{
    // Also turns down the closing row, whose position equals the queue size.
    if (row < 0 || size_t(row) >= queue.Queue.size())
        return false;
    const TAirBlock& block = *queue.Queue[size_t(row)];
    // Uses the same 1.0 threshold as TimedBlockDueIn. Advertising and information blocks without a
    // wait-until can be deleted whatever the settings say, and so can every other kind.
    const bool timed = block.WaitUntil > 1.0;
    if (timed && block.KindByte() == abAdvert)
        return enableDeleteAdv;
    if (timed && block.KindByte() == abInfo)
        return enableDeleteInfo;
    return true;
}

void HoldBlocks(TAirBlockQueue& queue, int selected, bool range)
{
    if (selected < 0 || size_t(selected) >= queue.Queue.size())
        return;
    // Decided once from the selected block, before any flag changes, so a range ends up uniformly
    // held or released instead of each block being toggled.
    const bool release = (queue.Queue[size_t(selected)]->Kind & kBlockHeld) != 0;
    for (int i = range ? 0 : selected; i <= selected; ++i) {
        TAirBlock& block = *queue.Queue[size_t(i)];
        const uint8_t kind = block.KindByte();
        // Blocks of other kinds inside a range are passed over, and the rest of the range still
        // changes.
        if (kind != abSong && kind != abVoiceTrack && kind != abJingle && kind != abHook)
            continue;
        block.Kind = release ? uint16_t(kind) : uint16_t(block.Kind | kBlockHeld);
    }
    queue.MarkViewChanged();
}

void MoveBlockInView(TAirBlockQueue& queue, int from, int to)
{
    if (queue.Queue.empty() || from < 0)
        return;
    // A target past the end means the last place: in a queue of 5, a drop at 9 goes to 4. A
    // negative target, or the block's own place, changes nothing.
    to = std::min(to, int(queue.Queue.size()) - 1);
    if (to >= 0 && to != from)
        queue.MoveQueuedBlock(from, to);
}

// Goes by kind alone, without regard to a wait-until. Command blocks count here although they are
// not timed; emergency blocks do not.
int FirstAdvOrInfoBlock(const TAirBlockQueue& queue)
{
    for (size_t i = 0; i < queue.Queue.size(); ++i) {
        const uint8_t kind = queue.Queue[i]->KindByte();
        if (kind == abAdvert || kind == abInfo || kind == abCommand)
            return int(i);
    }
    return -1;
}

bool DropEmptyQueuedBlock(TAirBlockQueue& queue, const TAirBlock* block)
{
    // The block is read before it is looked up in the queue, so the pointer must still be valid
    // when this is called.
    if (!block || !block->Elements.empty())
        return false;
    // Matches by identity, not content. A block that is not queued, such as the one on air, is
    // left alone and gives false.
    for (size_t i = 0; i < queue.Queue.size(); ++i)
        if (queue.Queue[i].get() == block) {
            queue.DeleteQueuedBlock(int(i));
            // Leaves at once, because the deletion shifts the positions the loop counts by.
            return true;
        }
    return false;
}

void RemoveLeadingBlockIntro(TAirBlockQueue& queue, TZMPlayer* player)
{
    if (queue.Queue.empty())
        return;
    TAirBlock& block = *queue.Queue.front();
    if (block.Elements.empty() || block.Elements.front().Kind != etBeginBlock)
        return;
    // The channel number is stored in the element, so the channel has to go before the element is
    // erased. Numbers of 0 or below mean there is no channel to remove.
    if (player && block.Elements.front().ChannelId > 0)
        player->RemoveChannel(block.Elements.front().ChannelId);
    block.Elements.erase(block.Elements.begin());
    queue.MarkViewChanged();
}

// Searches the block on air, the queue, the next hour and then the history, and asks about the
// first conflict found. Elements that are not music pass without a question.
std::string DoubleSongQuestion(const TMediaFileRec& element, const TAirBlockQueue& queue, double now,
                               const TOnAirHost& host,
                               const std::function<bool(const std::string& artist)>& artistExcluded)
{
    if (element.Kind != etMusic)
        return {};
    const std::string path = AnsiUpperCase(element.Path.view());
    const std::string artist = AnsiUpperCase(element.Artist.view());
    // Songs without an artist are never taken for the same artist's.
    const bool artistCounts = !artist.empty() && !(artistExcluded && artistExcluded(element.Artist.str()));
    auto conflict = [&](const TMediaFileRec& other) -> std::string {
        if (other.Kind != etMusic)
            return {};
        // The file is tested before the artist, so a repeat of the very same song gets the more
        // exact wording. The check for an empty path keeps two elements without a file from
        // matching each other.
        if (!path.empty() && AnsiUpperCase(other.Path.view()) == path)
            return PlaylistText(host, "SCD_File", "Эта песня: ") + element.Title.str() + " - " + element.Artist.str();
        if (artistCounts && AnsiUpperCase(other.Artist.view()) == artist)
            return PlaylistText(host, "SCD_Art", "Этот исполнитель: ") + element.Artist.str();
        return {};
    };
    auto ask = [&](const std::string& what, const std::string& where) {
        return what + "\r" + where + "\r" + PlaylistText(host, "SCD_Any", "Всё равно вставить?");
    };
    const std::string already = PlaylistText(host, "SCD_AlreadyEx", "уже есть в ");
    if (queue.OnAir)
        for (const TMediaFileRec& other : queue.OnAir->Elements)
            if (std::string what = conflict(other); !what.empty())
                return ask(what, already + PlaylistText(host, "SCD_Blk", "блоке, который звучит в эфире"));
    for (size_t i = 0; i < queue.Queue.size(); ++i) {
        // Music inside other queued kinds, such as jingle or information blocks, does not count as
        // a double, while the block on air is searched whatever its kind.
        if (queue.Queue[i]->KindByte() != abSong)
            continue;
        for (const TMediaFileRec& other : queue.Queue[i]->Elements)
            if (std::string what = conflict(other); !what.empty())
                return ask(what, already + WithPosition(PlaylistText(host, "SCD_List", "плейлисте, позиция %d"), int(i) + 1));
    }
    for (size_t i = 0; i < queue.NextHour.size(); ++i) {
        // Entries without a path are skipped but still counted, so the position named is the real
        // place in the next hour.
        if (queue.NextHour[i].Path.empty())
            continue;
        if (std::string what = conflict(queue.NextHour[i]); !what.empty())
            return ask(what,
                       already + WithPosition(PlaylistText(host, "SCD_Next", "следующем часе, позиция %d"), int(i) + 1));
    }
    for (const TPlayedEntry& entry : queue.History) {
        // Date-times count days, so 2.0 / 24 is two hours: a play 90 minutes ago (0.0625) is
        // checked, one three hours ago (0.125) is not. Older entries are skipped one by one, so
        // the history needs no particular order.
        if (now - entry.Start >= 2.0 / 24)
            continue;
        if (std::string what = conflict(entry.Element); !what.empty())
            return ask(what, PlaylistText(host, "SCD_AlreadyBeen", "уже звучала в ") +
                                 DayTimeToText(1, entry.Start - std::floor(entry.Start)));
    }
    return {};
}

bool SongCheckDouble(const TMediaFileRec& element, const TAirBlockQueue& queue, double now, const TOnAirHost& host,
                     const std::function<bool(const std::string& artist)>& artistExcluded)
{
    const std::string question = DoubleSongQuestion(element, queue, now, host, artistExcluded);
    // Without a conflict no dialog appears. Otherwise only an explicit Yes lets the song in, and
    // any other result keeps it out.
    if (question.empty())
        return true;
    MessageDialogRequest request;
    request.text = question;
    request.type = mtConfirmation;
    request.buttons = mbYesNo;
    return Dialogs().MessageDialog(request) == mrYes;
}

std::vector<TPlaylistOutputEntry> PlaylistForOutput(const TAirBlockQueue& queue)
{
    std::vector<TPlaylistOutputEntry> entries;
    for (size_t i = 0; i < queue.Queue.size() && i < kOutputBlocks; ++i) {
        const TAirBlock& block = *queue.Queue[i];
        // Seconds become whole milliseconds by rounding, not truncation: 183.4567 s is sent as
        // 183457. The kind goes out without its flag byte, so a held block looks like any other.
        entries.push_back({block.KindByte(), uint32_t(std::llround(BlockLength(&block) * 1000.0)),
                           block.SecondName.str(), block.Name.str()});
    }
    return entries;
}
