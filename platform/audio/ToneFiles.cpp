/*
 * Writes audio files with known content: a sine tone in the format the file's extension asks for,
 * or a long WAV that is silent except in chosen seconds. A tone is first made whole in memory as
 * interleaved 16-bit samples, then goes to libsndfile if the extension table knows the extension
 * and to FFmpeg if not. The writers return an empty string on success and an error text otherwise,
 * and a failed write can leave a partial file behind.
 */
#include "platform/audio/ToneFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <numbers>

namespace {

std::string LowerExtension(const std::filesystem::path& file)
{
    std::string ext = file.extension().string();
    // Taking the character as unsigned keeps tolower defined for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Zero means the extension is not in the table: WriteToneFile then turns to FFmpeg, and
// WriteSndfile refuses the file.
int SndfileFormat(const std::string& ext)
{
    if (ext == ".wav")
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (ext == ".aif" || ext == ".aiff")
        return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    if (ext == ".au" || ext == ".snd")
        return SF_FORMAT_AU | SF_FORMAT_PCM_16;
    if (ext == ".w64")
        return SF_FORMAT_W64 | SF_FORMAT_PCM_16;
    if (ext == ".flac")
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (ext == ".ogg")
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    return 0;
}

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// The length is rounded to whole frames and every channel gets the same value: half a second at
// 44100 Hz in stereo is 22050 frames, 44100 samples.
std::vector<int16_t> MakeTone(const ToneParams& tone)
{
    auto frames = static_cast<size_t>(std::llround(tone.seconds * tone.rate));
    std::vector<int16_t> samples(frames * static_cast<size_t>(tone.channels));
    // Phase advance per frame in radians: 441 Hz at a rate of 44100 repeats every 100 frames.
    double step = 2 * std::numbers::pi * tone.frequency / tone.rate;
    for (size_t f = 0; f < frames; ++f) {
        // An amplitude of 1 is full scale, 32767; a larger one would leave the 16-bit range.
        auto v = static_cast<int16_t>(std::lround(std::sin(step * static_cast<double>(f)) * tone.amplitude * 32767));
        for (int c = 0; c < tone.channels; ++c)
            samples[f * static_cast<size_t>(tone.channels) + static_cast<size_t>(c)] = v;
    }
    return samples;
}

std::string WriteSndfile(const std::filesystem::path& file, int rate, int channels,
                         const std::vector<int16_t>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SndfileFormat(LowerExtension(file));
    if (info.format == 0)
        return "libsndfile writes no " + file.extension().string() + " files here";
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out)
        return sf_strerror(nullptr);
    // Whole frames only: leftover samples that do not fill every channel are not written.
    sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    sf_count_t written = 0;
    // In slices: the Vorbis encoder takes its working buffer from the stack, and a whole file
    // in one call overflows it.
    while (written < frames) {
        // 10000 frames go out as 4096, 4096 and 1808.
        sf_count_t n = std::min<sf_count_t>(4096, frames - written);
        sf_count_t got = sf_writef_short(out, samples.data() + written * channels, n);
        if (got <= 0)
            break;
        written += got;
    }
    sf_close(out);
    return written == frames ? std::string() : std::string("short write");
}

// Picks the container by the extension and encodes with that container's default audio codec.
// Samples pass in frames through the converter and the encoder to the muxer.
std::string WriteFfmpegFile(const std::filesystem::path& file, int rate, int channels,
                            const std::vector<int16_t>& samples)
{
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, nullptr, file.c_str()) < 0 || !fmt)
        return "FFmpeg has no container for " + file.extension().string();
    std::string error;
    AVCodecContext* enc = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Every exit from here on goes through this cleanup, at whatever stage it happens: the FFmpeg
    // free functions accept pointers that are still null. The output is closed before the context
    // that holds it is freed.
    auto finish = [&](std::string why) {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&enc);
        if (fmt && !(fmt->oformat->flags & AVFMT_NOFILE))
            avio_closep(&fmt->pb);
        avformat_free_context(fmt);
        return why;
    };
    const AVCodec* codec = avcodec_find_encoder(fmt->oformat->audio_codec);
    if (!codec)
        return finish("no encoder for " + file.extension().string() + " in this FFmpeg build (" +
                      avcodec_get_name(fmt->oformat->audio_codec) + ")");
    AVStream* stream = avformat_new_stream(fmt, nullptr);
    enc = avcodec_alloc_context3(codec);
    av_channel_layout_default(&enc->ch_layout, channels);
    enc->sample_rate = rate;
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    enc->bit_rate = 192000;
    // One tick per sample frame, so timestamps below are plain frame counts.
    enc->time_base = AVRational{1, rate};
    // Such containers store the codec's setup in their own header, so the encoder must be told
    // before it is opened.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int err = avcodec_open2(enc, codec, nullptr);
    if (err < 0)
        return finish("cannot open the " + std::string(codec->name) + " encoder: " + AvError(err));
    // Copied after the encoder is opened, since opening settles values such as the frame size and
    // the setup data.
    avcodec_parameters_from_context(stream->codecpar, enc);
    // Only a request: writing the header may change the stream's time base, which is why drain
    // rescales each packet.
    stream->time_base = enc->time_base;
    if (!(fmt->oformat->flags & AVFMT_NOFILE) && (err = avio_open(&fmt->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0)
        return finish(AvError(err));
    if ((err = avformat_write_header(fmt, nullptr)) < 0)
        return finish(AvError(err));
    // Rate and channel layout are equal on both sides, so only the sample format changes.
    swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, rate, &enc->ch_layout, AV_SAMPLE_FMT_S16, rate, 0,
                        nullptr);
    swr_init(swr);
    // A frame size of zero means the encoder takes frames of any length.
    int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    size_t total = samples.size() / static_cast<size_t>(channels);
    int64_t pts = 0;
    // Writes out whatever packets are ready, which may be none, as an encoder can hold back input.
    // The muxer takes over each packet's data and leaves the packet blank for reuse.
    auto drain = [&]() {
        while (avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(fmt, packet);
        }
    };
    for (size_t done = 0; done < total;) {
        int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(frameSize), total - done));
        // With a frame size of 1152, 2500 frames go in as 1152, 1152 and 196 padded to 1152, so
        // the encoder receives 3456.
        frame->nb_samples = (enc->frame_size > 0) ? frameSize : n;
        frame->format = enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->sample_rate = rate;
        if (av_frame_get_buffer(frame, 0) < 0)
            return finish("out of memory");
        // A last short frame is padded with silence: fixed-size encoders need whole frames.
        for (int p = 0; p < AV_NUM_DATA_POINTERS && frame->data[p]; ++p)
            std::fill(frame->data[p], frame->data[p] + frame->linesize[0], 0);
        const uint8_t* in = reinterpret_cast<const uint8_t*>(samples.data() + done * static_cast<size_t>(channels));
        swr_convert(swr, frame->data, frame->nb_samples, &in, n);
        frame->pts = pts;
        pts += frame->nb_samples;
        if ((err = avcodec_send_frame(enc, frame)) < 0)
            return finish(AvError(err));
        av_frame_unref(frame);
        drain();
        done += static_cast<size_t>(n);
    }
    // A null frame tells the encoder that the input has ended. The packets it held back must be
    // written before the trailer.
    avcodec_send_frame(enc, nullptr);
    drain();
    av_write_trailer(fmt);
    return finish({});
}

