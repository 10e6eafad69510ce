/*
 * Runs the detector's windowed, normalised transforms through FFTW, keeping the plans, buffers and
 * window tables for each length. Transform fetches the entry for n, copies the data into its
 * buffer, executes the plan and writes the scaled result back over the caller's array. Forward
 * data with no imaginary part takes the real-input plan; everything else takes the complex one.
 * The buffers are shared by all calls of one length, so calls must not overlap.
 */
#include "studio/relay/FFTBase.h"

#include <fftw3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Owns memory from fftwf_malloc, which is aligned for FFTW's vector code. Copying is deleted
// because two owners would free it twice.
struct FloatBuffer {
    explicit FloatBuffer(size_t n) : data(static_cast<float*>(fftwf_malloc(n * sizeof(float)))) {}
    ~FloatBuffer() { fftwf_free(data); }
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;
    float* data;
};

struct ComplexBuffer {
    explicit ComplexBuffer(size_t n)
        : data(static_cast<fftwf_complex*>(fftwf_malloc(n * sizeof(fftwf_complex))))
    {}
    ~ComplexBuffer() { fftwf_free(data); }
    ComplexBuffer(const ComplexBuffer&) = delete;
    ComplexBuffer& operator=(const ComplexBuffer&) = delete;
    fftwf_complex* data;
};

struct Plan {
    explicit Plan(fftwf_plan p) : plan(p) {}
    ~Plan() { fftwf_destroy_plan(plan); }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    fftwf_plan plan;
};

}  // namespace

// Member order matters: the buffers must exist before the plans that point into them, and the
// plans are destroyed first. FFTW_MEASURE overwrites the buffers while planning, so they are
// filled only later, in Transform.
struct TFFTBase::Size {
    explicit Size(int size)
        : n(size),
          real(static_cast<size_t>(size)),
          half(static_cast<size_t>(size / 2 + 1)),
          full(static_cast<size_t>(size)),
          realPlan(fftwf_plan_dft_r2c_1d(size, real.data, half.data, FFTW_MEASURE)),
          fullPlan(fftwf_plan_dft_1d(size, full.data, full.data, FFTW_FORWARD, FFTW_MEASURE)),
          triangular(static_cast<size_t>(size)),
          hamming(static_cast<size_t>(size))
    {
        // For n = 8 the triangle rises from 0 to 1 at i = 4 and is back at 0.5 at i = 6. The
        // Hamming curve starts at 0.08 and reaches 1 at the middle.
        const int mid = n / 2;
        for (int i = 0; i < n; ++i) {
            triangular[i] = i <= mid ? float(double(i) / mid) : float(double(n - i) / mid);
            hamming[i] = float(0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / n));
        }
    }

    int n;
    FloatBuffer real;
    ComplexBuffer half;
    ComplexBuffer full;
    Plan realPlan;
    Plan fullPlan;
    std::vector<float> triangular;
    std::vector<float> hamming;
};

TFFTBase::TFFTBase() = default;
TFFTBase::~TFFTBase() = default;

// Plans on the first use of a length, which is slow; later calls only look it up.
TFFTBase::Size& TFFTBase::SizeFor(int n)
{
    std::unique_ptr<Size>& size = sizes_[n];
    if (!size)
        size = std::make_unique<Size>(n);
    return *size;
}

void TFFTBase::Transform(TComplex* data, int n, int window, bool inverse, int stages)
{
    // The range of `stages` is tested before the shift, which keeps the shift defined.
    if (!data || stages < 1 || stages > 16 || n != (1 << stages))
        return;
    Size& size = SizeFor(n);
    const float* gain = window == fwTriangular ? size.triangular.data()
                        : window == fwHamming  ? size.hamming.data()
                                               : nullptr;
    const float scale = 1.0f / std::sqrt(float(n));
    // std::complex guarantees this layout: real part, then imaginary part.
    auto* values = reinterpret_cast<float(*)[2]>(data);

    if (!inverse) {
        // The windowed real parts go to the real-input transform's buffer while the
        // imaginary parts are checked for 0 (or -0) in the same pass, without an early exit,
        // so that it runs vectorised.
        float* __restrict in = size.real.data;
        const float(*__restrict source)[2] = values;
        uint32_t imaginaryBits = 0;
        auto fill = [&](auto weigh) {
            for (int i = 0; i < n; ++i) {
                in[i] = weigh(i, source[i][0]);
                // The mask drops the sign bit, so -0 counts as 0 while any other value leaves a
                // bit set.
                imaginaryBits |= std::bit_cast<uint32_t>(source[i][1]) & 0x7FFFFFFFu;
            }
        };
        if (gain)
            fill([gain](int i, float v) { return v * gain[i]; });
        else
            fill([](int, float v) { return v; });
        if (imaginaryBits == 0) {
            fftwf_execute(size.realPlan.plan);
            const fftwf_complex* out = size.half.data;
            const int half = n / 2;
            // Real input has a mirrored spectrum: bin n-k is the conjugate of bin k. Two
            // forward loops run vectorised where one writing both ends would not.
            values[0][0] = std::abs(out[0][0]) * scale;
            values[0][1] = 0;
            for (int k = 1; k < half; ++k) {
                const float re = out[k][0] * scale, im = out[k][1] * scale;
                values[k][0] = std::sqrt(re * re + im * im);
                values[k][1] = im;
            }
            for (int k = 1; k < half; ++k) {
                values[n - k][0] = values[k][0];
                values[n - k][1] = -values[k][1];
            }
            // Bin n/2 is its own mirror image, so the loops leave it out: for n = 8 they fill 1 to
            // 3 and 7 to 5.
            values[half][0] = std::abs(out[half][0]) * scale;
            values[half][1] = 0;
            return;
        }
    }

    fftwf_complex* buffer = size.full.data;
    // Conjugating before and after a forward transform gives the inverse, so one plan serves both
    // directions.
    const float sign = inverse ? -1.0f : 1.0f;
    for (int i = 0; i < n; ++i) {
        buffer[i][0] = gain ? values[i][0] * gain[i] : values[i][0];
        buffer[i][1] = values[i][1] * sign;
    }
    fftwf_execute(size.fullPlan.plan);
    for (int i = 0; i < n; ++i) {
        const float re = buffer[i][0] * scale, im = buffer[i][1] * scale * sign;
        values[i][0] = inverse ? re : std::sqrt(re * re + im * im);
        values[i][1] = im;
    }
}
