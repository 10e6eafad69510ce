/*
 * Stores an element's description in an INI file beside its audio file and reads it back. Saving
 * resolves the audio file, removes the previous side-car and writes the common keys through
 * WriteBase; a song card then adds its own keys in a second pass. Loading mirrors this with
 * ReadBase and the same key tables, filling in defaults for missing keys. Saving reports failure
 * as false, while loading returns false only when there is no side-car.
 */
#include "shared/media/FileInfo.h"

#include <cmath>
#include <limits>
#include <span>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "shared/Engine.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view InfoSuffix = "_zmfi";
constexpr std::string_view BaseSection = "FileInfo";
constexpr std::string_view AudioSection = "Audio";

// Ties a key to a field through a member pointer, so writing and reading share one table. With
// removedWhenZero a time that rounds to 0 or less is not stored and reads back as 0; a mix-in of
// -0.5 s therefore returns as 0.
struct TimeKey {
    const char* key;
    float TMixParams::*field;
    bool removedWhenZero;
};
const TimeKey TimeKeys[] = {
    {"msDuration", &TMixParams::Length, false}, {"msStart", &TMixParams::Start, false},
    {"msFadeIn", &TMixParams::FadeIn, false},   {"msLedge", &TMixParams::MixIn, true},
    {"msMix", &TMixParams::MixOut, false},      {"msFadeOut", &TMixParams::FadeOut, false},
};
// Kept apart from the first table because WriteBase writes the two volumes between them.
const TimeKey LaterTimeKeys[] = {
    {"msIntro", &TMixParams::Intro, true}, {"msOutro", &TMixParams::Outro, true}, {"msAbort", &TMixParams::Abort, true}};

// A failed write of one key ends the whole write.
struct WriteFailed {};

int RoundedMs(double seconds)
{
    // Rounds to the nearest millisecond, so 2.3f is stored as 2300.
    const double ms = std::nearbyint(seconds * 1000.0);
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well; converting such a value to int would be undefined.
    if (!(ms >= std::numeric_limits<int>::min() && ms <= std::numeric_limits<int>::max()))
        throw WriteFailed{};
    return static_cast<int>(ms);
}

void WriteTime(TIniFile& ini, const TimeKey& key, const TMixParams& mix)
{
    const int ms = RoundedMs(mix.*key.field);
    if (key.removedWhenZero && ms <= 0)
        ini.DeleteKey(AudioSection, key.key);
    else
        ini.WriteInteger(AudioSection, key.key, ms);
}

// A value equal to its fallback needs no key, since reading supplies the same fallback. The
// fallback given here must therefore match the one used for reading.
void WriteOrRemove(TIniFile& ini, const char* key, std::string_view value, std::string_view fallback = {})
{
    if (value == fallback)
        ini.DeleteKey(BaseSection, key);
    else
        ini.WriteString(BaseSection, key, value);
}

