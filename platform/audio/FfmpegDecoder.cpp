#include "platform/audio/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/rtl/UniqueFd.h"

std::string FfmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0)
        return {};
    return text;
}

namespace {

// FFmpeg's parsers look for the next frame through whatever follows the audio: in a file of
// zeros, or audio followed by gigabytes of them (a sparse file), one open or one read would
// go through the whole file. The file is read through a budget instead: the opening may read
// a little more than FFmpeg's own probe size, a read as much between two pieces of audio (far
// more than any stream interleaves); a step that spends it finds the end of the data there.
constexpr uint64_t kOpenBudgetBytes = uint64_t(8) << 20;
constexpr uint64_t kReadBudgetBytes = uint64_t(4) << 20;

class BudgetedFile {
public:
    bool Open(const std::filesystem::path& file)
    {
        fd_.reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (!fd_ || ::fstat(fd_.get(), &info) != 0)
            return false;
        size_ = info.st_size;
        return true;
    }
    void SetBudget(uint64_t bytes) { budget_ = bytes; }
    // Whether the last read stopped at the budget rather than at the end of the file.
    bool Spent() const { return budget_ == 0 && position_ < size_; }

    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto& file = *static_cast<BudgetedFile*>(opaque);
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(uint64_t(size), file.budget_));
        if (wanted == 0)
            return AVERROR_EOF;
        ssize_t got;
        do
            got = ::pread(file.fd_.get(), buffer, wanted, file.position_);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return AVERROR(errno);
        if (got == 0)
            return AVERROR_EOF;
        file.position_ += got;
        file.budget_ -= uint64_t(got);
        return static_cast<int>(got);
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto& file = *static_cast<BudgetedFile*>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return file.size_;
            case SEEK_SET:
                break;
            case SEEK_CUR:
                offset += file.position_;
                break;
            case SEEK_END:
                offset += file.size_;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (offset < 0)
            return AVERROR(EINVAL);
        file.position_ = offset;
        return offset;
    }

private:
    UniqueFd fd_;
    off_t size_ = 0;
    off_t position_ = 0;
    uint64_t budget_ = 0;
};

class FfmpegDecoder : public AudioDecoder {
public:
    ~FfmpegDecoder() override
    {
        swr_free(&swr_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_ctx_);
        if (io_)
            av_freep(&io_->buffer);
        avio_context_free(&io_);
    }

    // Empty on success, else why it failed; notMine tells a file that is no audio of FFmpeg's.
    std::string Open(const std::filesystem::path& file, bool& notMine)
    {
        notMine = false;
        constexpr int kIoBufferBytes = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
        if (buffer)
            io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, &file_, &BudgetedFile::Read,
                                     nullptr, &BudgetedFile::Seek);
        if (!io_) {
            av_free(buffer);
            return "out of memory";
        }
        if (!file_.Open(file))
            return std::system_category().message(errno);
        format_ctx_ = avformat_alloc_context();
        if (!format_ctx_)
            return "out of memory";
        format_ctx_->pb = io_;
        file_.SetBudget(kOpenBudgetBytes);
        // The name still tells FFmpeg the kind of file by its extension.
        int err = avformat_open_input(&format_ctx_, file.c_str(), nullptr, nullptr);
        if (err < 0) {
            notMine = err == AVERROR_INVALIDDATA;
            return FfmpegErrorText(err);
        }
        if ((err = avformat_find_stream_info(format_ctx_, nullptr)) < 0)
            return FfmpegErrorText(err);
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format_ctx_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) {
            notMine = true;
            return "no audio stream FFmpeg can decode";
        }
        AVStream* stream = format_ctx_->streams[stream_];
        codec_ = avcodec_alloc_context3(codec);
        if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0)
            return "cannot set up the audio decoder";
        if ((err = avcodec_open2(codec_, codec, nullptr)) < 0)
            return FfmpegErrorText(err);
        int channels = codec_->ch_layout.nb_channels;
        if (codec_->sample_rate <= 0 || channels < 1)
            return "invalid audio format";
        if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&codec_->ch_layout, channels);
        if (swr_alloc_set_opts2(&swr_, &codec_->ch_layout, AV_SAMPLE_FMT_S16, codec_->sample_rate,
                                &codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr_) < 0)
            return "cannot set up the sample conversion";
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        inputFormat_ = codec_->sample_fmt;
        format_.rate = codec_->sample_rate;
        format_.channels = channels;
        format_.bits = 16;
        timeBase_ = stream->time_base;
        startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            lengthFrames_ = av_rescale_q(stream->duration, timeBase_, AVRational{1, format_.rate});
        else if (format_ctx_->duration != AV_NOPTS_VALUE && format_ctx_->duration > 0)
            lengthFrames_ = av_rescale(format_ctx_->duration, format_.rate, AV_TIME_BASE);
        else
            lengthFrames_ = 0;
        if (codec_->codec_id == AV_CODEC_ID_MP1 || codec_->codec_id == AV_CODEC_ID_MP2 ||
            codec_->codec_id == AV_CODEC_ID_MP3)
            KeepWithinMpegFrames(file, false);
        if (lengthFrames_ <= 0)
            return "the file holds no audio";
        return {};
    }

