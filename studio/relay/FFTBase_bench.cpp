// The detector's transform against FFTW at the sizes the detector uses (1024 and 2048), and the
// textbook radix-2 loop the transform would otherwise be.
//
// What each side does, per transform, from the same N complex values of real input (every
// imaginary part 0, as the detector gives them) to the same N values out:
// - ours (TFFTBase::Transform with the Hamming window, forward): one pass windows the real
//   parts into FFTW's real-input buffer and checks that the imaginary parts are 0; FFTW's
//   real-input plan (r2c, N points); one pass scales by 1/sqrt(N), writes the magnitude and the
//   imaginary part of bins 0..N/2 and their mirror images N-k.
// - the anchor (shown, no goal): the same transform around FFTW's real-input plan: one pass
//   windows the real parts into the plan's buffer; FFTW's r2c plan (N points); one pass scales
//   by 1/sqrt(N) and writes the magnitude and the imaginary part of bins 0..N/2, one more
//   their mirror images N-k.
// - the bare real-input plan (shown, no goal): only FFTW's r2c plan over an already windowed
//   buffer, nothing written back: the floor below which no transform of this interface goes.
// Every side copies the same input into its working array first.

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

// Our transform, kRounds times over fresh copies of the input.
auto OurRounds(const std::vector<TComplex>& input, std::vector<TComplex>& ours, TFFTBase& fft,
               int n, int stages)
{
    return [&input, &ours, &fft, n, stages] {
        for (int r = 0; r < kRounds; ++r) {
            std::copy(input.begin(), input.end(), ours.begin());
            fft.Transform(ours.data(), n, fwHamming, false, stages);
            benchmark::DoNotOptimize(ours.data());
        }
    };
}

struct Hamming {
    explicit Hamming(int n) : gain(static_cast<size_t>(n))
    {
        for (int i = 0; i < n; ++i)
            gain[size_t(i)] = float(0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / n));
    }
    std::vector<float> gain;
};

// Ours against FFTW's real-input plan doing the same transform, windowing and write-back
// included. Shown without a goal: both run the same plan, so the ratio is what our passes
// around it (the check that the input is real among them) cost over plain loops.
void BM_TransformAgainstFftw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int stages = static_cast<int>(std::log2(n));
    const std::vector<TComplex> input = Input(n);
    std::vector<TComplex> ours = input;
    TFFTBase fft;
    fft.Transform(ours.data(), n, fwHamming, false, stages);  // plans made before timing

    const Hamming window(n);
    const float scale = 1.0f / std::sqrt(float(n));
    const int half = n / 2;
    std::vector<TComplex> theirs = input;
    auto* real = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(n)));
    auto* bins =
        static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(half + 1)));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, real, bins, FFTW_MEASURE);
    RunAgainstAnchor(state, 0, OurRounds(input, ours, fft, n, stages), [&] {
        for (int r = 0; r < kRounds; ++r) {
            std::copy(input.begin(), input.end(), theirs.begin());
            for (int i = 0; i < n; ++i)
                real[i] = theirs[size_t(i)].real() * window.gain[size_t(i)];
            fftwf_execute(plan);
            for (int k = 0; k <= half; ++k) {
                const float re = bins[k][0] * scale, im = bins[k][1] * scale;
                theirs[size_t(k)] = TComplex(std::sqrt(re * re + im * im), im);
            }
            for (int k = 1; k < half; ++k)
                theirs[size_t(n - k)] = std::conj(theirs[size_t(k)]);
            benchmark::DoNotOptimize(theirs.data());
        }
    });
    fftwf_destroy_plan(plan);
    fftwf_free(bins);
    fftwf_free(real);
}
BENCHMARK(BM_TransformAgainstFftw)
    ->Arg(1024)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Ours against the bare real-input plan; the ratio is shown, not held to a goal (the goal
// argument 0 marks it so).
void BM_TransformAgainstBareRealPlan(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int stages = static_cast<int>(std::log2(n));
    const std::vector<TComplex> input = Input(n);
    std::vector<TComplex> ours = input;
    TFFTBase fft;
    fft.Transform(ours.data(), n, fwHamming, false, stages);

    const Hamming window(n);
    std::vector<float> windowed(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        windowed[size_t(i)] = input[size_t(i)].real() * window.gain[size_t(i)];
    auto* real = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(n)));
    auto* half =
        static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n / 2 + 1)));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, real, half, FFTW_MEASURE);
    RunAgainstAnchor(state, 0, OurRounds(input, ours, fft, n, stages), [&] {
        for (int r = 0; r < kRounds; ++r) {
            std::copy(windowed.begin(), windowed.end(), real);
            fftwf_execute(plan);
            benchmark::DoNotOptimize(half);
        }
    });
    fftwf_destroy_plan(plan);
    fftwf_free(half);
    fftwf_free(real);
}
BENCHMARK(BM_TransformAgainstBareRealPlan)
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
