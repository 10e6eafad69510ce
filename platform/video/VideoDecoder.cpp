/*
 * Turns a media file into RGB images stamped with milliseconds: FFmpeg reads and decodes, swscale
 * converts. Open sets the clock origin and the size, then decodes one picture as proof and parks
 * it in ahead_. Next hands out ahead_ first, otherwise calls DecodeRaw, which leaves its result in
 * frame_ and currentMs_ for Convert. SeekTo drops ahead_, goes back to a key picture and decodes
 * forward through the same state, so Next carries on from there.
 */
#include "platform/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <system_error>

namespace {

// Rounds to the nearest millisecond: 3 ticks of 1/25 s give 120, 1 tick of 1/30 s gives 33.
int64_t ToMs(int64_t time, AVRational base) { return av_rescale_q(time, base, AVRational{1, 1000}); }

// The usable picture stream: a cover picture stored in a sound file is no video.
int FindPictureStream(AVFormatContext* format)
{
    auto usable = [format](int index) {
        const AVStream* stream = format->streams[index];
        return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
               !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && avcodec_find_decoder(stream->codecpar->codec_id);
    };
    int best = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best >= 0 && usable(best))
        return best;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (usable(static_cast<int>(i)))
            return static_cast<int>(i);
    return -1;
}

}  // namespace

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder() { Close(); }

void VideoDecoder::Close()
{
    // sws_freeContext takes the pointer by value, so sws_ is cleared by hand; the FFmpeg calls
    // below null theirs. Null is accepted throughout, so Close may run twice.
    sws_freeContext(sws_);
    sws_ = nullptr;
    av_frame_free(&frame_);
    av_frame_free(&held_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    ahead_.reset();
}

std::string VideoDecoder::Open(const std::filesystem::path& file)
{
    Close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return "file not found: " + file.string();
    av_log_set_level(AV_LOG_QUIET);
    if (avformat_open_input(&format_, file.c_str(), nullptr, nullptr) < 0)
        return "not a media file FFmpeg reads: " + file.string();
    if (avformat_find_stream_info(format_, nullptr) < 0)
        return "damaged media file: " + file.string();
    stream_ = FindPictureStream(format_);
    if (stream_ < 0)
        return "no picture in " + file.string();
    AVStream* stream = format_->streams[stream_];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    codec_ = avcodec_alloc_context3(codec);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0 || avcodec_open2(codec_, codec, nullptr) < 0)
        return "cannot set up the picture decoder for " + file.string();
    if (codec_->width <= 0 || codec_->height <= 0)
        return "no picture size in " + file.string();

    // Position 0 is where the audio engine's decoder starts: the first sound, else the first picture.
    const int sound = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVStream* clockStream = sound >= 0 ? format_->streams[sound] : stream;
    // A sound starting at 500 ms makes originMs_ 500, and a picture stamped 700 ms is then due at
    // 200.
    originMs_ = clockStream->start_time != AV_NOPTS_VALUE ? ToMs(clockStream->start_time, clockStream->time_base) : 0;
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        durationMs_ = format_->duration / (AV_TIME_BASE / 1000);
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        durationMs_ = ToMs(stream->duration, stream->time_base);
    const AVRational rate = av_guess_frame_rate(format_, stream, nullptr);
    // 10 pictures a second give 100 ms and 30000/1001 gives 33; the floor of 1 keeps the times of
    // unstamped pictures advancing.
    if (rate.num > 0 && rate.den > 0)
        frameMs_ = std::max<int64_t>(1, av_rescale(1000, rate.den, rate.num));
    const AVRational aspect = av_guess_sample_aspect_ratio(format_, stream, nullptr);
    int width = codec_->width;
    if (aspect.num > 0 && aspect.den > 0)
        width = static_cast<int>(av_rescale(width, aspect.num, aspect.den));
    pictureSize_ = QSize(std::max(1, width), codec_->height);

    frame_ = av_frame_alloc();
    held_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    // A file whose first picture cannot be decoded shows nothing: it is refused here.
    VideoFrame first;
    if (!DecodeRaw() || !Convert(frame_, currentMs_, first)) {
        Close();
        return "no picture can be decoded in " + file.string();
    }
    // Kept for Next, as decoding it has already moved the codec past the first picture.
    ahead_ = std::move(first);
    return {};
}