bool WriteBase(const fs::path& sideCar, const TMediaFileRec& e)
{
    try {
        TIniFile ini(sideCar);
        ini.WriteString(BaseSection, "Title", e.Title.view());
        WriteOrRemove(ini, "Artist", e.Artist.view());
        ini.WriteString(BaseSection, "Category", e.Category.view());
        const TMixParams& m = e.Mix;
        for (const TimeKey& key : TimeKeys)
            WriteTime(ini, key, m);
        ini.WriteInteger(AudioSection, "VStartP", m.StartVolume);
        ini.WriteInteger(AudioSection, "VEndP", m.EndVolume);
        for (const TimeKey& key : LaterTimeKeys)
            WriteTime(ini, key, m);
        ini.WriteBool(AudioSection, "DAM", m.NoAutoMix);
        const double hundredths = std::nearbyint(m.Amplification * 100.0);
        // ReadBase narrows this key to 16 bits, so a larger value would come back changed. With
        // hundredths the range is -327.68 to 327.67.
        if (hundredths < -32768 || hundredths > 32767)
            return false;
        ini.WriteInteger(AudioSection, "Amplif", static_cast<int>(hundredths));
        return true;
    } catch (const WriteFailed&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// The side-car of an existing audio file, spelled after the file's name on disk; empty
// when the audio file is missing.
fs::path SideCarForWriting(const std::string& folder, const std::string& path)
{
    const fs::path audio = MediaFileOnDisk(folder, path);
    std::error_code error;
    // A side-car is written only for an audio file that exists.
    if (!fs::is_regular_file(audio, error))
        return {};
    fs::path sideCar = GetExactFileName(audio);
    // Appends to the name itself, without a separator or a new extension: a.wav becomes
    // a.wav_zmfi.
    sideCar += InfoSuffix;
    // Starting afresh keeps keys of an earlier save from surviving; after SaveFileInfo the
    // side-car has no song keys such as Style. It also means the old contents are gone even if the
    // write then fails. A side-car that does not exist yet is no error.
    fs::remove(sideCar, error);
    return sideCar;
}

fs::path SideCarForReading(const std::string& folder, const std::string& path)
{
    const std::string stored = folder.empty() ? path : ExcludeBackslash(folder) + path;
    // The suffix is added before the path is resolved, so the side-car itself is looked up and the
    // audio file need not exist.
    const fs::path sideCar = ResolveStoredPath(stored + std::string(InfoSuffix));
    std::error_code error;
    return fs::is_regular_file(sideCar, error) ? sideCar : fs::path();
}

void ReadBase(TIniFile& ini, TMediaFileRec& e)
{
    // The defaults are not all empty: a missing title reads as "-", a missing category as
    // "Default", and a missing DAM key sets the no-automix flag.
    e.Title = ini.ReadString(BaseSection, "Title", "-");
    e.Artist = ini.ReadString(BaseSection, "Artist", "");
    e.Category = ini.ReadString(BaseSection, "Category", "Default");
    TMixParams& m = e.Mix;
    for (const auto& keys : {std::span<const TimeKey>(TimeKeys), std::span<const TimeKey>(LaterTimeKeys)})
        for (const TimeKey& key : keys)
            m.*key.field = static_cast<float>(ini.ReadInteger(AudioSection, key.key, 0) / 1000.0);
    m.StartVolume = ini.ReadInteger(AudioSection, "VStartP", 0);
    m.EndVolume = ini.ReadInteger(AudioSection, "VEndP", 0);
    m.NoAutoMix = ini.ReadBool(AudioSection, "DAM", true);
    m.Amplification = static_cast<float>(static_cast<int16_t>(ini.ReadInteger(AudioSection, "Amplif", 0)) / 100.0);
}

struct SongKey {
    const char* key;
    const char* fallback;
};
// The order is a contract: SaveSongFileInfo lists its values in this order and LoadSongFileInfo
// picks the entries by index 0 to 8. Change all three together. A day part of "*" is the fallback
// and so is not stored.
const SongKey SongKeys[] = {{"Style", ""},    {"Mood", ""},     {"Sex", ""},    {"Temp", ""},     {"Language", ""},
                            {"Composer", ""}, {"Lyric", ""},    {"Source", ""}, {"DayPart", "*"}};

} // namespace

fs::path MediaFileOnDisk(const std::string& folder, const std::string& path)
{
    return ResolveStoredPath(folder.empty() ? path : ExcludeBackslash(folder) + path);
}

// Gives the name as it is spelled on disk, or the path unchanged when no regular file is found
// there.
fs::path GetExactFileName(const fs::path& path)
{
    const fs::path onDisk = ResolveStoredPath(ToStoredPath(path));
    std::error_code error;
    return fs::is_regular_file(onDisk, error) ? onDisk : path;
}

bool SaveFileInfo(const std::string& folder, const TMediaFileRec& element)
{
    const fs::path sideCar = SideCarForWriting(folder, element.Path.str());
    return !sideCar.empty() && WriteBase(sideCar, element);
}

bool SaveSongFileInfo(const std::string& folder, const TSongCard& card)
{
    const TMediaFileRec& e = card.Element;
    const fs::path sideCar = SideCarForWriting(folder, e.Path.str());
    if (sideCar.empty() || !WriteBase(sideCar, e))
        return false;
    try {
        // WriteBase has closed its own TIniFile by now, so this one opens the side-car with the
        // common keys already written and adds to them.
        TIniFile ini(sideCar);
        const std::string_view values[] = {e.Style.view(),       e.Mood.view(),         e.Sex.view(),
                                           e.Tempo.view(),       e.Language.view(),     card.MusicAuthor.view(),
                                           card.LyricsAuthor.view(), card.Source.view(), card.DayPart.view()};
        for (size_t i = 0; i < std::size(SongKeys); ++i)
            WriteOrRemove(ini, SongKeys[i].key, values[i], SongKeys[i].fallback);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Without a side-car the element stays untouched. Its path is needed to find the file and is not
// overwritten by ReadBase. Unlike the save functions this catches nothing, so an exception from
// reading reaches the caller.
bool LoadFileInfo(const std::string& folder, TMediaFileRec& element)
{
    const fs::path sideCar = SideCarForReading(folder, element.Path.str());
    if (sideCar.empty())
        return false;
    TIniFile ini(sideCar);
    ReadBase(ini, element);
    return true;
}

bool LoadSongFileInfo(const std::string& folder, TSongCard& card)
{
    TMediaFileRec& e = card.Element;
    const fs::path sideCar = SideCarForReading(folder, e.Path.str());
    if (sideCar.empty())
        return false;
    TIniFile ini(sideCar);
    ReadBase(ini, e);
    // Uses the fallback of the same table entry that let WriteOrRemove drop the key, so a removed
    // key reads back as the value it stood for.
    auto text = [&](const SongKey& key) { return ini.ReadString(BaseSection, key.key, key.fallback); };
    e.Style = text(SongKeys[0]);
    e.Mood = text(SongKeys[1]);
    e.Sex = text(SongKeys[2]);
    e.Tempo = text(SongKeys[3]);
    e.Language = text(SongKeys[4]);
    card.MusicAuthor = text(SongKeys[5]);
    card.LyricsAuthor = text(SongKeys[6]);
    card.Source = text(SongKeys[7]);
    card.DayPart = text(SongKeys[8]);
    return true;
}
