/*
 * Looks up elements in the table of their kind and turns a row into a media item: by name, at
 * random, or by rotation through a group. For the rotation the shuffled queue decides the order
 * while the freshly read rows decide which files still belong to the group. A planning draw
 * removes the file at once; a studio draw leaves it at the head until MarkGroupItemUsed reports it
 * played. The folder function and the program's queues are shared by the whole process, and the
 * folder function has to be installed before paths are built.
 */
#include "shared/station/TheQuery.h"

#include <algorithm>

#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/media/MediaTags.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/TablePaths.h"

namespace {

constexpr int KindMask = 0x3F;
constexpr size_t GroupNameChars = 64;
constexpr size_t RandomNameRows = 256;
constexpr size_t MarkedLookAhead = 8;
constexpr uint64_t QueueLifeMs = 7ull * 24 * 3600 * 1000;
constexpr uint64_t ExpiryPeriodMs = 60000;

// A function-local static exists from its first use, so the setter may run at any point of
// start-up.
std::function<std::string(uint16_t)>& MediaFolders()
{
    static std::function<std::string(uint16_t)> folders;
    return folders;
}

// Drops the bits above the low six, then folds the base music kind into songs, so 0x40 | kind and
// plain kind reach the same queue, and kind 16 reaches that of kind 0.
int MaskedKind(int kind)
{
    const int masked = kind & KindMask;
    return masked == etBaseMusic ? etMusic : masked;
}

// The values every kind takes from its row; the abort fade is the fade-out, at least a second.
void ReadElementRow(TDataSet& row, int kind, TMediaFileRec& item)
{
    // Reads the whole mix first, because the lines below overwrite parts of it. A fade-out of 0.5
    // gives an abort fade of 1.0, one of 2.0 gives 2.0.
    ReadMixFromQuery(row, item.Mix);
    item.Mix.Abort = std::max(item.Mix.FadeOut, 1.0f);
    item.Mix.Liner.clear();
    item.Mix.LinerMute = 0;
    item.Mix.LinerTime = 0;
    if (kind != etMusic) {
        item.Mix.Intro = 0;
        item.Mix.Outro = 0;
    }
    // The kind is stored as passed in: Draw hands over the masked kind, the look-ups by name hand
    // over the caller's own value.
    item.Kind = static_cast<uint16_t>(kind);
}

// The names a row gives an element of its kind: spots name their client, songs their artist
// and the other kinds their group.
void ReadElementNames(TDataSet& row, int kind, TMediaFileRec& item)
{
    item.Title = row.FieldByName("FName").AsString();
    // Category has to come from the column ElementGroupColumn names for the same kind, because
    // MarkGroupItemUsed finds the queue again by the item's Category.
    if (kind == etMusic) {
        item.Category = row.FieldByName("FCategory").AsString();
        item.Artist = row.FieldByName("FArtist").AsString();
        item.Mood = row.FieldByName("FMood").AsString();
    } else if (kind == etAdvRoll) {
        item.Category = row.FieldByName("FClient").AsString();
        item.Artist = row.FieldByName("FClient").AsString();
        item.Mood = row.FieldByName("FMode").AsString();
    } else {
        item.Category = row.FieldByName("FGroup").AsString();
        item.Artist = row.FieldByName("FGroup").AsString();
    }
}

}  // namespace

void SetElementMediaFolders(std::function<std::string(uint16_t kind)> folder)
{
    MediaFolders() = std::move(folder);
}

std::string ElementMediaFolder(uint16_t kind)
{
    return MediaFolders() ? MediaFolders()(kind) : std::string();
}

std::string ElementTablePath(uint16_t kind)
{
    const std::string_view table = ElementKindInfo(kind).Table;
    if (table.empty())
        return {};
    // The kind knows its table by name while paths go by number, so the descriptors are searched
    // for the name, ignoring letter case. A name without a descriptor ends in an empty path, like
    // a kind without a table.
    for (int number = 0; number < kTableCount; ++number)
        if (const auto descriptor = GetTableDescriptor(number);
            descriptor && SameText(descriptor->name, table))
            return GetTablePath(number);
    return {};
}

