#pragma once

// The two checks that protect a hand-edited day: the repeat check when a song of the music
// base is dropped into the shown hour (the same song, artist or artist group within two hours
// of it), and the file check that lists the elements whose audio files are missing.

#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/SongCard.h"

// What the repeat check found; Kind None when the song may go in without a question.
struct TRepeatFinding {
    enum Kind { None, Song, Artist } What = None;
    int Count = 0;
    int Hour = 0;      // of the first repeat found
    int Position = 0;  // of the first repeat found, counted from 1
    int LowHour = 0;
    int HighHour = 0;
};

// Looks for repeats of the song in the hours shownHour - 2 .. shownHour + 2 of the day.
TRepeatFinding FindRepeats(const TSongCard& song, TDateTime date, int shownHour);
// The question about a finding: one line and "Поставить всё равно?".
std::string RepeatQuestion(const TRepeatFinding& finding, int shownHour);
// The whole check: true when the song may be inserted (no repeat, or the user said Yes).
bool CheckList(const TSongCard& song, TDateTime date, int shownHour);

// One missing file of the day.
struct TMissingFile {
    int Hour = 0;
    int Position = 0;  // counted from 1
    int Kind = etMusic;
    std::string Path;  // the full file name looked for
};
// Music, voice tracks and jingles of the day whose files do not exist, in hour and position
// order. `empty` tells a day without any rows.
std::vector<TMissingFile> FindMissingFiles(TDateTime date, bool& empty);
// The kind as the error window names it: "Music", "Voice", "Jingle".
std::string MissingKindText(int kind);
