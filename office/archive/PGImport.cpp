/*
 * Turns the scheduler's rows into candidates in memory first and touches the station's tables in a
 * later, separate step. ReadPGSongs makes three passes: it builds candidates from the songs, then
 * replaces their categories, then lays the mapped sound codes over them, so a later pass wins over
 * an earlier one. StorePGSongs inserts the result and StorePGCategories then collects names from
 * the song table, which is why it has to run second. Upper-case paths relative to the music or
 * jingles folder tie the steps together: they detect known songs, drop repeats and find the rows
 * to take out after a failure.
 */
#include "office/archive/PGImport.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>

#include "office/library/SongDefaultMix.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ExpTxtPG.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace fs = std::filesystem;

// The order decides which name MissingPGTable reports when several files are absent: an empty
// folder gives "Song.db".
const std::array<const char*, 8> kPGTables = {"Song.db",
                                              "SoundCodeFamily.db",
                                              "SongCategoryFolderPacket.DB",
                                              "SongSongSoundCode.DB",
                                              "Category.DB",
                                              "Mood.DB",
                                              "SoundCode.DB",
                                              "Folder.DB"};

// The index is the slot number that TPGMapping, SlotField and SlotLength use, so the captions must
// keep this order.
const std::array<const char*, kPGSlots> kPGSlotCaptions = {"Стиль",  "Язык",       "Пол",
                                                           "Альбом", "Настроение", "Категория"};

namespace {

// Stands in the station's tables for an empty artist, title, style, sex or language.
constexpr const char* Unknown = "-?UNKNOWN?-";
// The doubled apostrophe is part of the written text. ReadPGMapping skips the first line without
// comparing it, so other headers are accepted too.
constexpr const char* MappingHeader = "[Don''t change this file!]";

std::string Table(const fs::path& folder, const char* name)
{
    return Quoted((folder / name).string());
}

// The length is counted with CharCount and not with size(), so a letter that takes several bytes
// counts once and is not split.
std::string Cut(const std::string& text, size_t length)
{
    return CharCount(text) > length ? CharLeft(text, length) : text;
}

// The paths are folded to upper case because candidate paths are, and the set lookup in
// ReadPGSongs compares exactly.
std::set<std::string> UpperPaths(int table)
{
    TQuery q;
    q.SQL.Add("SELECT FPath FROM " + Quoted(table));
    q.Open();
    std::set<std::string> paths;
    for (; !q.Eof(); q.Next())
        paths.insert(AnsiUpperCase(q.Fields(0).AsString()));
    return paths;
}

// With the error_code form a failed disk query gives false instead of an exception, so one
// unreadable place does not end the import.
bool IsFolder(const std::string& stored)
{
    std::error_code error;
    return !stored.empty() && fs::is_directory(ResolveStoredPath(stored), error);
}

// Text of two characters or less, such as a bare "D:", is refused before the disk is asked.
bool IsFile(const std::string& stored)
{
    std::error_code error;
    return stored.size() > 2 && fs::is_regular_file(ResolveStoredPath(stored), error);
}

// Exactly one backslash ends up between the parts, whatever the inputs carry: "D:\MUSIC\" and
// "\ONE.MP3" give "D:\MUSIC\ONE.MP3". An empty folder gives "\ONE.MP3".
std::string JoinOne(std::string folder, std::string name)
{
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    while (!name.empty() && name.front() == '\\')
        name.erase(0, 1);
    return folder + "\\" + name;
}

// The song's file as the scheduler names it.
std::string PGPath(std::string location, std::string name)
{
    location = AnsiUpperCase(location);
    name = AnsiUpperCase(name);
    // Without a file name the location is taken as the whole path, less one closing backslash.
    if (name.empty()) {
        if (!location.empty() && location.back() == '\\')
            location.pop_back();
        return location;
    }
    // A location that is no existing folder is still put before the name, with a backslash added
    // if it lacks one. An empty location leaves the name as it is, so a full path held in the name
    // survives.
    if (IsFolder(location))
        return JoinOne(location, name);
    if (!location.empty() && location.back() != '\\')
        location += '\\';
    return location + name;
}

// The part of `path` under `folder` (both upper case), with its leading backslash; empty when
// the path does not lie in that folder. A folder of a longer name ("\MUSIC2" for "\MUSIC") is
// not the folder.
std::string UnderFolder(const std::string& path, std::string folder)
{
    folder = AnsiUpperCase(folder);
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    // The length test rejects the folder itself, with or without a closing backslash, and keeps
    // the index after it in range. For "D:\MUSIC\ONE.MP3" and "D:\MUSIC" the result is "\ONE.MP3".
    // Only the folder is folded here, so the caller must pass an upper-case path.
    if (folder.empty() || !path.starts_with(folder) || path.size() <= folder.size() + 1 ||
        path[folder.size()] != '\\')
        return {};
    return path.substr(folder.size());
}

// Joins the whole seconds and the milliseconds of two columns: 12 and 500 give 12.5.
double Seconds(TQuery& q, const char* seconds, const char* ms)
{
    return q.FieldByName(seconds).AsFloat() + q.FieldByName(ms).AsFloat() / 1000.0;
}

// Null means the song was refused, was in the base already, or shares its file with an earlier
// candidate that has another id. The pointer goes into the vector, so it is used only after the
// list has stopped growing.
TPGCandidate* FirstOf(std::vector<TPGCandidate>& candidates, int songId)
{
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const TPGCandidate& c) { return c.SongId == songId; });
    return found == candidates.end() ? nullptr : &*found;
}

