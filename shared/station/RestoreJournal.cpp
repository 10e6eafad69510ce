#include "shared/station/RestoreJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <new>
#include <random>
#include <system_error>

#include "platform/db/paradox/FolderFiles.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"
#include "shared/ErrorReport.h"
#include "shared/RecordFile.h"
#include "shared/ZMSetIni.h"
#include "shared/station/TablePaths.h"

namespace fs = std::filesystem;

namespace {

// How long a restore, and its settling, wait for a table's writer before giving the table up.
constexpr int RestoreWaitMs = 5000;
constexpr std::string_view RestoreMagic = "ZMRESTR1";
constexpr const char* RecordWhat = "Запись о восстановлении баз";
constexpr const char* NamePrefix = ".restore-";
constexpr const char* RecordSuffix = ".journal";
constexpr const char* DraftSuffix = ".part";

enum class TRestoreState : uint8_t { Gathering = 1, Moving = 2, Done = 3 };

// What a record holds.
struct TRecord {
    uint64_t Token = 0;
    TRestoreState State = TRestoreState::Gathering;
    std::string Source;
    std::string Incoming;  // the folders' names
    std::string Aside;
    std::optional<TFileIdentity> IncomingId;  // recorded from the state of moving on
    std::optional<TFileIdentity> AsideId;
    std::vector<TRestoreMove> Moves;
    TRestoreSettings Settings;
};

std::string TokenText(uint64_t token)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(token));
    return text;
}

std::string RecordFileName(uint64_t token, TRestoreState state)
{
    return NamePrefix + TokenText(token) + "-" + std::to_string(static_cast<int>(state)) +
           RecordSuffix;
}

std::string IncomingName(uint64_t token)
{
    return std::string(NamePrefix) + "new-" + TokenText(token);
}

std::string AsideName(uint64_t token)
{
    return std::string(NamePrefix) + "old-" + TokenText(token);
}

fs::path DraftOf(const fs::path& record)
{
    fs::path draft = record;
    draft += DraftSuffix;
    return draft;
}

