/*
 * Maps a stored path to a file below the folder, creates its directories and writes a tone there.
 */
#include "shared/station/DemoTone.h"

#include "platform/audio/ToneFiles.h"

std::string WriteDemoTone(const std::filesystem::path& folder, const std::string& storedPath,
                          double seconds, double frequency)
{
    // A leading separator left in place would make the path absolute, and folder / relative would
    // then ignore the folder.
    std::string relative = storedPath.substr(storedPath.starts_with('\\') ? 1 : 0);
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    const std::filesystem::path path = folder / relative;
    std::filesystem::create_directories(path.parent_path());
    ToneParams tone;
    tone.rate = 22050;
    tone.seconds = seconds;
    tone.frequency = frequency;
    tone.amplitude = 0.3;
    return WriteToneFile(path, tone);
}