// The pointer lets one loop in ReadPGSongs write to whichever field a slot stands for. The caller
// must test for null.
std::string* SlotField(TPGCandidate& candidate, int slot)
{
    switch (slot) {
        case 0:
            return &candidate.Style;
        case 1:
            return &candidate.Language;
        case 2:
            return &candidate.Sex;
        case 4:
            return &candidate.Mood;
        case 5:
            return &candidate.Category;
        default:
            return nullptr;  // the album has no field in the song base
    }
}

size_t SlotLength(int slot)
{
    return slot == 1 || slot == 2 ? 32 : 48;
}

std::string OrUnknown(const std::string& text)
{
    return text.empty() ? Unknown : text;
}

void SetTime(TQuery& q, const char* param, double seconds)
{
    q.ParamByName(param).SetAsTime(SecondsToDateTime(seconds));
}

// Category and mood go in as they are, even when empty, while the other texts fall back to the
// unknown mark. That mark is ordinary text to StorePGCategories, which adds it to the names like
// any other value.
void AppendSong(const TPGCandidate& c, TDateTime today)
{
    TQuery q;
    q.SQL.Add("INSERT INTO " + Quoted(kBaseSongTable) +
              " (FCategory, FPath, FArtist, FName, FStyle, FMood, FSex, FLanguage, FTime, FIntro,"
              " FOutro, FProtect, FStartTime, FAbort, FFadeInLen, FFadeOutLen, FMixOut, FMixIn,"
              " FStartVol, FEndVol, FDateAdd, FNoAutoMix) VALUES (:cat, :path, :artist, :name,"
              " :style, :mood, :sex, :lang, :time, :intro, :outro, :protect, :start, :abort,"
              " :fadein, :fadeout, :mixout, :mixin, :startvol, :endvol, :added, :noauto)");
    q.ParamByName("cat").SetAsString(c.Category);
    // The upper-case form must match what UpperPaths compares and what DeleteByPath looks for.
    q.ParamByName("path").SetAsString(AnsiUpperCase(c.Path));
    q.ParamByName("artist").SetAsString(OrUnknown(c.Artist));
    q.ParamByName("name").SetAsString(OrUnknown(c.Title));
    q.ParamByName("style").SetAsString(OrUnknown(c.Style));
    q.ParamByName("mood").SetAsString(c.Mood);
    q.ParamByName("sex").SetAsString(OrUnknown(c.Sex));
    q.ParamByName("lang").SetAsString(OrUnknown(c.Language));
    SetTime(q, "time", c.Mix.Length);
    SetTime(q, "intro", c.Mix.Intro);
    SetTime(q, "outro", c.Mix.Outro);
    SetTime(q, "protect", c.Mix.LinerTime);
    SetTime(q, "start", c.Mix.Start);
    SetTime(q, "abort", c.Mix.Abort);
    SetTime(q, "fadein", c.Mix.FadeIn);
    SetTime(q, "fadeout", c.Mix.FadeOut);
    SetTime(q, "mixout", c.Mix.MixOut);
    SetTime(q, "mixin", c.Mix.MixIn);
    q.ParamByName("startvol").SetAsInteger(c.Mix.StartVolume);
    q.ParamByName("endvol").SetAsInteger(c.Mix.EndVolume);
    q.ParamByName("added").SetAsDate(today);
    q.ParamByName("noauto").SetAsBoolean(c.Mix.NoAutoMix);
    q.ExecSQL();
}