protected:
    size_t ReadFrames(int16_t* dest, size_t frames) override
    {
        // An end that only the budget made (the opening's) is no end of the data.
        if (file_.Spent())
            io_->eof_reached = 0;
        file_.SetBudget(kReadBudgetBytes);
        size_t done = 0;
        size_t channels = static_cast<size_t>(format_.channels);
        while (done < frames) {
            size_t available = (pending_.size() - pendingOffset_) / channels;
            if (available > 0) {
                size_t n = std::min(available, frames - done);
                std::memcpy(dest + done * channels, pending_.data() + pendingOffset_, n * channels * 2);
                pendingOffset_ += n * channels;
                done += n;
                continue;
            }
            if (!DecodeMore())
                break;
        }
        nextFrame_ += static_cast<int64_t>(done);
        return done;
    }

    void SeekFrame(int64_t frame) override
    {
        // Finding the point may read an index or search the file, as an opening does.
        file_.SetBudget(kOpenBudgetBytes);
        int64_t ts = startPts_ + av_rescale_q(frame, AVRational{1, format_.rate}, timeBase_);
        int err = av_seek_frame(format_ctx_, stream_, ts, AVSEEK_FLAG_BACKWARD);
        if (err < 0) {
            // Some streams cannot seek: read again from the start.
            err = av_seek_frame(format_ctx_, stream_, startPts_, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
            if (err < 0)
                throw DecodeError(FfmpegErrorText(err), err);
        }
        avcodec_flush_buffers(codec_);
        swr_init(swr_);
        pending_.clear();
        pendingOffset_ = 0;
        flushed_ = false;
        nextFrame_ = -1;   // known from the first decoded frame's time stamp
        // Decode up to the frame asked for, so the position is exact to the sample.
        while (true) {
            if (!DecodeMore()) {
                nextFrame_ = frame;
                return;
            }
            int64_t have = static_cast<int64_t>((pending_.size() - pendingOffset_) / format_.channels);
            if (nextFrame_ + have <= frame) {
                nextFrame_ += have;
                pending_.clear();
                pendingOffset_ = 0;
                continue;
            }
            if (nextFrame_ < frame)
                pendingOffset_ += static_cast<size_t>(frame - nextFrame_) * format_.channels;
            nextFrame_ = frame;
            return;
        }
    }

private:
    // Appends one more decoded frame's samples to pending_; false at the end of the audio.
    bool DecodeMore()
    {
        if (pendingOffset_ > 0 && pendingOffset_ == pending_.size()) {
            pending_.clear();
            pendingOffset_ = 0;
        }
        while (true) {
            int err = avcodec_receive_frame(codec_, frame_);
            if (err == 0) {
                if (nextFrame_ < 0) {
                    int64_t pts = frame_->best_effort_timestamp;
                    nextFrame_ = pts == AV_NOPTS_VALUE
                                     ? 0
                                     : std::max<int64_t>(0, av_rescale_q(pts - startPts_, timeBase_,
                                                                         AVRational{1, format_.rate}));
                }
                bool got = AppendFrame();
                av_frame_unref(frame_);
                if (got) {
                    file_.SetBudget(kReadBudgetBytes);
                    return true;
                }
                continue;
            }
            if (err == AVERROR_EOF)
                return false;
            if (err != AVERROR(EAGAIN))
                throw DecodeError(FfmpegErrorText(err), err);
            if (flushed_)
                return false;
            err = av_read_frame(format_ctx_, packet_);
            if (err == AVERROR_EOF) {
                avcodec_send_packet(codec_, nullptr);
                flushed_ = true;
                continue;
            }
            if (err < 0)
                throw DecodeError(FfmpegErrorText(err), err);
            if (packet_->stream_index == stream_) {
                err = avcodec_send_packet(codec_, packet_);
                // A damaged packet is skipped, as players do; the rest of the file still plays.
                if (err < 0 && err != AVERROR_INVALIDDATA && err != AVERROR(EAGAIN)) {
                    av_packet_unref(packet_);
                    throw DecodeError(FfmpegErrorText(err), err);
                }
            }
            av_packet_unref(packet_);
        }
    }

    bool AppendFrame()
    {
        // A damaged stretch, or another file joined on, can decode to other channels or another
        // sample format than the stream opened with; the conversion reads the planes it was set
        // up for, so such a frame is skipped like a damaged packet.
        if (frame_->ch_layout.nb_channels != format_.channels || frame_->format != inputFormat_ ||
            frame_->sample_rate != format_.rate)
            return false;
        int out = swr_get_out_samples(swr_, frame_->nb_samples);
        if (out <= 0)
            return false;
        size_t base = pending_.size();
        pending_.resize(base + static_cast<size_t>(out) * format_.channels);
        uint8_t* outPtr = reinterpret_cast<uint8_t*>(pending_.data() + base);
        int got = swr_convert(swr_, &outPtr, out, const_cast<const uint8_t**>(frame_->extended_data),
                              frame_->nb_samples);
        if (got < 0)
            throw DecodeError(FfmpegErrorText(got), got);
        pending_.resize(base + static_cast<size_t>(got) * format_.channels);
        return got > 0;
    }

    BudgetedFile file_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ctx_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    int inputFormat_ = AV_SAMPLE_FMT_NONE;  // the decoder's sample format the conversion takes
    AVRational timeBase_{1, 1};
    int64_t startPts_ = 0;
    std::vector<int16_t> pending_;
    size_t pendingOffset_ = 0;
    int64_t nextFrame_ = 0;
    bool flushed_ = false;
};

}  // namespace

DecoderOpening OpenFfmpegDecoder(const std::filesystem::path& file)
{
    DecoderOpening opening;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        opening.error = "File not found: " + file.string();
        return opening;
    }
    av_log_set_level(AV_LOG_QUIET);
    auto decoder = std::make_unique<FfmpegDecoder>();
    bool notMine = false;
    std::string error = decoder->Open(file, notMine);
    if (!error.empty()) {
        opening.error = error;
        opening.result = notMine ? DecoderOpenResult::NotMine : DecoderOpenResult::Broken;
        return opening;
    }
    opening.decoder = std::move(decoder);
    opening.result = DecoderOpenResult::Opened;
    return opening;
}
