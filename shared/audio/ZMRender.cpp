/*
 * Turns audio files into levels of small sample blocks, one decoded second at a time, and reads
 * them back as waveform columns. An added file gets its own channel and a queue of second ranges;
 * a pass, run by the timer or by the caller's steps, decodes one second of the front range,
 * measures its blocks and files the record in a list sorted by second. Rendering searches that
 * list to skip finished seconds, and column reading searches it to find them. Handlers run after
 * the record is in place and may change the queues. Block arrays of removed files go to a pool
 * shared by all renderers.
 */
#include "shared/audio/ZMRender.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "platform/rtl/StoredPath.h"
#include "shared/Engine.h"
#include "shared/audio/WPChannel.h"

namespace {

// Channel positions and lengths count in units of 0.1 ms, so 2.5 seconds are 25000.
constexpr int64_t kUnitsPerSecond = 10000;

// 20·log10(m / 32768) for every magnitude, each computed the first time it is asked for;
// 0 reads as 0.01 so that silence has a finite level.
std::array<double, 32768>& AmplitudeDbTable()
{
    // An entry of 0.0 means not computed yet. Entry 0 is filled here because its value does not
    // come from the formula AmplitudeToDb uses for the others.
    static std::array<double, 32768> table = [] {
        std::array<double, 32768> t{};
        t[0] = 20.0 * std::log10(0.01 / 32768.0);
        return t;
    }();
    return table;
}

// Smallest and largest sample and the sum of the squares. The pairs are taken in lanes of a
// fixed width, which the compiler keeps in vector registers; a pair's two squares fit 31 bits
// and are summed in 32 bits before they join a lane's 64-bit sum.
TRenderBlock MeasureBlock(const int16_t* in, int samples)
{
    // A pass takes 16 samples. A block of 100 bytes holds 50, so three passes cover 48 and the
    // last loop takes the remaining 2.
    constexpr int kLanes = 8;
    int16_t lo[kLanes];
    int16_t hi[kLanes];
    uint64_t squares[kLanes] = {};
    // The lanes start at the opposite extremes, so the first sample replaces them. In a block
    // under 16 samples they stay untouched and change nothing when they are merged.
    std::fill(std::begin(lo), std::end(lo), int16_t(32767));
    std::fill(std::begin(hi), std::end(hi), int16_t(-32768));
    int k = 0;
    for (; k + 2 * kLanes <= samples; k += 2 * kLanes) {
        for (int l = 0; l < kLanes; ++l) {
            const int16_t a = in[k + 2 * l];
            const int16_t b = in[k + 2 * l + 1];
            lo[l] = std::min(lo[l], std::min(a, b));
            hi[l] = std::max(hi[l], std::max(a, b));
            // A full-scale square is 32768 * 32768 = 2^30, so a pair can reach nearly 2^31. The
            // casts make the addition unsigned, with room to spare.
            squares[l] += uint32_t(a * a) + uint32_t(b * b);
        }
    }
    TRenderBlock block;
    int64_t sum = 0;
    for (int l = 0; l < kLanes; ++l) {
        block.Min = std::min(block.Min, lo[l]);
        block.Max = std::max(block.Max, hi[l]);
        sum += int64_t(squares[l]);
    }
    for (; k < samples; ++k) {
        block.Min = std::min(block.Min, in[k]);
        block.Max = std::max(block.Max, in[k]);
        sum += int64_t(in[k]) * in[k];
    }
    block.SumSquares = sum;
    return block;
}

// The block arrays of files no longer rendered, for the next ones of any renderer.
struct SpareBlocks {
    std::mutex Lock;
    std::vector<std::vector<TRenderBlock>> Arrays;
};

// Built on first use and shared by the whole process, so the arrays may only be touched while Lock
// is held.
SpareBlocks& Spares()
{
    static SpareBlocks spares;
    return spares;
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares TWPChannel,
// and unique_ptr needs the complete type to delete the channel.
TRenderFile::TRenderFile() = default;
TRenderFile::~TRenderFile() = default;

TZMRender::TZMRender(bool withTimer)
{
    if (withTimer) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(10);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { TimerTick(); });
        timer_->start();
    }
}