// The category becomes the jingle's group. Artist, style, mood, sex, language, intro and outro
// have no column in this statement and are dropped.
void AppendJingle(const TPGCandidate& c)
{
    TQuery q;
    q.SQL.Add("INSERT INTO " + Quoted(kJinglesTable) +
              " (FGroup, FName, FPath, FTime, FStartVol, FEndVol, FStartTime, FFadeInLen,"
              " FFadeOutLen, FMixOut, FMixIn, FNoAutoMix) VALUES (:group, :name, :path, :time,"
              " :startvol, :endvol, :start, :fadein, :fadeout, :mixout, :mixin, :noauto)");
    q.ParamByName("group").SetAsString(c.Category);
    q.ParamByName("name").SetAsString(OrUnknown(c.Title));
    q.ParamByName("path").SetAsString(AnsiUpperCase(c.Path));
    SetTime(q, "time", c.Mix.Length);
    q.ParamByName("startvol").SetAsInteger(c.Mix.StartVolume);
    q.ParamByName("endvol").SetAsInteger(c.Mix.EndVolume);
    SetTime(q, "start", c.Mix.Start);
    SetTime(q, "fadein", c.Mix.FadeIn);
    SetTime(q, "fadeout", c.Mix.FadeOut);
    SetTime(q, "mixout", c.Mix.MixOut);
    SetTime(q, "mixin", c.Mix.MixIn);
    q.ParamByName("noauto").SetAsBoolean(c.Mix.NoAutoMix);
    q.ExecSQL();
}

// Removes every row with this path, so it undoes an insert properly only when the path was absent
// before.
void DeleteByPath(int table, const std::string& path)
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + Quoted(table) + " WHERE FPath = :path");
    q.ParamByName("path").SetAsString(AnsiUpperCase(path));
    q.ExecSQL();
}

}  // namespace

std::string MissingPGTable(const fs::path& folder)
{
    for (const char* table : kPGTables)
        if (!IsFile((folder / table).string()))
            return table;
    return {};
}

// The sort by id fixes the positions that the mapping file stores. Families 20 "Language" and 10
// "Gender" come out as position 0 for Gender and 1 for Language, in whatever order the table holds
// them.
std::vector<TPGFamily> LoadPGFamilies(const fs::path& folder)
{
    TQuery q;
    q.SQL.Add("SELECT SCFamilyID, SCFamily FROM " + Table(folder, "SoundCodeFamily.db") +
              " ORDER BY SCFamilyID");
    q.Open();
    std::vector<TPGFamily> families;
    for (; !q.Eof(); q.Next())
        families.push_back({q.Fields(0).AsInteger(), Cut(q.Fields(1).AsString(), 40)});
    return families;
}

TPGMapping ReadPGMapping(const fs::path& file)
{
    TPGMapping mapping;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // The header line is read and dropped; a missing or empty file ends here with every slot
    // empty.
    if (!std::getline(in, line))
        return mapping;
    // The line number is the slot number. A file that ends early leaves the remaining slots empty.
    for (auto& slot : mapping) {
        if (!std::getline(in, line))
            break;
        const std::string text = Trim(line);
        size_t at = 0;
        // Numbers are taken as long as a digit stands right after the previous separator: "3,4x"
        // gives 3 and 4, "abc" gives nothing. The bound on value stops the number at six digits,
        // so it cannot overflow an int.
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            int value = 0;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
                   value < 100000)
                value = value * 10 + (text[at++] - '0');
            slot.push_back(value);
            ++at;  // the character that ends the number
        }
    }
    return mapping;
}

