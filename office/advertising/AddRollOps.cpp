/*
 * Turns audio files that lie under the advertising folder, and that no spot uses yet, into spot
 * rows and in-memory spot records. A caller picks a subfolder, lists its candidates, may sort,
 * measure or edit them, and hands pointers to the chosen ones to the saving step. A candidate
 * holds only its path below the subfolder, so the same subfolder must go with it from listing to
 * saving. Listing reads the catalogue's rolls and saving appends to them, so a later listing on
 * that catalogue passes over the paths just saved.
 */
#include "office/advertising/AddRollOps.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "office/advertising/AdvRollOps.h"
#include "office/advertising/AdvTables.h"
#include "office/library/AddGroups.h"
#include "office/library/LibraryTables.h"
#include "office/library/SongDefaultMix.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/media/FileInfo.h"
#include "shared/media/MediaConversions.h"

namespace fs = std::filesystem;

namespace {

// The width is in characters as CharCount counts them, not in bytes, so Cyrillic text is not
// judged by its size().
std::string Cut(const std::string& text, size_t width)
{
    return CharCount(text) <= width ? text : CharLeft(text, width);
}

}  // namespace

std::string SubfolderOnDisk(const std::string& advFolder, const std::string& subfolder)
{
    return ResolveStoredPath(subfolder, advFolder).string();
}

std::string ClientSubfolder(const std::string& advFolder, const std::string& shortName)
{
    // The short name keeps its own letter case here; CandidatePath upper-cases the whole path
    // later.
    const std::string subfolder = "\\" + shortName + "\\";
    // With an error code, is_directory answers false for a folder it cannot examine instead of
    // throwing.
    std::error_code error;
    // The empty name is tested first: it would build a subfolder of two backslashes, and the
    // client gets the root instead.
    return !shortName.empty() && fs::is_directory(SubfolderOnDisk(advFolder, subfolder), error)
               ? subfolder
               : std::string("\\");
}

// Works on the text of the two paths alone, so the folder need not exist. With the root
// "/data/adv", the folder "/data/adv/Acme" becomes "/DATA/ADV/ACME/", loses "/DATA/ADV/" and comes
// out as "\ACME\".
std::optional<std::string> SubfolderOfFolder(const std::string& advFolder,
                                             const std::string& folder)
{
    const std::string root = UpperCaseText(fs::path(advFolder).lexically_normal().string());
    std::string chosen = UpperCaseText(fs::path(folder).lexically_normal().string());
    // The closing slash lets the advertising folder itself match its own root, which then yields
    // "\", and gives each result its trailing backslash.
    if (chosen.empty() || chosen.back() != '/')
        chosen += '/';
    // Comparing with the slash included keeps a sibling out: "/ADVX/" does not start with "/ADV/",
    // though it does start with "/ADV".
    const std::string rootSlash = root.empty() || root.back() == '/' ? root : root + "/";
    if (root.empty() || chosen.compare(0, rootSlash.size(), rootSlash) != 0)
        return std::nullopt;
    std::string subfolder = "\\" + chosen.substr(rootSlash.size());
    std::replace(subfolder.begin(), subfolder.end(), '/', '\\');
    return subfolder;
}

// The subfolder may come in mixed case, as from ClientSubfolder, so the joined path is upper-cased
// as a whole: "\Acme\" and "NEW.WAV" give "\ACME\NEW.WAV".
std::string CandidatePath(const std::string& subfolder, const TRollCandidate& candidate)
{
    return UpperCaseText(subfolder + candidate.RelPath);
}

std::string CandidateFile(const std::string& advFolder, const std::string& subfolder,
                          const TRollCandidate& candidate)
{
    return SpotFileOnDisk(advFolder, CandidatePath(subfolder, candidate));
}