TZMRender::~TZMRender()
{
    // The timer's callback holds this, so the timer goes first and no tick can reach the files
    // while they are being removed.
    if (timer_)
        timer_->stop();
    timer_.reset();
    RemoveAll();
}

int TZMRender::AddFile(const std::string& path)
{
    // With an error code the check reports a failure as false instead of throwing, and the caller
    // gets 0.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(ResolveStoredPath(path), error))
        return 0;
    auto file = std::make_unique<TRenderFile>();
    file->Channel = std::make_unique<TWPChannel>();
    TWPChannel& channel = *file->Channel;
    channel.SetPrescan(Prescan);
    channel.SetSampleRate(SampleRate);
    channel.SetBufferAhead(1000);
    channel.Open(path);
    if (channel.OpenFailed())
        return 0;
    channel.SetPieceBytes(BlockSize);
    // Flat: no fades, no trim, no analysis of its own.
    TMixParams mix;
    mix.Length = static_cast<float>(double(channel.Length()) / kUnitsPerSecond);
    mix.StartVolume = 100;
    mix.EndVolume = 100;
    mix.NoAutoMix = true;
    // The channel hands out a copy of its item, so the changed mix takes effect only once the item
    // is set back.
    TMediaFileRec item = channel.CopyItem();
    item.Mix = mix;
    channel.SetItem(item);
    // Read after SetPieceBytes, since a block's duration follows from its size: 100 bytes of
    // 16-bit stereo at 44.1 kHz last about 5.669 units, which rounds to 1764 blocks a second.
    file->Data.BlockDuration = channel.PieceTime();
    file->Data.BlocksPerSecond = static_cast<int32_t>(std::lround(10000.0 / file->Data.BlockDuration));
    const int id = channel.Id();
    files_.push_back(std::move(file));
    return id;
}

TRenderFile* TZMRender::FindFile(int id) const
{
    for (const auto& file : files_)
        if (file->Channel && file->Channel->Id() == id)
            return file.get();
    return nullptr;
}

void TZMRender::RemoveFile(int id)
{
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i]->Channel && files_[i]->Channel->Id() == id) {
            // The block arrays are moved to the pool before the file is erased; after that they
            // would be freed with it.
            Recycle(*files_[i]);
            files_.erase(files_.begin() + static_cast<long>(i));
            return;
        }
    }
}

void TZMRender::RemoveAll()
{
    while (!files_.empty()) {
        Recycle(*files_.back());
        files_.pop_back();
    }
}

void TZMRender::Recycle(TRenderFile& file)
{
    // About ten minutes of seconds at 44.1 kHz (17 MB) at most are kept.
    constexpr size_t kMostKept = 600;
    SpareBlocks& spares = Spares();
    const std::lock_guard<std::mutex> hold(spares.Lock);
    for (auto& second : file.Data.Seconds) {
        if (spares.Arrays.size() >= kMostKept)
            break;
        // Clearing drops the old blocks but keeps the capacity, which is what makes the array
        // worth passing on. Arrays beyond the limit stay in the file and are freed with it.
        second->Blocks.clear();
        spares.Arrays.push_back(std::move(second->Blocks));
    }
}

std::vector<TRenderBlock> TZMRender::TakeBlockArray()
{
    SpareBlocks& spares = Spares();
    const std::lock_guard<std::mutex> hold(spares.Lock);
    if (spares.Arrays.empty())
        return {};
    // The array is empty but may have capacity from an earlier file; with an empty pool the caller
    // gets a fresh one and loses nothing but time.
    std::vector<TRenderBlock> blocks = std::move(spares.Arrays.back());
    spares.Arrays.pop_back();
    return blocks;
}

