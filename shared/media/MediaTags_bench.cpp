// Tags and lengths of 1,000 generated MP3 files read through the system's tag reader, against
// a plain loop over TagLib's own FileRef on the same files in the same iterations (the ratio
// counters, BenchRatio.h; goal: within 1.05 times). A smoke run (ZM_BENCH_SMOKE) reads 20 files.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "platform/audio/ToneFiles.h"
#include "platform/testing/BenchRatio.h"
#include "shared/media/BenchFolder.h"
#include "shared/media/ID3v2.h"
#include "shared/media/MediaTags.h"

namespace {

const int FileCount = bench_ratio::Smoke() ? 20 : 1000;

// Builds the files on the first call and returns the same list afterwards. The folder is static
// too, so the files outlast the call and serve later runs.
const std::vector<std::string>& Files()
{
    static BenchFolder folder;
    static std::vector<std::string> files;
    if (files.empty()) {
        const auto first = folder.file("tone.mp3");
        ToneParams tone;
        tone.seconds = 3;
        // The tone is generated once and copied, so the files differ only in their tags.
        WriteToneFile(first, tone);
        for (int i = 0; i < FileCount; ++i) {
            const auto file = folder.file("Песня " + std::to_string(i) + ".mp3");
            std::filesystem::copy_file(first, file);
            TID3v2 tag;
            tag.SetTitle("Песня номер " + std::to_string(i));
            // The remainder makes artists repeat: 1000 files share 37 names.
            tag.SetArtist("Исполнитель " + std::to_string(i % 37));
            tag.SetGenre("Поп");
            tag.SetComposer("Композитор");
            tag.SaveToFile(file.string());
            files.push_back(file.string());
        }
    }
    return files;
}

void BM_TagReaderWithLengths(benchmark::State& state)
{
    // Fetched before the measured functions are handed over, which keeps the generating of files
    // out of them.
    const auto& files = Files();
    // Lyricist from option 2, source from option 1, no second source.
    const TTagOptions options{2, 1, 0};
    RunAgainstAnchor(
        state, 1.05,
        [&] {
            for (const std::string& file : files) {
                TSongCard card;
                card.Element.Mix.Length =
                    static_cast<float>(ReadTagsIntoSongWithLength(file, card, options));
                // Makes the card count as used; without it the optimiser could drop work whose
                // result nobody reads.
                benchmark::DoNotOptimize(card);
            }
        },
        [&] {
            // The anchor opens the same files and fetches three texts and the length, without
            // filling a card.
            for (const std::string& file : files) {
                TagLib::FileRef ref(file.c_str());
                std::string title = ref.tag()->title().to8Bit(true);
                std::string artist = ref.tag()->artist().to8Bit(true);
                std::string genre = ref.tag()->genre().to8Bit(true);
                const int ms = ref.audioProperties()->lengthInMilliseconds();
                benchmark::DoNotOptimize(title);
                benchmark::DoNotOptimize(artist);
                benchmark::DoNotOptimize(genre);
                benchmark::DoNotOptimize(ms);
            }
        });
    state.counters["files"] = FileCount;
}
// With manual time the benchmark library reports the times handed to it per iteration instead of
// its own clock, which would cover both loops together.
BENCHMARK(BM_TagReaderWithLengths)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
