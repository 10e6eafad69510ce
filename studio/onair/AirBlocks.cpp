#include "studio/onair/AirBlocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "shared/audio/ZMPlayer.h"
#include "studio/onair/AirCommands.h"
#include "studio/shell/StudioOutput.h"

TAirBlockPtr NewAirBlock(uint16_t kind, std::string_view name, std::string_view secondName)
{
    auto block = std::make_unique<TAirBlock>();
    block->Kind = kind;
    block->Name = name;
    block->SecondName = secondName;
    return block;
}

void ClampElementMix(TMediaFileRec& element)
{
    TMixParams& mix = element.Mix;
    mix.Start = std::min(std::max(mix.Start, 0.0f), mix.Length);
    mix.FadeOut = std::max(std::min(mix.FadeOut, mix.Length), 0.0f);
    mix.MixOut = std::max(mix.MixOut, mix.FadeOut);
}

void ClampMixIns(TAirBlock& block)
{
    double before = 0;
    for (TMediaFileRec& element : block.Elements) {
        if (element.Mix.MixIn > before)
            element.Mix.MixIn = float(std::max(before, 0.0));
        before += double(element.Mix.Length) - element.Mix.Start - element.Mix.MixOut - element.Mix.MixIn;
    }
}

double PlayLength(const TMediaFileRec& element, bool withMixIn)
{
    if (element.Mix.Length == 0)
        return 0;
    double length = double(element.Mix.Length) - element.Mix.Start - element.Mix.MixOut;
    if (withMixIn)
        length -= element.Mix.MixIn;
    return length;
}

double BlockLength(const TAirBlock* block)
{
    if (!block)
        return 0;
    double sum = 0;
    for (const TMediaFileRec& element : block->Elements)
        if (element.Kind != etCommand)
            sum += PlayLength(element, true);
    return std::max(sum, 0.0);
}

void SetCommandLengths(TAirBlock* block)
{
    if (!block)
        return;
    for (TMediaFileRec& element : block->Elements) {
        if (element.Kind != etCommand)
            continue;
        const std::string_view text = element.Path.view();
        int number = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
        if (read.ec != std::errc() || read.ptr != text.data() + text.size())
            number = 0;
        if (number == 0 || number == 1 || number == 2 || number == 4 || number == 5)
            element.Mix.Length = 0.1f;
    }
}

bool TAirBlockQueue::HasElementId(int16_t id) const
{
    auto holds = [id](const TAirBlock* block) {
        return block && std::any_of(block->Elements.begin(), block->Elements.end(),
                                    [id](const TMediaFileRec& e) { return e.ElementId == id; });
    };
    if (holds(OnAir.get()))
        return true;
    return std::any_of(Queue.begin(), Queue.end(), [&](const TAirBlockPtr& b) { return holds(b.get()); });
}

int16_t TAirBlockQueue::NextElementId()
{
    // Ids run 1..65534 and are stored in a signed 16-bit field; the bit pattern is what counts.
    for (int tries = 0; tries < 65534; ++tries) {
        const int id = nextId_;
        nextId_ = id >= 65534 ? 1 : id + 1;
        if (!HasElementId(int16_t(uint16_t(id))))
            return int16_t(uint16_t(id));
    }
    // Every id is held (65534 elements in the model): hand out the next one anyway.
    const int id = nextId_;
    nextId_ = id >= 65534 ? 1 : id + 1;
    return int16_t(uint16_t(id));
}

void TAirBlockQueue::InsertAirBlock(TAirBlockPtr block, int position)
{
    if (!block)
        return;
    for (TMediaFileRec& element : block->Elements) {
        if (element.ElementId == 0)
            element.ElementId = NextElementId();
        element.ChannelId = 0;
    }
    if (block->KindByte() == abAdvert || block->KindByte() == abInfo) {
        ClampMixIns(*block);
        if (Commands)
            Commands->ExecuteBlockCommands(*block);
        if (block->Elements.empty())
            return;
    }
    size_t index = 0;
    if (position >= 0) {
        index = std::min(size_t(position), Queue.size());
    } else {
        bool jingleOnAir = OnAir && OnAir->KindByte() == abJingle;
        for (; index < Queue.size(); ++index) {
            const uint8_t kind = Queue[index]->KindByte();
            if (jingleOnAir && kind == abSong) {
                jingleOnAir = false;
                continue;
            }
            if (kind == abAdvert || kind == abInfo)
                continue;
            if (kind == abJingle && (position == -2 || DeleteJingle == 2))
                continue;
            break;
        }
    }
    Queue.insert(Queue.begin() + std::ptrdiff_t(index), std::move(block));
    MarkViewChanged();
    OnAirChanged = true;
}

