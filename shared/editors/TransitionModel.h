#pragma once

// The logic of the three-track transition editor without its window: two or three consecutive
// play items on one timeline (the time of the first item's file), where each later item's
// sound starts its mix-in before the previous item's mix-out instant; the limits every edit
// keeps, the drags and buttons that change the mix blocks, where each file must be sought to
// play the transition from a timeline time, and moving the window of items on.

#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"

// The instants of one track on the timeline, in seconds.
struct TTrackTimes {
    double Origin = 0;  // the file's position 0
    double End = 0;
    double SoundStart = 0;
    double FadeInEnd = 0;
    double MixOutAt = 0;
    double FadeOutEnd = 0;
    double LinerStart = 0;
    double IntroEnd = 0;
    double OutroStart = 0;
};

struct TTransitionTrack {
    TMediaFileRec Item;
    bool Active = true;
    bool Muted = false;
    // Keeps the track in place while its start is dragged; taken from the mix-in on release.
    double StartOffset = 0;
    double LinerLength = 0;
    TTrackTimes At;
};

// What lies under the mouse on a track, also the drag modes.
enum TTrackHandle : int {
    thNone = -1,
    thSoundStart = 0,   // sound start at 0 %
    thStartVolume = 1,  // sound start at the start volume
    thFadeInEnd = 2,
    thMixOut = 3,      // mix-out instant at 100 %
    thEndVolume = 4,   // fade-out end at the end volume
    thFadeOutEnd = 5,  // fade-out end at 0 %
    thIntro = 6,
    thOutro = 7,
    thLiner = 8,
    thEmpty = 9,
    thBody = 10,
    thMemory = 11,
    thCursor = 12,
    thMuffle = 13,
};

// What the editor gets when the list has no further element: a command "Следующий файл" of
// 60 s.
TMediaFileRec NextFilePlaceholder();

// The voice track, and a track with a liner, take a muffle of what plays under them.
bool TrackTakesMuffle(const TMediaFileRec& item);

// The liner's path as the player opens it: the liners folder in front unless the name already
// begins with it.
std::string LinerPlayerPath(const std::string& name, const std::string& linersFolder);
// The liner file the editor loads for a stored name (which begins with a path separator).
std::string LinerFilePath(const std::string& name, const std::string& linersFolder);

class TTransitionModel {
public:
    // Clamps an incoming item's block: a start outside the file, a fade-out longer than the
    // file or than the mix-out.
    static void VerifyMus(TMixParams& mix);

    // Takes copies of the items (2 or 3), clamped, with automatic mixing by level off.
    void Open(const std::vector<TMediaFileRec>& items);
    // The items as they go back to the caller: every active track's block and element id;
    // the first item's mix-in as the caller gave it.
    void CopyBack(std::vector<TMediaFileRec>& items) const;

    // The limits every drag step keeps, for every active track.
    void VerifyFaders();
    // The range of the timeline and every track's instants.
    void ReCalcPositions();

    // One step of a drag: f is the file time under the mouse (seconds of track u's file),
    // volume the level the mouse's height asks for, dx the mouse's move in seconds
    // (rightward positive), moveOnlyTrack the middle track's move mode.
    void Drag(int u, int mode, double f, int volume, double dx, bool ctrl, bool moveOnlyTrack);
    // Release: the start offsets go into the mix-ins.
    void EndDrag();
    // Moves the start of track u to file time x; without Ctrl the fade-in end stays.
    void SetRunTime(int u, double x, bool ctrl);
    // The middle track of three with move-only-the-track: the next track keeps its place when
    // track i's mix-in becomes x; false when that would put it before track i's mix-out.
    bool ChangeMixIn1Trk(int i, double x, bool moveOnlyTrack);

    // The buttons of a track, acting at the timeline position pos.
    void SetIntroAt(int i, double pos);
    void SetOutroAt(int i, double pos);
    void SetStartAt(int i, double pos, bool reset);
    void SetMixPointAt(int i, double pos, bool reset);
    bool MoveToMixPoint(int i, bool moveOnlyTrack);
    bool MoveToCursor(int i, double pos, bool moveOnlyTrack);

    // Where each track's channel must be sought to play from timeline time x, and the track
    // that sounds there (-1 when none does).
    std::vector<double> PlayPositions(double x, int& current) const;

    // The tracks move one item on: the first leaves, the item joins as the last.
    void Shift(const TMediaFileRec& item);
    // The first item with the caller's mix-in, as the next-item callback receives it.
    TMediaFileRec FirstForCaller() const;

    // The file time of a timeline time on track i.
    double FileTime(int i, double t) const { return t - Tracks[size_t(i)].At.Origin; }
    int Count() const { return int(Tracks.size()); }
    TMixParams& Mix(int i) { return Tracks[size_t(i)].Item.Mix; }
    const TMixParams& Mix(int i) const { return Tracks[size_t(i)].Item.Mix; }

    std::vector<TTransitionTrack> Tracks;
    double Beginning = 0;
    double End = 0;
    double Span = 0;
    double FirstMixIn = 0;
};