std::vector<TRollCandidate> ListRollCandidates(
    const TAdvCatalogue& lists, const std::string& advFolder, const std::string& subfolder,
    TDateTime today, const std::function<void(const std::string&, int)>& progress)
{
    auto show = [&](const std::string& text, int percent) {
        if (progress)
            progress(text, percent);
    };
    show("Составление списка файлов", 0);
    // Paths in use are upper-cased to compare equal with the listed ones, and sorted by plain
    // string order because the binary search below relies on that same order.
    std::vector<std::string> used;
    for (const auto& roll : lists.Rolls)
        used.push_back(UpperCaseText(roll->Path));
    std::sort(used.begin(), used.end());
    std::vector<std::string> paths =
        ListMediaFiles(advFolder, SubfolderOnDisk(advFolder, subfolder), true);
    std::erase_if(paths, [&](const std::string& path) {
        return std::binary_search(used.begin(), used.end(), path);
    });
    // The text order for display differs from the byte order of the search above, so this sort
    // serves the result only.
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return AnsiCompareText(a, b) < 0;
    });
    // The listed paths are upper-case, so the prefix must be too, or the comparison in the loop
    // would drop the files.
    const std::string prefix = UpperCaseText(subfolder);
    std::vector<TRollCandidate> candidates;
    for (size_t i = 0; i < paths.size(); ++i) {
        // Reported for every twentieth path to keep the callback cheap: path 20 of 50 reports 40
        // percent. The division is reached only when there is at least one path.
        if (i % 20 == 0)
            show("Добавление новых файлов", static_cast<int>(i * 100 / paths.size()));
        const std::string& path = paths[i];
        if (path.compare(0, prefix.size(), prefix) != 0)
            continue;
        TRollCandidate candidate;
        candidate.RelPath = Cut(path.substr(prefix.size()), 192);
        // The stored path has lost its letter case; asking the disk for the exact name gives the
        // candidate "Fresh Spot" rather than "FRESH SPOT".
        const fs::path file = GetExactFileName(ResolveStoredPath(path, advFolder));
        candidate.Name = Cut(file.stem().string(), 64);
        TMediaFileRec element;
        element.Path = path;
        if (LoadFileInfo(advFolder, element))
            candidate.Mix = element.Mix;
        else
            LoadDefaultMix(etAdvRoll, candidate.Mix);
        // A length from the side-car or the defaults is dropped; saving fills it in from the
        // measured file.
        candidate.Mix.Length = 0;
        // A date that is too early is replaced by today without its time of day. An accepted date
        // keeps its time, which saving strips.
        const TDateTime date = FileDateOf(file.string());
        candidate.Date = date < EarliestRollDate() ? std::floor(today) : date;
        candidates.push_back(std::move(candidate));
    }
    // The closing call carries an empty text and -1, a percentage the loop cannot produce, so a
    // listener can tell the end from progress.
    show("", -1);
    return candidates;
}

// Column 1 sorts by date with the newest first unless Descending is set; other columns sort by
// path. Descending flips the sign test rather than negating the result, so equal items compare as
// not less both ways, as stable_sort requires, and keep their order.
void SortCandidates(std::vector<TRollCandidate>& candidates, const TGridSortState& sort)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const TRollCandidate& a, const TRollCandidate& b) {
                         int c = 0;
                         if (sort.Column == 1)
                             c = a.Date > b.Date ? -1 : (a.Date < b.Date ? 1 : 0);
                         else
                             c = AnsiCompareText(a.RelPath, b.RelPath);
                         return sort.Descending ? c > 0 : c < 0;
                     });
}

// A positive length means the work is done, so a second call neither reads the file again nor
// overwrites a calculated length edited since. A file of 2.3 seconds gets a calculated length of
// 2.5.
void MeasureCandidate(const std::string& advFolder, const std::string& subfolder,
                      TRollCandidate& candidate)
{
    if (candidate.Length > 0)
        return;
    candidate.Length = GetFileDuration(CandidateFile(advFolder, subfolder, candidate));
    candidate.CalcLength = RoundToHalf(candidate.Length);
}

namespace {

// The client of the spot that has the name in any case, or none.
std::optional<std::string> NameOwner(const std::string& name)
{
    TQuery q;
    // Both sides are upper-cased by the database, so "USED" finds a spot called "Used".
    q.SQL.Add("SELECT FClient FROM " + AdvTable(kAdvRollTable) +
              " WHERE UPPER(FName) = UPPER(:Name)");
    q.ParamByName("Name").SetAsString(name);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return q.Fields(0).AsString();
}

// Writes the candidate's values as they stand, so both lengths must be settled before the call.
// The row refers to its client by short name, while the record in memory holds a pointer.
void InsertRollRow(const TAdvClientRec& client, const std::string& path, const TRollCandidate& c)
{
    TQuery q;
    q.SQL.Add("INSERT INTO " + AdvTable(kAdvRollTable) +
              " (FName, FPath, FSize, FCalcSize, FAfterPlay, FInBlock, FChkSize, FClient,"
              " FRecycle, FType, FMode, FAnnouncer, FAuthor, FProducer, FDate, FStartVol,"
              " FEndVol, FStartTime, FFadeInLen, FFadeOutLen, FMixOut, FNoAutoMix, FMixIn,"
              " FRotateCnt, FMakeCost, FMakeOrder, FMakeYear, FDenied)"
              " VALUES (:Name, :Path, :Size, :Calc, 0, 0, 0, :Client, FALSE, :Type, :Mode,"
              " :Announcer, :Author, :Producer, :Date, :StartVol, :EndVol, :Start, :FadeIn,"
              " :FadeOut, :MixOut, :NoAutoMix, :MixIn, 0, 0, 0, 0, :Denied)");
    q.ParamByName("Name").SetAsString(c.Name);
    q.ParamByName("Path").SetAsString(path);
    q.ParamByName("Size").SetAsTime(SecondsToTime(c.Length));
    q.ParamByName("Calc").SetAsTime(SecondsToTime(c.CalcLength));
    q.ParamByName("Client").SetAsString(client.ShortName);
    q.ParamByName("Type").SetAsInteger(c.Type);
    q.ParamByName("Mode").SetAsString(c.Mode);
    q.ParamByName("Announcer").SetAsString(c.Announcer);
    q.ParamByName("Author").SetAsString(c.Author);
    q.ParamByName("Producer").SetAsString(c.Producer);
    // Only the day is stored; the candidate's date may still carry the file's time.
    q.ParamByName("Date").SetAsDate(std::floor(c.Date));
    q.ParamByName("StartVol").SetAsInteger(c.Mix.StartVolume);
    q.ParamByName("EndVol").SetAsInteger(c.Mix.EndVolume);
    q.ParamByName("Start").SetAsTime(SecondsToTime(c.Mix.Start));
    q.ParamByName("FadeIn").SetAsTime(SecondsToTime(c.Mix.FadeIn));
    q.ParamByName("FadeOut").SetAsTime(SecondsToTime(c.Mix.FadeOut));
    q.ParamByName("MixOut").SetAsTime(SecondsToTime(c.Mix.MixOut));
    q.ParamByName("NoAutoMix").SetAsBoolean(c.Mix.NoAutoMix);
    q.ParamByName("MixIn").SetAsTime(SecondsToTime(c.Mix.MixIn));
    q.ParamByName("Denied").SetAsInteger(c.Denied);
    q.ExecSQL();
}

}  // namespace

