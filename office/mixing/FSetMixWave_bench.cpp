// The fade editor's drawing speed on a three-minute MP3 (44.1 kHz stereo, made once into
// "fade-editor" below ZM_BENCH_AUDIO, default /tmp/zm-bench-audio):
//   render data   the editor's renderer computes the whole file's waveform data, against
//                 decoding the same file alone, in the same iterations (goal: within 1.2 times);
//                 both timed by the processor time of the thread, which the other programs of a
//                 busy machine do not stretch as they stretch the time on the clock
//   redraw        one repaint of the waveform after a zoom or a scroll by dragging
//                 (goal: within 5 ms, a frame)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include <QApplication>
#include <QImage>

#include "office/mixing/FSetMixWave.h"
#include "platform/testing/BenchRatio.h"
#include "shared/audio/BenchAudio.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/audio/ZMRender.h"
#include "shared/editors/PaintBox.h"

namespace {

// The smoke run draws a half-minute file of a folder of its own.
const double kFileSeconds = bench_ratio::SmokeOr(30.0, 180.0);
constexpr double kRenderGoal = 1.2;

const std::string& File()
{
    static const std::string path = [] {
        const std::filesystem::path file = BenchAudioFolder(bench_ratio::SmokeOr("fade-editor-smoke", "fade-editor")) / "song.mp3";
        const bool made =
            MakeBenchMp3(file, kFileSeconds, [](double t, double& left, double& right) {
                const double envelope = std::min({t / 2.0, (kFileSeconds - t) / 6.0, 1.0});
                left = envelope *
                       (8000 * std::sin(2 * M_PI * 110 * t) + 3000 * std::sin(2 * M_PI * 330 * t));
                right = left * 0.8;
            });
        return made ? file.string() : std::string();
    }();
    return path;
}

template <class Work>
double ThreadSeconds(Work&& work)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec / 1e9;
    };
    const double start = now();
    work();
    return now() - start;
}

void BM_RenderDataAgainstDecodingAlone(benchmark::State& state)
{
    const std::string& file = File();
    if (file.empty()) {
        state.SkipWithError("the bench file could not be made");
        return;
    }
    RunAgainstAnchor(
        state, kRenderGoal,
        [&] {
            return ThreadSeconds([&] {
                // As the editor renders it in the mode "always whole".
                TZMRender render(false);
                render.Prescan = true;
                render.SampleRate = 44100;
                render.TimeBudget = 30;
                const int id = render.AddFile(file);
                for (const auto& [from, to] :
                     FadeRenderRanges(render.GetLengthMs(id), 5, frmAlways))
                    render.RenderRange(id, from, to);
                while (render.RangesPending(id))
                    render.Step();
                benchmark::DoNotOptimize(render.GetRenderData(id));
            });
        },
        [&] { return ThreadSeconds([&] { benchmark::DoNotOptimize(DecodeBenchFiles({file})); }); });
}
BENCHMARK(BM_RenderDataAgainstDecodingAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(1, 9))
    ->UseManualTime();

void BM_RedrawAfterZoomOrScroll(benchmark::State& state)
{
    const std::string& file = File();
    if (file.empty()) {
        state.SkipWithError("the bench file could not be made");
        return;
    }
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    TZMPlayer player;
    player.SelectDevice("memory");
    player.OpenOutput();
    TMediaFileRec item;
    item.Path = file;
    item.Kind = etMusic;
    item.Mix.Length = float(kFileSeconds);
    item.Mix.MixOut = 5;
    TFSetMixWave form(item, player, true);
    form.resize(1000, 700);
    form.grab();  // lays the form out
    TPaintBox* wave = form.findChildren<TPaintBox*>().value(0);
    QImage image(wave->size(), QImage::Format_ARGB32_Premultiplied);
    // The visible seconds are rendered as they come into view, as the view timer does.
    for (int i = 0; i < 100; ++i) {
        wave->render(&image);
        form.TimerTick();
    }
    const int y = wave->height() / 2;
    int step = 0;
    for (auto _ : state) {
        if (step % 4 == 0)
            form.Zoom(1.25, wave->width() / 2);
        else if (step % 4 == 2)
            form.Zoom(1 / 1.25, wave->width() / 2);
        else {
            form.MouseDown(600, y);
            form.MouseMove(560, y, false);
            form.MouseUp();
        }
        ++step;
        const auto start = std::chrono::steady_clock::now();
        wave->render(&image);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_RedrawAfterZoomOrScroll)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
