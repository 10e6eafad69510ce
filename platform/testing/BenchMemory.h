#pragma once

// The process's memory as a long-running benchmark reads it after each stage (a day of air):
// the resident size, and what the program holds of the heap. The two part when freed memory
// stays resident (a fragmented heap), which the benchmark shows per stage.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench_memory {

// Megabytes: the resident size; its anonymous part (the resident size less the pages of files,
// which the kernel may drop and read again while other programs need memory, so that only
// this part follows the heap); the heap in use (mapped blocks included); the heap that is
// free but not given back (the allocator's arenas less what is in use), which grows when the
// heap fragments; and the resident anonymous mappings outside the main heap (the allocator's
// mapped blocks, and what the table engine maps itself for large snapshots).
struct Memory {
    double residentMB = 0;
    double anonymousMB = 0;
    double inUseMB = 0;
    double heapFreeMB = 0;
    double mappedMB = 0;
};

// The resident kilobytes of the anonymous mappings other than the heap and the stack.
inline double AnonymousMappedKB()
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool anonymous = false;
    double kb = 0;
    while (std::getline(smaps, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string offset, device, inode, name;
            words >> offset >> device >> inode >> name;
            anonymous = name.empty();
        } else if (anonymous && first == "Rss:") {
            kb += std::stod(second);
        }
    }
    return kb;
}

inline Memory MemoryNow()
{
    long pages = 0, resident = 0, shared = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident >> shared;
    const struct mallinfo2 info = mallinfo2();
    constexpr double kMB = 1048576.0;
    const double pageMB = double(sysconf(_SC_PAGESIZE)) / kMB;
    return {double(resident) * pageMB, double(resident - shared) * pageMB,
            double(info.uordblks + info.hblkhd) / kMB, double(info.fordblks) / kMB,
            AnonymousMappedKB() / 1024.0};
}

// The process's peak resident size set back to what it holds now, so that the peak of what
// follows can be read (PeakMB).
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Megabytes: the process's peak resident size since it started or since ResetPeak.
inline double PeakMB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// A line on the standard error as a stage ends, so that a run of hours can be followed.
inline void PrintStage(const std::string& stage, const Memory& memory)
{
    std::fprintf(stderr,
                 "%s: resident %.1f MB (anonymous %.1f MB), heap in use %.1f MB, heap free %.1f "
                 "MB, mapped outside the heap %.1f MB\n",
                 stage.c_str(), memory.residentMB, memory.anonymousMB, memory.inUseMB,
                 memory.heapFreeMB, memory.mappedMB);
}

// The memory after each day as counters ("dayN_resident_MB", "dayN_anonymous_MB",
// "dayN_in_use_MB", "dayN_heap_free_MB", "dayN_mapped_MB"), and the resident growth per day
// after the first ("growth_MB_per_day", "anonymous_growth_MB_per_day"; the first day fills the
// caches and the allocator's arenas).
inline void CountDays(benchmark::State& state, const std::vector<Memory>& days)
{
    for (size_t d = 0; d < days.size(); ++d) {
        const std::string day = "day" + std::to_string(d + 1);
        state.counters[day + "_resident_MB"] = days[d].residentMB;
        state.counters[day + "_anonymous_MB"] = days[d].anonymousMB;
        state.counters[day + "_in_use_MB"] = days[d].inUseMB;
        state.counters[day + "_heap_free_MB"] = days[d].heapFreeMB;
        state.counters[day + "_mapped_MB"] = days[d].mappedMB;
    }
    if (days.size() > 1) {
        const double after = double(days.size() - 1);
        state.counters["growth_MB_per_day"] =
            (days.back().residentMB - days.front().residentMB) / after;
        state.counters["anonymous_growth_MB_per_day"] =
            (days.back().anonymousMB - days.front().anonymousMB) / after;
    }
}

}  // namespace bench_memory
