/*
 * Collects a recording's decoded pieces through the reader's callbacks, replacing what an earlier
 * Load kept. Match reports no hit and clears the enabled flag when loading failed.
 */
#include "studio/relay/DetectorWave.h"

#include "studio/relay/WaveReader.h"

namespace {

constexpr double kKeptSeconds = 10.0;

}  // namespace

int TDetectorWave::Load(const std::string& fileName, bool /*analyse*/)
{
    pieces_.clear();
    enabled_ = false;
    fileName_ = fileName;
    TWaveReader reader;
    reader.SetFormat(48000, 2, 16);
    reader.KeepSeconds = kKeptSeconds;
    reader.OnData = [this](TWaveReader&, const uint8_t* buffer, int bytes) {
        pieces_.emplace_back(buffer, buffer + bytes);
    };
    reader.OnError = [this](TWaveReader&, const std::string&) { loaded_ = false; };
    // Set before ReadFile, so that an error reported during the read can clear it again.
    loaded_ = true;
    const int result = reader.ReadFile(fileName);
    mono_ = reader.Mono();
    return result;
}

bool TDetectorWave::Match(const TABPFValues& /*values*/)
{
    if (!loaded_)
        enabled_ = false;
    return false;
}

size_t TDetectorWave::DecodedBytes() const
{
    size_t bytes = 0;
    for (const auto& piece : pieces_)
        bytes += piece.size();
    return bytes;
}
