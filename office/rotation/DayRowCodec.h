#pragma once

// The rows of a day playlist as elements. The working day EditList and the accepted days
// PlayList share their 29 columns; the generator writes the working day with this codec and
// the workbench reads and writes both tables with it, so an element is stored one way only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"
#include "shared/media/MediaFileRec.h"

// The marker row that opens a day: hour -1, number -1, nothing else.
inline constexpr int kMarkerHour = -1;

// Columns a row leaves blank. The generator writes no liner (liners are chosen later, in the
// transition editor), and no kind for a floating or combined slot it never resolved.
struct TDayRowBlanks {
    bool Kind = false;
    bool Liner = false;
};

// Column positions of a day table, found by name once for a field list.
class TDayRowCodec {
public:
    explicit TDayRowCodec(const std::vector<paradox::FieldDef>& fields);

    size_t Width() const { return width_; }
    int64_t Date(const paradox::Record& row) const { return row[fDate].asInteger(); }
    int Hour(const paradox::Record& row) const { return static_cast<int>(row[fHour].asInteger()); }
    int Number(const paradox::Record& row) const { return static_cast<int>(row[fNumber].asInteger()); }
    const std::string& Path(const paradox::Record& row) const { return row[fPath].asText(); }
    int Kind(const paradox::Record& row) const { return static_cast<int>(row[fType].asInteger()); }
    // Milliseconds of length - start - mix-in - mix-out; never below 0.
    int64_t NetMs(const paradox::Record& row) const;

    // A row holding the element at (date, hour, number). Times become whole milliseconds of a
    // day (rounded; below 0 or not a number gives 0, beyond the day the day's last
    // millisecond). An amplification that does not fit the column leaves it blank; the row is
    // still whole.
    paradox::Record ToRecord(const TMediaFileRec& element, int64_t date, int hour, int number,
                             TDayRowBlanks blanks = {}) const;
    paradox::Record Marker(int64_t date) const;
    // The element of a row; album, file date, channel and element id stay zero.
    TMediaFileRec FromRecord(const paradox::Record& row) const;

    size_t fDate, fHour, fNumber, fPath, fName, fArtist, fTime, fStartTime, fFadeIn, fFadeOut, fMixIn, fMixOut,
        fAbort, fIntro, fOutro, fProtect, fStartVol, fEndVol, fNoAutoMix, fType, fNameLiner, fMuteLiner, fCategory,
        fStyle, fMood, fSex, fLanguage, fTemp;
    int fAmplif = -1;  // optional column

private:
    size_t width_;
};