// Handles each candidate on its own: a refused name adds a message and the loop goes on. The table
// is asked just before each insert, so a namesake saved earlier in the same selection is refused
// as well.
std::vector<std::string> SaveRollCandidates(TAdvCatalogue& lists, TAdvClientRec& client,
                                            const std::string& advFolder,
                                            const std::string& subfolder,
                                            const std::vector<TRollCandidate*>& selected)
{
    std::vector<std::string> messages;
    for (TRollCandidate* candidate : selected) {
        // Passing over saved candidates lets the caller hand in the same selection again, for
        // instance after renaming the refused ones.
        if (candidate->Name.empty() || candidate->Saved)
            continue;
        if (const auto owner = NameOwner(candidate->Name)) {
            messages.push_back("Ролик " + candidate->Name + " уже есть у клиента " + *owner);
            continue;
        }
        // Candidates that were never displayed arrive unmeasured, so the file is read now.
        if (candidate->Length <= 0)
            candidate->Length = GetFileDuration(CandidateFile(advFolder, subfolder, *candidate));
        // A calculated length below one second counts as not set and takes the exact length: an
        // unmeasured file of 1.3 seconds stores 1.3 in both columns.
        if (candidate->CalcLength < 1)
            candidate->CalcLength = candidate->Length;
        const std::string path = CandidatePath(subfolder, *candidate);
        // The row goes in first; if the insert throws, no record is added and the candidate is not
        // marked as saved.
        InsertRollRow(client, path, *candidate);
        auto roll = std::make_unique<TAdvRollRec>();
        // The record points at the caller's client object, which must therefore outlive it.
        roll->Client = &client;
        roll->Name = candidate->Name;
        roll->Mode = candidate->Mode;
        roll->Announcer = candidate->Announcer;
        // The record holds at most 40 characters of the author and producer, while the row was
        // given the full texts.
        roll->Author = Cut(candidate->Author, 40);
        roll->Producer = Cut(candidate->Producer, 40);
        roll->Path = path;
        roll->Type = static_cast<uint8_t>(candidate->Type);
        // The length is set on a copy, so the candidate's own mix stays as listed. The record's
        // size is the air length worked out from this mix, not the plain file length.
        TMixParams mix = candidate->Mix;
        mix.Length = static_cast<float>(candidate->Length);
        roll->Size = AirLength(mix);
        // The record rounds to half a second, while the row took the calculated length as it was.
        roll->CalcSize = RoundToHalf(candidate->CalcLength);
        roll->Date = std::floor(candidate->Date);
        roll->Denied = candidate->Denied;
        // Appended at the end, so the list has to be sorted again before anything relies on its
        // order.
        lists.Rolls.push_back(std::move(roll));
        candidate->Saved = true;
    }
    return messages;
}

// Gives 0, nothing denied, when the station ini cannot be opened or lacks the key. The ini is
// opened and closed within the call, so no handle is kept between calls.
int16_t ReadDefaultDenied()
{
    OpenStationIni();
    const int denied = ZMIni.StationIni ? ZMIni.StationIni->ReadInteger("Rolls", "Denied", 0) : 0;
    CloseStationIni();
    return static_cast<int16_t>(denied);
}

// Without an open station ini the value is dropped silently; the caller gets no sign of it.
void WriteDefaultDenied(int16_t denied)
{
    OpenStationIni();
    if (ZMIni.StationIni)
        ZMIni.StationIni->WriteInteger("Rolls", "Denied", denied);
    CloseStationIni();
}
