/*
 * Opens a RIFF file, checks its header, finds the data chunk and pushes the data through a
 * converter whose output comes back to Deliver, which drops the quiet start and passes the rest to
 * OnData. ReadFile wraps Read so that each failure is reported from one place. The skip flag and
 * the delivered count are shared between the reading loop and Deliver, and are reset just before
 * the loop. Data goes out while the file is still being read, so a listener may already have
 * received pieces when the result turns out to be a failure.
 */
#include "studio/relay/WaveReader.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int kLoud = 2048;           // a lead-in frame of this magnitude or less is quiet
constexpr uint32_t kShortest = 2048;  // bytes a usable sample delivers at least

// Copies bytes because p need not be aligned; the result is little-endian only on a little-endian
// host.
uint32_t Le32(const char* p)
{
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// A short read also leaves the stream failed, so later reads deliver nothing and loops built on
// this end.
bool ReadExactly(std::ifstream& file, char* buffer, std::streamsize bytes)
{
    file.read(buffer, bytes);
    return file.gcount() == bytes;
}

}  // namespace

// Call it before ReadFile, which hands the target to its converter. Deliver's search for the first
// loud frame steps 4 bytes at a time and so relies on 16-bit stereo.
void TWaveReader::SetFormat(int rate, int channels, int bits)
{
    target_ = {rate, channels, bits};
}

int TWaveReader::ReadFile(const std::string& fileName)
{
    std::string message;
    const int result = Read(fileName, message);
    if (result != wrOk && OnError)
        OnError(*this, message);
    return result;
}

int TWaveReader::Read(const std::string& fileName, std::string& message)
{
    // With an error code, exists returns false on a file system error instead of throwing.
    std::error_code error;
    if (fileName.empty()) {
        message = "No file specified";
        return wrNoFile;
    }
    if (!std::filesystem::exists(fileName, error)) {
        message = "File don't exists: " + fileName;
        return wrNoFile;
    }
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        message = "Error open file: " + fileName;
        return wrCannotOpen;
    }

    // Set once for all the header and format failures below; later failures replace it and success
    // clears it.
    message = "Error format file: " + fileName;
    char head[20];
    // The RIFF size is read but not compared with the file. The format chunk must come directly
    // after "WAVE", or the header is refused.
    if (!ReadExactly(file, head, 8) || std::memcmp(head, "RIFF", 4) != 0 ||
        !ReadExactly(file, head, 12) || std::memcmp(head, "WAVEfmt ", 8) != 0)
        return wrBadHeader;
    const uint32_t formatSize = Le32(head + 8);
    // The fields copied below need 16 bytes; the upper limit bounds the allocation, as the size
    // comes from the file.
    if (formatSize < 16 || formatSize > 65536)
        return wrBadHeader;
    std::vector<char> chunk(formatSize);
    if (!ReadExactly(file, chunk.data(), formatSize))
        return wrBadHeader;
    std::memcpy(&format_.Tag, chunk.data(), 2);
    std::memcpy(&format_.Channels, chunk.data() + 2, 2);
    std::memcpy(&format_.Rate, chunk.data() + 4, 4);
    std::memcpy(&format_.BytesPerSecond, chunk.data() + 8, 4);
    std::memcpy(&format_.BlockAlign, chunk.data() + 12, 2);
    std::memcpy(&format_.Bits, chunk.data() + 14, 2);
    if (format_.Tag != 1 || (format_.Channels != 1 && format_.Channels != 2) ||
        (format_.Bits != 8 && format_.Bits != 16))
        return wrBadFormat;
    mono_ = format_.Channels == 1;

    uint32_t dataSize = 0;
    // Ends at the data chunk, or when no further chunk header can be read.
    for (;;) {
        if (!ReadExactly(file, head, 8))
            return wrBadFormat;
        const uint32_t size = Le32(head + 4);
        if (std::memcmp(head, "data", 4) == 0) {
            dataSize = size;
            break;
        }
        // Chunks are padded to even length: a size of 3 skips 4 bytes. A seek past the end shows
        // up as a failed header read.
        file.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
    }

    tWaveConverter converter;
    converter.SetSourceFormat(int(format_.Rate), format_.Channels, format_.Bits);
    converter.SetDestFormat(target_.rate, target_.channels, target_.bits);
    converter.BufferSize = int(format_.BytesPerSecond);
    converter.OnData = [this](tWaveConverter&, const uint8_t* data, int bytes) {
        Deliver(data, bytes);
    };
    if (!converter.Open()) {
        message = "Error decoder: " + fileName;
        return wrNoConverter;
    }

    if (KeepSeconds != 0) {
        // Counting whole frames keeps the cut on a frame boundary. For 10 s of 8000 Hz 16-bit
        // mono, 80000 frames or 160000 bytes are kept; a 480000-byte chunk skips its first 320000.
        const uint64_t frames = static_cast<uint64_t>(std::trunc(format_.Rate * KeepSeconds));
        const uint64_t bytes = frames * format_.BlockAlign;
        if (dataSize > bytes) {
            file.seekg(std::streamoff(dataSize - bytes), std::ios::cur);
            dataSize = static_cast<uint32_t>(bytes);
        }
    }

    skipQuiet_ = true;
    delivered_ = 0;
    // At least 1, since a rate of 0 would make empty pieces and the loop would never end.
    const uint32_t pieceSize = std::max<uint32_t>(format_.Rate, 1);
    std::vector<char> piece(pieceSize);
    for (uint32_t left = dataSize; left > 0;) {
        const uint32_t take = std::min(left, pieceSize);
        if (!ReadExactly(file, piece.data(), take)) {
            message = "Error read file: " + fileName;
            return wrShortRead;
        }
        converter.Convert(reinterpret_cast<const uint8_t*>(piece.data()), int(take));
        left -= take;
    }
    // Closed before the count is checked, so anything handed out by then is included.
    converter.Close();
    if (delivered_ < kShortest) {
        message = "File data very short: " + fileName;
        return wrTooShort;
    }
    message.clear();
    return wrOk;
}

void TWaveReader::Deliver(const uint8_t* data, int bytes)
{
    // Pieces are whole 16-bit stereo frames (the target format).
    int start = 0;
    if (skipQuiet_) {
        const int frames = bytes / 4;
        for (; start < frames; ++start) {
            int16_t lr[2];
            std::memcpy(lr, data + 4 * start, sizeof lr);
            // -1 - x keeps -32768 within range as 32767; it also makes -2049 count as 2048, which
            // is still quiet.
            const int left = lr[0] >= 0 ? lr[0] : -1 - lr[0];
            const int right = lr[1] >= 0 ? lr[1] : -1 - lr[1];
            if (left > kLoud || right > kLoud) {
                // Cleared for the rest of the read, so later quiet passages are delivered.
                skipQuiet_ = false;
                break;
            }
        }
        // From frames to bytes. An entirely quiet piece gives start == bytes, so nothing goes out
        // and the next piece is searched too.
        start *= 4;
    }
    if (bytes - start <= 0)
        return;
    // Counted without a listener as well, so the too-short result does not depend on OnData.
    delivered_ += static_cast<uint32_t>(bytes - start);
    if (OnData)
        OnData(*this, data + start, bytes - start);
}
