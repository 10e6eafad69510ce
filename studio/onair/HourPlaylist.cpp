#include "studio/onair/HourPlaylist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include <QScopedValueRollback>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/ParadoxVtab.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/ErrorReport.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/ExclusionDays.h"
#include "shared/station/ReportCodes.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/ZMCommands.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/AirCommands.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/onair/OnAirHost.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioTableWaits.h"

namespace {

constexpr int kNextHourLimit = 1024;

std::string WithoutTrailingBackslash(std::string folder)
{
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

std::string Normalised(std::string_view path)
{
    std::string text = AnsiUpperCase(path);
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

double Seconds(TDataSet& row, const char* column)
{
    TField* field = row.FindField(column);
    return field && !field->IsNull() ? std::max(0.0, std::round(field->AsFloat() * 86400000.0) / 1000.0) : 0.0;
}

std::string Column(TDataSet& row, const char* column)
{
    TField* field = row.FindField(column);
    return field ? field->AsString() : std::string();
}

int IntColumn(TDataSet& row, const char* column)
{
    TField* field = row.FindField(column);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

// The special modes each spot is denied in, by its name, for the spots denied in any. Of the
// elements only spots carry denied modes (the spot table's FDenied); the element record keeps
// no copy, so the table says it when the mode changes. A table without the column denies none.
std::map<std::string, int> DeniedSpots()
{
    std::map<std::string, int> denied;
    try {
        TQuery query;
        query.SQL.Add("SELECT FName, FDenied FROM " + Quoted(kAdvRollTable) +
                      " WHERE FDenied <> 0");
        query.Open();
        for (; !query.Eof(); query.Next())
            denied[query.Fields(0).AsString()] = query.Fields(1).AsInteger();
    } catch (const std::exception& error) {
        // A table another workplace holds says nothing yet: the mode's change waits for it.
        if (FailureCauseOf(error) == TFailureCause::Locked)
            throw;
        denied.clear();
    }
    return denied;
}

// A row's values in the SQL model as one text, for telling whether the rows changed: the same
// whether the row came through a query or from the table's records.
std::string RowText(const std::vector<SqlValue>& values)
{
    std::string text;
    for (const SqlValue& value : values) {
        text += SqlLiteral(value);
        text += '\x1f';
    }
    return text;
}

std::string RowText(TDataSet& row)
{
    std::vector<SqlValue> values;
    for (int i = 0; i < row.FieldCount(); ++i)
        values.push_back(row.Fields(i).Value());
    return RowText(values);
}

// The PlayList table's records as one statement reads and writes them: which are of an hour or
// of an old day, and new ones made as a field object stores its values.
class TPlayListRecords {
public:
    explicit TPlayListRecords(const paradox::ParadoxTable& table)
        : table_(table),
          columns_(SqlColumnsOf(table)),
          date_(Index("FDate")),
          hour_(Index("FHour")),
          number_(Index("FNumber"))
    {}

    // A record of a day before `day` (whole days).
    bool Before(const paradox::TableSnapshot& rows, size_t id, int64_t day) const
    {
        const paradox::Value date = rows.Get(id, date_);
        return !date.isNull() && date.asInteger() < day;
    }
    // A record of the hour's list, as the hour's reading selects it.
    bool OfHour(const paradox::TableSnapshot& rows, size_t id, int64_t day, int hour) const
    {
        const paradox::Value date = rows.Get(id, date_);
        const paradox::Value number = rows.Get(id, number_);
        const paradox::Value ofHour = rows.Get(id, hour_);
        return !date.isNull() && date.asInteger() == day && !ofHour.isNull() &&
               ofHour.asInteger() == hour && !number.isNull() && number.asInteger() >= 0;
    }
    // The texts of the hour's rows, sorted: compared as a whole, in no order of their own.
    std::vector<std::string> HourTexts(const paradox::TableSnapshot& rows, int64_t day,
                                       int hour) const
    {
        std::vector<std::string> texts;
        std::vector<SqlValue> values(columns_.size());
        for (size_t id = 0; id < rows.RecordCount(); ++id) {
            if (!OfHour(rows, id, day, hour))
                continue;
            for (size_t i = 0; i < columns_.size(); ++i)
                values[i] = FromEngineValue(rows.Get(id, i), columns_[i].kind);
            texts.push_back(RowText(values));
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    paradox::Record NewRecord() const { return paradox::Record(columns_.size()); }
    void Set(paradox::Record& record, const char* name, const SqlValue& value) const
    {
        const size_t index = Index(name);
        const SqlColumn& column = columns_[index];
        try {
            record[index] =
                ToEngineValue(ToColumnValue(value, column.kind, column.size), column.kind);
        } catch (const Exception& error) {
            throw EDatabaseError(Name() + ", field " + column.name + ": " + error.message());
        }
    }

private:
    std::string Name() const { return "Table " + table_.FilePath().filename().string(); }
    size_t Index(const char* name) const
    {
        const std::optional<size_t> index = table_.FindField(name);
        if (!index)
            throw EDatabaseError(Name() + ": no field " + name);
        return *index;
    }

    const paradox::ParadoxTable& table_;
    std::vector<SqlColumn> columns_;
    size_t date_;
    size_t hour_;
    size_t number_;
};

// The rows of an hour on a day, as the studio reads an hour's list.
void OpenHourRows(TQuery& query, double date, int hour)
{
    query.SQL.Add("SELECT * FROM " + Quoted(kPlayListTable) +
                  " WHERE FDate = :d AND FHour = :h AND FNumber >= 0 ORDER BY FNumber");
    query.ParamByName("d").SetAsDate(date);
    query.ParamByName("h").SetAsInteger(hour);
    query.Open();
}

// Whether the office accepted the day: it lists a day as accepted while the table holds rows of
// it (the marker row that opens the day at the least).
bool DayAccepted(double date)
{
    TQuery query;
    query.SQL.Add("SELECT FDate FROM " + Quoted(kPlayListTable) + " WHERE FDate = :d");
    query.ParamByName("d").SetAsDate(date);
    query.Open();
    return !query.Eof();
}

// Whether anything is left to play: an element of the block on air not yet started, or one of
// a queued block.
bool ElementsQueued(const TAirBlockQueue& queue)
{
    return (queue.OnAir && !queue.OnAir->Elements.empty()) || queue.TopMusicElement(false);
}

int ElementDeniedModes(const TMediaFileRec& element, const std::map<std::string, int>& deniedSpots)
{
    if ((element.Kind & 0x3F) != etAdvRoll)
        return 0;
    const auto spot = deniedSpots.find(element.Title.str());
    return spot == deniedSpots.end() ? 0 : spot->second;
}

}  // namespace

THourPlaylistEntryPoints HourPlaylistEntryPoints;

bool PathInMediaFolders(const std::string& path, const TOnAirSettings& settings)
{
    const std::string text = Normalised(path);
    // No component may climb out of the folder.
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\\', start), text.size());
        if (text.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    const std::array<const std::string*, 4> folders{&settings.Music, &settings.Jingles,
                                                    &settings.PlayBack, &settings.VoiceTracks};
    const bool named =
        std::any_of(folders.begin(), folders.end(), [&text](const std::string* folder) {
            const std::string prefix = Normalised(WithoutTrailingBackslash(*folder));
            return !prefix.empty() && text.size() > prefix.size() + 1 &&
                   text.compare(0, prefix.size(), prefix) == 0 && text[prefix.size()] == '\\';
        });
    if (!named)
        return false;
    // The text names a place inside; where its links lead decides.
    std::vector<std::filesystem::path> onDisk;
    for (const std::string* folder : folders)
        if (!folder->empty())
            onDisk.push_back(ResolveStoredPath(WithoutTrailingBackslash(*folder)));
    return RealPathInside(ResolveStoredPath(path), onDisk);
}

bool ElementPathAllowed(const TMediaFileRec& element, const TOnAirSettings& settings)
{
    if (element.Kind == etCommand)
        return FindCommand(element.Path.view()) != NoCommand;
    return PathInMediaFolders(element.Path.str(), settings);
}

std::string CutMediaFolder(const std::string& path, const std::string& folder)
{
    const std::string prefix = WithoutTrailingBackslash(folder);
    if (!prefix.empty() && path.size() >= prefix.size() &&
        Normalised(path.substr(0, prefix.size())) == Normalised(prefix))
        return path.substr(prefix.size());
    return path;
}

TMediaFileRec THourPlaylist::RowElement(TDataSet& row, const TOnAirSettings& settings)
{
    TMediaFileRec element;
    const int type = IntColumn(row, "FType");
    const std::string stored = Column(row, "FPath");
    std::string path;
    switch (type) {
        case etVoiceTrack:
            element.Kind = etVoiceTrack;
            path = WithoutTrailingBackslash(settings.VoiceTracks) + stored;
            break;
        case etJingle:
            element.Kind = etJingle;
            path = WithoutTrailingBackslash(settings.Jingles) + stored;
            break;
        case etUnderlay:
            element.Kind = etUnderlay;
            path = WithoutTrailingBackslash(settings.PlayBack) + stored;
            break;
        case etCommand:
            element.Kind = etCommand;
            path = stored;
            break;
        default:
            element.Kind = etMusic;
            path = stored;
            if (path.size() > 2) {
                if (path[1] != ':')
                    path = WithoutTrailingBackslash(settings.Music) + path;
                path = AnsiUpperCase(path);
            }
            break;
    }
    element.Path = path;
    element.Title = Column(row, "FName");
    element.Artist = Column(row, "FArtist");
    element.Category = Column(row, "FCategory");
    element.Style = Column(row, "FStyle");
    element.Mood = Column(row, "FMood");
    element.Tempo = Column(row, "FTemp");
    element.Sex = Column(row, "FSex");
    element.Language = Column(row, "FLanguage");
    TMixParams& mix = element.Mix;
    mix.Length = float(Seconds(row, "FTime"));
    mix.Start = float(Seconds(row, "FStartTime"));
    mix.FadeIn = float(Seconds(row, "FFadeInLen"));
    mix.FadeOut = float(Seconds(row, "FFadeOutLen"));
    mix.MixOut = float(Seconds(row, "FMixOut"));
    mix.MixIn = float(Seconds(row, "FMixIn"));
    mix.Abort = float(Seconds(row, "FAbort"));
    mix.Intro = float(Seconds(row, "FIntro"));
    mix.Outro = float(Seconds(row, "FOutro"));
    mix.LinerTime = float(Seconds(row, "FProtect"));
    mix.Liner = Column(row, "FNameLiner");
    mix.LinerMute = IntColumn(row, "FMuteLiner");
    mix.StartVolume = IntColumn(row, "FStartVol");
    mix.EndVolume = IntColumn(row, "FEndVol");
    if (TField* field = row.FindField("FNoAutoMix"))
        mix.NoAutoMix = !field->IsNull() && field->AsBoolean();
    mix.Amplification = float(IntColumn(row, "FHAmplif") / 100.0);
    // A file row naming a place outside the station's media folders is never opened: it
    // plays as an error element (reported, and the air goes on with the next one).
    if (!ElementPathAllowed(element, settings))
        element.Kind = etError;
    return element;
}

THourPlaylist::THourPlaylist(TOnAirHost& host, TAirBlockQueue& queue, THourClock& clock, TZMPlayer* player)
    : host_(host), queue_(queue), clock_(clock), player_(player)
{
}

void THourPlaylist::RunNewClock(bool loadExtras)
{
    // What stood in for the hour before goes with it; a new hour tells its own failure.
    if (unread_) {
        DropStandIn();
        unread_ = false;
    }
    standInIds_.clear();
    lastStandIn_ = kNoStandIn;
    readAheadUsed_ = false;
    standbyUnplayable_ = false;
    hourSource_ = kNone;
    loadedRows_.clear();
    usedUpRows_.clear();
    AirHeard();
    hourStartedAt_ = CurrentClock().NowDateTime();
    // The new hour is loaded under the mode in force, which ends a change still waiting.
    modeChange_.Succeeded();
    if (clock_.Current.NoClear && host_.SpecialMode() == 0)
        ClearPlayListAddes();
    else
        ClearPlayList();
    if (loadExtras && !clock_.Current.RunInfo.empty()) {
        // The hour's list comes on air whether or not its minilist could be read.
        try {
            LoadPieses();
        } catch (const std::exception& error) {
            Tell(host_.Text("Playlist", "RunInfoUnread", "Минилист начала часа не загружен:") +
                 " " + FailureWords(error));
        }
    }
    lastMode_ = host_.SpecialMode();
    // A new hour filled from the standby list reports it again.
    fillReported_ = false;
    {
        const QScopedValueRollback<bool> loading(loading_, true);
        PlayListLoader(true);
    }
    queue_.OnAirChanged = true;
    if (clock_.Current.DropIn)
        DropInAphire(true, false);
}

void THourPlaylist::LoadPieses()
{
    const std::string name = clock_.Current.RunInfo.str();
    clock_.Current.RunInfo.clear();
    if (TAirBlockPtr block = RunInfoBlock ? RunInfoBlock(name) : nullptr;
        block && !block->Elements.empty()) {
        // Inside a block of the relay's the detector decides when local content starts.
        if (!RelayBlockState || RelayBlockState() == 0) {
            block->WaitUntil = CurrentClock().NowDateTime();
            block->MayStartAtOnce = true;
        }
        queue_.InsertAirBlock(std::move(block), -1);
    }
    queue_.MarkViewChanged();
}

void THourPlaylist::ClearPlayList()
{
    for (int i = int(queue_.Queue.size()) - 1; i >= 0; --i) {
        const TAirBlock& block = *queue_.Queue[size_t(i)];
        const uint8_t kind = block.KindByte();
        const bool clearable = kind == abSong || kind == abVoiceTrack || kind == abJingle || kind == abAddHour ||
                               kind == abHook;
        if (clearable && !(block.Kind & kBlockHeld))
            queue_.DeleteQueuedBlock(i);
    }
    queue_.OnAirChanged = true;
}

void THourPlaylist::ClearPlayListAddes()
{
    for (int i = int(queue_.Queue.size()) - 1; i >= 0; --i)
        if (queue_.Queue[size_t(i)]->KindByte() == abAddHour || i > 63)
            queue_.DeleteQueuedBlock(i);
    queue_.OnAirChanged = true;
}

int THourPlaylist::ReadBroadPlayList(double date)
{
    return ReadHourRows(date, nullptr);
}

int THourPlaylist::ReadHourRows(double date, std::vector<std::string>* rows)
{
    TQuery query;
    OpenHourRows(query, date, clock_.Current.Hour);
    const TOnAirSettings& settings = host_.Settings();
    int count = 0;
    for (; !query.Eof(); query.Next()) {
        AppendRowBlock(RowBlockKind(query), RowElement(query, settings));
        if (rows)
            rows->push_back(RowText(query));
        ++count;
    }
    if (rows)
        std::sort(rows->begin(), rows->end());
    return count;
}

uint16_t THourPlaylist::RowBlockKind(TDataSet& row)
{
    const int type = IntColumn(row, "FType");
    if (type == etVoiceTrack || type == etJingle || type == etUnderlay)
        return uint16_t(type);
    return type == etCommand ? abCommand : abSong;
}

TAirBlockPtr THourPlaylist::RowBlock(uint16_t kind, TMediaFileRec element)
{
    TAirBlockPtr block = NewAirBlock(kind, element.Title.view(), element.Artist.view());
    element.ElementId = queue_.NextElementId();
    block->Elements.push_back(std::move(element));
    return block;
}

void THourPlaylist::AppendRowBlock(uint16_t kind, TMediaFileRec element)
{
    queue_.InsertAirBlock(RowBlock(kind, std::move(element)), int(queue_.Queue.size()));
}

void THourPlaylist::SkipPlayedBeforeRestart(size_t first)
{
    const THourRecord& hour = clock_.Current;
    const double nominalStart = hour.Date + hour.Hour / 24.0;
    // An hour may have gone on air up to an hour before its nominal start: joined early, or
    // started by hand in the hour before.
    const std::vector<TReportRecord> rows = host_.ReportedSince(nominalStart - 1.0 / 24);
    // A row belongs to the hour the last start row before it names; before any start row, to
    // the hour its time lies in. At an orderly stop in this hour its rest was written back, so
    // only what this hour played after its last such stop can still be in the list.
    std::vector<const TReportRecord*> played;
    std::optional<int> hourOnAir;
    for (const TReportRecord& row : rows) {
        if (const int started = StartedHour(row); started >= 0) {
            hourOnAir = started;
            continue;
        }
        const bool inThisHour =
            hourOnAir ? *hourOnAir == hour.Hour : row.Date + row.Time >= nominalStart;
        if (!inThisHour)
            continue;
        if (row.Code == rtExit)
            played.clear();
        else
            played.push_back(&row);
    }
    // A row as the report writer made it of an element: its code, title and artist cut to
    // the record's widths; a file that could not be played is reported as an error.
    auto started = [](const TReportRecord& row, const TMediaFileRec& element) {
        const int code = ReportCodeOfKind(element.Kind);
        const bool asPlayed =
            code >= 0 && row.Code == code &&
            TrimRight(row.Title) == TrimRight(CharLeft(element.Title.str(), 64)) &&
            TrimRight(row.Artist) == TrimRight(CharLeft(element.Artist.str(), 48));
        const bool asError =
            row.Code == rtError &&
            TrimRight(row.Title) == TrimRight(CharLeft("don't exists: " + element.Path.str(), 64));
        return asPlayed || asError;
    };
    size_t resume = first;
    for (const TReportRecord* row : played)
        for (size_t i = resume; i < queue_.Queue.size(); ++i)
            if (!queue_.Queue[i]->Elements.empty() &&
                started(*row, queue_.Queue[i]->Elements.front())) {
                resume = i + 1;
                break;
            }
    for (size_t i = resume; i > first; --i)
        queue_.DeleteQueuedBlock(int(i - 1));
}

void THourPlaylist::ReadNextHour(const THourRecord& record)
{
    TReadAhead read{record.Date, record.Hour, {}, {}};
    try {
        TQuery query;
        OpenHourRows(query, record.Date, record.Hour);
        // The coming hour is mapped exactly as its own loading will map it.
        const TOnAirSettings& settings = host_.Settings();
        for (; !query.Eof() && read.Elements.size() < kNextHourLimit; query.Next()) {
            read.Elements.push_back(RowElement(query, settings));
            read.Kinds.push_back(RowBlockKind(query));
        }
    } catch (const std::exception& error) {
        // What was read of the hour before stays, and is all that is shown of it.
        queue_.NextHour = readAhead_.Of(record.Date, record.Hour) ? readAhead_.Elements
                                                                  : std::vector<TMediaFileRec>();
        Tell(host_.Text("Playlist", "NextHourList", "Плейлист следующего часа") + " " +
             std::to_string(record.Hour) + " " + host_.Text("Playlist", "Unread", "не читается:") +
             " " + FailureWords(error));
        return;
    }
    queue_.NextHour = read.Elements;
    readAhead_ = std::move(read);
}

void THourPlaylist::ResortDuty(size_t from)
{
    static std::mt19937 random{std::random_device{}()};
    const bool byCategory = host_.Settings().ResortDutyCat;
    for (size_t i = from; i < queue_.Queue.size(); ++i) {
        TAirBlock& block = *queue_.Queue[i];
        if (block.KindByte() != abSong || std::uniform_int_distribution<int>(0, 1)(random) != 1)
            continue;
        for (size_t j = i + 1; j < queue_.Queue.size(); ++j) {
            TAirBlock& other = *queue_.Queue[j];
            if (other.KindByte() != abSong)
                continue;
            const bool sameCategory = !block.Elements.empty() && !other.Elements.empty() &&
                                      block.Elements.front().Category == other.Elements.front().Category;
            if (!byCategory || sameCategory) {
                std::swap(queue_.Queue[i], queue_.Queue[j]);
                break;
            }
        }
    }
    queue_.MarkViewChanged();
}

void THourPlaylist::PlayListLoader(bool resetTried)
{
    const size_t before = queue_.Queue.size();
    if (const std::optional<TListSource> used = TryLoadChain(resetTried))
        TakeListRead(before, *used, false);
}

std::optional<THourPlaylist::TListSource> THourPlaylist::TryLoadChain(bool resetTried)
{
    const size_t before = queue_.Queue.size();
    const bool restartChecked = restartChecked_;
    const std::string caption = SourceCaption;
    try {
        return LoadChain(resetTried);
    } catch (const std::exception& error) {
        // Nothing half read stays, and the caption names the list that plays, not the one
        // tried; a stand-in fills the air while the list is tried again.
        DropQueuedFrom(before);
        restartChecked_ = restartChecked;
        SourceCaption = caption;
        HourListUnreadable(error);
        return std::nullopt;
    }
}

THourPlaylist::TListSource THourPlaylist::LoadChain(bool resetTried)
{
    if (resetTried) {
        triedNormal_ = triedDuty_ = triedExcl_ = false;
        awaitingDay_ = false;
    }
    const TOnAirSettings& settings = host_.Settings();
    const int mode = host_.SpecialMode();
    if (mode == 0)
        triedExcl_ = true;
    else if (settings.ExclDrop)
        triedNormal_ = true;
    if (!DutyApplies())
        triedDuty_ = true;
    const std::string hour = std::to_string(clock_.Current.Hour);
    TListSource used = kNone;
    bool stopped = false;
    // Only the hour loaded at the start can hold elements a studio that ended without its
    // orderly stop has played already.
    const bool afterStart = !restartChecked_;
    restartChecked_ = true;
    bool normalEmpty = false;
    const bool ownRead = !triedNormal_;
    std::vector<std::string> ownRows;
    if (!triedNormal_) {
        triedNormal_ = true;
        SourceCaption = HourCaption("ListNormal", "Список");
        const size_t first = queue_.Queue.size();
        if (ReadHourRows(clock_.Current.Date, &ownRows) > 0) {
            if (afterStart)
                SkipPlayedBeforeRestart(first);
            else if (ownRows == usedUpRows_)
                DropQueuedFrom(first);
        }
        if (queue_.Queue.size() > first) {
            used = kNormal;
        } else {
            // Rows the hour played before the studio ended unstopped leave it as empty as one
            // without rows, also when they are read again.
            normalEmpty = true;
            usedUpRows_ = ownRows;
        }
    }
    if (used == kNone && !triedExcl_) {
        triedExcl_ = true;
        SourceCaption = HourCaption("ListExcl", "Особый режим");
        if (ReadBroadPlayList(SpecialModeDay(mode)) > 0)
            used = kExcl;
    }
    if (used == kNone && !triedDuty_) {
        triedDuty_ = true;
        SourceCaption = HourCaption("ListDuty", "Дежурный список");
        if (!CheckNotAutoRunNextClock(nullptr)) {
            stopped = true;
        } else {
            const size_t first = queue_.Queue.size();
            if (ReadBroadPlayList(kStandbyDay) > 0) {
                used = kDuty;
                if (settings.ResortDuty)
                    ResortDuty(first);
            }
        }
    }
    if (used == kNone && !stopped) {
        SourceCaption = HourCaption("ListHand", "Ручной список");
        if (CheckNotAutoRunNextClock(nullptr))
            TryShiftFinishTimeSNH();
        used = kHand;
    }
    if (normalEmpty && !stopped) {
        // An hour without rows would otherwise play silently from another list, or not at all:
        // the presenter and the work monitor are told which hour it is, whether its day is
        // accepted (its list played to the end, or none given), and what plays instead.
        const std::string instead = InsteadText(used);
        const std::string day = FormatDateTime("dd.mm.yyyy", clock_.Current.Date) + ", " + hour +
                                " " + host_.Text("Playlist", "HourWord", "ч.");
        const std::string notice =
            DayAccepted(clock_.Current.Date)
                ? host_.Text("Playlist", "AcceptedNoRows", "В принятом плейлисте на") + " " + day +
                      " " + host_.Text("Playlist", "NoRowsLeft", "не осталось элементов.") + " " +
                      instead
                : host_.Text("Playlist", "NoRows", "Нет принятого плейлиста на") + " " + day + " " +
                      instead + " " +
                      host_.Text("Playlist", "AcceptDay", "День принимается в ZMOffice.");
        host_.ShowAirMessage(notice);
        MonitorSystemMessage(notice, true);
        // The air this loading leaves is told.
        dryFillTold_ = true;
        silenceTold_ = used == kHand;
    }
    if (normalEmpty)
        awaitingDay_ = true;
    // A list that goes on where the hour's own ran out stands in for the rest of it, which a
    // close writes back as it is.
    if (resetTried || ownRead || hourSource_ != kNormal) {
        hourSource_ = used;
        loadedRows_ = used == kNormal ? std::move(ownRows) : std::vector<std::string>();
    }
    if (!stopped)
        ReadNextHour(clock_.Next);
    // The standby list is reported once an hour, however often it plays round.
    if ((used == kExcl || (used == kDuty && !fillReported_)) &&
        clock_.Current.ClockType == htBroadcast) {
        host_.ReportTextEvent(rtDutyList, SourceCaption);
        fillReported_ = fillReported_ || used == kDuty;
    }
    queue_.MarkViewChanged();
    queue_.OnAirChanged = true;
    return used;
}

void THourPlaylist::Tell(const TMonitorText& text, const std::string& airHint)
{
    host_.ShowAirMessage(airHint.empty() ? text.Whole() : text.Whole() + " " + airHint);
    MonitorSystemMessage(text, true);
}

std::string THourPlaylist::HourText() const
{
    return HourCaption("HourList", "Плейлист часа");
}

std::string THourPlaylist::HourCaption(const char* key, const char* fallback) const
{
    return host_.Text("Playlist", key, fallback) + " " + std::to_string(clock_.Current.Hour);
}

std::string THourPlaylist::StandInCaption(const char* key, const char* fallback) const
{
    return HourCaption(key, fallback) + " (" +
           host_.Text("Playlist", "UnreadMark", "плейлист часа не читается") + ")";
}

void THourPlaylist::DropQueuedFrom(size_t first)
{
    while (queue_.Queue.size() > first)
        queue_.DeleteQueuedBlock(int(queue_.Queue.size()) - 1);
}

bool THourPlaylist::IsStandIn(const TAirBlock& block) const
{
    return !block.Elements.empty() && standInIds_.count(block.Elements.front().ElementId) > 0;
}

bool THourPlaylist::StandInQueued() const
{
    return std::any_of(queue_.Queue.begin(), queue_.Queue.end(),
                       [this](const TAirBlockPtr& block) { return IsStandIn(*block); });
}

int THourPlaylist::DropStandIn()
{
    int first = -1;
    for (int i = int(queue_.Queue.size()) - 1; i >= 0; --i)
        if (IsStandIn(*queue_.Queue[size_t(i)])) {
            queue_.DeleteQueuedBlock(i);
            first = i;
        }
    standInIds_.clear();
    return first;
}

void THourPlaylist::MarkStandIn(size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i)
        if (!queue_.Queue[i]->Elements.empty())
            standInIds_.insert(queue_.Queue[i]->Elements.front().ElementId);
}

void THourPlaylist::LeaveOutHeardSongs(std::vector<TAirBlockPtr>& blocks) const
{
    // Every song heard since the hour went on air, the one on air at its start included,
    // takes one block of the same file out.
    for (const TPlayedEntry& entry : queue_.History) {
        if (entry.Element.Kind != etMusic || entry.Start + entry.PlayedLength < hourStartedAt_)
            continue;
        const std::string heard = Normalised(entry.Element.Path.view());
        const auto same =
            std::find_if(blocks.begin(), blocks.end(), [&heard](const TAirBlockPtr& block) {
                return !block->Elements.empty() && block->Elements.front().Kind == etMusic &&
                       Normalised(block->Elements.front().Path.view()) == heard;
            });
        if (same != blocks.end())
            blocks.erase(same);
    }
}

void THourPlaylist::TakeListRead(size_t before, TListSource used, bool midHour)
{
    std::vector<TAirBlockPtr> read;
    for (size_t i = before; i < queue_.Queue.size(); ++i)
        read.push_back(std::move(queue_.Queue[i]));
    queue_.Queue.erase(queue_.Queue.begin() + std::ptrdiff_t(before), queue_.Queue.end());
    if (used == kDuty && lastStandIn_ == kStandby && StandInQueued()) {
        // The hour's own choice is the standby list: the fill queued already goes on.
        read.clear();
        if (!awaitingDay_)
            standInIds_.clear();
    } else {
        if (midHour && used == kNormal)
            LeaveOutHeardSongs(read);
        const int at = DropStandIn();
        size_t index = at < 0 ? queue_.Queue.size() : size_t(at);
        const size_t first = index;
        for (TAirBlockPtr& block : read)
            queue_.Queue.insert(queue_.Queue.begin() + std::ptrdiff_t(index++), std::move(block));
        // What an hour without rows of its own plays gives way to the day once it is accepted;
        // what follows the hour's own list when it ran out is no part of it.
        if (awaitingDay_ || (hourSource_ == kNormal && used != kNormal))
            MarkStandIn(first, index);
    }
    lastStandIn_ = kNoStandIn;
    queue_.MarkViewChanged();
    queue_.OnAirChanged = true;
    HourListRead();
}

void THourPlaylist::HoldStandbyList()
{
    try {
        TQuery query;
        query.SQL.Add("SELECT * FROM " + Quoted(kPlayListTable) +
                      " WHERE FDate = :d AND FNumber >= 0 ORDER BY FHour, FNumber");
        query.ParamByName("d").SetAsDate(kStandbyDay);
        query.Open();
        const TOnAirSettings& settings = host_.Settings();
        std::vector<THeldRow> rows;
        for (; !query.Eof(); query.Next())
            rows.push_back(
                {IntColumn(query, "FHour"), RowBlockKind(query), RowElement(query, settings)});
        heldStandby_ = std::move(rows);
        standbyKnown_ = standbyFresh_ = true;
    } catch (const std::exception&) {
        // The copy read last stays; the list is read again as soon as the table lets it.
        standbyFresh_ = false;
        standbyRetryAtMs_ = CurrentClock().TickMs() + StepRetryMs;
    }
}

bool THourPlaylist::ReadAheadServes() const
{
    // The rows read ahead are the hour's own list, which a special mode may set aside.
    return readAhead_.Of(clock_.Current.Date, clock_.Current.Hour) &&
           !readAhead_.Elements.empty() && (host_.SpecialMode() == 0 || !host_.Settings().ExclDrop);
}

THourPlaylist::TStandIn THourPlaylist::QueueStandIn()
{
    // Only the stand-in still queued is known by its ids (they are used again after a while).
    std::set<int16_t> queued;
    for (const TAirBlockPtr& block : queue_.Queue)
        if (IsStandIn(*block))
            queued.insert(block->Elements.front().ElementId);
    standInIds_ = std::move(queued);
    // A standby round none of whose elements played has nothing playable (its files are gone):
    // it is not queued again, or the air would turn it over without end.
    if (lastStandIn_ == kStandby && !standInHeard_ && !standbyUnplayable_) {
        standbyUnplayable_ = true;
        silenceTold_ = true;
        Tell(HourText() + ": " +
             host_.Text("Playlist", "DutyUnplayable",
                        "ни один файл дежурного списка не играется, он не ставится снова; эфир "
                        "ждёт плейлист, он читается снова каждую секунду."));
    }
    standInHeard_ = false;
    const size_t first = queue_.Queue.size();
    TStandIn standIn = kNoStandIn;
    if (!readAheadUsed_ && ReadAheadServes()) {
        // What was read of the hour ahead of it is its own list.
        readAheadUsed_ = true;
        std::vector<TAirBlockPtr> blocks;
        for (size_t i = 0; i < readAhead_.Elements.size(); ++i)
            blocks.push_back(RowBlock(readAhead_.Kinds[i], readAhead_.Elements[i]));
        LeaveOutHeardSongs(blocks);
        for (TAirBlockPtr& block : blocks)
            queue_.InsertAirBlock(std::move(block), int(queue_.Queue.size()));
        standIn = kReadAhead;
        SourceCaption = StandInCaption("ListNormal", "Список");
    } else if (!standbyUnplayable_) {
        for (const THeldRow& row : heldStandby_)
            if (row.Hour == clock_.Current.Hour)
                AppendRowBlock(row.Kind, row.Element);
        if (queue_.Queue.size() > first) {
            standIn = kStandby;
            if (host_.Settings().ResortDuty)
                ResortDuty(first);
            SourceCaption = StandInCaption("ListDuty", "Дежурный список");
            if (!fillReported_ && clock_.Current.ClockType != htRelay) {
                fillReported_ = true;
                host_.ReportTextEvent(rtDutyList, HourCaption("ListDuty", "Дежурный список"));
            }
        }
    }
    lastStandIn_ = standIn;
    if (queue_.Queue.size() == first)
        SourceCaption = StandInCaption("ListHand", "Ручной список");
    MarkStandIn(first, queue_.Queue.size());
    queue_.MarkViewChanged();
    queue_.OnAirChanged = true;
    return standIn;
}

std::string THourPlaylist::NoStandInText() const
{
    std::string why;
    if (!standbyKnown_)
        why = host_.Text("Playlist", "UnreadDutyUnread", "Дежурный список тоже не читается");
    else if (standbyUnplayable_)
        why = host_.Text("Playlist", "UnreadDutyDead", "Файлы дежурного списка не играются");
    else
        why = host_.Text("Playlist", "UnreadNoDuty", "Дежурного списка на этот час нет");
    return why + ": " +
           host_.Text("Playlist", "UnreadWait", "эфир ждёт, пока плейлист прочитается.");
}

void THourPlaylist::HourListUnreadable(const std::exception& reason)
{
    retryAtMs_ = CurrentClock().TickMs() + StepRetryMs;
    if (unread_) {
        if (!StandInQueued())
            QueueStandIn();
        return;
    }
    unread_ = true;
    fillReported_ = false;
    standInIds_.clear();
    lastStandIn_ = kNoStandIn;
    std::string instead;
    std::string hint;
    switch (QueueStandIn()) {
        case kReadAhead:
            instead = host_.Text("Playlist", "UnreadAhead",
                                 "Играет прочитанное заранее; плейлист читается снова каждую "
                                 "секунду.");
            break;
        case kStandby:
            instead = host_.Text("Playlist", "UnreadDuty",
                                 "Играет дежурный список; плейлист читается снова каждую секунду.");
            break;
        case kNoStandIn:
            silenceTold_ = true;
            instead = NoStandInText();
            hint = host_.Text("Playlist", "UnreadHint",
                              "Плейлист читается снова каждую секунду; файл можно дать в эфир "
                              "через папку срочных оповещений.");
            break;
    }
    Tell(HourText() + " " + host_.Text("Playlist", "Unread", "не читается:") + " " +
             FailureWords(reason) + ". " + instead,
         hint);
}

void THourPlaylist::HourListRead()
{
    HoldStandbyList();
    if (!unread_)
        return;
    unread_ = false;
    Tell(HourText() + " " +
         host_.Text("Playlist", "ReadAgain", "снова читается: он играет со следующего элемента."));
}

void THourPlaylist::RetryHourList(bool now)
{
    if (!unread_ || loading_)
        return;
    const uint64_t tick = CurrentClock().TickMs();
    if (!now && tick < retryAtMs_)
        return;
    const QScopedValueRollback<bool> loading(loading_, true);
    const size_t before = queue_.Queue.size();
    if (const std::optional<TListSource> used = TryLoadChain(true))
        TakeListRead(before, *used, true);
}

void THourPlaylist::TakeAcceptedDay()
{
    if (!awaitingDay_ || unread_ || loading_)
        return;
    dayCheckAtMs_ = CurrentClock().TickMs() + StepRetryMs;
    const QScopedValueRollback<bool> loading(loading_, true);
    const size_t before = queue_.Queue.size();
    std::vector<std::string> rows;
    try {
        if (ReadHourRows(clock_.Current.Date, &rows) == 0)
            return;
        if (rows == usedUpRows_) {
            DropQueuedFrom(before);
            return;
        }
    } catch (const std::exception&) {
        // Looked for again at the next element.
        DropQueuedFrom(before);
        return;
    }
    awaitingDay_ = false;
    hourSource_ = kNormal;
    loadedRows_ = std::move(rows);
    TakeListRead(before, kNormal, true);
    SourceCaption = HourCaption("ListNormal", "Список");
    ReadNextHour(clock_.Next);
    Tell(HourText() + " " +
         host_.Text("Playlist", "DayAccepted",
                    "принят в ZMOffice: он играет со следующего элемента."));
}

namespace {

// Appends one row for each queued block the hour's list holds, from its first element,
// numbered from 0; blocks standing in for the list are left out.
void AppendHourRows(paradox::WriteStatement& write, const TPlayListRecords& records,
                    const TAirBlockQueue& queue, const THourRecord& hour,
                    const TOnAirSettings& settings,
                    const std::function<bool(const TAirBlock&)>& standIn)
{
    int number = 0;
    for (const TAirBlockPtr& block : queue.Queue) {
        const uint8_t kind = block->KindByte();
        if (block->Elements.empty() || standIn(*block) ||
            !(kind == abSong || kind == abVoiceTrack || kind == abJingle || kind == abUnderlay ||
              kind == abCommand || kind == abOtherSong))
            continue;
        const TMediaFileRec& element = block->Elements.front();
        std::string path = element.Path.str();
        // A folder is cut off only where the path really begins with it.
        switch (element.Kind) {
        case etMusic: path = CutMediaFolder(path, settings.Music); break;
        case etVoiceTrack: path = CutMediaFolder(path, settings.VoiceTracks); break;
        case etJingle: path = CutMediaFolder(path, settings.Jingles); break;
        case etUnderlay: path = CutMediaFolder(path, settings.PlayBack); break;
        default: break;
        }
        paradox::Record row = records.NewRecord();
        auto set = [&](const char* column, const SqlValue& value) {
            records.Set(row, column, value);
        };
        auto text = [&](const char* column, std::string_view value) {
            set(column, std::string(value));
        };
        auto time = [&](const char* column, double seconds) {
            set(column, std::max(0.0, std::round(seconds * 1000.0) / 86400000.0));
        };
        set("FNumber", int64_t(number++));
        set("FDate", hour.Date);
        set("FHour", int64_t(hour.Hour));
        text("FPath", path);
        text("FArtist", element.Artist.view());
        text("FName", element.Title.view());
        text("FCategory", element.Category.view());
        text("FStyle", element.Style.view());
        text("FMood", element.Mood.view());
        text("FTemp", element.Tempo.view());
        text("FSex", element.Sex.view());
        text("FLanguage", element.Language.view());
        const TMixParams& mix = element.Mix;
        time("FTime", mix.Length);
        time("FStartTime", mix.Start);
        time("FFadeInLen", mix.FadeIn);
        time("FFadeOutLen", mix.FadeOut);
        time("FMixOut", mix.MixOut);
        time("FMixIn", mix.MixIn);
        time("FAbort", mix.Abort);
        time("FIntro", mix.Intro);
        time("FOutro", mix.Outro);
        time("FProtect", mix.LinerTime);
        set("FStartVol", int64_t(mix.StartVolume));
        set("FEndVol", int64_t(mix.EndVolume));
        set("FNoAutoMix", int64_t(mix.NoAutoMix));
        set("FType", int64_t(element.Kind));
        text("FNameLiner", mix.Liner.view());
        set("FMuteLiner", int64_t(mix.LinerMute));
        const double hundredths = std::round(double(mix.Amplification) * 100.0);
        if (hundredths >= -32768 && hundredths <= 32767)
            set("FHAmplif", int64_t(hundredths));
        write.Append(row);
    }
}

}  // namespace

void THourPlaylist::SavePlayList()
{
    // Only the hour's own list is written back: a stand-in (the standby fill while the rows
    // could not be read, the list of an hour that had none) would take the rows' place.
    if (unread_ || hourSource_ != kNormal) {
        DeleteOldDays();
        return;
    }
    const THourRecord& hour = clock_.Current;
    const int64_t day = int64_t(std::floor(hour.Date));
    const std::shared_ptr<paradox::ParadoxTable> table =
        SqlSession::Current().SharedTable(ResolveTablePath(GetTablePath(kPlayListTable)));
    // One statement: no other workplace writes between the look at the hour's rows and the last
    // row written, and a failure anywhere (a full disk) leaves every row as it was.
    paradox::WriteStatement write(*table);
    const paradox::TableSnapshot& base = write.Base();
    const TPlayListRecords records(*table);
    // Rows another workplace wrote since the hour was loaded (the office accepted the day) stay.
    const bool asLoaded = records.HourTexts(base, day, hour.Hour) == loadedRows_;
    for (size_t id = 0; id < base.RecordCount(); ++id)
        if (records.Before(base, id, day - 2) ||
            (asLoaded && records.OfHour(base, id, day, hour.Hour)))
            write.Delete(id);
    if (asLoaded)
        AppendHourRows(write, records, queue_, hour, host_.Settings(),
                       [this](const TAirBlock& block) { return IsStandIn(block); });
    write.Commit();
    if (!asLoaded) {
        MonitorSystemMessage(HourText() + " " +
                                 host_.Text("Playlist", "ChangedElsewhere",
                                            "изменён другим рабочим местом после загрузки: его "
                                            "строки остаются, остаток часа не записан."),
                             true);
        return;
    }
    // A later save compares with the rows written now.
    loadedRows_ = records.HourTexts(*table->Snapshot(), day, hour.Hour);
}

void THourPlaylist::DeleteOldDays()
{
    // Any later save deletes them as well: a table another workplace holds is not waited for,
    // and one that cannot be written (damaged, a full disk) keeps them without failing the
    // caller (the close, a special mode's change).
    try {
        const paradox::LockWaitBudget noWait(0);
        TQuery query;
        query.SQL.Add("DELETE FROM " + Quoted(kPlayListTable) + " WHERE FDate < :d");
        query.ParamByName("d").SetAsDate(clock_.Current.Date - 2);
        query.ExecSQL();
    } catch (const std::exception&) {}
}

int THourPlaylist::DropInAphire(bool clearPending, bool includeJingles)
{
    if (clearPending)
        clock_.Current.DropIn = false;
    if (!player_)
        return 0;
    const int state = player_->PlayState();
    if (state == psStopped)
        return state;
    if (state == psPaused && !clearPending)
        player_->Resume();
    // The player finds the element by its channel: the one on air.
    TMediaFileRec element;
    element.ChannelId = player_->PlayingChannelId();
    if (!player_->GetChannelItem(element))
        return state;
    const uint16_t kind = element.Kind;
    if (kind == etMusic || kind == etAddition || kind == etAddSong || (kind == etJingle && includeJingles)) {
        element.Mix.Abort = float(host_.Settings().MixHour);
        player_->UpdateChannelItem(element);
        player_->FadeOutAll();
    }
    return state;
}

bool THourPlaylist::AutoNextHourApplies() const
{
    const THourRecord& hour = clock_.Current;
    return hour.ClockType == htBroadcast && hour.AutoSNH && hour.AddShape.empty() &&
           (hour.MeetBefore != 0 || hour.MeetWait != 0);
}

bool THourPlaylist::CheckNotAutoRunNextClock(const TMediaFileRec* element)
{
    if (!AutoNextHourApplies())
        return true;
    THourRecord& hour = clock_.Current;
    const double now = CurrentClock().NowDateTime();
    const double queued = player_ ? player_->BufferMs() / 86400000.0 : 0.0;
    const double t = now + queued;
    if (t < hour.HourEnd - hour.MeetWait)
        return true;
    std::string message;
    if (element) {
        if (t + PlayLength(*element, false) / 86400.0 < hour.HourEnd)
            return true;
        message = host_.Text("MSG", "AutoSNHF", "Элемент не помещается в окно сведения");
    } else {
        message = host_.Text("MSG", "AutoSNHE", "Истощение плейлиста");
    }
    hour.HourEnd = now;
    hour.AutoSNH = false;
    host_.ReportTextEvent(24, message);
    return false;
}

void THourPlaylist::TryShiftFinishTimeSNH()
{
    if (!AutoNextHourApplies())
        return;
    THourRecord& hour = clock_.Current;
    hour.HourEnd -= hour.MeetWait;
    hour.AutoSNH = false;
    hour.MeetBefore = 0;
    hour.MeetWait = 0;
    host_.ReportTextEvent(24, host_.Text("MSG", "AutoSNHS", "Полное истощение плейлиста. Окончание часа сдвинуто"));
}

bool THourPlaylist::DutyApplies() const
{
    return host_.SpecialMode() == 0 ? clock_.Current.GetDuty : host_.Settings().ExclDuty;
}

std::string THourPlaylist::InsteadText(TListSource used) const
{
    switch (used) {
        case kExcl:
            return host_.Text("Playlist", "InsteadExcl", "Играет список особого режима.");
        case kDuty:
            return host_.Text("Playlist", "InsteadDuty", "Играет дежурный список.");
        default:
            return host_.Text("Playlist", "InsteadHand",
                              "Играть нечего: поставьте элементы в плейлист часа вручную.");
    }
}

void THourPlaylist::PlayListIsFree(bool relayHeard)
{
    // The hour's end is the hour clock's: the next hour loads its own list.
    if (loading_ || ElementsQueued(queue_) ||
        CurrentClock().NowDateTime() >= clock_.Current.HourEnd)
        return;
    if (dryAir_ != kDryEmpty)
        FillDryAir();
    // The chain may have ended the hour (its joining window reached).
    if (relayHeard || CurrentClock().NowDateTime() >= clock_.Current.HourEnd)
        return;
    TellDryAir();
}

void THourPlaylist::FillDryAir()
{
    const bool drySince = dryAir_ == kDryFilled;
    // The standby list queued for this dry air went without a sound: it has nothing playable.
    if (drySince && dryFill_ == kDuty)
        standbyUnplayable_ = true;
    dryFill_ = kNone;
    if (unread_) {
        RetryHourList(true);
    } else {
        TakeAcceptedDay();
        if (!ElementsQueued(queue_)) {
            // The standby list plays again once a round of it was heard.
            if (!drySince && DutyApplies() && !standbyUnplayable_)
                triedDuty_ = false;
            const QScopedValueRollback<bool> loading(loading_, true);
            const size_t before = queue_.Queue.size();
            if (const std::optional<TListSource> used = TryLoadChain(false)) {
                TakeListRead(before, *used, false);
                dryFill_ = *used;
            }
        }
    }
    dryAir_ = ElementsQueued(queue_) ? kDryFilled : kDryEmpty;
}

void THourPlaylist::TellDryAir()
{
    const std::string hour = std::to_string(clock_.Current.Hour);
    auto ranOut = [&](const char* key, const char* fallback) {
        return host_.Text("Playlist", key, fallback) + " " + hour + " " +
               host_.Text("Playlist", "RanOutTill", "нет элементов до конца часа") + " (" +
               FormatDateTime("hh:nn:ss", clock_.Current.HourEnd) + ").";
    };
    if (ElementsQueued(queue_)) {
        // Only a list the chain queued is told here; the others tell of themselves.
        if (!dryFillTold_ && (dryFill_ == kDuty || dryFill_ == kExcl))
            Tell(ranOut("RanOut", "В плейлисте часа") + " " + InsteadText(dryFill_));
        dryFillTold_ = true;
        return;
    }
    if (silenceTold_)
        return;
    silenceTold_ = true;
    std::string why;
    if (unread_)
        why = host_.Text("Playlist", "SilentUnread", "плейлист часа") + " " + hour + " " +
              host_.Text("Playlist", "SilentUnreadEnd", "не читается.") + " " + NoStandInText();
    else if (standbyUnplayable_ && DutyApplies())
        why = ranOut("SilentRanOut", "в плейлисте часа") + " " +
              host_.Text("Playlist", "DutyDead",
                         "Файлы дежурного списка не играются: поставьте элементы в плейлист часа "
                         "вручную.");
    else
        why = ranOut("SilentRanOut", "в плейлисте часа") + " " + InsteadText(kHand);
    Tell(host_.Text("Playlist", "Silent", "Эфир молчит:") + " " + why);
}

void THourPlaylist::AirHeard()
{
    dryAir_ = kAirHeard;
    dryFill_ = kNone;
    dryFillTold_ = false;
    silenceTold_ = false;
}

void THourPlaylist::ElementStarted(const TMediaFileRec& element)
{
    if (standInIds_.count(element.ElementId) > 0)
        standInHeard_ = true;
    AirHeard();
    TakeAcceptedDay();
}

void THourPlaylist::CheckBreakByTime()
{
    // The player has no loop, so a break is never held back by one.
    if (queue_.ViewChanged)
        return;
    const double now = CurrentClock().NowDateTime();
    int firstOther = -1;
    for (size_t i = 0; i < queue_.Queue.size();) {
        TAirBlock& block = *queue_.Queue[i];
        const uint8_t kind = block.KindByte();
        if (firstOther < 0 && kind != abAdvert && kind != abInfo)
            firstOther = int(i);
        if (block.WaitUntil <= 1.0 || block.WaitUntil > now) {
            ++i;
            continue;
        }
        if (host_.Settings().AddOnBreakTime) {
            block.Elements.erase(std::remove_if(block.Elements.begin(), block.Elements.end(),
                                                [](const TMediaFileRec& e) {
                                                    return e.Kind == etAddition || e.Kind == etAddSong;
                                                }),
                                 block.Elements.end());
            block.Deadline = 0;
            block.TargetLength = 0;
        }
        if (queue_.Commands)
            queue_.Commands->ExecuteStartCommands(block);
        if (block.Elements.empty()) {
            queue_.DeleteQueuedBlock(int(i));
            continue;
        }
        const TAirBlock* current = queue_.OnAir.get();
        if (current && current->KindByte() != abSong && !block.SkipAll)
            return;
        if (current && current->KindByte() == abEmergency && kind != abEmergency) {
            TMediaFileRec report;
            report.Title = host_.Text("Playlist", "BlockSkipEmer", "BlockSkipEmer");
            report.Artist = block.Name.view();
            report.Category = block.SecondName.view();
            queue_.DeleteQueuedBlock(int(i));
            host_.ReportEvent(20, report);
            return;
        }
        if (firstOther >= 0 && int(i) != firstOther) {
            queue_.MoveQueuedBlock(int(i), firstOther);
            return;
        }
        DropInAphire(false, block.SkipAll);
        block.WaitUntil = 1.0;
        block.StopAir = false;
        ++i;
    }
}

void THourPlaylist::ChangeExclusion()
{
    ApplyModeChange();
    queue_.MarkViewChanged();
}

bool THourPlaylist::ApplyModeChange()
{
    const int mode = host_.SpecialMode();
    const int previous = lastMode_;
    const bool dropList = host_.Settings().ExclDrop;
    std::map<std::string, int> deniedSpots;
    try {
        deniedSpots = DeniedSpots();
        // Leaving normal air, the rest of the hour is written back before the list goes.
        if (dropList && previous == 0 && mode != 0)
            SavePlayList();
    } catch (const std::exception& error) {
        modeChange_.Failed(error, CurrentClock().TickMs());
        return false;
    }
    modeChange_.Succeeded();
    lastMode_ = mode;
    for (size_t i = 0; i < queue_.Queue.size();) {
        TAirBlock& block = *queue_.Queue[i];
        const uint8_t kind = block.KindByte();
        if ((kind == abAdvert || kind == abInfo) && ExclusionDenies(block.DeniedModes, mode)) {
            queue_.DeleteQueuedBlock(int(i));
            continue;
        }
        // Every other block loses the elements the mode denies; a block left empty goes.
        bool removed = false;
        for (size_t e = block.Elements.size(); e-- > 0;)
            if (ExclusionDenies(ElementDeniedModes(block.Elements[e], deniedSpots), mode)) {
                DeleteElementAt(block, e);
                removed = true;
            }
        if (removed && block.Elements.empty())
            queue_.DeleteQueuedBlock(int(i));
        else
            ++i;
    }
    if (dropList) {
        // A mode that ended before its change could be made leaves the list as it is.
        if (mode != previous) {
            ClearPlayList();
            AirHeard();
            const QScopedValueRollback<bool> loading(loading_, true);
            PlayListLoader(true);
        }
    } else {
        // The special-mode list may serve the next loading only while a mode is in force.
        triedExcl_ = mode == 0;
    }
    queue_.MarkViewChanged();
    return true;
}

void THourPlaylist::TimerTick()
{
    if (busy_)
        return;
    // A step that fails still leaves the next tick free to run.
    const QScopedValueRollback<bool> running(busy_, true);
    MonitorControlPoint("PlayList.Tick");
    const uint64_t tick = CurrentClock().TickMs();
    if (modeChange_.Failing() && modeChange_.Due(tick))
        ApplyModeChange();
    RetryHourList(false);
    // A standby list that could not be read is read as soon as the table lets it.
    if (!standbyFresh_ && tick >= standbyRetryAtMs_) {
        HoldStandbyList();
        if (standbyFresh_ && unread_ && !StandInQueued())
            QueueStandIn();
    }
    // An hour without rows whose air is empty takes an accepted day without waiting for an
    // element.
    if (awaitingDay_ && queue_.Queue.empty() && tick >= dayCheckAtMs_)
        TakeAcceptedDay();
    CheckBreakByTime();
    if (queue_.ViewChanged) {
        MonitorControlPoint("PlayList.Upd");
        queue_.ViewChanged = false;
        queue_.Prepare = true;
        if (OnViewChanged)
            OnViewChanged();
    }
    if (OnTick)
        OnTick();
}

void THourPlaylist::OnCheckFreeBlk(TAirBlock*& block)
{
    if (DropEmptyQueuedBlock(queue_, block))
        block = nullptr;
}

void THourPlaylist::OnRemoveVlet()
{
    RemoveLeadingBlockIntro(queue_, player_);
    queue_.MarkViewChanged();
}
