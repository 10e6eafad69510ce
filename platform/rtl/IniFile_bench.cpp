// What a write of a key costs now that it takes the ini's lock between programs and reads the
// file afresh under it, against its anchor, the write as it was before: the key changed in the
// copy in memory and the file replaced (a temporary file written, flushed to disk and renamed
// over the ini, the folder flushed), without a lock or a reading. Both on a station ini of
// 120 keys in the benchmark's own folder, in the same iterations, in turns; the ratio shows
// what the lock and the reading add to a write. On a disk the flush outweighs them (a ratio
// near 1); in a folder in memory, where the flush costs nothing, the goal is to stay under 4.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/rtl/IniFile.h"
#include "platform/testing/BenchRatio.h"

namespace {

// Writes timed together per turn: one alone may take only microseconds on a folder in memory.
constexpr int kWrites = 20;

std::string StationIni(int rate)
{
    std::string text = "[Settings]\n";
    for (int i = 0; i < 60; ++i)
        text += "Folder" + std::to_string(i) + "=C:\\Zelmora\\Folder" + std::to_string(i) + "\n";
    text += "Rate=" + std::to_string(rate) + "\n[Office]\n";
    for (int i = 0; i < 59; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    return text;
}

// The file replaced as every write replaced it before.
void ReplaceUnlocked(const std::filesystem::path& file, const std::string& text)
{
    const std::string temporary = file.string() + ".anchor";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fflush(out) != 0 || ::fsync(::fileno(out)) != 0 || std::fclose(out) != 0 ||
        std::rename(temporary.c_str(), file.c_str()) != 0)
        std::abort();
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(folder);
    ::close(folder);
}

void BM_WriteKey(benchmark::State& state)
{
    bench_ratio::TemporaryFolder folder("zm_ini_write_");
    const auto ours = folder.path() / "Station.ini";
    const auto anchor = folder.path() / "Anchor.ini";
    ReplaceUnlocked(ours, StationIni(0));
    TIniFile ini(ours);
    int rate = 0;
    RunAgainstAnchor(
        state, 4,
        [&] {
            for (int i = 0; i < kWrites; ++i)
                ini.WriteInteger("Settings", "Rate", ++rate);
        },
        [&] {
            for (int i = 0; i < kWrites; ++i)
                ReplaceUnlocked(anchor, StationIni(++rate));
        });
}

}  // namespace

BENCHMARK(BM_WriteKey)->UseManualTime()->Apply(bench_ratio::AtLeastSeconds<3>);
