/*
 * Holds the fast transform against a direct N by N sum in double precision, over sizes, windows,
 * directions and signal kinds, then through a round trip and through calls it must ignore.
 * DirectDft reads the untouched input, so it has to run before Transform overwrites the same
 * buffer in place. A forward transform gives the magnitude in the real part and the signed
 * imaginary part beside it, an inverse gives plain complex values, and both the reference and the
 * round trip follow that split.
 */
#include "studio/relay/FFTBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Signal = std::function<TComplex(int i, int n)>;

// The transform as its definition states it: window, DFT with e^(-2 pi i k t / N), 1/sqrt(N).
std::vector<TComplex> DirectDft(const std::vector<TComplex>& in, int window, bool inverse)
{
    const int n = static_cast<int>(in.size());
    std::vector<std::complex<double>> x(in.begin(), in.end());
    for (int i = 0; i < n; ++i) {
        double g = 1;
        // The triangle rises from 0 at i = 0 to 1 at n / 2 and falls again: for n = 128, i = 32
        // and i = 96 both give 0.5. The Hamming curve runs from 0.08 at i = 0 to 1 at n / 2.
        if (window == fwTriangular)
            g = i <= n / 2 ? double(i) / (n / 2) : double(n - i) / (n / 2);
        else if (window == fwHamming)
            g = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / n);
        // Only the real part is windowed; the imaginary part goes in at full size, which the
        // complex noise case exercises.
        x[i] = {x[i].real() * g, x[i].imag()};
    }
    const double sign = inverse ? 1 : -1;
    std::vector<TComplex> out(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (int t = 0; t < n; ++t)
            sum += x[t] * std::polar(1.0, sign * 2 * std::numbers::pi * double(k) * t / n);
        // The same 1/sqrt(N) in both directions makes the pair undo each other with no further
        // factor.
        sum /= std::sqrt(double(n));
        out[k] = inverse ? TComplex(float(sum.real()), float(sum.imag()))
                         : TComplex(float(std::abs(sum)), float(sum.imag()));
    }
    return out;
}

struct SignalCase {
    const char* name;
    Signal signal;
};

}  // namespace

TEST(FFTBase, AgreesWithTheDirectTransform)
{
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1000, 1000);
    const SignalCase inputs[] = {
        {"impulse", [](int i, int) { return TComplex(i == 0 ? 1000.0f : 0.0f, 0); }},
        {"constant", [](int, int) { return TComplex(500, 0); }},
        {"sine on a bin",
         [](int i, int n) {
             return TComplex(8000 * float(std::sin(2 * std::numbers::pi * 5 * i / n)), 0);
         }},
        {"sine between bins",
         [](int i, int n) {
             return TComplex(8000 * float(std::sin(2 * std::numbers::pi * 7.3 * i / n)), 0);
         }},
        {"two tones",
         [](int i, int n) {
             return TComplex(float(3000 * std::sin(2 * std::numbers::pi * 3 * i / n) +
                                   2000 * std::cos(2 * std::numbers::pi * 21 * i / n)),
                             0);
         }},
        {"real noise", [&](int, int) { return TComplex(noise(random), 0); }},
        {"complex noise", [&](int, int) { return TComplex(noise(random), noise(random)); }},
    };
    for (int n : {128, 512, 1024, 2048}) {
        const int stages = static_cast<int>(std::log2(n));
        for (const SignalCase& s : inputs) {
            for (int window : {fwNone, fwTriangular, fwHamming}) {
                for (bool inverse : {false, true}) {
                    SCOPED_TRACE(testing::Message() << s.name << " n " << n << " window " << window
                                                    << " inverse " << inverse);
                    std::vector<TComplex> data(static_cast<size_t>(n));
                    // The noise signals draw new numbers on each call, so the input is made once
                    // and both transforms start from this one buffer.
                    for (int i = 0; i < n; ++i)
                        data[i] = s.signal(i, n);
                    const std::vector<TComplex> expected = DirectDft(data, window, inverse);
                    // The tolerance grows with the largest expected part: a peak of 8000 allows
                    // 0.16. The floor of 1 keeps a result near zero from asking for more precision
                    // than a float has.
                    float largest = 1;
                    for (const TComplex& v : expected)
                        largest = std::max({largest, std::abs(v.real()), std::abs(v.imag())});
                    TFFTBase fft;
                    fft.Transform(data.data(), n, window, inverse, stages);
                    for (int k = 0; k < n; ++k) {
                        ASSERT_NEAR(data[k].real(), expected[k].real(), largest * 2e-5) << k;
                        ASSERT_NEAR(data[k].imag(), expected[k].imag(), largest * 2e-5) << k;
                    }
                }
            }
        }
    }
}

TEST(FFTBase, AnInverseUndoesAForwardTransformWithoutMagnitudes)
{
    // The forward transform keeps magnitudes, so the round trip is checked through the
    // inverse of the inverse: conj(F(conj x)) applied twice returns x.
    std::vector<TComplex> data(256), original;
    // Both parts vary, so a lost or swapped imaginary part would show.
    for (int i = 0; i < 256; ++i)
        data[i] = TComplex(float(i % 17) - 8, float(i % 5));
    original = data;
    TFFTBase fft;
    fft.Transform(data.data(), 256, fwNone, true, 8);
    for (TComplex& v : data)
        v = std::conj(v);
    fft.Transform(data.data(), 256, fwNone, true, 8);
    for (int i = 0; i < 256; ++i) {
        // The last conjugation completes the identity. Conjugating before and after flips the sign
        // of the exponent, so the second inverse acts as a plain forward transform.
        EXPECT_NEAR(std::conj(data[i]).real(), original[i].real(), 1e-3);
        EXPECT_NEAR(std::conj(data[i]).imag(), original[i].imag(), 1e-3);
    }
}

TEST(FFTBase, SizesThatAreNotItsStagesLeaveTheDataAlone)
{
    std::vector<TComplex> data(1000, TComplex(1, 0));
    TFFTBase fft;
    // Ten stages mean 1024 points: 1000 is no power of two, 512 needs nine stages, and the last
    // call has a fitting size but no data.
    fft.Transform(data.data(), 1000, fwNone, false, 10);
    fft.Transform(data.data(), 512, fwNone, false, 10);
    fft.Transform(nullptr, 1024, fwNone, false, 10);
    for (const TComplex& v : data)
        EXPECT_EQ(v, TComplex(1, 0));
}
