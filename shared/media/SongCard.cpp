/*
 * Moves song cards between memory and the rows of the BaseSong table, and gives the column name or
 * text for a field code. For reading, TSongRecordReader looks the columns up once and then copies
 * the current row into a card on each Read. For writing, WriteSongRecord finds the row by path,
 * opens it for editing or inserts one, lets PutSongRecord fill it and posts it. Lengths and mix
 * points are seconds in the card but date-time values in the table, so they are converted on both
 * ways.
 */
#include "shared/media/SongCard.h"

#include "platform/db/sql/DB.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "shared/media/MediaConversions.h"

namespace {

// Stands for the tempo when the table has no FTemp column.
const char kUnknownText[] = "-?UNKNOWN?-";

// Stores seconds as a part of a day, the reverse of Seconds() below: 180.5 seconds become about
// 0.00209.
void SetSeconds(TDataSet& data, const char* column, float seconds)
{
    data.FieldByName(column).SetAsDateTime(SecondsToTime(seconds));
}

}  // namespace

void SongFieldName(int code, std::string& name)
{
    // The position in the list is the TSongFieldCode value, so the order must follow that enum. A
    // code added at the end also needs the upper bound below raised, or it falls back to the
    // category.
    static const char* const names[] = {"FCategory", "FArtist",  "FStyle",   "FMood",   "FTemp",
                                        "FLanguage", "FSex",     "FDateAdd", "FDayPart", "FAuthorM",
                                        "FAuthorT",  "FSource",  "FDateMark", "FYoRelease"};
    name = code >= 1 && code <= 13 ? names[code] : names[0];
}

// The text is replaced for any code, so nothing of the caller's old value remains. Unlike
// SongFieldName, an unknown code does not fall back to the category.
void GetSongFieldText(const TSongCard& card, int code, std::string& text)
{
    const TMediaFileRec& e = card.Element;
    switch (code) {
    case sfCategory: text = e.Category.str(); break;
    case sfArtist: text = e.Artist.str(); break;
    case sfStyle: text = e.Style.str(); break;
    case sfMood: text = e.Mood.str(); break;
    case sfTempo: text = e.Tempo.str(); break;
    case sfLanguage: text = e.Language.str(); break;
    case sfSex: text = e.Sex.str(); break;
    case sfDateAdded: text = DateToStr(card.DateAdded); break;
    case sfDayPart: text = card.DayPart.str(); break;
    case sfMusicAuthor: text = card.MusicAuthor.str(); break;
    case sfLyricsAuthor: text = card.LyricsAuthor.str(); break;
    case sfSource: text = card.Source.str(); break;
    case sfDateMark: text = DateToStr(card.DateMark); break;
    case sfReleaseYear: text = IntToStr(card.ReleaseYear); break;
    default: text.clear(); break;
    }
}

// The columns in the order the reader keeps them; the optional ones last.
namespace {
// Each value is an index into both kSongColumns and the reader's fields, so a column must be added
// at the same place in both lists. A required one goes before scTemp.
enum SongColumn {
    scPath, scArtist, scName, scStyle, scMood, scRotate, scSlipping, scSlipDate, scCategory, scSex,
    scLanguage, scDayPart, scTime, scIntro, scOutro, scProtect, scStartVol, scEndVol, scStartTime,
    scAbort, scFadeIn, scFadeOut, scMixOut, scMixIn, scDateAdd, scNoAutoMix, scAuthorM, scAuthorT,
    scSource, scDateUsed, scHourUsed,
    scTemp, scHAmplif, scDateMark, scYoRelease, scIDGrpArt, scColumnCount
};
// Columns from this one on may be missing from the table and then have a null field.
constexpr int kFirstOptional = scTemp;
// A name too few would still compile and leave a null pointer at the end; a name too many would
// not compile.
const char* const kSongColumns[scColumnCount] = {
    "FPath", "FArtist", "FName", "FStyle", "FMood", "FRotate", "FSlipping", "FSlipDate", "FCategory", "FSex",
    "FLanguage", "FDayPart", "FTime", "FIntro", "FOutro", "FProtect", "FStartVol", "FEndVol", "FStartTime",
    "FAbort", "FFadeInLen", "FFadeOutLen", "FMixOut", "FMixIn", "FDateAdd", "FNoAutoMix", "FAuthorM", "FAuthorT",
    "FSource", "FDateUsed", "FHourUsed",
    "FTemp", "FHAmplif", "FDateMark", "FYoRelease", "FIDGrpArt"};

float Seconds(const TField* field) { return static_cast<float>(DaysToSeconds(field->AsDateTime())); }
}  // namespace