bool WritePGMapping(const fs::path& file, const TPGMapping& mapping)
{
    std::vector<std::string> lines{MappingHeader};
    // An empty slot still writes its line, otherwise the slots after it would move up when read
    // back.
    for (const auto& slot : mapping) {
        std::string line;
        for (const int position : slot)
            line += std::to_string(position) + " ";
        lines.push_back(line);
    }
    return WriteExpTxtPGFile(file, lines).empty();
}

TPGImport ReadPGSongs(const TPGImportInput& input,
                      const std::function<void(const std::string&, int)>& progress)
{
    TPGImport result;
    // Both path lists are read once, before the loop, and `taken` adds the paths accepted during
    // this run.
    const std::set<std::string> songs = UpperPaths(kBaseSongTable);
    const std::set<std::string> jingles = UpperPaths(kJinglesTable);
    std::set<std::string> taken;
    const fs::path& folder = input.Folder;

    progress("Загрузка базы Power Gold", 0);
    TQuery q;
    // The joins drop a song that has no category or no known mood, and return a song once for each
    // of its categories. The sort sets the order of both result lists.
    q.SQL.Add("SELECT Song.*, Cat.CatName, MoodDB.Mood FROM " + Table(folder, "Song.db") +
              " Song, " + Table(folder, "SongCategoryFolderPacket.DB") + " Comm, " +
              Table(folder, "Mood.DB") + " MoodDB, " + Table(folder, "Category.DB") +
              " Cat WHERE Comm.SongID = Song.SongID AND MoodDB.MoodID = Song.MoodID"
              " AND Cat.CategoryID = Comm.CategoryID ORDER BY Cat.CatName, Song.SongTitle");
    q.Open();
    // At least 1, because the percentage below divides by it.
    const int rows = std::max(q.RecordCount(), 1);
    for (; !q.Eof(); q.Next()) {
        const std::string title = Cut(q.FieldByName("SongTitle").AsString(), 64);
        const std::string artist = Cut(q.FieldByName("SongArtistDisplayText").AsString(), 64);
        const std::string category = Cut(q.FieldByName("CatName").AsString(), 48);
        std::string path = PGPath(q.FieldByName("SongHDLocation").AsString(),
                                  q.FieldByName("SongFileName").AsString());
        // Captures by reference, so the listed path is the one reached at the moment of refusal,
        // including the music folder once it has been put in front.
        const auto refuse = [&](const char* reason) {
            result.Refused.push_back({title, artist, category, reason, path});
        };
        if (CharCount(path) < 3) {
            refuse("Не в папке музыки/джинглов");
            continue;
        }
        // A path that leads to no file and has no drive letter is tried under the music folder:
        // "\ONE.MP3" becomes "D:\MUSIC\ONE.MP3". It is folded again because the folder setting may
        // be in mixed case and UnderFolder expects upper case.
        if (!IsFile(path))
            path = AnsiUpperCase(path.size() > 1 && path[1] == ':' ? path
                                                                   : JoinOne(input.Music, path));
        // With the check off, a missing file passes as long as its path lies under one of the two
        // folders.
        if (input.CheckFiles && !IsFile(path)) {
            refuse("Файл отсутствует");
            continue;
        }
        TPGCandidate c;
        // Jingles are tried first, so a jingles folder lying inside the music folder still yields
        // jingles.
        c.Path = UnderFolder(path, input.Jingles);
        c.Jingle = !c.Path.empty();
        if (!c.Jingle)
            c.Path = UnderFolder(path, input.Music);
        if (c.Path.empty()) {
            refuse("Не в папке музыки/джинглов");
            continue;
        }
        // A song in several categories is one file: it becomes one candidate.
        if ((c.Jingle ? jingles : songs).contains(c.Path) || !taken.insert(c.Path).second)
            continue;
        c.SongId = q.FieldByName("SongID").AsInteger();
        c.Title = title;
        c.Artist = artist;
        c.Category = category;
        c.Mood = Cut(q.FieldByName("Mood").AsString(), 48);
        // The defaults must be loaded before the lines below, which overwrite part of them.
        // Fade-in, mix-in and the volumes are not set there and keep what this call leaves.
        LoadDefaultMix(c.Jingle ? 5 : 0, c.Mix);
        // 3 minutes and 30 seconds give 210.
        c.Mix.Length = static_cast<float>(q.FieldByName("SongRunTimeMins").AsFloat() * 60 +
                                          q.FieldByName("SongRunTimeSecs").AsFloat());
        c.Mix.Start = static_cast<float>(Seconds(q, "SongCueTimeSeconds", "SongCueTimeMS"));
        c.Mix.MixOut = static_cast<float>(Seconds(q, "SongEndSeconds", "SongEndMS"));
        c.Mix.FadeOut = c.Mix.MixOut;
        // The first of the three intro times that is not zero is used; if all are zero the intro
        // stays 0.
        double intro = Seconds(q, "SongIntro1Seconds", "SongIntro1MS");
        if (intro == 0)
            intro = Seconds(q, "SongIntro2Seconds", "SongIntro2MS");
        if (intro == 0)
            intro = Seconds(q, "SongIntro3Seconds", "SongIntro3MS");
        c.Mix.Intro = static_cast<float>(intro);
        c.Mix.Abort = 2.0F;
        c.Mix.Outro = 0;
        c.Mix.LinerTime = 0;
        c.Mix.NoAutoMix = true;
        result.Candidates.push_back(std::move(c));
        // Reported at each hundredth candidate, not row: 200 candidates out of 400 rows give 51.
        // The empty text marks a step within the current stage.
        if (result.Candidates.size() % 100 == 0)
            progress("", static_cast<int>(result.Candidates.size() * 100 / rows + 1));
    }
    // With nothing to complete, the two remaining queries are skipped; the refused songs are still
    // returned.
    if (result.Candidates.empty())
        return result;

    progress("Загрузка категорий и папок Power Gold", 0);
    TQuery folders;
    // Replaces the plain category name with category and folder, as in "Hits_Gold". When a song
    // has several such rows the last one read stays, and a song without a folder row keeps the
    // plain name.
    folders.SQL.Add(
        "SELECT Comm.SongID, Cat.CatName, Fold.FolderName FROM " +
        Table(folder, "SongCategoryFolderPacket.DB") + " Comm, " + Table(folder, "Category.DB") +
        " Cat, " + Table(folder, "Folder.DB") +
        " Fold WHERE Cat.CategoryID = Comm.CategoryID AND Fold.FolderID = Comm.FolderID");
    folders.Open();
    for (; !folders.Eof(); folders.Next())
        if (TPGCandidate* c = FirstOf(result.Candidates, folders.Fields(0).AsInteger()))
            c->Category =
                Cut(folders.Fields(1).AsString() + "_" + folders.Fields(2).AsString(), 48);

    progress("Загрузка свойств песен", 0);
    TQuery codes;
    codes.SQL.Add(
        "SELECT Prog.SongID, Prog.SCFamilyID, Sprav.SCName FROM " +
        Table(folder, "SongSongSoundCode.DB") + " Prog, " + Table(folder, "SoundCodeFamily.db") +
        " Fam, " + Table(folder, "SoundCode.DB") +
        " Sprav WHERE Fam.SCFamilyID = Prog.SCFamilyID AND Sprav.SoundCodeID = Prog.SoundCodeID");
    codes.Open();
    for (; !codes.Eof(); codes.Next()) {
        TPGCandidate* c = FirstOf(result.Candidates, codes.Fields(0).AsInteger());
        if (!c)
            continue;
        const int familyId = codes.Fields(1).AsInteger();
        const std::string name = codes.Fields(2).AsString();
        // The mapping holds list positions while the code row holds a family id, so each position
        // is translated through Families. With Mapping[1] = {1} and family 20 in position 1, a
        // code of family 20 sets the language. One family may feed several slots, a later code
        // replaces an earlier one, and a mapped mood or category replaces the value set by the
        // passes above.
        for (int slot = 0; slot < kPGSlots; ++slot)
            for (const int position : input.Mapping[static_cast<size_t>(slot)])
                // A position outside the family list (the families changed since the mapping
                // was written) maps nothing.
                if (position >= 0 && position < static_cast<int>(input.Families.size()) &&
                    input.Families[static_cast<size_t>(position)].Id == familyId)
                    if (std::string* field = SlotField(*c, slot))
                        *field = Cut(name, SlotLength(slot));
    }
    return result;
}