// A name of a record or a record's draft in the database folder.
struct TRecordName {
    uint64_t Token = 0;
    TRestoreState State = TRestoreState::Gathering;
    bool Draft = false;
};
std::optional<TRecordName> ParseRecordName(const std::string& name)
{
    const std::string prefix = NamePrefix;
    std::string rest = name;
    TRecordName parsed;
    if (rest.ends_with(DraftSuffix)) {
        parsed.Draft = true;
        rest.resize(rest.size() - std::string_view(DraftSuffix).size());
    }
    const size_t tokenAt = prefix.size();
    if (!rest.starts_with(prefix) || !rest.ends_with(RecordSuffix) ||
        rest.size() != tokenAt + 16 + 2 + std::string_view(RecordSuffix).size() ||
        rest[tokenAt + 16] != '-')
        return std::nullopt;
    for (size_t i = tokenAt; i < tokenAt + 16; ++i) {
        const char c = rest[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
        parsed.Token = parsed.Token << 4 | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    const char state = rest[tokenAt + 17];
    if (state < '1' || state > '3')
        return std::nullopt;
    parsed.State = static_cast<TRestoreState>(state - '0');
    return parsed;
}

// A name in a record must be a plain name of a file in its folder, none of the restore's own.
bool PlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           !name.starts_with(NamePrefix);
}

bool PlainValue(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void PutIdentity(TRecordWriter& out, const std::optional<TFileIdentity>& id)
{
    out.U8(id ? 1 : 0);
    if (!id)
        return;
    out.U64(id->Inode);
    out.I64(id->BirthSeconds);
    out.U64(id->BirthNanoseconds);
}

std::optional<TFileIdentity> TakeIdentity(TRecordReader& in)
{
    const uint8_t present = in.U8();
    if (present > 1)
        in.Damaged("повреждена (неверная отметка файла)");
    if (!present)
        return std::nullopt;
    TFileIdentity id;
    id.Inode = in.U64();
    id.BirthSeconds = in.I64();
    const uint64_t nanoseconds = in.U64();
    if (nanoseconds >= 1000000000)
        in.Damaged("повреждена (неверное время создания файла)");
    id.BirthNanoseconds = static_cast<uint32_t>(nanoseconds);
    return id;
}

void PutText(TRecordWriter& out, const std::optional<std::string>& text)
{
    out.U8(text ? 1 : 0);
    if (text)
        out.Text(*text);
}

std::optional<std::string> TakeText(TRecordReader& in)
{
    const uint8_t present = in.U8();
    if (present > 1)
        in.Damaged("повреждена (неверная отметка значения)");
    if (!present)
        return std::nullopt;
    return in.Text();
}

std::string Encode(const TRecord& record)
{
    TRecordWriter out;
    out.U64(record.Token);
    out.U8(static_cast<uint8_t>(record.State));
    out.Text(record.Source);
    out.Text(record.Incoming);
    out.Text(record.Aside);
    PutIdentity(out, record.IncomingId);
    PutIdentity(out, record.AsideId);
    out.U64(record.Moves.size());
    for (const TRestoreMove& move : record.Moves) {
        out.Text(move.From);
        out.Text(move.To);
        PutIdentity(out, move.Own);
        PutIdentity(out, move.Ours);
    }
    out.Text(record.Settings.Caption);
    out.U64(record.Settings.Keys.size());
    for (const TRestoreKey& key : record.Settings.Keys) {
        out.Text(key.Section);
        out.Text(key.Key);
        PutText(out, key.Before);
        PutText(out, key.After);
    }
    return out.Bytes();
}

// The record under the name `name` (whose token and state it must carry); ERecordFile when it is
// damaged or names anything it may not.
TRecord Decode(const std::string& payload, const TRecordName& name, const std::string& named)
{
    TRecordReader in(payload, named);
    TRecord record;
    record.Token = in.U64();
    const uint8_t state = in.U8();
    if (record.Token != name.Token || state != static_cast<uint8_t>(name.State))
        in.Damaged("не соответствует своему имени");
    record.State = name.State;
    record.Source = in.Text();
    record.Incoming = in.Text();
    record.Aside = in.Text();
    if (record.Incoming != IncomingName(record.Token) || record.Aside != AsideName(record.Token))
        in.Damaged("называет чужие папки");
    record.IncomingId = TakeIdentity(in);
    record.AsideId = TakeIdentity(in);
    const size_t moves = in.Count(8 + 8 + 1 + 1);
    for (size_t i = 0; i < moves; ++i) {
        TRestoreMove move;
        move.From = in.Text();
        move.To = in.Text();
        if (!PlainName(move.From) || !PlainName(move.To))
            in.Damaged("называет файл вне папки баз");
        move.Own = TakeIdentity(in);
        move.Ours = TakeIdentity(in);
        if (!move.Ours)
            in.Damaged("повреждена (нет копии файла " + move.To + ")");
        record.Moves.push_back(std::move(move));
    }
    record.Settings.Caption = in.Text();
    const size_t keys = in.Count(8 + 8 + 1 + 1);
    for (size_t i = 0; i < keys; ++i) {
        TRestoreKey key;
        key.Section = in.Text();
        key.Key = in.Text();
        key.Before = TakeText(in);
        key.After = TakeText(in);
        for (const std::optional<std::string>& text :
             {std::optional<std::string>(key.Section), std::optional<std::string>(key.Key),
              key.Before, key.After})
            if (text && !PlainValue(*text))
                in.Damaged("повреждена (неверная настройка)");
        if (key.Section.empty() || key.Key.empty())
            in.Damaged("повреждена (неверная настройка)");
        record.Settings.Keys.push_back(std::move(key));
    }
    if (!in.AtEnd())
        in.Damaged("повреждена (лишние данные в конце)");
    if (record.State == TRestoreState::Gathering &&
        (!record.Moves.empty() || !record.Settings.Keys.empty()))
        in.Damaged("повреждена (переносы названы до того, как записаны)");
    return record;
}

// An open-file lock on the whole file: false when another open file holds one.
bool LockWhole(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

paradox::FileLayer& LayerOf(paradox::FileLayer* files)
{
    return files ? *files : paradox::DefaultFiles();
}

bool IsTableName(const std::string& name)
{
    return LowerCaseAscii(fs::path(name).extension().string()) == ".db";
}

// The paths of one move.
struct TMovePaths {
    fs::path Name;      // under the station's name
    fs::path Incoming;  // the copy's place among the copies
    fs::path Aside;     // where the station's file steps aside to
};
TMovePaths PathsOf(const fs::path& folder, const TRecord& record, const TRestoreMove& move)
{
    return {folder / move.To, folder / record.Incoming / move.From,
            folder / record.Aside / move.To};
}

bool Holds(const std::optional<TFileIdentity>& at, const std::optional<TFileIdentity>& id)
{
    return at && id && *at == *id;
}

// The station's folder and the restore's, where they are, synced.
void SyncRestoreFolders(const fs::path& folder, const TRecord& record, paradox::FileLayer& layer)
{
    layer.SyncFolder(folder);
    for (const std::string& name : {record.Incoming, record.Aside})
        if (paradox::detail::WhatNameHolds(folder / name) == paradox::detail::NameHolds::Folder)
            layer.SyncFolder(folder / name);
}

// Where the file that stepped aside from under the name of a move is while it is not back;
// empty when it is not aside.
fs::path StationFileAside(const TMovePaths& paths, const TRestoreMove& move)
{
    if (IdentityAt(paths.Aside))
        return paths.Aside;
    const std::optional<TFileIdentity> incoming = IdentityAt(paths.Incoming);
    if (incoming && !Holds(incoming, move.Ours))
        return paths.Incoming;
    return {};
}

// Puts the station's file of one move back under its name and the copy back among the copies;
// empty when done, else why not and where the station's file is.
std::string PutBack(const TMovePaths& paths, const TRestoreMove& move, paradox::FileLayer& layer)
{
    std::optional<TFileIdentity> name = IdentityAt(paths.Name);
    std::optional<TFileIdentity> incoming = IdentityAt(paths.Incoming);
    std::optional<TFileIdentity> aside = IdentityAt(paths.Aside);
    // A rename cut off between its link and its unlink (a file system without the no-replace
    // rename) leaves one file under two names: the name it was leaving goes.
    if (Holds(name, aside)) {
        layer.Remove(paths.Aside);
        aside.reset();
    }
    if (Holds(name, incoming)) {
        layer.Remove(paths.Name);
        name.reset();
    }
    if (Holds(incoming, aside)) {
        layer.Remove(paths.Incoming);
        incoming.reset();
    }
    if (Holds(name, move.Ours)) {
        // What was under the name lies among the copies (exchanged with the copy) or aside.
        if (!incoming || !layer.Exchange(paths.Incoming, paths.Name)) {
            if (incoming) {
                if (aside)
                    return "под этим именем копия, а прежний файл и копия не поменялись местами";
                layer.Rename(paths.Incoming, paths.Aside);
                aside = incoming;
            }
            layer.Rename(paths.Name, paths.Incoming);
            if (aside)
                layer.Rename(paths.Aside, paths.Name);
        }
    } else if (!name) {
        if (aside)
            layer.Rename(paths.Aside, paths.Name);
        else if (incoming && !Holds(incoming, move.Ours))
            layer.Rename(paths.Incoming, paths.Name);
    }
    if (!StationFileAside(paths, move).empty())
        return "под этим именем теперь файл другой программы";
    if (Holds(IdentityAt(paths.Name), move.Ours))
        return "копия осталась под этим именем";
    return {};
}

// Every move of the record undone, the last first; one line for each that could not be.
std::vector<std::string> RollBack(const fs::path& folder, const TRecord& record,
                                  paradox::FileLayer& layer)
{
    std::vector<std::string> left;
    for (auto move = record.Moves.rbegin(); move != record.Moves.rend(); ++move) {
        const TMovePaths paths = PathsOf(folder, record, *move);
        std::string problem;
        try {
            problem = PutBack(paths, *move, layer);
        } catch (const std::exception& failure) {
            problem = RestoreStepFailure("возврат не удался", failure);
        }
        if (problem.empty())
            continue;
        const fs::path aside = StationFileAside(paths, *move);
        left.push_back("«" + move->To + "»: " + problem +
                       (aside.empty() ? "" : "; прежний файл: " + aside.string()));
    }
    if (!record.Moves.empty() && left.empty())
        SyncRestoreFolders(folder, record, layer);
    return left;
}

// Whether `folder` is the restore's own: a folder (not a link) that is the one recorded, where
// it was recorded.
bool OwnFolder(const fs::path& folder, const std::optional<TFileIdentity>& recorded)
{
    if (paradox::detail::WhatNameHolds(folder) != paradox::detail::NameHolds::Folder)
        return false;
    return !recorded || Holds(IdentityAt(folder), recorded);
}

// Whether the restore's folder is its own or gone (a settling cut off removed it).
bool OwnFolderOrNone(const fs::path& folder, const std::optional<TFileIdentity>& recorded)
{
    return paradox::detail::WhatNameHolds(folder) == paradox::detail::NameHolds::Nothing ||
           OwnFolder(folder, recorded);
}

// Removes the files of the restore's folder `name` that `ours` says are the restore's own, then
// the folder when nothing else is left in it; a line when it stays.
std::string ClearFolder(const fs::path& folder, const std::string& name,
                        const std::optional<TFileIdentity>& recorded,
                        const std::function<bool(const fs::path& file)>& ours,
                        paradox::FileLayer& layer)
{
    const fs::path path = folder / name;
    const paradox::detail::NameHolds holds = paradox::detail::WhatNameHolds(path);
    if (holds == paradox::detail::NameHolds::Nothing)
        return {};
    if (!OwnFolder(path, recorded))
        return "«" + name + "» в папке баз — не папка этого восстановления: она не тронута";
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end;
         entry.increment(error))
        files.push_back(entry->path());
    bool removed = false;
    for (const fs::path& file : files)
        if (ours(file)) {
            layer.Remove(file);
            removed = true;
        }
    if (removed)
        layer.SyncFolder(path);
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
        return "в папке «" + name + "» остались посторонние файлы: она не удалена";
    return {};
}

// The station files that stepped aside, and the copies and folders, once the restore is whole
// or undone; lines for what stays.
std::vector<std::string> ClearRestoreFolders(const fs::path& folder, const TRecord& record,
                                             paradox::FileLayer& layer)
{
    const auto isMoved = [&](const fs::path& file, bool own) {
        const std::optional<TFileIdentity> id = IdentityAt(file);
        return std::any_of(record.Moves.begin(), record.Moves.end(), [&](const TRestoreMove& move) {
            return Holds(id, own ? move.Own : move.Ours);
        });
    };
    std::function<bool(const fs::path&)> incoming;
    std::function<bool(const fs::path&)> aside = [&](const fs::path& file) {
        return record.State == TRestoreState::Done && isMoved(file, true);
    };
    switch (record.State) {
        case TRestoreState::Gathering:
            // Nothing of the station is there yet: whatever the copying wrote goes.
            incoming = [](const fs::path& file) {
                return paradox::detail::WhatNameHolds(file) != paradox::detail::NameHolds::Folder;
            };
            break;
        case TRestoreState::Moving:
            incoming = [&](const fs::path& file) { return isMoved(file, false); };
            break;
        case TRestoreState::Done:
            incoming = [&](const fs::path& file) { return isMoved(file, true); };
            break;
    }
    std::vector<std::string> lines;
    for (const std::string& line :
         {ClearFolder(folder, record.Incoming, record.IncomingId, incoming, layer),
          ClearFolder(folder, record.Aside, record.AsideId, aside, layer)})
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// A record of a live restore on disk: its name, and its descriptor holding its lock.
struct TRecordFile {
    fs::path Path;
    UniqueFd Fd;
};

// Writes the record whole under its name, locked for as long as the descriptor lives; the
// folder is the caller's to sync.
TRecordFile WriteRecord(const fs::path& folder, const TRecord& record, paradox::FileLayer& layer)
{
    const fs::path path = folder / RecordFileName(record.Token, record.State);
    const fs::path draft = DraftOf(path);
    UniqueFd fd = paradox::detail::OpenFolderFile(draft, O_RDWR | O_CREAT,
                                                  "cannot create the restore's record", 0644);
    if (!fd)
        throw EInOutError(draft.filename().string() + ": the file already exists",
                          TFailureCause::Unknown, draft.filename().string());
    try {
        if (!LockWhole(fd.get()))
            throw EInOutError(draft.filename().string() + ": locked", TFailureCause::Locked,
                              draft.filename().string());
        const std::string bytes = RecordBytes(RestoreMagic, Encode(record));
        layer.Write(fd.get(), bytes.data(), bytes.size(), 0);
        layer.Sync(fd.get());
        layer.Rename(draft, path);
    } catch (...) {
        try {
            layer.Remove(draft);
        } catch (const std::exception&) {
            // The settling removes a draft left.
        }
        throw;
    }
    return {path, std::move(fd)};
}

// Removes the records, the lower states first, so that the last standing is always the one
// that decides.
void RemoveRecords(const fs::path& folder, std::vector<fs::path> records, paradox::FileLayer& layer)
{
    std::sort(records.begin(), records.end());
    for (const fs::path& record : records)
        layer.Remove(record);
    if (!records.empty())
        layer.SyncFolder(folder);
}

// Where a record that cannot be followed is set aside: its name with ".unmatched" (and a
// number, where that is taken).
fs::path SetAside(const fs::path& record, paradox::FileLayer& layer)
{
    for (int n = 1;; ++n) {
        fs::path aside = record;
        aside += ".unmatched" + (n == 1 ? std::string() : std::to_string(n));
        try {
            layer.Rename(record, aside);
            return aside;
        } catch (const paradox::EFileExists&) {
            if (n >= 100)
                throw;
        }
    }
}

std::string WithCaption(const TRestoreSettings& settings)
{
    return settings.Keys.empty() || settings.Caption.empty() ? "таблицы"
                                                             : "таблицы и " + settings.Caption;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

}  // namespace

std::string RestoreFailureCause(const std::exception& failure)
{
    if (const auto* own = dynamic_cast<const ERestoreError*>(&failure))
        return own->message();
    if (const auto* known = dynamic_cast<const Exception*>(&failure))
        return FailureCauseText(known->Cause(), known->Subject(), IsTableName(known->Subject()));
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return "программе не хватило памяти";
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure)) {
        const int error = system->code().value();
        if (error == EMFILE || error == ENFILE)
            return "программе не хватило дескрипторов файлов";
        if (error == ENOMEM)
            return "программе не хватило памяти";
        return FailureCauseText(FailureCauseOfErrno(error), "", false);
    }
    return {};
}

std::string RestoreStepFailure(const std::string& what, const std::exception& failure)
{
    const std::string cause = RestoreFailureCause(failure);
    return cause.empty() ? what : what + ": " + cause;
}

bool operator==(const TFileIdentity& a, const TFileIdentity& b)
{
    // A file system that keeps no birth time (a network share seen from another machine) is
    // compared by the inode alone.
    const bool births =
        (a.BirthSeconds || a.BirthNanoseconds) && (b.BirthSeconds || b.BirthNanoseconds);
    return a.Inode == b.Inode && (!births || (a.BirthSeconds == b.BirthSeconds &&
                                              a.BirthNanoseconds == b.BirthNanoseconds));
}

std::optional<TFileIdentity> IdentityAt(const fs::path& file)
{
    struct statx st {};
    if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    TFileIdentity id;
    id.Inode = st.stx_ino;
    if (st.stx_mask & STATX_BTIME) {
        id.BirthSeconds = st.stx_btime.tv_sec;
        id.BirthNanoseconds = st.stx_btime.tv_nsec;
    }
    return id;
}

void TRestoreHolds::HoldStation(const fs::path& file)
{
    const std::string table = "Таблица «" + file.filename().string() + "»";
    try {
        Hold(file);
    } catch (const Exception& failure) {
        if (failure.Cause() == TFailureCause::Damaged)
            return;
        if (failure.Cause() == TFailureCause::Locked)
            throw ERestoreError(table + " занята другой программой", TFailureCause::Locked,
                                file.filename().string());
        throw ERestoreError(RestoreStepFailure(table + " не открыта", failure), failure);
    }
}

void TRestoreHolds::HoldCopy(const fs::path& file)
{
    try {
        Hold(file);
    } catch (const Exception& failure) {
        throw ERestoreError(
            RestoreStepFailure("Копия таблицы «" + file.filename().string() + "» не открыта",
                               failure),
            failure);
    }
}

void TRestoreHolds::Hold(const fs::path& file)
{
    paradox::OpenOptions options;
    options.lockTimeoutMs = std::max(RestoreWaitMs, paradox::DefaultLockTimeoutMs());
    auto table = paradox::ParadoxTable::Open(file, options);
    table->HoldWriter();
    // Exchanged by another program before the hold: the hold goes on to the file the name
    // holds now.
    table->RefreshIfChanged();
    tables_.push_back(std::move(table));
}

void PutRestoreKeys(const fs::path& ini, const std::vector<TRestoreKey>& keys, bool after)
{
    if (keys.empty())
        return;
    TIniFile file(ini);
    std::vector<const TRestoreKey*> changed;
    for (const TRestoreKey& key : keys) {
        const std::optional<std::string>& wanted = after ? key.After : key.Before;
        const bool there = file.ValueExists(key.Section, key.Key);
        if (there != wanted.has_value() ||
            (wanted && file.ReadString(key.Section, key.Key, "") != *wanted))
            changed.push_back(&key);
    }
    if (changed.empty())
        return;
    file.BeginUpdate();
    for (const TRestoreKey* key : changed) {
        const std::optional<std::string>& wanted = after ? key->After : key->Before;
        if (wanted)
            file.WriteString(key->Section, key->Key, *wanted);
        else
            file.DeleteKey(key->Section, key->Key);
    }
    file.EndUpdate();
}

struct TRestoreJournal::State {
    fs::path Folder;
    fs::path IncomingPath;
    fs::path Ini;
    paradox::FileLayer* Files = nullptr;
    TRecord Record;
    std::vector<TRecordFile> Records;  // on disk, locked, the newest last
    bool Committed = false;
    bool Undone = false;

    paradox::FileLayer& Layer() const { return LayerOf(Files); }

    // The next state's record in place (from then on the restore is in that state, whatever
    // fails after), synced, then the one before it gone.
    void Advance(TRestoreState state)
    {
        TRecord next = Record;
        next.State = state;
        TRecordFile written = WriteRecord(Folder, next, Layer());
        Record = std::move(next);
        Records.push_back(std::move(written));
        Layer().SyncFolder(Folder);
        for (size_t i = 0; i + 1 < Records.size(); ++i)
            Layer().Remove(Records[i].Path);
        Records.erase(Records.begin(), Records.end() - 1);
    }

    // Every record of the restore gone.
    void RemoveOwnRecords()
    {
        std::vector<fs::path> paths;
        for (const TRecordFile& record : Records)
            paths.push_back(record.Path);
        RemoveRecords(Folder, paths, Layer());
        Records.clear();
    }

    void Place(const TRestoreMove& move);
    [[noreturn]] static void Replaced(const TRestoreMove& move);
};

TRestoreJournal::TRestoreJournal(const fs::path& folder, const fs::path& ini, std::string source,
                                 paradox::FileLayer* files)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.Folder = folder;
    s.Ini = ini;
    s.Files = files;
    std::random_device random;
    s.Record.Token = (static_cast<uint64_t>(random()) << 32) ^ random();
    s.Record.State = TRestoreState::Gathering;
    s.Record.Source = std::move(source);
    s.Record.Incoming = IncomingName(s.Record.Token);
    s.Record.Aside = AsideName(s.Record.Token);
    s.IncomingPath = folder / s.Record.Incoming;
    s.Undone = true;  // until the folders are made, there is nothing to undo
    try {
        s.Records.push_back(WriteRecord(folder, s.Record, s.Layer()));
        s.Layer().SyncFolder(folder);
    } catch (const std::exception& failure) {
        try {
            s.RemoveOwnRecords();
        } catch (const std::exception&) {
            // The settling removes a record of folders that were never made.
        }
        throw ERestoreError(
            RestoreStepFailure("Запись о восстановлении не создана в папке " + folder.string(),
                               failure),
            failure);
    }
    std::vector<fs::path> made;
    for (const std::string& name : {s.Record.Incoming, s.Record.Aside}) {
        const fs::path path = folder / name;
        if (::mkdir(path.c_str(), 0755) == 0) {
            made.push_back(path);
            continue;
        }
        // A folder of that name that this restore did not make is left as it is.
        const int error = errno;
        for (const fs::path& own : made)
            ::rmdir(own.c_str());
        try {
            s.RemoveOwnRecords();
        } catch (const std::exception&) {
            // The settling removes a record of folders that were never made.
        }
        throw ERestoreError("Не удалось создать папку " + path.string() + ": " +
                            FileErrorCauseText(error, name));
    }
    s.Undone = false;
}

