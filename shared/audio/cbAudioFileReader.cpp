/*
 * Reads audio through the FFmpeg decoder and reports failures as EAudioReadError, with a text
 * looked up from the result code. Opening is different: a file that won't open throws nothing, but
 * leaves the reader without a decoder and with the reason in Error. The position is kept here,
 * taken from the decoder after a read and clamped after a seek, and it changes only when the call
 * succeeded.
 */
#include "shared/audio/cbAudioFileReader.h"

#include <algorithm>
#include <map>

std::string StreamResultText(int code)
{
    // The keys are unsigned because codes such as 0x80004002 do not fit a positive int; the cast
    // in the lookup brings a negative code back to its key.
    static const std::map<uint32_t, const char*> texts = {
        {0x00040001, "The asynchronous update is pending."},
        {0x00040002, "Sample was not updated after forced completion."},
        {0x00040003, "Reached the end of the stream; the sample wasn't updated."},
        {0x08000001, "Invalid buffer size."},
        {0x80004002, "No interface."},
        {0x80004003, "This method tried to access an invalid pointer."},
        {0x80004004, "The update aborted."},
        {0x80040110, "This class cannot be created as part of an aggregate."},
        {0x80040154, "A specified class is not registered in the registration database."},
        {0x80040401, "An IMediaStream object could not be removed from an IMultiMediaStream object because "
                     "it still contains at least one allocated sample."},
        {0x80040402, "The specified purpose ID can't be used for the call."},
        {0x80040403, "No stream can be found with the specified attributes."},
        {0x80040404, "One or more media streams don't support seeking."},
        {0x80040405, "The stream formats are not compatible."},
        {0x80040406, "This sample already has a pending update."},
        {0x80040407, "The object can't accept the call because its initialize function or equivalent has "
                     "not been called."},
        {0x80040408, "Source already defined."},
        {0x80040409, "The stream type is not valid for this operation."},
        {0x8004040A, "The IMultiMediaStream object is not in running state."},
        {0x80070057, "One of the parameters is invalid."},
    };
    auto it = texts.find(static_cast<uint32_t>(code));
    if (it != texts.end())
        return it->second;
    // Other codes are the decoder's own error numbers.
    std::string text = FfmpegErrorText(code);
    if (text.empty())
        return "Unrecognized error value.";
    return text.substr(0, 300);
}

void CheckStreamResult(int code)
{
    if (code != 0)
        throw EAudioReadError(StreamResultText(code), code);
}

TcbAudioFileReader::TcbAudioFileReader(const std::filesystem::path& path)
{
    DecoderOpening opening = OpenFfmpegDecoder(path);
    if (opening.result != DecoderOpenResult::Opened) {
        // A file that cannot be opened ends creation with length 0: the channel fails the file.
        error_ = opening.error;
        return;
    }
    decoder_ = std::move(opening.decoder);
    format_ = decoder_->Format();
    duration_ = decoder_->Length();
    // Set only on success, so Path stays empty for a file that failed to open.
    path_ = path;
}

TcbAudioFileReader::~TcbAudioFileReader() = default;

int TcbAudioFileReader::Read(void* buffer, int bytes)
{
    // Comes before the decoder check, so a bad buffer or size raises the error even when no file
    // is open; CheckStreamResult does not return for this code.
    if (bytes <= 0 || !buffer)
        CheckStreamResult(kReadInvalidBufferSize);
    if (!decoder_)
        return 0;
    try {
        int got = static_cast<int>(decoder_->Read(buffer, static_cast<size_t>(bytes)));
        position_ = decoder_->Position();
        return got;
    } catch (const DecodeError& e) {
        throw EAudioReadError(e.what(), e.code());
    }
}

void TcbAudioFileReader::Seek(int64_t position)
{
    // A seek to the current position is skipped and leaves the decoder undisturbed.
    if (!decoder_ || position == position_)
        return;
    try {
        decoder_->Seek(position);
    } catch (const DecodeError& e) {
        throw EAudioReadError(e.what(), e.code());
    }
    // The decoder gets the position as asked, but the stored one is clamped: with a length of
    // 12500000, -100 becomes 0 and 99999999999 becomes 12500000.
    position_ = std::clamp<int64_t>(position, 0, duration_);
}