void TZMRender::RenderRange(int id, int first, int last)
{
    // Seconds are stored in 16 bits, so both ends are brought into that range before the casts
    // below.
    first = std::clamp(first, 0, 65535);
    last = std::clamp(last, 0, 65535);
    TRenderFile* file = FindFile(id);
    if (!file)
        return;
    // The last second is the length rounded down: 2.5 seconds give 2, which covers the final half
    // second, and a file under one second gives 0.
    const int wholeSeconds = static_cast<int>(file->Channel->Length() / kUnitsPerSecond);
    if (last > wholeSeconds)
        last = wholeSeconds;
    if (first > last)
        return;
    const TRenderSeconds* seconds = &file->Data.Seconds;
    bool trimmed = false;
    // Finished seconds are cut off both ends until neither end moves. With 2 to 6 done, a request
    // for 2 to 7 shrinks to 7 alone. Finished seconds in the middle stay in the range and are
    // skipped by RenderSecond.
    do {
        trimmed = false;
        if (IsSecondRendered(static_cast<uint16_t>(first), seconds)) {
            ++first;
            trimmed = true;
        }
        // Without the check for 0, last could become -1 and wrap to 65535 when cast.
        if (last > 0 && IsSecondRendered(static_cast<uint16_t>(last), seconds)) {
            --last;
            trimmed = true;
        }
    } while (trimmed && first <= last);
    if (first > last)
        return;
    // A request that starts inside a queued range only extends it: 2 to 4 followed by 3 to 6
    // becomes 2 to 6. One that starts before a queued range gets an entry of its own, and the
    // overlap is skipped when its turn comes.
    for (TRenderRange& range : file->Ranges) {
        if (range.First <= first && first <= range.Last) {
            if (range.Last < last)
                range.Last = static_cast<uint16_t>(last);
            return;
        }
    }
    file->Ranges.push_back({static_cast<uint16_t>(first), static_cast<uint16_t>(last)});
}

void TZMRender::ClearRenderData(int id)
{
    // Only the queue is emptied; the seconds already rendered stay readable.
    if (TRenderFile* file = FindFile(id))
        file->Ranges.clear();
}

bool TZMRender::RangesPending(int id) const
{
    const TRenderFile* file = FindFile(id);
    return file && !file->Ranges.empty();
}

const TRenderData* TZMRender::GetRenderData(int id) const
{
    const TRenderFile* file = FindFile(id);
    return file ? &file->Data : nullptr;
}

void TZMRender::SetFileOnSecond(int id, TRenderEvent event)
{
    if (TRenderFile* file = FindFile(id))
        file->OnSecond = std::move(event);
}

void TZMRender::Step()
{
    if (!timer_)
        Process();
}

void TZMRender::TimerTick()
{
    // A handler that runs an event loop could let the timer fire again inside Process; that nested
    // tick is dropped.
    if (busy_)
        return;
    busy_ = true;
    try {
        Process();
    } catch (const std::exception&) {
        // A file that fails while the timer renders it must not stop the timer's other work;
        // its missing seconds read as silence.
    }
    busy_ = false;
}

void TZMRender::Process()
{
    // The budget counts in 10 ms and the clock in milliseconds, so a budget of 5 allows 50 ms. It
    // is tested after a second is finished, so even the smallest budget makes progress.
    const uint64_t deadline = TimeBudget ? TickCount64() + uint64_t(TimeBudget) * 10 : 0;
    // Index, not iterator: an event handler may add or remove files.
    for (size_t i = 0; i < files_.size(); ++i) {
        TRenderFile& file = *files_[i];
        if (!file.Channel || file.Ranges.empty())
            continue;
        RenderSecond(file);
        if (TimeBudget && TickCount64() >= deadline)
            return;
    }
}