std::string ElementGroupColumn(uint16_t kind)
{
    switch (MaskedKind(kind)) {
        case etMusic:
            return "FCategory";
        case etAdvRoll:
            return "FClient";
        default:
            return "FGroup";
    }
}

TGroupQueues::TGroupQueues(uint32_t seed) : random_(seed) {}

// Both storing and searching cut the name here, so a group name longer than 64 characters still
// finds its own queue.
std::string TGroupQueues::QueueName(const std::string& name)
{
    return CharLeft(name, GroupNameChars);
}

// Binary search, valid as long as queues_ stays sorted by kind and then name. Expects a kind
// already masked by the caller.
int TGroupQueues::Find(int kind, const std::string& name) const
{
    const std::string key = QueueName(name);
    const auto it = std::lower_bound(
        queues_.begin(), queues_.end(), std::make_pair(kind, key),
        [](const TGroupQueue& queue, const std::pair<int, std::string>& k) {
            return queue.Kind != k.first ? queue.Kind < k.first : queue.Name < k.second;
        });
    // lower_bound gives the first queue not below the key, which may be a different one, so both
    // parts are compared again. The comparison is exact: "ids" and "IDS" are two queues.
    if (it == queues_.end() || it->Kind != kind || it->Name != key)
        return -1;
    return static_cast<int>(it - queues_.begin());
}

void TGroupQueues::AddGroupQueue(int kind, const std::string& name)
{
    kind &= KindMask;
    if (Find(kind, name) >= 0)
        return;
    queues_.push_back({QueueName(name), kind, {}});
    // Sorting moves queues about, so an index or a reference to a queue taken before this call no
    // longer holds.
    std::sort(queues_.begin(), queues_.end(), [](const TGroupQueue& a, const TGroupQueue& b) {
        return a.Kind != b.Kind ? a.Kind < b.Kind : a.Name < b.Name;
    });
}

void TGroupQueues::RemoveGroupQueue(int kind, const std::string& name)
{
    if (const int index = Find(kind & KindMask, name); index >= 0)
        queues_.erase(queues_.begin() + index);
}

// Keeps an existing queue and replaces its paths, or adds a new one. Reading the rows leaves the
// query at its end, so callers have to rewind it before using a row.
bool TGroupQueues::FillGroupQueue(TQuery& query, int kind, const std::string& name)
{
    kind &= KindMask;
    int index = Find(kind, name);
    if (index < 0) {
        AddGroupQueue(kind, name);
        index = Find(kind, name);
        if (index < 0)
            return false;
    }
    std::vector<std::string>& paths = queues_[static_cast<size_t>(index)].Paths;
    paths.clear();
    for (query.First(); !query.Eof(); query.Next())
        paths.push_back(AnsiUpperCase(query.FieldByName("FPath").AsString()));
    // A group without rows must not keep an empty queue, or QueueCount would count it.
    if (paths.empty()) {
        RemoveGroupQueue(kind, name);
        return false;
    }
    std::uniform_int_distribution<size_t> pick(0, paths.size() - 1);
    for (size_t i = 0; i < paths.size(); ++i)
        if (const size_t r = pick(random_); r != i)
            std::swap(paths[i], paths[r]);
    return true;
}

std::vector<std::string> TGroupQueues::QueuedPaths(int kind, const std::string& name) const
{
    const int index = Find(kind & KindMask, name);
    return index < 0 ? std::vector<std::string>{} : queues_[static_cast<size_t>(index)].Paths;
}

bool TGroupQueues::LoadItemByKind(uint8_t kind, const std::string& group, TMediaFileRec& item)
{
    return Draw(kind, group, item, false);
}

bool TGroupQueues::NextItemOfGroup(uint8_t kind, const std::string& group, TMediaFileRec& item)
{
    if (!Draw(kind, group, item, true))
        return false;
    FillMissingArtist(item);
    return true;
}

void TGroupQueues::Touch(int index)
{
    queues_[static_cast<size_t>(index)].LastUsed = CurrentClock().TickMs();
}

