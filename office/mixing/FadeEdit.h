#pragma once

// The values of the waveform fade and cue editor without its window: the limits every edit
// keeps, the points set at the playing position by key, the steps of the keys, the mouse
// drags on the waveform, and the block that is returned on saving.

#include <utility>
#include <vector>

#include "office/mixing/DefaultMix.h"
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

// The window's place on the screen.
struct TFadeEditPlace {
    int Left = 0;
    int Top = 0;
    int Width = 1000;
    int Height = 700;
    bool operator==(const TFadeEditPlace&) const = default;
};

// The editor's settings, kept in the station ini's Settings section.
struct TFadeEditSettings {
    bool ScrollMode = true;      // ScroolMode: the view follows the playing position
    bool OriginalSound = false;  // the waveform drawn without the amplification
    int RmsBlock = 30;           // RMSSize, ms
    int Led = 1;                 // SM.Led: the level meter's mode bits
    TFadeEditPlace Place;        // SM.Left, SM.Top, SM.Width, SM.Height
    int RenderMode = 0;          // see TFadeRenderMode
    bool RepeatMode = false;
    bool operator==(const TFadeEditSettings&) const = default;
};

// What the renderer prepares of the file when the editor opens.
enum TFadeRenderMode : int {
    frmNormal = 0,       // the first seconds and those around the mix point; the rest on view
    frmUnderSixMin = 1,  // the whole file when shorter than 6 minutes
    frmAlways = 2,       // always the whole file
    frmCount = 3,
};

TFadeEditSettings ReadFadeEditSettings();
// Writes only the keys whose value differs from what was read, so that another office's
// changes to the others survive.
void WriteFadeEditSettings(const TFadeEditSettings& now, const TFadeEditSettings& read);
// Keeps the window on a screen of the given size: left and top at least 0, at most 800 and
// 400 pixels short of the right and bottom edges, the size cut to the screen.
TFadeEditPlace LimitFadeEditPlace(TFadeEditPlace place, int screenWidth, int screenHeight);

// The seconds ranges queued for rendering when the editor opens a file of `lengthMs`.
std::vector<std::pair<int, int>> FadeRenderRanges(int lengthMs, double mixOut, int renderMode);
int NextRenderMode(int renderMode);

// The level measurement's targets of an element type, in hundredths of a dB, with the mode.
struct TFadeLevelTargets {
    bool RmsMode = false;
    int PeakTarget = 0;
    int RmsTarget = -800;
};
// From the type's default row: a missing row gives peak mode and targets of 0; an RMS target
// of -0.99 dB or louder is not meant and becomes -8 dB.
TFadeLevelTargets ReadFadeLevelTargets(int type);
// Writes the targets and the mode that changed from `read` (as the editor read them) into
// the type's default row (office/shell/RowMerge.h); a table that cannot be written leaves the
// stored defaults as they were.
TLevelDefaultsSave WriteFadeLevelTargets(int type, const TFadeLevelTargets& read,
                                         const TFadeLevelTargets& targets, TRowWrite mode);
TFadeLevelTargets FadeLevelTargets(const TLevelDefaults& levels);

// The play channel and its spare of the same file. With repeat on, the spare starts at the
// play channel's mix point and the two change roles, so that the element loops through its
// own transition.
class TFadeRepeat {
public:
    int PlayId = 0;
    int SpareId = 0;
    bool On = false;

    // While not playing nothing starts; with repeat any channel, otherwise only the play one.
    bool CanStart(int id, int playState) const;
    // The mix point of channel `id` is reached: true when the roles were swapped (the channel
    // that played, now the spare, is to be moved behind the new play channel).
    bool Mixed(int id);
};

struct TRenderData;
class TZMRender;

// The file's level measured through the editor's renderer: when every second is rendered it is
// measured at once; otherwise the whole file is queued and measured when every second is there.
// Meanwhile the share rendered is shown, and the analysis may be cancelled.
class TFadeLevelAnalysis {
public:
    enum TState : int { lasNone = 0, lasRunning = 1, lasFinished = 255 };

    // True when every second is rendered already (measure at once); otherwise the missing
    // seconds are queued and the analysis runs.
    bool Start(TZMRender& render, int id, double length);
    // A second was rendered: while running, the percentage of the file it stands for.
    void Rendered(int second);
    // A queued range is done: the analysis is finished once every second is there.
    void RangeDone(const TRenderData* data);
    void Cancel() { State = lasNone; }
    // The amplification in dB that brings the rendered file to the target, measured by peak or
    // by RMS as the automatic level tool measures it; the analysis is over.
    float Measure(const TRenderData& data, bool rmsMode, double targetDb, int rmsBlockMs,
                  int sampleRate, int blockBytes);

    TState State = lasNone;
    double Percent = 0;

private:
    double length_ = 0;
};

// Every second of a file of `length` seconds (0 .. its whole seconds) has been rendered.
bool AllSecondsRendered(const TRenderData* data, double length);

// The view following the playing position while playing with scroll mode on: the view moves
// by whole pixels, so that only the uncovered strip is drawn anew, a little faster than the
// cursor until the cursor is in the middle of the view, then with it.
class TFadeFollow {
public:
    // The new view start for the cursor; `visible` is the view's length, `pps` its scale and
    // the view start stays within first .. last − visible.
    double Step(double cursor, double viewStart, double visible, double pps, double first,
                double last);
    void Stop() { following_ = false; }
    bool Following() const { return following_; }

private:
    bool following_ = false;
    double lastCursor_ = 0;
};