TRestoreJournal::~TRestoreJournal()
{
    if (!state_->Committed)
        Undo();
}

const fs::path& TRestoreJournal::Incoming() const
{
    return state_->IncomingPath;
}

void TRestoreJournal::State::Replaced(const TRestoreMove& move)
{
    const bool table = IsTableName(move.To);
    const char* done =
        move.Own ? (table ? " заменена" : " заменён") : (table ? " создана" : " создан");
    throw ERestoreError((table ? "Таблица «" : "Файл «") + move.To + "»" + done +
                        " другой программой во время восстановления");
}

void TRestoreJournal::State::Place(const TRestoreMove& move)
{
    const TMovePaths paths = PathsOf(Folder, Record, move);
    if (paradox::detail::WhatNameHolds(paths.Name) == paradox::detail::NameHolds::Folder)
        throw ERestoreError("Под именем «" + move.To +
                            "» в папке баз лежит папка, а не файл: её нельзя заменить");
    try {
        if (move.Own && Layer().Exchange(paths.Incoming, paths.Name)) {
            // What stepped aside must be the station's file; another program's goes back.
            if (!Holds(IdentityAt(paths.Incoming), move.Own))
                Replaced(move);
            return;
        }
        if (move.Own) {
            Layer().Rename(paths.Name, paths.Aside);
            if (!Holds(IdentityAt(paths.Aside), move.Own))
                Replaced(move);
        }
        Layer().Rename(paths.Incoming, paths.Name);
    } catch (const ERestoreError&) {
        throw;
    } catch (const paradox::EFileExists&) {
        Replaced(move);
    } catch (const std::exception& failure) {
        throw ERestoreError(
            RestoreStepFailure("Не удалось поставить на место «" + move.To + "»", failure),
            failure);
    }
}

