#pragma once

// The values of the waveform fade and cue editor without its window: the limits every edit
// keeps, the points set at the playing position by key, the steps of the keys, the mouse
// drags on the waveform, and the block that is returned on saving.

#include "shared/media/MediaFileRec.h"

// The handles of the waveform, also the drag modes.
enum TFadeHandle : int {
    fhNone = -1,
    fhStart = 0,        // fade-in start at 0 %
    fhStartVolume = 1,  // the start volume corner
    fhFadeInEnd = 2,
    fhMixOut = 3,      // mix point at 100 %
    fhEndVolume = 4,   // fade end with the end volume
    fhFadeOutEnd = 5,  // fade end at 0 %
    fhMixIn = 6,
    fhIntro = 7,
    fhOutro = 8,
    fhMemory = 9,
    fhLiner = 10,
    fhCursor = 11,
    fhWave = 12,
};

class TFadeEditModel {
public:
    // Takes the item, repairs stored values, keeps its no-automix flag in the toggle and sets
    // the copy's (the preview never cuts by level).
    void Open(const TMediaFileRec& item);
    // The item as it is returned on saving: a fade-out cut to a positive mix-out, the toggle's
    // no-automix flag.
    TMediaFileRec Result() const;

    // Value edits with their limits (the waveform's length known).
    void SetStart(double v);
    void SetFadeIn(double v);
    void SetIntro(double v);
    void SetOutro(double v);
    void SetFadeOut(double v);
    void SetMixOut(double v);
    void SetStartVolume(int v);
    void SetEndVolume(int v);

    // A point at the playing position: 'Q' start, 'I' intro, 'O' outro, 'L' liner, 'A' mix-in,
    // '\'' mix-out.
    void SetPointAt(char key, double position);
    // The value keys: 'E'/'W' start volume ±5, '['/']' end volume −5/+5, 'Z'/'X' fade-in ∓0.05 s,
    // '/' fade-out +0.05 s.
    void StepKey(char key);
    // One step of a mouse drag at time t with the volume of the mouse's height.
    void Drag(int mode, double t, int volume, bool ctrl);

    double Length() const { return item.Mix.Length; }
    // The view's lead-in before the file's start (≤ 0).
    double LeadIn() const;

    TMediaFileRec item;
    bool AutoMixOff = false;  // the returned no-automix flag
    double MemoryPoint = -1;
    double PlayFrom = 0;
};
