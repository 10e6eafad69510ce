#pragma once

// The detector's Fourier transform: in place over N complex values (N a power of two, given
// with its log2 as the stage count), with an optional window on the real parts, normalised
// by 1/sqrt(N). A forward transform leaves the magnitude of each bin in its real part (the
// imaginary part keeps the scaled imaginary value); an inverse transform leaves the values.
//
// FFTW does the transform: at the detector's sizes (1024 and 2048 points) it is several
// times faster than a textbook radix-2 loop with its sine tables (FFTBase_bench.cpp compares
// the two), and the detector runs beside the air for hours. A forward transform of real input
// (every imaginary part 0, as the detector always gives) takes FFTW's real-input transform,
// about half the work, and fills the upper half of the spectrum from its mirror image.
// Plans and window tables are made once per size and kept. User-interface thread only
// (FFTW's planner is not thread-safe).

#include <complex>
#include <map>
#include <memory>

using TComplex = std::complex<float>;

enum TFFTWindow : int { fwNone = 0, fwTriangular = 1, fwHamming = 2 };

class TFFTBase {
public:
    TFFTBase();
    ~TFFTBase();
    TFFTBase(const TFFTBase&) = delete;
    TFFTBase& operator=(const TFFTBase&) = delete;

    // Leaves the data as it is when n is not 2^stages or lies outside 2..65536.
    void Transform(TComplex* data, int n, int window, bool inverse, int stages);

private:
    struct Size;
    Size& SizeFor(int n);

    std::map<int, std::unique_ptr<Size>> sizes_;
};
