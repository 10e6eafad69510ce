#pragma once

// A benchmark of our work against its anchor (the same work done by the library we compare
// with) in the same iterations: the two run one after the other, in turns first, so that a
// busy machine slows both alike. The benchmark's time is ours; its counters give the
// anchor's median time, the median of our times over the median of the anchor's ("ratio")
// and the ratio we aim to stay under ("goal"; 0 shows the ratio without a goal). Register it
// with UseManualTime().

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace bench_ratio {

// The smoke run with the tests (ZM_BENCH_SMOKE set and not "0"): a benchmark then works on a
// reduced size, so that it only shows it still runs.
inline bool Smoke()
{
    const char* value = std::getenv("ZM_BENCH_SMOKE");
    return value && *value && std::string_view(value) != "0";
}

// The measuring run by hand (ZM_BENCH_FULL set, as scripts/bench does) adds the largest sizes,
// which take minutes.
inline bool Full()
{
    const char* value = std::getenv("ZM_BENCH_FULL");
    return value && *value && std::string_view(value) != "0";
}

// A size or a count: the full one, or the reduced one in the smoke run.
template <class T>
T SmokeOr(T reduced, T full)
{
    return Smoke() ? reduced : full;
}

// The sizes a benchmark is registered with (->ArgsProduct({Sizes(...)})): every one of them
// in the full run, the reduced one alone in the smoke run.
inline std::vector<int64_t> Sizes(std::vector<int64_t> full, int64_t reduced)
{
    return Smoke() ? std::vector<int64_t>{reduced} : full;
}

// ->Apply(AtLeastSeconds<N>): repeats a benchmark for N seconds in the full run; the smoke
// run does it once.
template <int Seconds>
void AtLeastSeconds(benchmark::internal::Benchmark* benchmark)
{
    if (Smoke())
        benchmark->Iterations(1);
    else
        benchmark->MinTime(Seconds);
}

// The CPU time of the calling thread: what a single-threaded work costs, whatever else the
// machine runs meanwhile.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <class Work>
double ThreadCpuSecondsOf(Work&& work)
{
    const double start = ThreadCpuSeconds();
    work();
    return ThreadCpuSeconds() - start;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A work that has something to prepare first times itself and returns its seconds.
template <class Work>
double SecondsOf(Work& work)
{
    if constexpr (std::is_same_v<std::invoke_result_t<Work&>, double>) {
        return work();
    } else {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

// A folder of its own in the temporary folder (name: prefix and six random characters),
// removed with what it holds when the benchmark ends, whichever way it ends.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A work timed alone in a child process forked for it, on a thread of its own there, so that
// it starts with nothing read: per-thread caches (the database session) begin empty, and
// whatever else this process keeps is not touched by the child. The child writes its seconds
// through a pipe and leaves without running this process's exit handlers (its temporary
// folders stay).
template <class Work>
double SecondsInChild(Work&& work)
{
    int ends[2];
    if (::pipe(ends) != 0)
        throw std::runtime_error("cannot make a pipe");
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::runtime_error("cannot fork");
    }
    if (child == 0) {
        ::close(ends[0]);
        int status = 1;
        try {
            std::thread([&] {
                try {
                    const double seconds = SecondsOf(work);
                    if (::write(ends[1], &seconds, sizeof seconds) == ssize_t(sizeof seconds))
                        status = 0;
                } catch (...) {}
            }).join();
        } catch (...) {}
        ::_exit(status);
    }
    ::close(ends[1]);
    double seconds = 0;
    const bool read = ::read(ends[0], &seconds, sizeof seconds) == ssize_t(sizeof seconds);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the timed work failed in its child process");
    return seconds;
}

}  // namespace bench_ratio

template <class Ours, class Anchor>
void RunAgainstAnchor(benchmark::State& state, double goal, Ours ours, Anchor anchor)
{
    std::vector<double> oursSeconds, anchorSeconds;
    bool oursFirst = true;
    for (auto _ : state) {
        double mine = 0, theirs = 0;
        if (oursFirst) {
            mine = bench_ratio::SecondsOf(ours);
            theirs = bench_ratio::SecondsOf(anchor);
        } else {
            theirs = bench_ratio::SecondsOf(anchor);
            mine = bench_ratio::SecondsOf(ours);
        }
        oursFirst = !oursFirst;
        oursSeconds.push_back(mine);
        anchorSeconds.push_back(theirs);
        state.SetIterationTime(mine);
    }
    const double anchorMedian = bench_ratio::Median(anchorSeconds);
    state.counters["anchor_ms"] = anchorMedian * 1000;
    state.counters["ratio"] =
        anchorMedian > 0 ? bench_ratio::Median(oursSeconds) / anchorMedian : 0;
    state.counters["goal"] = goal;
}
