/*
 * Gives an element record its contents and its derived values. The transition data comes from one
 * of two sources, a marker side-car beside the audio file or the current row of a database table,
 * and both readers write straight into the caller's record, turning milliseconds, decibels and
 * times of day into seconds and percent. The kind of an element selects its texts and table names
 * through two switches. The progress bar painter shares nothing with the rest and works from its
 * arguments alone.
 */
#include "shared/media/MediaFileRec.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QImage>
#include <system_error>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "platform/db/sql/DB.h"
#include "shared/media/MediaConversions.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "shared/Engine.h"

// Walks the text one character at a time and stops at whichever limit comes first, so the returned
// byte count ends on a character boundary. For "Привет" with 3 characters and ample bytes it is 6;
// with maxBytes 5 it is 4, because the third letter would need byte 6.
size_t Utf8PrefixBytes(std::string_view text, size_t maxChars, size_t maxBytes)
{
    size_t pos = 0;
    size_t chars = 0;
    while (pos < text.size() && chars < maxChars) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        size_t width = 1;
        // The thresholds are tested from the highest down, so a byte is claimed by its own class
        // first. A stray continuation byte (0x80 to 0xBF) matches none and keeps width 1.
        if (lead >= 0xF0)
            width = 4;
        else if (lead >= 0xE0)
            width = 3;
        else if (lead >= 0xC0)
            width = 2;
        // A broken sequence counts its first byte as one character.
        for (size_t i = 1; i < width; ++i) {
            // Also catches a sequence cut off by the end of the text. Falling back to width 1
            // keeps the loop advancing and lets the next byte be examined as a possible lead.
            if (pos + i >= text.size() || (static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) {
                width = 1;
                break;
            }
        }
        if (pos + width > maxBytes)
            break;
        pos += width;
        ++chars;
    }
    return pos;
}

// The views point at string literals, so the result may be kept for the life of the program.
// etMusic and etBaseMusic share one entry.
TElementKindInfo ElementKindInfo(uint16_t kind)
{
    switch (kind) {
    case etMusic: return {"Music", "Music", "BaseSong"};
    case etBeginBlock: return {"BeginBlock", "Beats", "AdvStarts"};
    case etFinishBlock: return {"FinishBlock", "Beats", "AdvEnds"};
    case etVoiceTrack: return {"VoiceTrack", "VoiceTracks", ""};
    case etInfoRoll: return {"InfoRoll", "Blocks", "InfoRolls"};
    case etJingle: return {"Jingle", "Jingles", "Jingles"};
    case etEffect: return {"Effect", "Effect", "Effects"};
    case etUnderlay: return {"Underlay", "PlayBack", "Underlays"};
    case etAddition: return {"Addition", "AdvEmpty", "AdvAdds"};
    case etCommand: return {"Command", "", ""};
    case etAdvRoll: return {"AdvRoll", "Advertisting", "AdvRoll"};
    case etAddSong: return {"AddSong", "", ""};
    case etHook: return {"Hook", "", ""};
    case etSynhron: return {"Synhron", "", ""};
    case etFreeBlock: return {"FreeBlock", "AdvEmpty", "AdvFrees"};
    case etBaseMusic: return {"Music", "Music", "BaseSong"};
    case etLiner: return {"", "Liner", ""};
    case etError: return {"Error", "", ""};
    // etEmergency, etOutsideFolders and etCatalogueSpot have no case and end here like a number
    // outside the enum.
    default: return {};
    }
}

double GetPlayLength(TMediaFileRec element)
{
    const TMixParams& m = element.Mix;
    // The first operand is widened so that the whole subtraction runs in double.
    return double(m.Length) - m.Start - m.MixIn - m.MixOut;
}

// Music, command and hook elements are among the kinds without a name here, so the caller should
// preset the text it wants to see for them.
void GetElementKindText(TMediaFileRec element, std::string& text)
{
    switch (element.Kind) {
    case etBeginBlock: text = "Влет"; break;
    case etFinishBlock: text = "Вылет"; break;
    case etVoiceTrack: text = "VoiceTrack"; break;
    case etInfoRoll: text = "Инфоблок"; break;
    case etJingle: text = "Джингл"; break;
    case etEffect: text = "Эффект DJ"; break;
    case etUnderlay: text = "Подложка"; break;
    case etAddition:
    case etAddSong: text = "Добивка"; break;
    case etAdvRoll: text = "Ролик"; break;
    case etLiner: text = "Лайнер"; break;
    case etError: text = "ОШИБКА"; break;
    default: break;
    }
}

double HundredthsToFloat(int16_t value)
{
    return value / 100.0;
}

