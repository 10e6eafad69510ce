/*
 * Keeps one decoder for the life of the reader, chosen at construction, and turns a DecodeError
 * from reading or seeking into error text instead of letting it escape. Read takes the position
 * from the decoder afterwards. Without a decoder it still zeroes the buffer and returns 0.
 */
#include "shared/audio/cbAudioBassReader.h"

#include <cstring>

TcbAudioBassReader::TcbAudioBassReader(const std::filesystem::path& path, bool /*prescan*/)
{
    DecoderOpening opening = OpenSndfileDecoder(path);
    if (opening.result == DecoderOpenResult::NotMine) {
        DecoderOpening other = OpenFfmpegDecoder(path);
        if (other.result == DecoderOpenResult::Opened)
            opening = std::move(other);
        else
            opening.error += "; " + other.error;
    }
    if (opening.result != DecoderOpenResult::Opened) {
        error_ = opening.error;
        return;
    }
    decoder_ = std::move(opening.decoder);
    format_ = decoder_->Format();
    length_ = decoder_->Length();
}

TcbAudioBassReader::~TcbAudioBassReader() = default;

int TcbAudioBassReader::Read(void* buffer, int bytes)
{
    if (!buffer || bytes <= 0)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    int got = 0;
    if (decoder_) {
        try {
            got = static_cast<int>(decoder_->Read(buffer, static_cast<size_t>(bytes)));
        } catch (const DecodeError& e) {
            // Like the original decoder, a failing read is the end of the data.
            error_ = e.what();
            got = 0;
        }
        position_ = decoder_->Position();
    }
    return got;
}

void TcbAudioBassReader::Seek(int64_t position)
{
    if (decoder_) {
        try {
            decoder_->Seek(position);
        } catch (const DecodeError& e) {
            error_ = e.what();
        }
    }
    // Holds the requested position as given, even without a decoder or after a failed seek; the
    // next Read that reaches a decoder replaces it with the decoder's own.
    position_ = position;
}
