#include "shared/media/SongCard.h"

#include "platform/db/sql/DB.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "shared/media/MediaConversions.h"


namespace {

const char kUnknownText[] = "-?UNKNOWN?-";

float Seconds(TDataSet& data, const char* column)
{
    return static_cast<float>(DaysToSeconds(data.FieldByName(column).AsDateTime()));
}

void SetSeconds(TDataSet& data, const char* column, float seconds)
{
    data.FieldByName(column).SetAsDateTime(SecondsToTime(seconds));
}

}  // namespace

void SongFieldName(int code, std::string& name)
{
    static const char* const names[] = {"FCategory", "FArtist",  "FStyle",   "FMood",   "FTemp",
                                        "FLanguage", "FSex",     "FDateAdd", "FDayPart", "FAuthorM",
                                        "FAuthorT",  "FSource",  "FDateMark", "FYoRelease"};
    name = code >= 1 && code <= 13 ? names[code] : names[0];
}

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

void ReadSongRecord(TDataSet& data, TSongCard& card)
{
    card = TSongCard{};
    TMediaFileRec& e = card.Element;
    TMixParams& m = e.Mix;
    e.Path = data.FieldByName("FPath").AsString();
    e.Artist = data.FieldByName("FArtist").AsString();
    e.Title = data.FieldByName("FName").AsString();
    e.Style = data.FieldByName("FStyle").AsString();
    e.Mood = data.FieldByName("FMood").AsString();
    card.Rotation = data.FieldByName("FRotate").AsInteger();
    card.Slipping = data.FieldByName("FSlipping").AsInteger();
    card.SlipDate = data.FieldByName("FSlipDate").AsDateTime();
    e.Category = data.FieldByName("FCategory").AsString();
    e.Sex = data.FieldByName("FSex").AsString();
    TField* tempo = data.FindField("FTemp");
    e.Tempo = tempo ? tempo->AsString() : std::string(kUnknownText);
    e.Language = data.FieldByName("FLanguage").AsString();
    card.DayPart = data.FieldByName("FDayPart").AsString();
    m.Length = Seconds(data, "FTime");
    m.Intro = Seconds(data, "FIntro");
    m.Outro = Seconds(data, "FOutro");
    m.LinerTime = Seconds(data, "FProtect");
    m.StartVolume = data.FieldByName("FStartVol").AsInteger();
    m.EndVolume = data.FieldByName("FEndVol").AsInteger();
    m.Start = Seconds(data, "FStartTime");
    m.Abort = Seconds(data, "FAbort");
    m.FadeIn = Seconds(data, "FFadeInLen");
    m.FadeOut = Seconds(data, "FFadeOutLen");
    m.MixOut = Seconds(data, "FMixOut");
    m.MixIn = Seconds(data, "FMixIn");
    TField* amplification = data.FindField("FHAmplif");
    m.Amplification = amplification ? static_cast<float>(amplification->AsInteger() / 100.0) : 0.0f;
    card.DateAdded = data.FieldByName("FDateAdd").AsDateTime();
    TField* dateMark = data.FindField("FDateMark");
    TField* releaseYear = data.FindField("FYoRelease");
    if (dateMark && releaseYear) {
        card.DateMark = dateMark->AsDateTime();
        card.ReleaseYear = static_cast<int16_t>(releaseYear->AsInteger());
    }
    m.NoAutoMix = data.FieldByName("FNoAutoMix").AsBoolean();
    card.MusicAuthor = data.FieldByName("FAuthorM").AsString();
    card.LyricsAuthor = data.FieldByName("FAuthorT").AsString();
    card.Source = data.FieldByName("FSource").AsString();
    card.LastUse = data.FieldByName("FDateUsed").AsDateTime() + data.FieldByName("FHourUsed").AsInteger() / 24.0;
    TField* group = data.FindField("FIDGrpArt");
    card.ArtistGroupId = group ? group->AsInteger() : 0;
    e.Kind = etMusic;
}

bool WriteSongRecord(const TSongCard& card, bool resetLastUse, const std::string& baseSongPath)
{
    TTable table;
    table.TableName = baseSongPath;
    // The writer lock is held from the look-up to the post, so two programs adding the same
    // file at once store one row.
    table.Exclusive = true;
    try {
        table.Open();
    } catch (const std::exception&) {
        return false;
    }
    const TMediaFileRec& e = card.Element;
    const TMixParams& m = e.Mix;
    const bool found = table.Locate("FPath", {SqlValue(e.Path.str())}, {TLocateOption::loCaseInsensitive});
    const bool inserted = !found;
    if (found)
        table.Edit();
    else
        table.Insert();
    table.FieldByName("FCategory").SetAsString(e.Category.view());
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
        table.FieldByName("FHAmplif").SetAsInteger(FloatToHundredths(m.Amplification));
    } catch (const std::exception&) {
    }
    try {
        table.FieldByName("FDateMark").SetAsDateTime(card.DateMark);
        table.FieldByName("FYoRelease").SetAsInteger(card.ReleaseYear);
    } catch (const std::exception&) {
    }
    table.Post();
    table.FlushBuffers();
    table.Close();
    return inserted;
}