// FieldByName raises for a missing required column, so a bad table fails here and not in the
// middle of a row. The reader keeps plain pointers to the data set's fields and must not be used
// after they are gone.
TSongRecordReader::TSongRecordReader(TDataSet& data)
{
    fields_.resize(scColumnCount);
    for (int c = 0; c < scColumnCount; ++c)
        fields_[static_cast<size_t>(c)] = c < kFirstOptional ? &data.FieldByName(kSongColumns[c]) : data.FindField(kSongColumns[c]);
}

void TSongRecordReader::Read(TSongCard& card) const
{
    auto f = [this](int column) { return fields_[static_cast<size_t>(column)]; };
    // Clearing the card first keeps values of an earlier row from showing through where an
    // optional column is missing.
    card = TSongCard{};
    TMediaFileRec& e = card.Element;
    TMixParams& m = e.Mix;
    e.Path = f(scPath)->AsString();
    e.Artist = f(scArtist)->AsString();
    e.Title = f(scName)->AsString();
    e.Style = f(scStyle)->AsString();
    e.Mood = f(scMood)->AsString();
    card.Rotation = static_cast<int32_t>(f(scRotate)->AsInteger());
    card.Slipping = static_cast<int32_t>(f(scSlipping)->AsInteger());
    card.SlipDate = f(scSlipDate)->AsDateTime();
    e.Category = f(scCategory)->AsString();
    e.Sex = f(scSex)->AsString();
    // The optional columns are tested for null before use; the required ones need no test, as the
    // constructor has already raised for them.
    e.Tempo = f(scTemp) ? f(scTemp)->AsString() : std::string(kUnknownText);
    e.Language = f(scLanguage)->AsString();
    card.DayPart = f(scDayPart)->AsString();
    m.Length = Seconds(f(scTime));
    m.Intro = Seconds(f(scIntro));
    m.Outro = Seconds(f(scOutro));
    m.LinerTime = Seconds(f(scProtect));
    m.StartVolume = static_cast<int32_t>(f(scStartVol)->AsInteger());
    m.EndVolume = static_cast<int32_t>(f(scEndVol)->AsInteger());
    m.Start = Seconds(f(scStartTime));
    m.Abort = Seconds(f(scAbort));
    m.FadeIn = Seconds(f(scFadeIn));
    m.FadeOut = Seconds(f(scFadeOut));
    m.MixOut = Seconds(f(scMixOut));
    m.MixIn = Seconds(f(scMixIn));
    // Amplification is stored in hundredths: 150 reads as 1.5. Dividing by 100.0 keeps the
    // fraction.
    m.Amplification = f(scHAmplif) ? static_cast<float>(f(scHAmplif)->AsInteger() / 100.0) : 0.0f;
    card.DateAdded = f(scDateAdd)->AsDateTime();
    // Mark date and release year are taken together or not at all: a table with just one of the
    // columns leaves both at 0.
    if (f(scDateMark) && f(scYoRelease)) {
        card.DateMark = f(scDateMark)->AsDateTime();
        card.ReleaseYear = static_cast<int16_t>(f(scYoRelease)->AsInteger());
    }
    m.NoAutoMix = f(scNoAutoMix)->AsBoolean();
    card.MusicAuthor = f(scAuthorM)->AsString();
    card.LyricsAuthor = f(scAuthorT)->AsString();
    card.Source = f(scSource)->AsString();
    // Date and hour are joined into one value: day 45000 at hour 18 gives 45000.75. The cast
    // matters, as dividing whole numbers would drop the hour.
    card.LastUse = f(scDateUsed)->AsDateTime() + static_cast<double>(f(scHourUsed)->AsInteger()) / 24.0;
    card.ArtistGroupId = f(scIDGrpArt) ? static_cast<int32_t>(f(scIDGrpArt)->AsInteger()) : 0;
    e.Kind = etMusic;
}

// Looks up all the columns on each call, so a loop over many rows should keep one
// TSongRecordReader instead.
void ReadSongRecord(TDataSet& data, TSongCard& card)
{
    TSongRecordReader(data).Read(card);
}

