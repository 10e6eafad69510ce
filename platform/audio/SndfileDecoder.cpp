/*
 * Decodes audio files through libsndfile into 16-bit samples. The opening function checks the
 * path, the header and the length first, so the decoder is only built on a handle that passed, and
 * it owns that handle from then on. A refusal carries an error text; NotMine marks the cases
 * another decoder may still manage, and other refusals keep the result the opening started with.
 */
#include "platform/audio/AudioDecoder.h"

#include <sndfile.h>

#include <system_error>

namespace {

class SndfileDecoder : public AudioDecoder {
public:
    SndfileDecoder(SNDFILE* file, const SF_INFO& info, const std::filesystem::path& path)
        : file_(file)
    {
        format_.rate = info.samplerate;
        format_.channels = info.channels;
        format_.bits = 16;
        lengthFrames_ = info.frames;
        // libsndfile decodes MPEG audio through mpg123, gaplessly.
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
            KeepWithinMpegFrames(path, true);
    }
    ~SndfileDecoder() override { sf_close(file_); }

protected:
    // Counts are in frames, so dest must hold frames times the channel count of samples. Zero
    // means the end of the file only when libsndfile reports no error with it.
    size_t ReadFrames(int16_t* dest, size_t frames) override
    {
        sf_count_t got = sf_readf_short(file_, dest, static_cast<sf_count_t>(frames));
        if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
            throw DecodeError(sf_strerror(file_), sf_error(file_));
        return static_cast<size_t>(got);
    }

    void SeekFrame(int64_t frame) override
    {
        if (sf_seek(file_, frame, SEEK_SET) < 0)
            throw DecodeError(sf_strerror(file_), sf_error(file_));
    }

private:
    SNDFILE* file_;
};

}  // namespace

DecoderOpening OpenSndfileDecoder(const std::filesystem::path& file)
{
    DecoderOpening opening;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        opening.error = "File not found: " + file.string();
        return opening;
    }
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!handle) {
        // Without a handle the reason sits in libsndfile's global error state, read by passing
        // null.
        int code = sf_error(nullptr);
        opening.error = sf_strerror(nullptr);
        // A format or encoding libsndfile does not know may still be another decoder's.
        if (code == SF_ERR_UNRECOGNISED_FORMAT || code == SF_ERR_UNSUPPORTED_ENCODING)
            opening.result = DecoderOpenResult::NotMine;
        return opening;
    }
    // The rate must be known to be positive here, because the length check below divides by it. No
    // decoder owns the handle yet, so each refusal closes it.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        sf_close(handle);
        opening.error = "Invalid audio format in " + file.string();
        return opening;
    }
    // A stream whose length libsndfile cannot tell (it reports the largest count) is left to
    // a decoder that estimates it; no station file runs for days.
    if (info.frames / info.samplerate > 7 * 24 * 3600) {
        sf_close(handle);
        opening.error = "Unknown length of " + file.string();
        opening.result = DecoderOpenResult::NotMine;
        return opening;
    }
    opening.decoder = std::make_unique<SndfileDecoder>(handle, info, file);
    opening.result = DecoderOpenResult::Opened;
    return opening;
}