void TAirBlockQueue::DeleteQueuedBlock(int index)
{
    if (index < 0 || size_t(index) >= Queue.size())
        return;
    TAirBlock& block = *Queue[size_t(index)];
    // Every channel the player opened for this block goes with it.
    for (const TMediaFileRec& element : block.Elements)
        if (player_ && element.ChannelId > 0)
            player_->RemoveChannel(element.ChannelId);
    Queue.erase(Queue.begin() + index);
    MarkViewChanged();
    OnAirChanged = true;
}

void TAirBlockQueue::MoveQueuedBlock(int from, int to)
{
    const int count = int(Queue.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;
    TAirBlockPtr block = std::move(Queue[size_t(from)]);
    Queue.erase(Queue.begin() + from);
    Queue.insert(Queue.begin() + to, std::move(block));
    MarkViewChanged();
    OnAirChanged = true;
}

void TAirBlockQueue::AddElementToBlock(TAirBlock& block, const TMediaFileRec& element)
{
    TMediaFileRec copy = element;
    ClampElementMix(copy);
    copy.ElementId = NextElementId();
    block.Elements.push_back(copy);
    MarkViewChanged();
}

bool TAirBlockQueue::FirstBlockIsAdvOrInfo() const
{
    return !Queue.empty() && (Queue.front()->KindByte() == abAdvert || Queue.front()->KindByte() == abInfo);
}

std::optional<std::string> TAirBlockQueue::TakeShapeCheck()
{
    if (!OnAirChanged)
        return std::nullopt;
    OnAirChanged = false;
    if (OnAir && !OnAir->Shape.empty())
        return std::string(OnAir->Shape.view());
    for (const TAirBlockPtr& block : Queue)
        if (!block->Shape.empty())
            return std::string(block->Shape.view());
    return std::string();
}

const TMediaFileRec* TAirBlockQueue::TopMusicElement(bool skipCommands) const
{
    for (const TAirBlockPtr& block : Queue)
        for (const TMediaFileRec& element : block->Elements)
            if (!skipCommands || element.Kind != etCommand)
                return &element;
    return nullptr;
}

bool TAirBlockQueue::FindByChannel(int channelId, int& block, int& element) const
{
    if (channelId <= 0)
        return false;
    auto find = [&](const TAirBlock* b, int index) {
        if (!b)
            return false;
        for (size_t i = 0; i < b->Elements.size(); ++i)
            if (b->Elements[i].ChannelId == channelId) {
                block = index;
                element = int(i);
                return true;
            }
        return false;
    };
    if (find(OnAir.get(), -1))
        return true;
    for (size_t i = 0; i < Queue.size(); ++i)
        if (find(Queue[i].get(), int(i)))
            return true;
    return false;
}

void TAirBlockQueue::AddToPlayedHistory(const TMediaFileRec& element, double now)
{
    TPlayedEntry entry;
    entry.Element = element;
    entry.PlayedLength = PlayLength(element, true) / 86400.0;
    entry.Start = now;
    History.push_front(entry);
    while (!History.empty() && History.back().Start + 1.0 <= now)
        History.pop_back();
    HistoryChanged = true;
}

void InsertElementAt(TAirBlock& block, size_t index, const TMediaFileRec& element,
                     bool onlyBlockEnd)
{
    index = std::min(index, block.Elements.size());
    block.Elements.insert(block.Elements.begin() + static_cast<std::ptrdiff_t>(index), element);
    for (size_t m = onlyBlockEnd ? bmBlockEnd : 0; m < block.Marks.size(); ++m)
        if (block.Marks[m] >= index && block.Marks[m] < 255)
            ++block.Marks[m];
}

void DeleteElementAt(TAirBlock& block, size_t index)
{
    if (index >= block.Elements.size())
        return;
    block.Elements.erase(block.Elements.begin() + static_cast<std::ptrdiff_t>(index));
    for (uint8_t& mark : block.Marks)
        if (mark > index)
            --mark;
}

bool IsAddition(const TMediaFileRec& element)
{
    return element.Kind == etAddition || element.Kind == etAddSong;
}

TDrcpRecord BlockDrcpRecord(const TAirBlock& block, const TAirBlockQueue& queue, size_t next)
{
    auto ms = [](double seconds) { return uint32_t(std::llround(std::max(seconds, 0.0) * 1000)); };
    auto sting = [&](uint16_t kind, bool first) -> uint16_t {
        const TMediaFileRec* found = nullptr;
        for (const TMediaFileRec& e : block.Elements)
            if (e.Kind == kind && (!first || !found))
                found = &e;
        return found ? uint16_t(std::min<uint32_t>(ms(GetPlayLength(*found)), 65535)) : 0;
    };
    TDrcpRecord record;
    record.BlockKind = block.KindByte();
    record.Size = ms(BlockLength(&block));
    record.Begin = sting(etBeginBlock, true);
    record.End = sting(etFinishBlock, false);
    record.Over = next < queue.Queue.size() ? ms(BlockLength(queue.Queue[next].get())) : 0;
    record.Extr = next + 1 < queue.Queue.size() ? ms(BlockLength(queue.Queue[next + 1].get())) : 0;
    return record;
}
