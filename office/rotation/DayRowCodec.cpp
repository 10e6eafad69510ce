/*
 * Converts playlist elements to rows of a day table and back. The constructor resolves column
 * names to indices once, and the conversions then work only through those indices, so a codec fits
 * only rows laid out like the field list it was built from. ToRecord and FromRecord mirror each
 * other: a column added to one needs its counterpart in the other, and times pass through StoredMs
 * on the way in and Seconds on the way out.
 */
#include "office/rotation/DayRowCodec.h"

#include <algorithm>
#include <cmath>

#include "platform/db/sql/DB.h"
#include "platform/rtl/Exceptions.h"

using paradox::Record;
using paradox::Value;

namespace {

// Throws instead of returning a "not found" index, so a codec cannot be constructed over a table
// that lacks a mandatory column. The name must match exactly.
size_t Required(const std::vector<paradox::FieldDef>& fields, const char* name)
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return i;
    throw EDatabaseError(std::string("day playlist table: no field ") + name);
}

// Element times are single floats of seconds; a TIME column holds whole milliseconds of a
// day. Rounding (not cutting) keeps 3599.9 s as 3599900 ms both ways.
int64_t StoredMs(float seconds)
{
    // The negated test also catches NaN, for which every comparison is false; writing it as
    // seconds <= 0 would let NaN reach llround.
    if (!(seconds > 0))
        return 0;
    // The cap is 23:59:59.999, so 90000 s is stored as 86399999 and not as 90000000.
    return std::min<int64_t>(std::llround(static_cast<double>(seconds) * 1000.0), 86399999);
}
float Seconds(const Value& ms) { return static_cast<float>(static_cast<double>(ms.asInteger()) / 1000.0); }

}  // namespace

TDayRowCodec::TDayRowCodec(const std::vector<paradox::FieldDef>& f)
    : fDate(Required(f, "FDate")), fHour(Required(f, "FHour")), fNumber(Required(f, "FNumber")),
      fPath(Required(f, "FPath")), fName(Required(f, "FName")), fArtist(Required(f, "FArtist")),
      fTime(Required(f, "FTime")), fStartTime(Required(f, "FStartTime")), fFadeIn(Required(f, "FFadeInLen")),
      fFadeOut(Required(f, "FFadeOutLen")), fMixIn(Required(f, "FMixIn")), fMixOut(Required(f, "FMixOut")),
      fAbort(Required(f, "FAbort")), fIntro(Required(f, "FIntro")), fOutro(Required(f, "FOutro")),
      fProtect(Required(f, "FProtect")), fStartVol(Required(f, "FStartVol")), fEndVol(Required(f, "FEndVol")),
      fNoAutoMix(Required(f, "FNoAutoMix")), fType(Required(f, "FType")), fNameLiner(Required(f, "FNameLiner")),
      fMuteLiner(Required(f, "FMuteLiner")), fCategory(Required(f, "FCategory")), fStyle(Required(f, "FStyle")),
      fMood(Required(f, "FMood")), fSex(Required(f, "FSex")), fLanguage(Required(f, "FLanguage")),
      fTemp(Required(f, "FTemp")), width_(f.size())
{
    // Looked up without Required because a table may lack this column. The index then stays -1,
    // and both conversions test for that before they touch the cell.
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].name == "FHAmplif")
            fAmplif = static_cast<int>(i);
}

int64_t TDayRowCodec::NetMs(const Record& row) const
{
    // With a length of 200500, a start of 250, a mix-in of 500 and a mix-out of 3000 the result is
    // 196750.
    const int64_t net = row[fTime].asInteger() - row[fStartTime].asInteger() - row[fMixIn].asInteger() -
                        row[fMixOut].asInteger();
    return std::max<int64_t>(net, 0);
}

