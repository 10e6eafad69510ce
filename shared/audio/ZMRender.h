#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TWPChannel;

// Level of one small block of decoded samples (both channels interleaved).
struct TRenderBlock {
    int16_t Min = 32767;
    int16_t Max = -32768;
    int64_t SumSquares = 0;
};

// One column of a waveform: the widest minimum and maximum over its blocks.
struct TLevelPoint {
    int16_t Min = 32767;
    int16_t Max = -32768;
};

// The blocks one decoding step delivered for one second of a file, in decoding order, and
// the extremes of each run of ChunkBlocks of them, so that a column spanning many blocks
// reads a few chunks instead.
struct tRender_Sec {
    static constexpr int ChunkBlocks = 64;
    uint16_t Second = 0;
    std::vector<TRenderBlock> Blocks;
    std::vector<TLevelPoint> Chunks;
};

using TRenderSeconds = std::vector<std::unique_ptr<tRender_Sec>>;

struct TRenderData {
    double BlockDuration = 0;   // 0.1 ms units
    int32_t BlocksPerSecond = 0;
    TRenderSeconds Seconds;     // ascending by second, at most one record a second
};

struct TRenderRange {
    uint16_t First = 0;  // advanced as rendering proceeds
    uint16_t Last = 0;
};

using TRenderEvent = std::function<void(int channelId, uint16_t second)>;

struct TRenderFile {
    std::unique_ptr<TWPChannel> Channel;
    bool NeedsSeek = true;
    std::deque<TRenderRange> Ranges;  // only the first is worked on
    TRenderData Data;
    TRenderEvent OnSecond;
    TRenderEvent OnRangeDone;
    TRenderFile();
    ~TRenderFile();
};

// Decodes audio files without output and keeps, for every decoded second, the level of every
// small block. Work is cut into whole seconds: one second per file per pass, from its own
// 10 ms timer or from Step in the caller's loop.
class TZMRender {
public:
    explicit TZMRender(bool withTimer);
    ~TZMRender();
    TZMRender(const TZMRender&) = delete;
    TZMRender& operator=(const TZMRender&) = delete;

    // The channel id of the opened file, 0 when it is missing or cannot be opened.
    int AddFile(const std::string& path);
    void RemoveFile(int id);
    void RemoveAll();
    void RenderRange(int id, int first, int last);
    void ClearRenderData(int id);
    bool RangesPending(int id) const;
    const TRenderData* GetRenderData(int id) const;
    TRenderFile* GetFileEntry(int id) const { return FindFile(id); }
    TRenderFile* FindFile(int id) const;
    void SetFileOnSecond(int id, TRenderEvent event);
    void Step();
    void TimerTick();
    void Process();
    double GetLength(int id) const;
    int32_t GetLengthMs(int id) const;

    static double BlockPeakDb(const TRenderBlock& block);
    static double AmplitudeToDb(int magnitude);
    static bool IsSecondRendered(uint16_t second, const TRenderSeconds* list);
    static int IndexOfSecond(uint16_t second, const TRenderSeconds* list);
    static int SecondInsertIndex(uint16_t second, const TRenderSeconds* list);
    // Replaces the list with `count` columns of `step` seconds from `start`; unrendered
    // stretches read as silence.
    static void FindLevelPoints(int count, const TRenderData* data, double start, double step,
                                std::vector<TLevelPoint>& list);

    int32_t BlockSize = 100;
    bool Prescan = false;
    uint16_t TimeBudget = 0;  // units of 10 ms; 0: none
    int32_t SampleRate = 0;   // 0: each file in its own format, unconverted
    TRenderEvent OnSecond;
    TRenderEvent OnRangeDone;

private:
    void RenderSecond(TRenderFile& file);
    // Block arrays of removed files are kept for the next files of every renderer: fresh
    // memory costs a page fault per page on first touch, as much again as the decoding.
    static void Recycle(TRenderFile& file);
    static std::vector<TRenderBlock> TakeBlockArray();

    std::vector<std::unique_ptr<TRenderFile>> files_;
    std::unique_ptr<QTimer> timer_;
    bool busy_ = false;
};
