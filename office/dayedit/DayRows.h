#pragma once

// The rows of a day playlist (the working day EditList and the accepted days PlayList share
// their 29 columns) as elements, and the times the workbench computes from them: an
// element's net length, each hour's total and the running start of each element.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"
#include "shared/media/MediaFileRec.h"

// The marker row that opens a day: hour -1, number -1, nothing else.
inline constexpr int kMarkerHour = -1;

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

    // A row holding the element at (date, hour, number). An amplification that does not fit
    // the column leaves it blank; the row is still whole.
    paradox::Record ToRecord(const TMediaFileRec& element, int64_t date, int hour, int number) const;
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

// Net seconds of an element as the grid and the summaries count it: length - start -
// mix-out - mix-in, at least 0.
double NetSeconds(const TMediaFileRec& element);

// One day row as the totals need it.
struct TDayRowTime {
    int Hour = 0;
    bool EmptyPath = false;
    int64_t NetMs = 0;
};

// Seconds of each hour 0..23; -1 marks an hour holding an unfilled position. Rows of other
// hours are left out.
std::array<double, 24> ComputeHourTotals(const std::vector<TDayRowTime>& rows);

// Where an element of the shown hour starts and stops, in milliseconds from the hour's top:
// an element starts its mix-in before the previous one ends.
struct TRunningTime {
    int64_t StartMs = 0;
    int64_t LengthMs = 0;  // length - start - mix-out (the mix-in is in the start)
    int64_t StopMs = 0;
};
// One entry per element, and the hour's running total in `total` (the bottom row).
std::vector<TRunningTime> ComputeRunningTimes(const std::vector<TMediaFileRec>& hour, int64_t* total = nullptr);

// Colour class of an hour tab by its total: red for an unfilled position, yellow for an hour
// shorter than an hour, normal otherwise (also for an empty hour).
enum class THourTabState { Normal, Short, Unfilled };
THourTabState HourTabState(double total);
