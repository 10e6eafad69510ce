// What the work monitor's control points cost the main tick: every 20 ms the tick passes its own
// steps and the on-air panel's, each entered into the journal. "tick" is one tick's eight control
// points; run it on two builds to compare them, like with like.

#include <benchmark/benchmark.h>

#include "studio/shell/StudioMonitor.h"

namespace {

void BM_TickControlPoints(benchmark::State& state)
{
    ClearStudioMonitor();
    for (auto _ : state) {
        for (const char* point :
             {"Player.L.Tick", "WriteReport.Tick", "Broad.Tick", "PlayList.Tick", "Aphir.Led_Fin",
              "Aphir.Led_View", "Aphir.Prepare", "Emergency_Tick"})
            MonitorControlPoint(point);
        benchmark::DoNotOptimize(StudioMonitor.ControlPoints.front().Text.data());
    }
    ClearStudioMonitor();
}
BENCHMARK(BM_TickControlPoints)->Name("tick");

}  // namespace
