#pragma once

// The silence watch of one relay source. Fed with the length and level of every audio block
// the source sends, it fires once the source was silent for its time limit (watching for
// silence: each second of sound cancels two of silence) or sounded again for its sound-back
// limit (watching for sound back: each second of silence cancels one of sound). The owner
// then sets the next mode; the watch keeps its mode until told.

#include <functional>

enum TSilenceMode : int { smOff = 0, smWatchSilence = 1, smWatchSound = 2 };

class TSilence {
public:
    explicit TSilence(int source) : source_(source) {}

    // A limit of 0 or less switches the watch off.
    void Start(int mode, double limitSeconds, double levelDb);
    void Feed(double seconds, double levelDb);

    int Source() const { return source_; }
    int Mode() const { return mode_; }
    double Limit() const { return limit_; }
    double Accumulated() const { return accumulated_; }

    std::function<void(TSilence& sender, int mode)> OnEvent;

private:
    int source_;
    int mode_ = smOff;
    double limit_ = 0;
    double accumulated_ = 0;
    double level_ = 0;
};
