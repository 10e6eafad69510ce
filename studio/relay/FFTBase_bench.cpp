// The detector's transform against FFTW's own complex transform of the same size (goal: within
// 1.2 times), and the textbook radix-2 loop the transform would otherwise be, at the sizes the
// detector uses.

#include "studio/relay/FFTBase.h"

#include "platform/testing/BenchRatio.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kRounds = 2000;  // transforms timed together

std::vector<TComplex> Input(int n)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-3000, 3000);
    std::vector<TComplex> data(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        data[i] = TComplex(
            float(8000 * std::sin(2 * std::numbers::pi * 21.3 * i / n)) + noise(random), 0);
    return data;
}

// The radix-2 transform with its tables built per call, as a plain loop would do it.
void TextbookRadix2(TComplex* x, int n, int stages)
{
    std::vector<float> sines(2 * size_t(n) + 1), cosines(2 * size_t(n) + 1);
    for (int i = 1; i <= 2 * n; ++i) {
        sines[i] = float(-std::sin(std::numbers::pi / i));
        cosines[i] = float(std::cos(std::numbers::pi / i));
    }
    for (int i = 0; i < n; ++i)
        x[i] = TComplex(x[i].real() * float(0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / n)),
                        x[i].imag());
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (int s = 1; s <= stages; ++s) {
        const int le = 1 << s, le2 = le / 2;
        const TComplex w(cosines[le2], sines[le2]);
        TComplex u(1, 0);
        for (int j = 0; j < le2; ++j) {
            for (int i = j; i < n; i += le) {
                const TComplex t = x[i + le2] * u;
                x[i + le2] = x[i] - t;
                x[i] += t;
            }
            u *= w;
        }
    }
    const float scale = 1 / std::sqrt(float(n));
    for (int i = 0; i < n; ++i)
        x[i] = TComplex(std::abs(x[i]) * scale, x[i].imag() * scale);
}

void BM_TransformAgainstFftw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int stages = static_cast<int>(std::log2(n));
    const std::vector<TComplex> input = Input(n);
    std::vector<TComplex> ours = input;
    TFFTBase fft;
    fft.Transform(ours.data(), n, fwHamming, false, stages);  // plans made before timing

    auto* buffer = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n)));
    fftwf_plan plan = fftwf_plan_dft_1d(n, buffer, buffer, FFTW_FORWARD, FFTW_MEASURE);
    RunAgainstAnchor(
        state, 1.2,
        [&] {
            for (int r = 0; r < kRounds; ++r) {
                std::copy(input.begin(), input.end(), ours.begin());
                fft.Transform(ours.data(), n, fwHamming, false, stages);
                benchmark::DoNotOptimize(ours.data());
            }
        },
        [&] {
            for (int r = 0; r < kRounds; ++r) {
                std::copy(input.begin(), input.end(), reinterpret_cast<TComplex*>(buffer));
                fftwf_execute(plan);
                benchmark::DoNotOptimize(buffer);
            }
        });
    fftwf_destroy_plan(plan);
    fftwf_free(buffer);
}
BENCHMARK(BM_TransformAgainstFftw)
    ->Arg(1024)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TextbookRadix2(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int stages = static_cast<int>(std::log2(n));
    const std::vector<TComplex> input = Input(n);
    std::vector<TComplex> data = input;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            std::copy(input.begin(), input.end(), data.begin());
            TextbookRadix2(data.data(), n, stages);
            benchmark::DoNotOptimize(data.data());
        }
    }
}
BENCHMARK(BM_TextbookRadix2)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