std::string WriteToneFile(const std::filesystem::path& file, const ToneParams& tone)
{
    std::vector<int16_t> samples = MakeTone(tone);
    if (SndfileFormat(LowerExtension(file)) != 0)
        return WriteSndfile(file, tone.rate, tone.channels, samples);
    return WriteFfmpegFile(file, tone.rate, tone.channels, samples);
}

// Writes the header and the loud seconds only, then stretches the file to its full length, so the
// cost hardly grows with the duration. The order of loudSeconds does not matter; one at or past
// the end is cut off by the final resize.
std::string WriteSparseWav(const std::filesystem::path& file, int rate, int64_t seconds,
                           const std::vector<int64_t>& loudSeconds, int16_t level)
{
    // Four bytes a frame: two channels of 16 bits. WAV sizes are 32-bit, and the 36 header bytes
    // after the first size field count too, so 44100 Hz allows at most 24347 seconds.
    const uint64_t dataBytes = uint64_t(seconds) * uint64_t(rate) * 4;
    if (dataBytes + 36 > 0xFFFFFFFFu)
        return "too long for a WAV file";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return "cannot write " + file.string();
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    put32(uint32_t(dataBytes + 36));
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(2);
    put32(uint32_t(rate));
    put32(uint32_t(rate) * 4);
    put16(4);
    put16(16);
    out.write("data", 4);
    put32(uint32_t(dataBytes));
    // One second of stereo, with a constant level on the left channel and zero on the right.
    std::vector<int16_t> loud(size_t(rate) * 2, 0);
    for (size_t f = 0; f < size_t(rate); ++f)
        loud[f * 2] = level;
    for (int64_t second : loudSeconds) {
        // Samples start after the 44 header bytes: at 44100 Hz, second 10 begins at byte 1764044.
        out.seekp(std::streamoff(44 + uint64_t(second) * uint64_t(rate) * 4));
        out.write(reinterpret_cast<const char*>(loud.data()), std::streamsize(loud.size() * 2));
    }
    // Closing flushes the buffer, so the check after it catches failures of the earlier writes as
    // well.
    out.close();
    if (!out)
        return "cannot write " + file.string();
    std::error_code error;
    // Done after closing, so that no buffered write follows it. Bytes added by growing the file
    // read as zero, which is silence.
    std::filesystem::resize_file(file, 44 + dataBytes, error);
    return error ? "cannot size " + file.string() : std::string();
}
