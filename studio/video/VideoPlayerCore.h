#pragma once

// What the video window does without being a window: the two surfaces (one plays, the other
// prepares the next file), their connection, end and swap, the window's placement rules and
// the preview's rate and size. The window wires real picture surfaces to it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <QRect>
#include <QSize>

// One picture surface as the core drives it.
class TVideoSurface {
public:
    virtual ~TVideoSurface() = default;
    // Starts opening the file; ConnectDone tells when it ended.
    virtual void Connect(const std::string& file) = 0;
    // True once the last Connect ended; error is empty when the file can play.
    virtual bool ConnectDone(std::string& error) = 0;
    // Stops and forgets the file.
    virtual void Clear() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual int64_t DurationMs() const = 0;
    virtual int64_t PositionMs() const = 0;
    virtual void SetPositionMs(int64_t ms) = 0;
    virtual void SetShown(bool shown) = 0;
    virtual void Raise() = 0;
};

// One surface's state.
struct TVideoSlot {
    std::string FileName;  // the file loaded or being loaded; empty when stopped
    bool Ready = false;
    int32_t EchoPosMS = 0;
    int32_t StartMS = 0;
    int32_t EndMS = 0;
    bool Seeked = false;
    bool Connecting = false;
    std::string ConnectFile;  // the file the running connection opens
};

inline constexpr int kVideoFileNameMax = 192;
inline constexpr int kPreviewIntervalDefault = 40;

class TVideoPlayerCore {
public:
    explicit TVideoPlayerCore(std::array<TVideoSurface*, 2> surfaces);

    int Current() const { return current_; }
    const TVideoSlot& Slot(int index) const { return slots_[size_t(index)]; }
    bool Started() const { return started_; }
    // Whether the window shows full screen (mode 0): then the standby surface is shown behind.
    bool FullScreen = false;

    // Prepares the file on the standby surface; 0 when prepared or being prepared, -1 when
    // that surface still connects an earlier file (the new one follows it).
    int PrepareFile(const std::string& file, double startSeconds, double endSeconds);
    void PlayNext();
    void Play();
    void Pause();
    void Abort();
    void SetPositionMS(int64_t ms);
    void Prep_SetPositionMS(int64_t ms);
    void SetPosition_EchoMS(int64_t ms);
    int64_t DurationMS() const;
    int64_t PositionMS() const;
    int64_t Prep_DurationMS() const;
    int64_t Prep_PositionMS() const;
    const std::string& FileName() const { return slots_[size_t(current_)].FileName; }

    // The window's 10 ms tick: finished connections, surfaces at their end, the preview copy.
    void Tick(uint64_t nowMs);
    // Copies the playing surface's picture into the preview when its time has come.
    std::function<void(int surface)> CopyPreview;
    void SetPreviewFPS(int fps);
    int PreviewIntervalMs() const { return previewInterval_; }

    // Stops and clears both surfaces (the window closes).
    void ClearAll();

private:
    void StartConnect(int index);
    void ClearSlot(int index);
    std::array<TVideoSurface*, 2> surfaces_;
    std::array<TVideoSlot, 2> slots_;
    int current_ = 1;  // the first file is prepared on surface 0
    bool started_ = false;
    int previewInterval_ = kPreviewIntervalDefault;
    uint64_t nextPreview_ = 0;
};

// The window's mode once the monitors are known: full screen needs a monitor of its own, so
// with a single monitor it becomes a normal window with a title bar.
int EffectiveVideoMode(int mode, int monitorCount);
// The monitor index within 0..count-1.
int ClampVideoMonitor(int monitor, int monitorCount);
// The window's place on the screen: the monitor's area in mode 0, else the rectangle moved
// to the monitor's top left corner.
QRect VideoWindowPlace(int mode, const QRect& monitor, const QRect& rect);
// The preview area on the preview page: 4/5 of the frame's width in the shape of the second
// monitor (height / width when there are two and the ratio is within 0.1..1, else 16:9),
// limited to the height the page leaves under the slider.
QSize VideoPreviewArea(QSize frame, int sliderHeight, double ratio);

struct TMediaFileRec;

// Follows the on-air player: a video element that starts on a channel of its own (a new
// element or the one a crossfade brings in) is prepared and swapped in, its sound's position
// keeps the picture in step, and when no video is on air the window goes black.
class TVideoFollower {
public:
    explicit TVideoFollower(TVideoPlayerCore& core) : core_(core) {}
    // The element on air and its position in seconds; none when nothing plays.
    void Follow(const TMediaFileRec* element, double positionSeconds);

private:
    TVideoPlayerCore& core_;
    int32_t channel_ = 0;  // the channel whose picture is on show
};