void TZMRender::RenderSecond(TRenderFile& file)
{
    TWPChannel& channel = *file.Channel;
    TRenderRange& range = file.Ranges.front();
    // Second and id are copied because the handlers below may change the queue or remove the file.
    const uint16_t s = range.First;
    const int id = channel.Id();
    // A seek is needed only at the start of a range; later seconds decode on from where the
    // previous one ended.
    if (file.NeedsSeek) {
        file.NeedsSeek = false;
        channel.Seek(int64_t(s) * kUnitsPerSecond);
    }
    if (IsSecondRendered(s, &file.Data.Seconds)) {
        // A finished second is jumped over so that decoding resumes at the next one. If nothing
        // follows in the file, the range is moved to its end and closes below.
        if ((int64_t(s) + 1) * kUnitsPerSecond < channel.Length())
            channel.Seek((int64_t(s) + 1) * kUnitsPerSecond);
        else
            range.First = range.Last;
    } else {
        auto record = std::make_unique<tRender_Sec>();
        record->Second = s;
        channel.DecodeChunkOnly();
        const size_t count = channel.DecodedPieceCount();
        // Samples are 16 bits wide, hence two bytes each, and both channels count.
        const int samples = channel.PieceBytes() / 2;
        record->Blocks = TakeBlockArray();
        record->Blocks.reserve(count);
        for (size_t b = 0; b < count; ++b)
            record->Blocks.push_back(MeasureBlock(channel.DecodedPiece(b), samples));
        // Rounded up so that a partial run gets a chunk too: 1764 blocks make 28 chunks, the last
        // one over 36 blocks.
        record->Chunks.resize((count + tRender_Sec::ChunkBlocks - 1) / tRender_Sec::ChunkBlocks);
        for (size_t b = 0; b < count; ++b) {
            TLevelPoint& chunk = record->Chunks[b / tRender_Sec::ChunkBlocks];
            chunk.Min = std::min(chunk.Min, record->Blocks[b].Min);
            chunk.Max = std::max(chunk.Max, record->Blocks[b].Max);
        }
        channel.ClearBuffers();
        // Inserting at the sorted position keeps the list ascending even when ranges are rendered
        // out of order; the binary searches depend on it.
        const int at = SecondInsertIndex(s, &file.Data.Seconds);
        file.Data.Seconds.insert(file.Data.Seconds.begin() + at, std::move(record));
        if (OnSecond)
            OnSecond(id, s);
        if (file.OnSecond)
            file.OnSecond(id, s);
    }
    // The handlers may have removed the file.
    TRenderFile* still = FindFile(id);
    // Ranges may also be empty because a handler cleared the queue, so the front is fetched anew
    // only after this test.
    if (still != &file || file.Ranges.empty())
        return;
    TRenderRange& current = file.Ranges.front();
    if (current.First >= current.Last) {
        const uint16_t last = current.Last;
        // The range leaves the queue before its handlers run, so they see it as finished and can
        // queue another. The next range may start elsewhere and therefore needs a seek.
        file.Ranges.pop_front();
        file.NeedsSeek = true;
        if (OnRangeDone)
            OnRangeDone(id, last);
        if (FindFile(id) == &file && file.OnRangeDone)
            file.OnRangeDone(id, last);
        return;
    }
    ++current.First;
}

double TZMRender::GetLength(int id) const
{
    const TRenderFile* file = FindFile(id);
    return file ? double(file->Channel->Length()) / kUnitsPerSecond : 0;
}

int32_t TZMRender::GetLengthMs(int id) const
{
    const TRenderFile* file = FindFile(id);
    return file ? static_cast<int32_t>(file->Channel->Length() / 10) : 0;
}

double TZMRender::AmplitudeToDb(int magnitude)
{
    // Negative samples fold onto 0 to 32767: -1 becomes 0 and -32768 becomes 32767, so both
    // full-scale values share the last entry.
    if (magnitude < 0)
        magnitude = -magnitude - 1;
    magnitude = std::min(magnitude, 32767);
    double& entry = AmplitudeDbTable()[static_cast<size_t>(magnitude)];
    // No magnitude from 1 to 32767 has a level of exactly 0 dB, so 0.0 can mark an entry still to
    // be computed.
    if (entry == 0.0 && magnitude != 0)
        entry = 20.0 * std::log10(magnitude / 32768.0);
    return entry;
}

double TZMRender::BlockPeakDb(const TRenderBlock& block)
{
    // Both extremes are folded as in AmplitudeToDb before they are compared: -2000 counts as 1999
    // and wins over 1000.
    const int lo = block.Min < 0 ? -block.Min - 1 : block.Min;
    const int hi = block.Max < 0 ? -block.Max - 1 : block.Max;
    return AmplitudeToDb(std::max(lo, hi));
}

int TZMRender::SecondInsertIndex(uint16_t second, const TRenderSeconds* list)
{
    if (!list)
        return -1;
    // Gives the first position whose second is not smaller: with 0, 1 and 5 stored, 3 belongs at
    // index 2 and 9 at index 3, the end.
    const auto it = std::lower_bound(list->begin(), list->end(), second,
                                     [](const std::unique_ptr<tRender_Sec>& r, uint16_t s) { return r->Second < s; });
    return static_cast<int>(it - list->begin());
}

