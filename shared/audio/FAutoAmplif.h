#pragma once

// Measures the peak or the loudest RMS level of a whole file and gives the amplification that
// brings it to a target level.

#include <functional>
#include <memory>
#include <string>

class TZMRender;
struct TRenderData;

// The loudest sample magnitude of the rendered seconds.
int RenderedPeakAmplitude(const TRenderData& data);
// The loudest RMS over windows of `rmsBlockMs` of the rendered seconds' blocks of `blockBytes`
// bytes at `sampleRate`; a last window shorter than the others is not measured.
int RenderedRmsAmplitude(const TRenderData& data, int rmsBlockMs, int sampleRate, int blockBytes);
// The amplification in dB that brings a measured amplitude to the target level.
float AmplificationToTarget(float targetDb, int amplitude);

class TAutoAmplif {
public:
    // sampleRate: the office's output rate setting; the file is measured converted to it.
    explicit TAutoAmplif(int sampleRate);
    ~TAutoAmplif();
    TAutoAmplif(const TAutoAmplif&) = delete;
    TAutoAmplif& operator=(const TAutoAmplif&) = delete;

    // False when the file cannot be opened; afterwards Amplification holds the result.
    bool Analyse(const std::string& path);

    bool RmsMode = false;
    float TargetLevel = 0;   // dB
    int RmsBlock = 1000;     // milliseconds
    float Amplification = 0; // dB
    double Length = 0;       // seconds
    std::function<void(double percent)> OnProgress;

    int PeakAmplitude() const;
    int RmsAmplitude() const;

private:
    void RenderedSecond(unsigned second);
    void Compute();

    std::unique_ptr<TZMRender> renderer_;
    int id_ = 0;
    int sampleRate_ = 44100;
};