// The one draw behind both public picks. It opens the group's rows, makes sure a queue exists,
// then tries queue heads until one still has a row. With the queue A, B and A's row moved to
// another group, A is dropped and B is handed out in the same call. Rows added after the shuffle
// wait for the next refill.
bool TGroupQueues::Draw(uint8_t kind, const std::string& group, TMediaFileRec& item, bool keepHead)
{
    // Cleared before the first exit, so a failed draw leaves nothing of an earlier element in the
    // item.
    item = TMediaFileRec{};
    const int masked = MaskedKind(kind);
    const std::string table = ElementTablePath(static_cast<uint16_t>(masked));
    if (table.empty())
        return false;
    TQuery query;
    query.SQL.Add("SELECT * FROM \"" + table + "\" WHERE " +
                  ElementGroupColumn(static_cast<uint16_t>(masked)) + " = :G");
    // The group name is bound as a parameter, so quotes in it cannot break the statement.
    query.ParamByName("G").SetAsString(group);
    query.Open();
    if (Find(masked, group) < 0 && !FillGroupQueue(query, masked, group))
        return false;
    // A queue is refilled at most once per pick: rows whose paths all vanished since the shuffle
    // end the pick instead of refilling for ever.
    bool refilled = false;
    for (;;) {
        // Looked up anew on each pass, because a refill that finds no rows removes the queue.
        const int index = Find(masked, group);
        if (index < 0)
            return false;
        Touch(index);
        std::vector<std::string>& paths = queues_[static_cast<size_t>(index)].Paths;
        if (paths.empty()) {
            if (refilled || !FillGroupQueue(query, masked, group))
                return false;
            refilled = true;
            continue;
        }
        // The queue holds the paths upper-cased; the rows are compared the same way, so a row
        // stored in another letter case is still found.
        const std::string wanted = paths.front();
        // Stops with the query standing on the matching row, which is the row the two Read
        // functions below take their values from.
        for (query.First(); !query.Eof(); query.Next())
            if (AnsiUpperCase(query.FieldByName("FPath").AsString()) == wanted)
                break;
        // A path without a row is dropped even when heads are kept; otherwise the loop would meet
        // it again for ever. The wanted path is a copy, so it survives the erase.
        if (query.Eof() || !keepHead)
            paths.erase(paths.begin());
        if (query.Eof())
            continue;  // the row left the group since the shuffle
        item.Path = ElementMediaFolder(static_cast<uint16_t>(masked)) + wanted;
        ReadElementNames(query, masked, item);
        ReadElementRow(query, masked, item);
        return true;
    }
}

// Compares in the form the queue holds: upper-cased and without the media folder. With the folder
// "J:", the path "j:\Id1.wav" becomes "\ID1.WAV". An item whose group has no queue changes
// nothing.
void TGroupQueues::MarkGroupItemUsed(const TMediaFileRec& item)
{
    const int kind = MaskedKind(item.Kind);
    const int index = Find(kind, item.Category.str());
    if (index < 0)
        return;
    const std::string folder = AnsiUpperCase(ElementMediaFolder(static_cast<uint16_t>(kind)));
    if (folder.empty())
        return;
    std::string path = AnsiUpperCase(item.Path.str());
    if (path.compare(0, folder.size(), folder) == 0)
        path.erase(0, folder.size());
    std::vector<std::string>& paths = queues_[static_cast<size_t>(index)].Paths;
    const size_t look = std::min(paths.size(), MarkedLookAhead);
    const auto end = paths.begin() + static_cast<std::ptrdiff_t>(look);
    const auto found = std::find(paths.begin(), end, path);
    // Not among the files looked at, and more are waiting behind them: the queue stays as it is.
    if (found == end && look < paths.size())
        return;
    if (found != end) {
        paths.erase(found);
        Touch(index);
    }
    // Erasing the empty queue makes the next draw build a new one from the current rows.
    if (paths.empty())
        queues_.erase(queues_.begin() + index);
}