int TZMRender::IndexOfSecond(uint16_t second, const TRenderSeconds* list)
{
    if (!list || list->empty())
        return -1;
    const int at = SecondInsertIndex(second, list);
    // The insert position is a hit only if it lies inside the list and holds this very second.
    return at < int(list->size()) && (*list)[size_t(at)]->Second == second ? at : -1;
}

bool TZMRender::IsSecondRendered(uint16_t second, const TRenderSeconds* list)
{
    return IndexOfSecond(second, list) >= 0;
}

void TZMRender::FindLevelPoints(int count, const TRenderData* data, double start, double step,
                                std::vector<TLevelPoint>& list)
{
    // Without data the caller's list is left as it was, not emptied.
    if (!data)
        return;
    list.clear();
    const int perSecond = data->BlocksPerSecond;
    const double blockTime = data->BlockDuration / kUnitsPerSecond;
    if (perSecond <= 0 || blockTime <= 0) {
        list.assign(size_t(std::max(count, 0)), TLevelPoint{0, 0});
        return;
    }
    const tRender_Sec* record = nullptr;
    // Second -1 has no record, which agrees with the null record, so a start there needs no
    // look-up.
    int current = -1;
    auto lookUp = [&](int second) {
        current = second;
        // Seconds outside 16 bits are turned away before the cast, which would otherwise wrap them
        // onto real ones.
        const int index = second < 0 || second > 65535 ? -1 : IndexOfSecond(static_cast<uint16_t>(second), &data->Seconds);
        record = index >= 0 ? data->Seconds[size_t(index)].get() : nullptr;
    };
    list.reserve(size_t(std::max(count, 0)));
    for (int c = 0; c < count; ++c) {
        // Truncation goes toward zero, so -0.5 gives second 0 and, at 1764 blocks a second, block
        // -882. The clamps below turn such negative blocks into silence.
        int i = static_cast<int>(std::trunc(start));
        int j = static_cast<int>(std::trunc(perSecond * (start - i)));
        if (i != current)
            lookUp(i);
        TLevelPoint point;
        const double end = start + step;
        // The blocks from the column's start while their time is before its end, taken a
        // second's run at a time.
        int remaining = std::max(0, static_cast<int>(std::ceil((end - start) / blockTime)));
        while (remaining > 0) {
            if (j >= perSecond) {
                ++i;
                j = 0;
                lookUp(i);
            }
            // A run stops at the end of its second, so it needs one record at most.
            const int take = std::min(remaining, perSecond - j);
            const int have = record ? static_cast<int>(record->Blocks.size()) : 0;
            const int from = std::clamp(j, 0, have);
            const int to = std::clamp(j + take, 0, have);
            // Blocks before the file, past a second's last or of a second not rendered are
            // silence.
            if (to - from < take) {
                point.Min = std::min<int16_t>(point.Min, 0);
                point.Max = std::max<int16_t>(point.Max, 0);
            }
            const auto widen = [&point](int16_t lo, int16_t hi) {
                point.Min = std::min(point.Min, lo);
                point.Max = std::max(point.Max, hi);
            };
            // Chunks stand in for whole aligned runs. For blocks 50 to 299, 50 to 63 are read
            // singly, then three chunks cover 64 to 255, and 256 to 299 are read singly again: 61
            // reads instead of 250. Without enough chunks the first loop reads the whole run.
            constexpr int kChunk = tRender_Sec::ChunkBlocks;
            const bool chunked = record && record->Chunks.size() * kChunk >= size_t(have);
            int b = from;
            for (; b < to && (b % kChunk != 0 || !chunked || b + kChunk > to); ++b)
                widen(record->Blocks[size_t(b)].Min, record->Blocks[size_t(b)].Max);
            for (; b + kChunk <= to; b += kChunk)
                widen(record->Chunks[size_t(b / kChunk)].Min,
                      record->Chunks[size_t(b / kChunk)].Max);
            for (; b < to; ++b)
                widen(record->Blocks[size_t(b)].Min, record->Blocks[size_t(b)].Max);
            j += take;
            remaining -= take;
        }
        list.push_back(point);
        start = end;
    }
}