void TRestoreJournal::Place(std::vector<TRestoreMove> moves, TRestoreSettings settings)
{
    State& s = *state_;
    const fs::path& incoming = s.IncomingPath;
    s.Record.IncomingId = IdentityAt(incoming);
    s.Record.AsideId = IdentityAt(s.Folder / s.Record.Aside);
    s.Record.Moves = std::move(moves);
    s.Record.Settings = std::move(settings);
    try {
        // The copies reach the disk before any of them takes a station name.
        for (const TRestoreMove& move : s.Record.Moves) {
            const fs::path copy = incoming / move.From;
            const UniqueFd fd = paradox::detail::OpenFolderFile(copy, O_RDONLY, "cannot sync");
            if (!fd)
                throw EInOutError(copy.string() + ": missing", TFailureCause::Missing, move.From);
            s.Layer().Sync(fd.get());
        }
        s.Layer().SyncFolder(incoming);
        s.Advance(TRestoreState::Moving);
    } catch (const std::exception& failure) {
        throw ERestoreError(RestoreStepFailure("Восстановление не начато", failure), failure);
    }
    for (const TRestoreMove& move : s.Record.Moves)
        s.Place(move);
    try {
        SyncRestoreFolders(s.Folder, s.Record, s.Layer());
    } catch (const std::exception& failure) {
        throw ERestoreError(RestoreStepFailure("Папка баз не записана на диск", failure), failure);
    }
    try {
        PutRestoreKeys(s.Ini, s.Record.Settings.Keys, true);
    } catch (const std::exception& failure) {
        throw ERestoreError(RestoreStepFailure("Не записаны настройки восстановленных таблиц (" +
                                                   s.Record.Settings.Caption + ")",
                                               failure),
                            failure);
    }
}