void TGroupQueues::ExpireGroupQueues()
{
    const uint64_t now = CurrentClock().TickMs();
    // Before a minute has passed this returns without moving lastExpiry_, so frequent calls do not
    // postpone the next pass.
    if (now - lastExpiry_ < ExpiryPeriodMs)
        return;
    lastExpiry_ = now;
    std::erase_if(queues_,
                  [now](const TGroupQueue& queue) { return now - queue.LastUsed > QueueLifeMs; });
}

TGroupQueues& GroupQueues()
{
    static TGroupQueues queues{std::random_device{}()};
    return queues;
}

std::string GetMediaFolderForFile(uint16_t kind, const std::string& fileName)
{
    // The length test comes first so that the characters at 0 and 1 exist; shorter names count as
    // relative.
    if (fileName.size() >= 3 &&
        (fileName.compare(0, 2, "\\\\") == 0 || fileName[0] == ':' || fileName[1] == ':'))
        return {};
    std::string folder = ElementMediaFolder(kind);
    // Stored paths bring their own leading backslash, so the folder's is cut: "J:\" and "\A.WAV"
    // give "J:\A.WAV".
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

bool LoadElementByName(const std::string& name, uint16_t kind, TMediaFileRec& item)
{
    item = TMediaFileRec{};
    const std::string table = ElementTablePath(kind);
    if (name.empty() || table.empty())
        return false;
    TQuery query;
    query.SQL.Add("SELECT * FROM \"" + table + "\" WHERE FName = :N");
    query.ParamByName("N").SetAsString(name);
    query.Open();
    if (query.Eof())
        return false;
    const std::string stored = query.FieldByName("FPath").AsString();
    item.Path = GetMediaFolderForFile(kind, stored) + stored;
    ReadElementNames(query, MaskedKind(kind), item);
    // Replaces the title just read from the row with the name asked for, cut to 64 characters.
    item.Title = CharLeft(name, 64);
    ReadElementRow(query, kind, item);
    // Cleared again because ReadElementRow keeps both values for songs.
    item.Mix.Intro = 0;
    item.Mix.Outro = 0;
    return true;
}

void FillMissingArtist(TMediaFileRec& item)
{
    if (!item.Artist.empty())
        return;
    std::string text;
    GetElementKindText(item, text);
    item.Artist = text;
}

std::string GetRndBeats(int kind)
{
    const std::string table = ElementTablePath(static_cast<uint16_t>(kind));
    if (table.empty())
        return {};
    TQuery query;
    query.SQL.Add("SELECT FName FROM \"" + table + "\"");
    query.Open();
    std::vector<std::string> names;
    // The cap bounds both memory and reading time on a large table; rows past the first 256 cannot
    // be chosen.
    for (; !query.Eof() && names.size() < RandomNameRows; query.Next())
        names.push_back(CharLeft(query.Fields(0).AsString(), 64));
    if (names.empty())
        return {};
    // Seeded once and kept between calls, so successive picks continue one random sequence.
    static std::mt19937 random{std::random_device{}()};
    return names[std::uniform_int_distribution<size_t>(0, names.size() - 1)(random)];
}

bool GetBeats(TMediaFileRec& item, int kind)
{
    // Done before any check, so the artist is gone even when the look-up fails. The rest of the
    // item is left alone, since its title and path are inputs.
    item.Artist.clear();
    const std::string table = ElementTablePath(static_cast<uint16_t>(kind));
    if (item.Title.empty() || table.empty())
        return false;
    TQuery query;
    query.SQL.Add("SELECT * FROM \"" + table + "\" WHERE FName = :N");
    query.ParamByName("N").SetAsString(item.Title.view());
    query.Open();
    if (query.Eof())
        return false;
    // Appends to what is there, so the path must hold just the folder on each call.
    item.Path = item.Path.str() + query.FieldByName("FPath").AsString();
    ReadElementRow(query, kind, item);
    item.Mix.Intro = 0;
    item.Mix.Outro = 0;
    // Has to follow ReadElementRow, which sets the length. A negative measurement is stored as 0.
    if (item.Mix.Length == 0) {
        const double seconds = MediaDurationSeconds(ResolveStoredPath(item.Path.view()).string());
        item.Mix.Length = static_cast<float>(std::max(seconds, 0.0));
    }
    return true;
}