int16_t FloatToHundredths(double value)
{
    const double scaled = std::nearbyint(value * 100.0);  // the default rounding: halves to even
    // Written as a negated range test so that NaN, which fails both comparisons, throws too. It
    // must precede the cast, because converting an out-of-range double to int16_t is undefined.
    if (!(scaled >= -32768.0 && scaled <= 32767.0))
        throw ERangeError(Format("Value %f is out of range of hundredths", {value}));
    return static_cast<int16_t>(scaled);
}

namespace {

// A side-car number: an absent or empty key reads as 0, a malformed one fails the import.
double DigNumber(TIniFile& ini, std::string_view key)
{
    const std::string text = Trim(ini.ReadString("Audio", key, ""));
    return text.empty() ? 0.0 : StrToFloat(text);
}

// Maps a level in decibels to percent: anything below -42 is silence, the rest is shifted by 90
// and capped at 100. So -42 gives 48, 0 gives 90, and 10 or more gives 100.
float VolumeFromDb(double db)
{
    return db < -42 ? 0.0f : static_cast<float>(std::min(db + 90, 100.0));
}

}  // namespace

bool ImportDigMarkers(const std::string& mediaFile, TMediaFileRec& element)
{
    const std::filesystem::path sideCar(mediaFile + "_dig");
    std::error_code error;
    // The error code overload turns a failing lookup into a plain false; this line stands outside
    // the try block.
    if (!std::filesystem::is_regular_file(sideCar, error))
        return false;
    try {
        TIniFile ini(sideCar);
        TMixParams& mix = element.Mix;

        // The present title is the default, so without a Title key the bracket cut below is
        // applied to the title the element already has.
        std::string title = Trim(ini.ReadString("Audio", "Title", element.Title.view()));
        if (!title.empty()) {
            // Cuts at the last opening bracket: "Song (a) (b)" becomes "Song (a)".
            const size_t bracket = title.rfind('(');
            if (bracket != std::string::npos)
                title = Trim(title.substr(0, bracket));
            element.Title = title;
        }
        const std::string artist = Trim(ini.ReadString("Audio", "Artist", element.Artist.view()));
        if (!artist.empty())
            element.Artist = artist;

        // Must be settled before the outro and mix-out, which are measured back from the length. A
        // duration of 500 ms or less, or an absent one, keeps the length the caller put into the
        // record.
        const double duration = DigNumber(ini, "msDuration");
        if (duration > 500)
            mix.Length = static_cast<float>(duration / 1000);
        // The side-car counts its markers from the beginning of the file, while mix-in and fade-in
        // are counted from the start point. A marker ahead of the start is lifted to it and gives
        // 0: with a start at 1 s, an intro at 3 s gives 2, a level start at 0.5 s gives 0.
        const double start = DigNumber(ini, "msStartOffset") / 1000;
        mix.Start = static_cast<float>(start);
        mix.MixIn = static_cast<float>(std::max(DigNumber(ini, "msIntro") / 1000, start) - start);
        mix.FadeIn = static_cast<float>(std::max(DigNumber(ini, "msLevelStart") / 1000, start) - start);

        // Unlike the mix-in, the intro stays relative to the beginning of the file. Intros and
        // outros shorter than half a second are dropped to 0.
        double intro = DigNumber(ini, "msVocalStart") / 1000;
        mix.Intro = static_cast<float>(intro < 0.5 ? 0 : intro);
        double outro = mix.Length - DigNumber(ini, "msVocalEnd") / 1000;
        mix.Outro = static_cast<float>(outro < 0.5 ? 0 : outro);

        mix.MixOut = static_cast<float>(mix.Length - DigNumber(ini, "msOutro") / 1000);
        // With length 180, msOutro 175000 and msStopOffset 1000 the mix-out is 5 and the fade 4. A
        // negative result becomes 0.1 s, and 20 s is the upper limit.
        double tail = mix.MixOut - DigNumber(ini, "msStopOffset") / 1000;
        if (tail < 0)
            tail = 0.1;
        mix.FadeOut = mix.Abort = static_cast<float>(std::min(tail, 20.0));

        // The cast drops the fraction, so -41.5 dB (48.5) is stored as 48.
        mix.StartVolume = static_cast<int32_t>(VolumeFromDb(DigNumber(ini, "dbLevelStart")));
        mix.EndVolume = static_cast<int32_t>(VolumeFromDb(DigNumber(ini, "dbLevelStop")));

        // Genre replaces the style without the emptiness test that title and artist get.
        element.Style = ini.ReadString("Audio", "Genre", "");
        mix.NoAutoMix = true;
        return true;
    } catch (const std::exception&) {
        // A malformed number arrives here midway: with a bad msOutro the title, artist, length and
        // start are already the new ones, and NoAutoMix is still the caller's.
        return false;
    }
}