void TRestoreJournal::Commit()
{
    State& s = *state_;
    try {
        s.Advance(TRestoreState::Done);
    } catch (const std::exception& failure) {
        // Once its record is in place the restore is done: what fails after is the settling's.
        if (s.Record.State != TRestoreState::Done)
            throw ERestoreError(RestoreStepFailure("Восстановление не записано на диск", failure),
                                failure);
    }
    s.Committed = true;
    try {
        if (ClearRestoreFolders(s.Folder, s.Record, s.Layer()).empty())
            s.RemoveOwnRecords();
    } catch (const std::exception&) {
        // The restore stands; the next settling clears what is left of it.
    }
    s.Records.clear();
}

std::vector<std::string> TRestoreJournal::Undo()
{
    State& s = *state_;
    if (s.Committed || s.Undone)
        return {};
    s.Undone = true;
    std::vector<std::string> left;
    try {
        left = RollBack(s.Folder, s.Record, s.Layer());
        if (left.empty() && s.Record.State == TRestoreState::Moving)
            PutRestoreKeys(s.Ini, s.Record.Settings.Keys, false);
    } catch (const std::exception& failure) {
        left.push_back(RestoreStepFailure("возврат не завершён", failure));
    }
    if (!left.empty())
        return left;
    try {
        if (ClearRestoreFolders(s.Folder, s.Record, s.Layer()).empty())
            s.RemoveOwnRecords();
    } catch (const std::exception&) {
        // The station is whole; the next settling clears what is left of the restore.
    }
    s.Records.clear();
    return {};
}

