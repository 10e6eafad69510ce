/*
 * Turns a file path into a playable element and then into an on-air block. GuideElement looks up
 * music files in the station base and otherwise falls back to GuideTagElement; both end in
 * FillGuideFaders, so the chosen mix style replaces any mix found earlier. GuideBlock takes the
 * finished element and settles the kind of its block. The media folders are read from
 * StudioSettings on each call, so a changed setting counts from the next file on.
 */
#include "studio/panels/GuideFiles.h"

#include <algorithm>
#include <filesystem>

#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/media/MediaTags.h"
#include "shared/media/SongCard.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "studio/panels/PanelElements.h"
#include "studio/shell/StudioSettings.h"

namespace {

// Upper case with one kind of separator, so stored and on-disk spellings compare.
std::string Comparable(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return AnsiUpperCase(path);
}

std::string WithoutSeparator(std::string folder)
{
    // Trailing separators go so that cutting the folder off a path leaves the leading one: "/m/"
    // and "/m/A.WAV" give "/A.WAV".
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

}  // namespace

uint16_t GuideFileKind(const std::string& path)
{
    const std::pair<const std::string*, uint16_t> folders[] = {
        {&StudioSettings.Music, etMusic},
        {&StudioSettings.Jingles, etJingle},
        {&StudioSettings.VoiceTracks, etVoiceTrack},
        {&StudioSettings.Effect, etEffect},
        {&StudioSettings.PlayBack, etUnderlay},
    };
    const std::string file = Comparable(path);
    // The order decides for nested folders: a jingle folder inside the music folder yields music.
    for (const auto& [folder, kind] : folders)
        if (file.rfind(Comparable(*folder), 0) == 0)
            return kind;
    return etOutsideFolders;
}

void FillGuideFaders(TMixParams& mix, int mode)
{
    struct Style {
        bool noAutoMix;
        int start, end;
        float fadeIn, mixOut;
    };
    static const Style styles[] = {
        {false, 100, 100, 0, 0.1f}, {true, 100, 100, 0, 0.1f},  {true, 100, 100, 0, 1.0f},
        {true, 80, 50, 0.5f, 2.0f}, {true, 50, 50, 1.0f, 4.0f},
    };
    // Styles begin at -1, hence the added one: mode 2 picks row 3, and a mode of 7 is held to 3
    // and picks row 4.
    const Style& style = styles[std::clamp(mode, -1, 3) + 1];
    // Saved across the blanking below, so callers must set the length before they call.
    const float length = mix.Length;
    mix = TMixParams{};
    mix.Length = length;
    mix.NoAutoMix = style.noAutoMix;
    mix.StartVolume = style.start;
    mix.EndVolume = style.end;
    mix.FadeIn = style.fadeIn;
    mix.MixOut = style.mixOut;
}

bool FindGuideSongInBase(const std::string& path, TMediaFileRec& element)
{
    const std::string music = WithoutSeparator(StudioSettings.Music);
    if (music.empty() || Comparable(path).rfind(Comparable(music), 0) != 0)
        return false;
    // The base stores the path under the music folder with backslashes, from one on.
    std::string stored = path.substr(music.size());
    // With the folder "/srv/music" the file "/srv/music/pop/A.MP3" is looked up as "\pop\A.MP3".
    std::replace(stored.begin(), stored.end(), '/', '\\');
    TQuery query;
    query.SQL.Add("SELECT * FROM " + Quoted(kBaseSongTable) + " WHERE FPath = :p");
    // Passed as a parameter, so a quote in a file name cannot break the statement.
    query.ParamByName("p").SetAsString(stored);
    query.Open();
    if (query.Eof())
        return false;
    TSongCard card;
    TSongRecordReader(query).Read(card);
    element = card.Element;
    // Set after the card is copied, so the full path and the kind win over what the card held.
    element.Path = MediaFilePath(StudioSettings.Music, query.FieldByName("FPath").AsString());
    element.Kind = etMusic;
    return true;
}

TMediaFileRec GuideElement(const std::string& path, int mode, double length)
{
    TMediaFileRec song;
    // The base is asked last and for music files only, so other files need no query.
    if (path.empty() || GuideFileKind(path) != etMusic || !FindGuideSongInBase(path, song))
        return GuideTagElement(path, mode, length);
    song.Mix.Length = float(length);
    FillGuideFaders(song.Mix, mode);
    return song;
}

TMediaFileRec GuideTagElement(const std::string& path, int mode, double length)
{
    TMediaFileRec element;
    if (path.empty())
        return element;
    element.Path = path;
    element.Kind = GuideFileKind(path);
    ID3TAGs tags;
    const bool tagged = ZMReadTag(path, tags);
    // Trimmed first, so a tag of blanks counts as missing and takes the default below.
    const std::string title = tagged ? Trim(tags.Title) : std::string();
    const std::string artist = tagged ? Trim(tags.Artist) : std::string();
    const std::string style = tagged ? Trim(tags.Genre) : std::string();
    element.Title =
        (title.empty() ? std::filesystem::path(path).stem().string() : title).substr(0, 64);
    element.Artist = artist.empty() ? std::string("-?UNKNOWN?-") : artist.substr(0, 64);
    element.Style = style.empty() ? std::string("-?Guide?-") : style.substr(0, 48);
    element.Category = "-?Guide?-";
    element.Mood = "-?Guide?-";
    element.Sex = "-?Guide?-";
    element.Language = "-?Guide?-";
    element.Mix.Length = float(length);
    FillGuideFaders(element.Mix, mode);
    return element;
}

TAirBlockPtr GuideBlock(const TMediaFileRec& element,
                        const std::function<bool(uint16_t& kind)>& askKind)
{
    // GuideFileSeconds gives 0 for a file it cannot decode, and such a file ends here.
    if (element.Path.empty() || element.Mix.Length <= 0)
        return nullptr;
    // A copy, so the presenter's answer is not kept in the caller's element and the next call asks
    // again.
    TMediaFileRec chosen = element;
    if (chosen.Kind == etOutsideFolders) {
        uint16_t kind = etMusic;
        // An empty askKind counts as a cancel.
        if (!askKind || !askKind(kind))
            return nullptr;
        chosen.Kind = kind;
    }
    // These four kinds serve as the block kind as they are; any other becomes a song block.
    const bool own = chosen.Kind == etVoiceTrack || chosen.Kind == etJingle ||
                     chosen.Kind == etEffect || chosen.Kind == etUnderlay;
    return PanelElementBlock(own ? chosen.Kind : uint16_t(abSong), chosen);
}
