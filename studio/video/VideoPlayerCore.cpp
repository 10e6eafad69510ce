/*
 * Runs two picture surfaces as a pair: current_ marks the one on show, the other stands by for the
 * next file. PrepareFile fills the standby slot and starts its connection, PlayNext swaps the two
 * and clears the one left. Connections finish only in Tick, which also ends files at their end
 * mark and times the preview copies, so it has to be called regularly. Until a slot is Ready, its
 * surface is neither played nor asked for times. The follower turns the element on air into
 * prepare, swap and echo calls.
 */
#include "studio/video/VideoPlayerCore.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "shared/media/MediaFileRec.h"
#include "shared/station/StationTypes.h"

TVideoPlayerCore::TVideoPlayerCore(std::array<TVideoSurface*, 2> surfaces) : surfaces_(surfaces)
{
    for (TVideoSurface* surface : surfaces_)
        surface->SetShown(false);
    surfaces_[1]->Raise();
}

void TVideoPlayerCore::StartConnect(int index)
{
    TVideoSlot& slot = slots_[size_t(index)];
    slot.Ready = false;
    slot.Seeked = false;
    slot.Connecting = true;
    // FileName may change before the connection ends; Tick compares it with this copy to recognise
    // a connection whose file is no longer wanted.
    slot.ConnectFile = slot.FileName;
    surfaces_[size_t(index)]->Connect(slot.FileName);
}

void TVideoPlayerCore::ClearSlot(int index)
{
    TVideoSurface& surface = *surfaces_[size_t(index)];
    surface.Stop();
    // A running connection stays: its end is polled by the tick, which then sees the name
    // changed and leaves the surface unused.
    if (!slots_[size_t(index)].Connecting)
        surface.Clear();
    slots_[size_t(index)].FileName.clear();
    slots_[size_t(index)].Ready = false;
}

int TVideoPlayerCore::PrepareFile(const std::string& file, double startSeconds, double endSeconds)
{
    const int standby = 1 - current_;
    TVideoSlot& slot = slots_[size_t(standby)];
    TVideoSurface& surface = *surfaces_[size_t(standby)];
    // A negative start becomes 0, while the end is kept as given, since 0 or less means no end
    // mark.
    const int32_t startMs = int32_t(std::lround(std::max(0.0, startSeconds) * 1000));
    const int32_t endMs = int32_t(std::lround(endSeconds * 1000));
    surface.SetShown(false);
    const std::string name = file.substr(0, kVideoFileNameMax);
    if (name != slot.FileName) {
        ClearSlot(standby);
        slot.FileName = name;
        slot.StartMS = startMs;
        slot.EndMS = endMs;
        // The surface is still busy with an earlier file, so only the wish is recorded; Tick finds
        // the names different and connects this one.
        if (slot.Connecting)
            return -1;
        StartConnect(standby);
    } else {
        Prep_SetPositionMS(startMs);
    }
    if (started_ && FullScreen) {
        surface.SetShown(true);
        // Raised after the standby surface is shown, so the playing picture stays in front of it.
        surfaces_[size_t(current_)]->Raise();
    }
    return 0;
}

// Swaps even when the new slot is empty or still connecting. An empty one gives the black window,
// and one still connecting is started by Tick. The new surface is shown and raised before the old
// one is hidden, so there is no moment without either.
void TVideoPlayerCore::PlayNext()
{
    const int previous = current_;
    current_ = 1 - current_;
    TVideoSlot& slot = slots_[size_t(current_)];
    TVideoSurface& surface = *surfaces_[size_t(current_)];
    if (slot.Ready) {
        slot.Seeked = false;
        surface.Play();
        // Makes the next tick copy the new picture at once instead of waiting out the interval.
        nextPreview_ = 0;
    }
    surface.SetShown(true);
    surface.Raise();
    surfaces_[size_t(previous)]->SetShown(false);
    ClearSlot(previous);
    started_ = true;
}

void TVideoPlayerCore::Play()
{
    if (slots_[size_t(current_)].Ready)
        surfaces_[size_t(current_)]->Play();
}

void TVideoPlayerCore::Pause()
{
    if (slots_[size_t(current_)].Ready)
        surfaces_[size_t(current_)]->Pause();
}

void TVideoPlayerCore::Abort()
{
    surfaces_[size_t(current_)]->Stop();
}

void TVideoPlayerCore::SetPositionMS(int64_t ms)
{
    TVideoSlot& slot = slots_[size_t(current_)];
    if (!slot.Ready)
        return;
    TVideoSurface& surface = *surfaces_[size_t(current_)];
    // Small differences are left alone: a seek costs more than it mends.
    if (std::llabs(surface.PositionMs() - ms) > 50)
        surface.SetPositionMs(ms + 50);
    slot.Seeked = true;
}

void TVideoPlayerCore::Prep_SetPositionMS(int64_t ms)
{
    const int standby = 1 - current_;
    TVideoSlot& slot = slots_[size_t(standby)];
    // While the surface connects it is not touched: the connection's end positions it.
    if (slot.Connecting)
        slot.StartMS = int32_t(ms);
    else if (slot.Ready)
        surfaces_[size_t(standby)]->SetPositionMs(ms);
}