namespace {

// One restore's records and drafts as the folder lists them, locked by the settling.
struct TRestoreFiles {
    std::vector<std::pair<TRecordName, fs::path>> Names;
    std::vector<UniqueFd> Locks;
};

// Reads every record of one restore, the lowest state first, before any is followed; one that
// cannot be read sets them all aside: the note that says so.
std::optional<TRestoreNote> ReadRecords(
    const std::vector<std::pair<TRecordName, fs::path>>& records, std::vector<TRecord>& read,
    paradox::FileLayer& layer)
{
    for (const auto& [name, path] : records) {
        const std::string named = std::string(RecordWhat) + " «" + path.filename().string() + "»";
        try {
            const UniqueFd fd = paradox::detail::OpenFolderFile(path, O_RDONLY, "cannot read");
            if (!fd)
                throw ERecordFile(named + " исчезла");
            const uint64_t length = paradox::detail::FolderFileLength(
                fd.get(), path, LargestRecordBytes, TFinding::LongerThanAJournal);
            const std::string bytes =
                paradox::detail::ReadFolderFileHead(fd.get(), path, static_cast<size_t>(length));
            read.push_back(Decode(RecordPayload(bytes, RestoreMagic, named), name, named));
        } catch (const std::exception& failure) {
            const std::string why = dynamic_cast<const ERecordFile*>(&failure)
                                        ? std::string(failure.what())
                                        : named + ": " + RestoreFailureCause(failure);
            std::string text =
                "Восстановление баз было прервано, но его запись не прочитана: " + why +
                ". По ней ничего не сделано:";
            for (const auto& [other, otherPath] : records) {
                try {
                    text += "\n«" + otherPath.filename().string() + "» отложена как «" +
                            SetAside(otherPath, layer).filename().string() + "»";
                } catch (const std::exception& stays) {
                    text += "\n«" + otherPath.filename().string() +
                            "» не отложена: " + RestoreFailureCause(stays);
                }
            }
            text += "\nПроверьте таблицы: их прежние файлы могут лежать в папках «" +
                    AsideName(name.Token) + "» и «" + IncomingName(name.Token) + "» папки баз.";
            return TRestoreNote{text, true, false};
        }
    }
    return std::nullopt;
}

// Holds against writers every table of the record that is the restore's copy or the station's
// file, wherever it lies now.
void HoldTablesOf(const fs::path& folder, const TRecord& record, TRestoreHolds& holds)
{
    for (const TRestoreMove& move : record.Moves) {
        if (!IsTableName(move.To))
            continue;
        const TMovePaths paths = PathsOf(folder, record, move);
        for (const fs::path& path : {paths.Name, paths.Incoming, paths.Aside}) {
            const std::optional<TFileIdentity> id = IdentityAt(path);
            if ((Holds(id, move.Ours) || Holds(id, move.Own)) &&
                paradox::detail::WhatNameHolds(path) == paradox::detail::NameHolds::RegularFile)
                holds.HoldStation(path);
        }
    }
}

// What a settling says of the restore it settled whole.
std::string SettledText(const TRecord& record)
{
    const std::string restore = "Восстановление баз из " + record.Source + " было прервано";
    switch (record.State) {
        case TRestoreState::Gathering:
            return restore +
                   " до замены таблиц: базы не изменены, копии таблиц этого "
                   "восстановления удалены.";
        case TRestoreState::Moving:
            return restore + " и отменено: " + WithCaption(record.Settings) +
                   " оставлены прежними.";
        case TRestoreState::Done:
            break;
    }
    return restore + " после замены таблиц и доведено до конца: " + WithCaption(record.Settings) +
           " восстановлены, прежние файлы таблиц удалены.";
}

// The settling of one restore whose files no live restore holds: undone before its record of
// done, finished after it.
TRestoreNote SettleRestore(const fs::path& folder, const fs::path& ini, TRestoreFiles& files)
{
    paradox::FileLayer& layer = paradox::DefaultFiles();
    std::vector<std::pair<TRecordName, fs::path>> records;
    for (const auto& [name, path] : files.Names) {
        if (name.Draft)
            paradox::detail::RemoveLeftover(path, layer);
        else
            records.emplace_back(name, path);
    }
    if (records.empty()) {
        layer.SyncFolder(folder);
        return {};
    }
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.first.State < b.first.State; });
    std::vector<TRecord> read;
    if (std::optional<TRestoreNote> unread = ReadRecords(records, read, layer))
        return *unread;
    const TRecord& record = read.back();
    const bool forward = record.State == TRestoreState::Done;
    try {
        TRestoreHolds holds;
        HoldTablesOf(folder, record, holds);
        if (forward) {
            PutRestoreKeys(ini, record.Settings.Keys, true);
        } else {
            std::vector<std::string> left;
            if (!OwnFolderOrNone(folder / record.Incoming, record.IncomingId) ||
                !OwnFolderOrNone(folder / record.Aside, record.AsideId))
                left.push_back("«" + record.Incoming + "» или «" + record.Aside +
                               "» в папке баз — не папки этого восстановления");
            else
                left = RollBack(folder, record, layer);
            if (!left.empty())
                return {"Восстановление баз из " + record.Source +
                            " было прервано, и отменить его не удалось:" + Lines(left) +
                            "\nФайлы восстановления оставлены в папке баз; отмена будет "
                            "повторена при следующем запуске программы.",
                        true, true};
            if (record.State == TRestoreState::Moving)
                PutRestoreKeys(ini, record.Settings.Keys, false);
        }
        const std::vector<std::string> stays = ClearRestoreFolders(folder, record, layer);
        std::vector<fs::path> paths;
        for (const auto& [name, path] : records)
            paths.push_back(path);
        RemoveRecords(folder, paths, layer);
        return {SettledText(record) + Lines(stays), false, false};
    } catch (const std::exception& failure) {
        return {RestoreStepFailure("Прерванное восстановление баз из " + record.Source +
                                       (forward ? " не завершено" : " не отменено"),
                                   failure) +
                    ". Это будет повторено при следующем запуске программы.",
                true, true};
    }
}

}  // namespace

