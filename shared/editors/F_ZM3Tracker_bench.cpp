// The transition editor's redraw of its three tracks (three-minute MP3 files, 44.1 kHz stereo,
// made once into "transition-editor" below ZM_BENCH_AUDIO, default /tmp/zm-bench-audio), every
// second rendered:
//   zoom       a repaint of the tracks after a zoom step in or out around the middle
//   scroll     a repaint after the view moved by a tenth of its width, in whole pixels as
//              panning and following the play position move it
//   whole      a repaint of the whole timeline (the "All" view), which stays as it was
// Goal: within 5 ms, a frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>

#include "platform/testing/BenchRatio.h"
#include "shared/audio/BenchAudio.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/editors/F_ZM3Tracker.h"
#include "shared/editors/PaintBox.h"

namespace {

// The smoke run draws half-minute files of a folder of their own.
const double kFileSeconds = bench_ratio::SmokeOr(30.0, 180.0);
const char* const kFolder = bench_ratio::SmokeOr("transition-editor-smoke", "transition-editor");

std::vector<std::string> Files()
{
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path file =
            BenchAudioFolder(kFolder) / ("song_" + std::to_string(i) + ".mp3");
        const double base = 110 + 40 * i;
        const bool made =
            MakeBenchMp3(file, kFileSeconds, [base](double t, double& left, double& right) {
                const double envelope = std::min({t / 2.0, (kFileSeconds - t) / 6.0, 1.0});
                left = envelope * (8000 * std::sin(2 * M_PI * base * t) +
                                   3000 * std::sin(2 * M_PI * 3 * base * t));
                right = left * 0.8;
            });
        if (!made)
            return {};
        files.push_back(file.string());
    }
    return files;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// The editor on the three files, laid out at 1024 x 640, every second of them rendered.
class Editor {
public:
    explicit Editor(const std::vector<std::string>& files)
    {
        player.SelectDevice("memory");
        player.OpenOutput();
        std::vector<TMediaFileRec> items;
        for (const std::string& path : files) {
            TMediaFileRec item;
            item.Path = path;
            item.Kind = etMusic;
            item.Mix.Length = float(kFileSeconds);
            item.Mix.MixOut = 6;
            item.Mix.FadeOut = 6;
            item.Mix.MixIn = 1;
            item.Mix.StartVolume = 100;
            item.Mix.EndVolume = 100;
            items.push_back(item);
        }
        form.Run(items);
        form.resize(1024, 640);
        form.show();
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i)
            form.OnRenderAllClick(i);
        for (int i = 0; i < 2000; ++i)
            form.TimerViewTimer();
        // The paint boxes have no meta-object of their own: told apart from other widgets by
        // their type, from the ruler, overview and liner lanes by their height.
        for (QWidget* widget : form.findChildren<QWidget*>())
            if (auto* box = dynamic_cast<TPaintBox*>(widget);
                box && box->isVisible() && box->height() > 40)
                tracks.push_back(box);
    }

    // The seconds one repaint of every track takes.
    double Repaint()
    {
        const auto start = std::chrono::steady_clock::now();
        for (TPaintBox* track : tracks) {
            QImage image(track->size(), QImage::Format_ARGB32_Premultiplied);
            track->render(&image);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    QApplication& app = App();  // before any window
    TZMPlayer player;
    TTransitionSettings settings;
    TFr_3Tracker form{player, settings};
    std::vector<TPaintBox*> tracks;
};

// `prepare` sets the view the changes start from; its own repaint is not measured.
template <class Change, class Prepare>
void RunRedraw(benchmark::State& state, Change change, Prepare prepare)
{
    const std::vector<std::string> files = Files();
    if (files.empty()) {
        state.SkipWithError("the bench files could not be made");
        return;
    }
    Editor editor(files);
    if (editor.tracks.size() != 3) {
        state.SkipWithError("the three track pictures were not laid out");
        return;
    }
    prepare(editor.form);
    editor.Repaint();
    int step = 0;
    for (auto _ : state) {
        change(editor.form, step++);
        state.SetIterationTime(editor.Repaint());
    }
    state.counters["goal_ms"] = 5;
}

void AsOpened(TFr_3Tracker&) {}

// The first transition, so that a scroll has room to move either way.
void FirstTransition(TFr_3Tracker& form)
{
    form.View.ShowPreset(1);
}

void BM_TracksRedrawAfterZoom(benchmark::State& state)
{
    RunRedraw(
        state,
        [](TFr_3Tracker& form, int step) {
            form.View.Zoom(step % 2 ? 1 / 1.25 : 1.25, form.View.Width / 2);
        },
        AsOpened);
}
BENCHMARK(BM_TracksRedrawAfterZoom)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TracksRedrawAfterScroll(benchmark::State& state)
{
    RunRedraw(
        state,
        [](TFr_3Tracker& form, int step) {
            const double tenth = std::trunc(form.View.Width / 10.0) / form.View.Scale;
            double start = form.View.Start + (step % 20 < 10 ? tenth : -tenth);
            double scale = form.View.Scale;
            if (form.View.CanSetNewMinTime(start, scale)) {
                form.View.Start = start;
                form.View.Scale = scale;
                form.View.SetMaxTime();
            }
        },
        FirstTransition);
}
BENCHMARK(BM_TracksRedrawAfterScroll)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TracksRedrawOfTheWholeTimeline(benchmark::State& state)
{
    RunRedraw(
        state, [](TFr_3Tracker& form, int) { form.View.ShowPreset(0); }, AsOpened);
}
BENCHMARK(BM_TracksRedrawOfTheWholeTimeline)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
