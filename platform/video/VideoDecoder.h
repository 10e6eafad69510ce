#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <QImage>
#include <QSize>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// One decoded picture and the time it is due, in milliseconds of the file.
struct VideoFrame {
    QImage image;
    int64_t timeMs = 0;
};

// The pictures of one video file, decoded through FFmpeg and converted to RGB images. It
// never touches the file's sound. Times count from the start of the file's sound when it has
// one (where the audio engine's decoder counts from), else from its first picture, so the
// pictures keep in step with the sound the audio engine plays. Not thread-safe: one thread
// uses it at a time.
class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Empty when the file has a picture this decoder can show, else why not (missing,
    // damaged, sound only).
    std::string Open(const std::filesystem::path& file);
    int64_t DurationMs() const { return durationMs_; }
    // The picture's size as shown (pixel aspect applied).
    QSize PictureSize() const { return pictureSize_; }

    // Pictures are scaled to fit this box, keeping their shape; an empty box keeps their size.
    void SetOutputBox(QSize box) { box_ = box; }

    // The next picture in time order; false at the end of the pictures.
    bool Next(VideoFrame& frame);
    // The picture shown at that time (the last one due at or before it; the first one for a
    // time before it); the following calls of Next go on from there. False when none.
    bool SeekTo(int64_t ms, VideoFrame& frame);

private:
    // Decodes the next picture into frame_ and its time into currentMs_; false at the end.
    bool DecodeRaw();
    bool Convert(AVFrame* source, int64_t timeMs, VideoFrame& frame);
    QSize OutputSize() const;
    void Close();

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwsContext* sws_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* held_ = nullptr;   // the last picture before a seek's target
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    int64_t originMs_ = 0;      // file time of position 0
    int64_t durationMs_ = 0;
    int64_t frameMs_ = 40;      // one picture's duration, for pictures without a time
    int64_t lastMs_ = -1;
    int64_t currentMs_ = 0;
    bool flushed_ = false;
    QSize pictureSize_;
    QSize box_;
    std::optional<VideoFrame> ahead_;   // decoded past a seek's target, shown next
};