Record TDayRowCodec::ToRecord(const TMediaFileRec& e, int64_t date, int hour, int number, TDayRowBlanks blanks) const
{
    // Sized to the whole table, not just to the columns named here, so cells that are never
    // assigned stay blank and the row still matches the field list.
    Record row(width_);
    const TMixParams& m = e.Mix;
    row[fDate] = Value::Integer(date);
    row[fHour] = Value::Integer(hour);
    row[fNumber] = Value::Integer(number);
    row[fPath] = Value::Text(e.Path.str());
    row[fName] = Value::Text(e.Title.str());
    row[fArtist] = Value::Text(e.Artist.str());
    // Pairing index and value sends all ten times through the same rounding and limits. The names
    // differ in two places: FTime holds the length and FProtect the liner time.
    const std::pair<size_t, float> times[] = {{fTime, m.Length},     {fStartTime, m.Start}, {fFadeIn, m.FadeIn},
                                              {fFadeOut, m.FadeOut}, {fMixIn, m.MixIn},     {fMixOut, m.MixOut},
                                              {fAbort, m.Abort},     {fIntro, m.Intro},     {fOutro, m.Outro},
                                              {fProtect, m.LinerTime}};
    for (const auto& [index, seconds] : times)
        row[index] = Value::Integer(StoredMs(seconds));
    // Volumes are held to the signed 16-bit range, so 40000 is stored as 32767 instead of wrapping
    // to a negative number.
    row[fStartVol] = Value::Integer(std::clamp(m.StartVolume, -32768, 32767));
    row[fEndVol] = Value::Integer(std::clamp(m.EndVolume, -32768, 32767));
    row[fNoAutoMix] = Value::Bool(m.NoAutoMix);
    // A skipped cell stays null, which a reader can tell apart from a stored 0.
    if (!blanks.Kind)
        row[fType] = Value::Integer(e.Kind);
    if (!blanks.Liner) {
        row[fNameLiner] = Value::Text(m.Liner.str());
        row[fMuteLiner] = Value::Integer(std::clamp(m.LinerMute, -32768, 32767));
    }
    row[fCategory] = Value::Text(e.Category.str());
    row[fStyle] = Value::Text(e.Style.str());
    row[fMood] = Value::Text(e.Mood.str());
    row[fSex] = Value::Text(e.Sex.str());
    row[fLanguage] = Value::Text(e.Language.str());
    row[fTemp] = Value::Text(e.Tempo.str());
    if (fAmplif >= 0) {
        // The try block encloses this one cell, so a range error cannot lose the columns filled
        // above. An amplification of -2.5 is stored as -250.
        try {
            row[static_cast<size_t>(fAmplif)] = Value::Integer(FloatToHundredths(m.Amplification));
        } catch (const ERangeError&) {
            // Left blank: the value does not fit the column; the row is stored without it.
        }
    }
    return row;
}

// Hour and number are both -1, which sets the row apart from elements numbered from 0. Check Hour
// before treating a row as an element.
Record TDayRowCodec::Marker(int64_t date) const
{
    Record row(width_);
    row[fDate] = Value::Integer(date);
    row[fHour] = Value::Integer(kMarkerHour);
    row[fNumber] = Value::Integer(-1);
    return row;
}

// Date, hour and number are not part of an element; read them from the row through Date, Hour and
// Number.
TMediaFileRec TDayRowCodec::FromRecord(const Record& row) const
{
    TMediaFileRec e;
    TMixParams& m = e.Mix;
    e.Path = row[fPath].asText();
    e.Title = row[fName].asText();
    e.Artist = row[fArtist].asText();
    // Times come back at millisecond precision: 215.2346 s was stored as 215235 and returns as
    // 215.235 s.
    m.Length = Seconds(row[fTime]);
    m.Start = Seconds(row[fStartTime]);
    m.FadeIn = Seconds(row[fFadeIn]);
    m.FadeOut = Seconds(row[fFadeOut]);
    m.MixIn = Seconds(row[fMixIn]);
    m.MixOut = Seconds(row[fMixOut]);
    m.Abort = Seconds(row[fAbort]);
    m.Intro = Seconds(row[fIntro]);
    m.Outro = Seconds(row[fOutro]);
    m.LinerTime = Seconds(row[fProtect]);
    m.StartVolume = static_cast<int32_t>(row[fStartVol].asInteger());
    m.EndVolume = static_cast<int32_t>(row[fEndVol].asInteger());
    m.NoAutoMix = row[fNoAutoMix].asBool();
    e.Kind = static_cast<uint16_t>(row[fType].asInteger());
    m.Liner = row[fNameLiner].asText();
    m.LinerMute = static_cast<int32_t>(row[fMuteLiner].asInteger());
    e.Category = row[fCategory].asText();
    e.Style = row[fStyle].asText();
    e.Mood = row[fMood].asText();
    e.Sex = row[fSex].asText();
    e.Language = row[fLanguage].asText();
    e.Tempo = row[fTemp].asText();
    // The clamp must come before the narrowing cast: 40000 cast directly to 16 bits would turn
    // into -25536. Without the column the element keeps its default amplification.
    if (fAmplif >= 0)
        m.Amplification = static_cast<float>(HundredthsToFloat(
            static_cast<int16_t>(std::clamp<int64_t>(row[static_cast<size_t>(fAmplif)].asInteger(), -32768, 32767))));
    return e;
}