// Expects candidates whose paths are not in the tables yet, as ReadPGSongs returns them. An
// exception from `progress` is handled like a failed insert.
void StorePGSongs(const std::vector<TPGCandidate>& candidates,
                  const std::function<void(const std::string&, int)>& progress)
{
    const TDateTime today = Date();
    // A row is noted after its insert succeeded, so the undo covers just what was really added.
    // The pointers refer to the caller's list, which stays unchanged during the call.
    std::vector<const TPGCandidate*> written;
    try {
        progress("Запись обновлений в базу песен Zelmora", 1);
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (i % 50 == 0)
                progress("", static_cast<int>(i * 100 / candidates.size() + 1));
            if (!candidates[i].Jingle) {
                AppendSong(candidates[i], today);
                written.push_back(&candidates[i]);
            }
        }
        progress("Запись обновлений в базу джинглов Zelmora", 1);
        for (const TPGCandidate& c : candidates)
            if (c.Jingle) {
                AppendJingle(c);
                written.push_back(&c);
            }
    } catch (...) {
        // The new paths were not in the base before: taking them out leaves it as it was.
        for (const TPGCandidate* c : written)
            DeleteByPath(c->Jingle ? kJinglesTable : kBaseSongTable, c->Path);
        throw;
    }
}

void StorePGCategories(const std::function<void(const std::string&, int)>& progress)
{
    // The position in this list is the FType stored in UseStyle: 0 category, 1 style, 2 mood, 3
    // language, 4 sex. Reordering it would file new names under the wrong type.
    const struct {
        const char* column;
        const char* text;
        int percent;
    } kinds[] = {{"FCategory", "Синхронизация категорий", 5},
                 {"FStyle", "Синхронизация стилей", 25},
                 {"FMood", "Синхронизация настроений", 50},
                 {"FLanguage", "Синхронизация языков", 75},
                 {"FSex", "Синхронизация пола исполнителей", 95}};
    for (int type = 0; type < 5; ++type) {
        progress(kinds[type].text, kinds[type].percent);
        std::set<std::string> names;
        TQuery known;
        known.SQL.Add("SELECT FName FROM " + Quoted(kUseStyleTable) + " WHERE FType = :type");
        known.ParamByName("type").SetAsInteger(type);
        known.Open();
        for (; !known.Eof(); known.Next())
            names.insert(known.Fields(0).AsString());
        TQuery values;
        // The column name is joined into the text because a parameter can stand only for a value.
        // The whole song table is read, so names of songs that were there before the import are
        // added too.
        values.SQL.Add(std::string("SELECT DISTINCT ") + kinds[type].column + " FROM " +
                       Quoted(kBaseSongTable));
        values.Open();
        for (; !values.Eof(); values.Next()) {
            const std::string value = values.Fields(0).AsString();
            // The insert into the set both tests and records the name, so a value cannot be added
            // twice. The comparison is exact: "Hits_Gold" is new beside "hits_gold".
            if (value.empty() || !names.insert(value).second)
                continue;
            TQuery add;
            // A category row also needs its slipping and protection columns filled; the other
            // types store just the name and the type.
            if (type == 0)
                add.SQL.Add("INSERT INTO " + Quoted(kUseStyleTable) +
                            " (FName, FType, FSlipping, FSlipDate, FCategorySlip, FProtectName)"
                            " VALUES (:name, 0, 100, 0, \"\", \"Default\")");
            else
                add.SQL.Add("INSERT INTO " + Quoted(kUseStyleTable) +
                            " (FName, FType) VALUES (:name, :type)");
            add.ParamByName("name").SetAsString(value);
            // The category statement has its type written in and no :type parameter to set.
            if (type != 0)
                add.ParamByName("type").SetAsInteger(type);
            add.ExecSQL();
        }
    }
}