// Only fills fields: the caller must have called Edit or Insert before and must call Post
// afterwards. A missing required column raises part way, with the earlier fields already set.
void PutSongRecord(TDataSet& table, const TSongCard& card, bool inserted, bool resetLastUse)
{
    const TMediaFileRec& e = card.Element;
    const TMixParams& m = e.Mix;
    table.FieldByName("FCategory").SetAsString(e.Category.view());
    // Paths are stored in upper case, so a card read back may differ from the one written in the
    // case of its path.
    table.FieldByName("FPath").SetAsString(UpperCaseText(e.Path.view()));
    table.FieldByName("FArtist").SetAsString(e.Artist.view());
    table.FieldByName("FName").SetAsString(e.Title.view());
    table.FieldByName("FStyle").SetAsString(e.Style.view());
    table.FieldByName("FMood").SetAsString(e.Mood.view());
    if (TField* tempo = table.FindField("FTemp"))
        tempo->SetAsString(e.Tempo.view());
    table.FieldByName("FLanguage").SetAsString(e.Language.view());
    table.FieldByName("FSex").SetAsString(e.Sex.view());
    table.FieldByName("FSlipping").SetAsInteger(card.Slipping);
    table.FieldByName("FSlipDate").SetAsDateTime(card.SlipDate);
    SetSeconds(table, "FTime", m.Length);
    SetSeconds(table, "FIntro", m.Intro);
    SetSeconds(table, "FOutro", m.Outro);
    SetSeconds(table, "FProtect", m.LinerTime);
    table.FieldByName("FStartVol").SetAsInteger(m.StartVolume);
    table.FieldByName("FEndVol").SetAsInteger(m.EndVolume);
    SetSeconds(table, "FStartTime", m.Start);
    SetSeconds(table, "FAbort", m.Abort);
    SetSeconds(table, "FFadeInLen", m.FadeIn);
    SetSeconds(table, "FFadeOutLen", m.FadeOut);
    SetSeconds(table, "FMixOut", m.MixOut);
    SetSeconds(table, "FMixIn", m.MixIn);
    table.FieldByName("FDateAdd").SetAsDateTime(card.DateAdded);
    table.FieldByName("FDayPart").SetAsString(card.DayPart.view());
    table.FieldByName("FNoAutoMix").SetAsBoolean(m.NoAutoMix);
    table.FieldByName("FAuthorM").SetAsString(card.MusicAuthor.view());
    table.FieldByName("FAuthorT").SetAsString(card.LyricsAuthor.view());
    table.FieldByName("FSource").SetAsString(card.Source.view());
    table.FieldByName("FRotate").SetAsInteger(inserted ? 0 : card.Rotation);
    // The card's own LastUse is not written here. An updated row keeps its stored date and hour
    // unless the caller asks for a reset.
    if (inserted || resetLastUse) {
        table.FieldByName("FDateUsed").SetAsDateTime(0);
        table.FieldByName("FHourUsed").SetAsInteger(0);
    }
    // The newer columns are written each on its own: an old table without them, or an
    // amplification beyond the stored range, leaves them as they were.
    try {
        table.FieldByName("FIDGrpArt").SetAsInteger(card.ArtistGroupId);
    } catch (const std::exception&) {
    }
    try {
        // The reverse of the division in Read: 1.5 is stored as 150.
        table.FieldByName("FHAmplif").SetAsInteger(FloatToHundredths(m.Amplification));
    } catch (const std::exception&) {
    }
    try {
        // Both columns share one try, so without FDateMark the release year is not written either.
        table.FieldByName("FDateMark").SetAsDateTime(card.DateMark);
        table.FieldByName("FYoRelease").SetAsInteger(card.ReleaseYear);
    } catch (const std::exception&) {
    }
}

bool WriteSongRecord(const TSongCard& card, bool resetLastUse, const std::string& baseSongPath)
{
    TTable table;
    table.TableName = baseSongPath;
    // The writer lock is held from the look-up to the post, so two programs adding the same
    // file at once store one row.
    table.Exclusive = true;
    // Only a failure to open turns into false. Errors from the look-up, the fields or the post go
    // on to the caller.
    try {
        table.Open();
    } catch (const std::exception&) {
        return false;
    }
    // The card's path is used as it is; ignoring case is what lets it match the upper-case path in
    // the table. Without that, saving a song again from a lower-case path would add a second row.
    const bool found = table.Locate("FPath", {SqlValue(card.Element.Path.str())},
                                    {TLocateOption::loCaseInsensitive});
    const bool inserted = !found;
    if (found)
        table.Edit();
    else
        table.Insert();
    PutSongRecord(table, card, inserted, resetLastUse);
    // The row counts as stored only after the post, so a caller that gets true can rely on the row
    // being in the table.
    table.Post();
    table.FlushBuffers();
    table.Close();
    return inserted;
}