bool VideoDecoder::DecodeRaw()
{
    if (!codec_)
        return false;
    av_frame_unref(frame_);
    while (true) {
        int err = avcodec_receive_frame(codec_, frame_);
        if (err == 0) {
            const int64_t pts = frame_->best_effort_timestamp;
            currentMs_ = pts != AV_NOPTS_VALUE ? ToMs(pts, format_->streams[stream_]->time_base) - originMs_
                                               : lastMs_ + frameMs_;
            lastMs_ = currentMs_;
            return true;
        }
        // EAGAIN means the codec wants more input. Once flushed_ is set there is none to give, so
        // any error ends the pictures.
        if (err != AVERROR(EAGAIN) || flushed_)
            return false;
        err = av_read_frame(format_, packet_);
        if (err < 0) {
            // The end of the file, or a read error: what the decoder still holds is shown.
            avcodec_send_packet(codec_, nullptr);
            // The null packet switched the codec to draining; flushed_ keeps it from being fed
            // again until a seek resets both.
            flushed_ = true;
            continue;
        }
        // A damaged packet is skipped, as players do.
        if (packet_->stream_index == stream_)
            avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
    }
}

QSize VideoDecoder::OutputSize() const
{
    if (box_.width() <= 0 || box_.height() <= 0)
        return pictureSize_;
    // Rounding can take a side to zero: 1000x10 fitted into 50x50 gives 50x0, raised to 50x1.
    return pictureSize_.scaled(box_, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool VideoDecoder::Convert(AVFrame* source, int64_t timeMs, VideoFrame& frame)
{
    const QSize size = OutputSize();
    // Reuses the scaler while sizes and format stay the same and replaces it otherwise, so a new
    // output box takes effect at the next conversion.
    sws_ = sws_getCachedContext(sws_, source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                size.width(), size.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                nullptr);
    if (!sws_)
        return false;
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(sws_, source->data, source->linesize, 0, source->height, planes, strides) <= 0)
        return false;
    frame.image = std::move(image);
    frame.timeMs = timeMs;
    return true;
}

bool VideoDecoder::Next(VideoFrame& frame)
{
    if (ahead_) {
        frame = std::move(*ahead_);
        ahead_.reset();
        return true;
    }
    // A picture that cannot be converted is skipped.
    while (DecodeRaw())
        if (Convert(frame_, currentMs_, frame))
            return true;
    return false;
}

bool VideoDecoder::SeekTo(int64_t ms, VideoFrame& frame)
{
    if (!codec_)
        return false;
    ahead_.reset();
    const AVStream* stream = format_->streams[stream_];
    // Rounded down so that the target never lies after the time asked for: 1250 ms in ticks of
    // 1/10 s becomes 12.
    const int64_t target = av_rescale_q_rnd(ms + originMs_, AVRational{1, 1000}, stream->time_base, AV_ROUND_DOWN);
    // Back to the key picture at or before the time; a file that cannot seek is read from its start.
    if (av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format_, stream_, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Drops pictures from the old position and ends draining, so the codec accepts packets again
    // after the end was reached.
    avcodec_flush_buffers(codec_);
    flushed_ = false;
    lastMs_ = -1;
    av_frame_unref(held_);
    bool holding = false;
    int64_t heldMs = 0;
    // Decoded up to the time asked for; only the picture shown there is converted.
    while (DecodeRaw()) {
        if (currentMs_ <= ms) {
            av_frame_unref(held_);
            // Moves the reference without copying pixels. held_ has to be empty for that, and
            // frame_ is left blank for the next decode.
            av_frame_move_ref(held_, frame_);
            heldMs = currentMs_;
            holding = true;
            continue;
        }
        if (!holding)
            return Convert(frame_, currentMs_, frame);
        // This picture is past the time but already decoded, so Next gets it through ahead_: a
        // seek to 1250 at 10 pictures a second returns 1200 and keeps 1300.
        VideoFrame next;
        if (Convert(frame_, currentMs_, next))
            ahead_ = std::move(next);
        return Convert(held_, heldMs, frame);
    }
    // The pictures ran out before ms was passed, so the last one held is shown.
    return holding && Convert(held_, heldMs, frame);
}