std::vector<TRestoreNote> SettleInterruptedRestores(const fs::path& folder, const fs::path& ini)
{
    std::map<uint64_t, TRestoreFiles> restores;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (const std::optional<TRecordName> parsed = ParseRecordName(name))
            restores[parsed->Token].Names.emplace_back(*parsed, entry->path());
    }
    std::vector<TRestoreNote> notes;
    for (auto& [token, files] : restores) {
        // A live restore holds its records, another settling too: they are left to it. So is a
        // restore one of whose files went meanwhile.
        bool free = true;
        std::vector<std::pair<TRecordName, fs::path>> foreign;
        for (const auto& [name, path] : files.Names) {
            try {
                UniqueFd fd = paradox::detail::OpenFolderFile(path, O_RDWR, "cannot open");
                if (!fd || !LockWhole(fd.get())) {
                    free = false;
                    break;
                }
                files.Locks.push_back(std::move(fd));
            } catch (const Exception& failure) {
                if (failure.Cause() != TFailureCause::NotAFile) {
                    notes.push_back({"Запись прерванного восстановления баз «" +
                                         path.filename().string() +
                                         "» не открыта: " + RestoreFailureCause(failure),
                                     true, true});
                    free = false;
                    break;
                }
                foreign.emplace_back(name, path);
            }
        }
        if (!free)
            continue;
        // What has a record's name but is no regular file is no record of ours.
        for (const auto& entry : foreign) {
            std::erase_if(files.Names,
                          [&](const auto& name) { return name.second == entry.second; });
            const fs::path& path = entry.second;
            if (entry.first.Draft) {
                paradox::detail::RemoveLeftover(path, paradox::DefaultFiles());
                continue;
            }
            std::string text = "«" + path.filename().string() +
                               "» в папке баз — не запись восстановления (не обычный файл)";
            try {
                text += ": отложена как «" +
                        SetAside(path, paradox::DefaultFiles()).filename().string() + "»";
            } catch (const std::exception& failure) {
                text += ": " + RestoreFailureCause(failure);
            }
            notes.push_back({text, true, false});
        }
        try {
            TRestoreNote note = SettleRestore(folder, ini, files);
            if (!note.Text.empty())
                notes.push_back(std::move(note));
        } catch (const std::exception& failure) {
            notes.push_back(
                {RestoreStepFailure("Прерванное восстановление баз не отменено", failure) +
                     ". Это будет повторено при следующем запуске программы.",
                 true, true});
        }
    }
    return notes;
}

std::vector<TRestoreNote> SettleStationRestores()
{
    const std::string bases = GetTableFolders().bases;
    if (bases.empty())
        return {};
    return SettleInterruptedRestores(ResolveStoredPath(bases), ZMIni.IniFileName);
}
