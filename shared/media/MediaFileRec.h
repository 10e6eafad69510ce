#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/media/FixedString.h"

// Transition and level data of one element. Times are seconds.
struct TMixParams {
    float Length = 0;        // playing length of the file
    float Start = 0;         // cue-in from the file's beginning
    float FadeIn = 0;        // length of the fade-in from the start
    float FadeOut = 0;       // fade-out that begins at the end point (at most MixOut)
    float MixIn = 0;         // seconds after the start laid over the previous element's end point
    float MixOut = 0;        // distance of the end point (mix point) from the end of the file
    float Abort = 0;         // fade-out used when the element is ended early
    float Intro = 0;         // file start to where the vocals begin
    float Outro = 0;         // where the vocals end to the end of the file
    float LinerTime = 0;     // position in the file where the liner starts
    float Amplification = 0; // gain in dB
    FixedString<128> Liner;  // file name of the liner played over the element
    int32_t LinerMute = 0;   // percent the programme is lowered while the liner sounds
    int32_t StartVolume = 0; // percent at the beginning of the fade-in
    int32_t EndVolume = 0;   // percent at the end of the fade-out
    bool NoAutoMix = false;  // automatic mixing by level is off
};

// The kind of an element; also the key to the element tables.
enum TElementType : uint16_t {
    etMusic = 0,
    etBeginBlock = 1,
    etFinishBlock = 2,
    etVoiceTrack = 3,
    etInfoRoll = 4,
    etJingle = 5,
    etEffect = 6,
    etUnderlay = 7,
    etAddition = 8,
    etCommand = 9,
    etAdvRoll = 10,
    etAddSong = 11,
    etHook = 12,
    etSynhron = 13,
    etEmergency = 14,
    etFreeBlock = 15,
    etBaseMusic = 16,
    etLiner = 17,
    etError = 31,
    etOutsideFolders = 32,   // a file that lies in no media folder of the station
    etCatalogueSpot = 1024,  // a spot of the advertising catalogue: a spot's defaults and folder
};

// One playable element, copied whole between lists.
struct TMediaFileRec {
    FixedString<255> Path;  // full path of the file; for a command element the command text
    FixedString<64> Title;
    FixedString<64> Artist;
    FixedString<48> Category;
    FixedString<48> Style;
    FixedString<48> Mood;
    FixedString<32> Sex;
    FixedString<32> Tempo;
    FixedString<32> Language;
    FixedString<48> Album;  // the studio's only
    uint16_t Kind = etMusic;
    TMixParams Mix;
    double FileDate = 0;    // modification time of the file; 0 when it was missing
    int32_t ChannelId = 0;  // player channel playing the element; 0 when none
    int16_t ElementId = 0;  // running number in the studio's on-air lists; 0 when none
};

// What the system keeps for each element kind: the key of its caption in the language
// section "FileType", the settings key of its media folder and its element table (empty
// where the kind has none).
struct TElementKindInfo {
    std::string_view CaptionKey;
    std::string_view FolderKey;
    std::string_view Table;
};

// The kind's entry; an unknown kind gives an entry of empty texts.
TElementKindInfo ElementKindInfo(uint16_t kind);

// length − start − mix-in − mix-out, in seconds, not clamped.
double GetPlayLength(TMediaFileRec element);

// Sets the text to the kind's built-in name; unknown kinds leave the text as it was.
void GetElementKindText(TMediaFileRec element, std::string& text);

double HundredthsToFloat(int16_t value);
// value × 100 rounded (halves to even); ERangeError outside the 16-bit range.
int16_t FloatToHundredths(double value);

// Reads the marker side-car "<file>_dig" into the element; false when it is missing or
// unreadable (fields already set keep their new values).
bool ImportDigMarkers(const std::string& mediaFile, TMediaFileRec& element);

class TDataSet;

// The mix block of the current row of an element table (times from TIME columns). The
// columns FStartTime, FFadeInLen, FFadeOutLen, FMixIn, FMixOut, FStartVol and FEndVol must
// exist; the others are read when the table has them.
void ReadMixFromTable(TDataSet& table, TMixParams& mix);
void ReadMixFromQuery(TDataSet& query, TMixParams& mix);

class TImage;

// Paints a horizontal position bar over the image's whole width and height: the played part
// as a gradient of the played colour, the rest flat; a mark before the position shows light
// red between them, a mark after it light green. A negative mark means none.
void DrawProgressBar(TImage& image, int32_t restColor, int32_t playedColor, double length, double position,
                     double mark);