namespace {

// Reads the row the data set stands on and does not move it. Required columns go through
// FieldByName, optional ones through FindField with a null test.
void ReadMix(TDataSet& data, TMixParams& mix)
{
    auto seconds = [&](TField& field) { return static_cast<float>(DaysToSeconds(field.AsDateTime())); };
    TField* size = data.FindField("FSize");
    // FSize takes precedence; FTime has to exist only in a table without FSize.
    mix.Length = seconds(size ? *size : data.FieldByName("FTime"));
    mix.Start = seconds(data.FieldByName("FStartTime"));
    mix.FadeIn = seconds(data.FieldByName("FFadeInLen"));
    mix.FadeOut = seconds(data.FieldByName("FFadeOutLen"));
    mix.MixIn = seconds(data.FieldByName("FMixIn"));
    mix.MixOut = seconds(data.FieldByName("FMixOut"));
    mix.StartVolume = data.FieldByName("FStartVol").AsInteger();
    mix.EndVolume = data.FieldByName("FEndVol").AsInteger();
    TField* noAutoMix = data.FindField("FNoAutoMix");
    // NoAutoMix, Abort and Amplification get a fixed default when their column is absent.
    mix.NoAutoMix = noAutoMix ? noAutoMix->AsBoolean() : true;
    TField* abort = data.FindField("FAbort");
    mix.Abort = abort ? seconds(*abort) : 0.0f;
    TField* amplification = data.FindField("FHAmplif");
    // The column holds hundredths: 250 becomes 2.5.
    mix.Amplification = amplification ? static_cast<float>(amplification->AsInteger() / 100.0) : 0.0f;
    // From here on an absent column leaves the member as it was, so a record reused for several
    // rows can carry over its old intro, outro and liner values.
    if (TField* intro = data.FindField("FIntro"))
        mix.Intro = seconds(*intro);
    if (TField* outro = data.FindField("FOutro"))
        mix.Outro = seconds(*outro);
    if (TField* linerTime = data.FindField("FProtect"))
        mix.LinerTime = seconds(*linerTime);
    if (TField* liner = data.FindField("FNameLiner"))
        mix.Liner = liner->AsString();
    if (TField* linerMute = data.FindField("FMuteLiner"))
        mix.LinerMute = linerMute->AsInteger();
}

}  // namespace

void ReadMixFromTable(TDataSet& table, TMixParams& mix)
{
    ReadMix(table, mix);
}

void ReadMixFromQuery(TDataSet& query, TMixParams& mix)
{
    ReadMix(query, mix);
}

void DrawProgressBar(TImage& image, int32_t restColor, int32_t playedColor, double length, double position,
                     double mark)
{
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0)
        return;
    // The bitmap is reused between calls and replaced only when it is absent or its size no longer
    // matches.
    if (!image.HasPicture() || image.Bitmap().width() != width || image.Bitmap().height() != height)
        image.SetBitmap(QImage(width, height, QImage::Format_RGB32));
    int p = 0;
    int m = 0;
    // A length near zero leaves both columns at 0, which avoids the division and paints the whole
    // bar in the rest colour.
    if (length >= 0.01) {
        p = static_cast<int>(std::trunc(width * position / length));
        // A negative mark takes the position's place, so m equals p and no marked span is drawn.
        m = static_cast<int>(std::trunc(width * (mark >= 0 ? mark : position) / length));
    }
    {
        // The inner block ends the canvas's life before the image is asked to repaint.
        TCanvas canvas(image.Bitmap());
        canvas.Pen.Style = psClear;
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = restColor;
        canvas.FillRect(Rect(std::max(p, 0), 0, width, height));
        // The shared gradient draws its rows with the pen.
        canvas.Pen.Style = psSolid;
        FillGradient(canvas, Rect(0, 0, std::min(p, width), height), playedColor, ScaleColor(playedColor, 0.5));
        // Painted last, because the span covers part of the played gradient (mark before the
        // position) or of the rest (mark after it). With width 100, length 10, position 5 and mark
        // 8 it runs from column 50 to 80.
        if (m != p) {
            const TColor markColor = m < p ? RGB(0xFF, 0x80, 0x80) : RGB(0x80, 0xFF, 0x80);
            FillGradient(canvas, Rect(std::min(m, p), 0, std::min(std::max(m, p), width), height), markColor,
                         ScaleColor(markColor, 0.5));
        }
    }
    image.update();
}