// Stored even when the slot is not Ready, because Tick starts a late connection from it. The
// picture is sought only until Seeked is set, so later echoes just update the number.
void TVideoPlayerCore::SetPosition_EchoMS(int64_t ms)
{
    TVideoSlot& slot = slots_[size_t(current_)];
    slot.EchoPosMS = int32_t(ms + 100);
    if (!slot.Seeked)
        SetPositionMS(slot.EchoPosMS);
}

int64_t TVideoPlayerCore::DurationMS() const
{
    return slots_[size_t(current_)].Ready ? surfaces_[size_t(current_)]->DurationMs() : 0;
}

int64_t TVideoPlayerCore::PositionMS() const
{
    return slots_[size_t(current_)].Ready ? surfaces_[size_t(current_)]->PositionMs() : 0;
}

int64_t TVideoPlayerCore::Prep_DurationMS() const
{
    const int standby = 1 - current_;
    return slots_[size_t(standby)].Ready ? surfaces_[size_t(standby)]->DurationMs() : 0;
}

int64_t TVideoPlayerCore::Prep_PositionMS() const
{
    const int standby = 1 - current_;
    return slots_[size_t(standby)].Ready ? surfaces_[size_t(standby)]->PositionMs() : 0;
}

void TVideoPlayerCore::Tick(uint64_t nowMs)
{
    for (int index = 0; index < 2; ++index) {
        TVideoSlot& slot = slots_[size_t(index)];
        TVideoSurface& surface = *surfaces_[size_t(index)];
        std::string error;
        if (slot.Connecting) {
            if (!surface.ConnectDone(error))
                continue;
            slot.Connecting = false;
            if (slot.ConnectFile != slot.FileName) {
                // A newer file was asked for meanwhile.
                surface.Clear();
                if (!slot.FileName.empty())
                    StartConnect(index);
                continue;
            }
            slot.Ready = error.empty();
            if (!slot.Ready)
                continue;
            surface.SetPositionMs(slot.StartMS);
            // The file was swapped in while still connecting: it starts at the last echoed sound
            // position instead of its start mark, and plays here because PlayNext had to skip
            // that.
            if (index == current_) {
                surface.SetPositionMs(slot.EchoPosMS);
                surface.Play();
            }
            continue;
        }
        // An end of 0 or less means the file plays to its own end.
        if (slot.Ready && slot.EndMS > 0 && surface.DurationMs() > 0 &&
            surface.PositionMs() >= slot.EndMS)
            ClearSlot(index);
    }
    if (nowMs >= nextPreview_) {
        nextPreview_ = nowMs + uint64_t(previewInterval_);
        if (slots_[size_t(current_)].Ready && CopyPreview)
            CopyPreview(current_);
    }
}

void TVideoPlayerCore::SetPreviewFPS(int fps)
{
    // The clamp rules out a division by zero and keeps the interval between 14 and 1000 ms.
    previewInterval_ = 1000 / std::clamp(fps, 1, 70);
}

void TVideoPlayerCore::ClearAll()
{
    for (int index = 0; index < 2; ++index)
        ClearSlot(index);
}

int EffectiveVideoMode(int mode, int monitorCount)
{
    return mode == 0 && monitorCount < 2 ? 2 : mode;
}

int ClampVideoMonitor(int monitor, int monitorCount)
{
    // With no monitors the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    return std::clamp(monitor, 0, std::max(0, monitorCount - 1));
}

QRect VideoWindowPlace(int mode, const QRect& monitor, const QRect& rect)
{
    if (mode == 0)
        return monitor;
    return QRect(monitor.left() + rect.left(), monitor.top() + rect.top(), rect.width(),
                 rect.height());
}

QSize VideoPreviewArea(QSize frame, int sliderHeight, double ratio)
{
    const double r = ratio >= 0.1 && ratio <= 1 ? ratio : 0.5625;
    int width = frame.width() * 4 / 5;
    int height = int(width * r);
    const int limit = frame.height() - sliderHeight - 20;
    // For a 500x162 frame with a 30 high slider, 400x225 exceeds the limit of 112, so the area
    // becomes 199x112.
    if (height > limit) {
        height = std::max(0, limit);
        width = int(height / r);
    }
    return QSize(width, height);
}

void TVideoFollower::Follow(const TMediaFileRec* element, double positionSeconds)
{
    const bool video =
        element && element->ChannelId != 0 &&
        IsVideoFileExt(std::filesystem::path(element->Path.str()).extension().string());
    if (!video) {
        // Only the first call without video swaps; after that channel_ is 0 and the black window
        // is left alone.
        if (channel_ != 0) {
            channel_ = 0;
            core_.PlayNext();
        }
        return;
    }
    if (element->ChannelId != channel_) {
        channel_ = element->ChannelId;
        core_.PrepareFile(element->Path.str(), element->Mix.Start, element->Mix.Length);
        core_.PlayNext();
    }
    core_.SetPosition_EchoMS(int64_t(std::lround(positionSeconds * 1000)));
}
