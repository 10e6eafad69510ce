/*
 * Encodes short clips in which a picture's flat colour is computed from its number, so that a test
 * can tell from a decoded image which picture it sees. WriteTestVideo opens an MPEG-4 track and,
 * if asked, a PCM track in one container, writes the header, feeds both encoders in time order
 * through Encode, flushes them and writes the trailer. Errors travel as strings, empty meaning
 * success, and the first one ends the work. The FFmpeg objects are held by smart pointers with
 * closers, so an early return frees them too.
 */
#include "platform/video/VideoTestFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/ToneFiles.h"

namespace {

constexpr int kSoundRate = 44100;
constexpr int kSoundChunk = 1024;   // sample frames a sound packet

struct OutputCloser {
    void operator()(AVFormatContext* format) const
    {
        // Freeing the context does not close the file, so that comes first. pb is still null when
        // WriteTestVideo gives up before avio_open.
        if (format->pb && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerCloser {
    void operator()(SwsContext* sws) const { sws_freeContext(sws); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;

// An encoder feeding one stream of the file.
struct Track {
    CodecPtr codec;
    // Belongs to the format context, which frees it; only the codec is the track's own.
    AVStream* stream = nullptr;
};

std::string OpenTrack(AVFormatContext* format, const AVCodec* codec, Track& track,
                      void (*configure)(AVCodecContext*, const TestVideoParams&), const TestVideoParams& params)
{
    if (!codec)
        return "no encoder in this FFmpeg build";
    track.codec.reset(avcodec_alloc_context3(codec));
    track.stream = avformat_new_stream(format, nullptr);
    if (!track.codec || !track.stream)
        return "out of memory";
    configure(track.codec.get(), params);
    // Such containers keep the codec's setup data in their own header. The flag has to be set
    // before avcodec_open2, which acts on it.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int err = avcodec_open2(track.codec.get(), codec, nullptr);
    if (err < 0)
        return "cannot open the " + std::string(codec->name) + " encoder: " + FfmpegErrorText(err);
    // Copied after the open, because opening fills in fields such as the extradata.
    avcodec_parameters_from_context(track.stream->codecpar, track.codec.get());
    // Only a proposal: avformat_write_header may choose another time base, which is why Encode
    // rescales.
    track.stream->time_base = track.codec->time_base;
    return {};
}

void ConfigurePictures(AVCodecContext* codec, const TestVideoParams& params)
{
    codec->width = params.width;
    codec->height = params.height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick a picture, so a frame's pts is simply its number.
    codec->time_base = AVRational{1, params.fps};
    codec->framerate = AVRational{params.fps, 1};
    // Key pictures every half second, so that seeking has pictures to decode past; fine
    // quantising, so that the flat colours come back within a few steps.
    codec->gop_size = std::max(1, params.fps / 2);
    codec->max_b_frames = 0;
    codec->flags |= AV_CODEC_FLAG_QSCALE;
    codec->global_quality = FF_QP2LAMBDA * 2;
    // Every picture changes colour, which the encoder would take for a new scene and code whole.
    av_opt_set_int(codec, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
}

void ConfigureSound(AVCodecContext* codec, const TestVideoParams&)
{
    av_channel_layout_default(&codec->ch_layout, 2);
    codec->sample_rate = kSoundRate;
    codec->sample_fmt = AV_SAMPLE_FMT_S16;
    // One tick a sample frame, so pts counts the sample frames already sent.
    codec->time_base = AVRational{1, kSoundRate};
}

// Sends a frame (null to flush) and writes every packet the encoder gives back.
std::string Encode(AVFormatContext* format, Track& track, AVFrame* frame, AVPacket* packet)
{
    int err = avcodec_send_frame(track.codec.get(), frame);
    if (err < 0)
        return FfmpegErrorText(err);
    // A frame need not give a packet at once: the loop ends when the encoder wants more input or,
    // after a flush, has nothing left.
    while (avcodec_receive_packet(track.codec.get(), packet) == 0) {
        // Pts 12 in tenths of a second becomes 1200 in a stream that counts milliseconds.
        av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one
        // serves the next round.
        if ((err = av_interleaved_write_frame(format, packet)) < 0)
            return FfmpegErrorText(err);
    }
    return {};
}

}  // namespace

QColor TestVideoColour(int frame)
{
    // Picture 12 gets red 96 and green 159. Red wraps after 32 pictures, so picture 32 looks like
    // picture 0.
    const int red = (frame * 8) % 256;
    return QColor(red, 255 - red, 64);
}

bool ShowsTestPicture(const QImage& image, int frame)
{
    if (image.isNull())
        return false;
    const QColor shown = image.pixelColor(image.width() / 2, image.height() / 2);
    const QColor want = TestVideoColour(frame);
    // Neighbouring pictures differ by 8, so a tolerance of 3 cannot match both. Blue is the same
    // in all pictures and tells nothing.
    return std::abs(shown.red() - want.red()) <= 3 && std::abs(shown.green() - want.green()) <= 3;
}

std::string WriteTestVideo(const std::filesystem::path& file, const TestVideoParams& params)
{
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, nullptr, file.c_str()) < 0 || !raw)
        return "FFmpeg has no container for " + file.extension().string();
    std::unique_ptr<AVFormatContext, OutputCloser> format(raw);
    Track pictures;
    Track sound;
    std::string error = OpenTrack(format.get(), avcodec_find_encoder(AV_CODEC_ID_MPEG4), pictures,
                                  ConfigurePictures, params);
    if (error.empty() && params.sound)
        error = OpenTrack(format.get(), avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE), sound, ConfigureSound, params);
    if (!error.empty())
        return error;
    // The header comes after both tracks are open, since it describes the streams and settles
    // their time bases.
    int err = avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE);
    if (err < 0 || (err = avformat_write_header(format.get(), nullptr)) < 0)
        return FfmpegErrorText(err);

    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<SwsContext, ScalerCloser> toYuv(sws_getContext(params.width, params.height, AV_PIX_FMT_RGB32,
                                                                    params.width, params.height, AV_PIX_FMT_YUV420P,
                                                                    SWS_BILINEAR, nullptr, nullptr, nullptr));
    ToneParams tone;
    tone.rate = kSoundRate;
    tone.seconds = params.seconds;
    tone.frequency = 440;
    const std::vector<int16_t> samples = params.sound ? MakeTone(tone) : std::vector<int16_t>();
    const int64_t soundFrames = static_cast<int64_t>(samples.size() / 2);
    // Two seconds at 10 fps make pictures 0 to 19, the last one at 1900 ms.
    const int pictureCount = static_cast<int>(params.seconds * params.fps);
    int picture = 0;
    int64_t soundDone = 0;
    QImage image(params.width, params.height, QImage::Format_RGB32);
    // Pictures and sound in time order, as a player reads them.
    while (error.empty() && (picture < pictureCount || soundDone < soundFrames)) {
        // Compares picture / fps with soundDone / rate, multiplied out to stay in whole numbers.
        // At 10 fps picture 1 is due once 4410 sample frames are written, so it follows the fifth
        // chunk (5120). When one track has run out, the other goes on alone.
        const bool pictureNext = soundDone >= soundFrames ||
                                 (picture < pictureCount && picture * int64_t{kSoundRate} <= soundDone * params.fps);
        // A fresh frame each round, as the encoder may still hold a reference to the last one's
        // buffer.
        frame.reset(av_frame_alloc());
        if (pictureNext) {
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = params.width;
            frame->height = params.height;
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return "out of memory";
            image.fill(TestVideoColour(picture));
            const uint8_t* planes[4] = {image.constBits(), nullptr, nullptr, nullptr};
            const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
            sws_scale(toYuv.get(), planes, strides, 0, params.height, frame->data, frame->linesize);
            frame->pts = picture++;
            // With AV_CODEC_FLAG_QSCALE the encoder takes the quantiser from the frame.
            frame->quality = pictures.codec->global_quality;
            error = Encode(format.get(), pictures, frame.get(), packet.get());
        } else {
            // PCM takes packets of any length, so the last chunk may be short: 88200 sample frames
            // end with one of 136.
            const int n = static_cast<int>(std::min<int64_t>(kSoundChunk, soundFrames - soundDone));
            frame->format = AV_SAMPLE_FMT_S16;
            frame->nb_samples = n;
            frame->sample_rate = kSoundRate;
            av_channel_layout_copy(&frame->ch_layout, &sound.codec->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return "out of memory";
            std::copy_n(samples.data() + soundDone * 2, n * 2, reinterpret_cast<int16_t*>(frame->data[0]));
            frame->pts = soundDone;
            soundDone += n;
            error = Encode(format.get(), sound, frame.get(), packet.get());
        }
    }
    // The null frame drains what the encoders still hold; this must happen before the trailer
    // closes the container.
    if (error.empty())
        error = Encode(format.get(), pictures, nullptr, packet.get());
    if (error.empty() && params.sound)
        error = Encode(format.get(), sound, nullptr, packet.get());
    if (error.empty() && (err = av_write_trailer(format.get())) < 0)
        error = FfmpegErrorText(err);
    return error;
}
