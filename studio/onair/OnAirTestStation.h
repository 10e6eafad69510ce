#pragma once

// Test helper of the on-air tests: a station in a temporary folder (drive "D:" maps into it),
// its schedule and playlist tables, the manual clock, tone files, and a host that records
// every report row, output message and remote line it is given.

#include <fcntl.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QLabel>

#include "platform/audio/ToneFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"
#include "studio/onair/OnAirHost.h"
#include "studio/shell/StudioTestStation.h"

struct TRecordedRow {
    int Code;  // -1 for a played element
    std::string Title;
    std::string Artist;
    double Time;  // date-time of the report
    uint16_t Kind;
    double Length;  // the element's length, seconds
};

class TRecordingHost : public TOnAirHost {
public:
    TOnAirSettings Values;
    int Mode = 0;
    std::vector<TRecordedRow> Rows;
    std::vector<std::pair<int, std::string>> TextEvents;
    std::vector<std::pair<std::string, std::string>> Remote;
    std::vector<std::string> Messages;
    int NowPlayingCount = 0;
    int BlockInfoCount = 0;
    std::vector<double> DateTimes;
    std::vector<TOutputClockEntry> ClockNames;

    const TOnAirSettings& Settings() const override { return Values; }
    int SpecialMode() const override { return Mode; }
    void ReportPlayedElement(const TMediaFileRec& e) override { Add(-1, e); }
    void ReportEvent(int code, const TMediaFileRec& e) override { Add(code, e); }
    void ReportTextEvent(int code, const std::string& text) override { TextEvents.emplace_back(code, text); }
    // The recorded rows as the report table holds them.
    std::vector<TReportRecord> ReportedSince(double from) const override
    {
        std::vector<TReportRecord> rows;
        for (const TRecordedRow& row : Rows)
            if (row.Time >= from) {
                TReportRecord record;
                record.Date = std::floor(row.Time);
                record.Time = row.Time - record.Date;
                record.Code = uint8_t(row.Code < 0 ? ReportCodeOfKind(row.Kind) : row.Code);
                record.Title = row.Title;
                record.Artist = row.Artist;
                rows.push_back(record);
            }
        return rows;
    }
    void OutputNowPlaying(int, int, const std::string&, double) override { ++NowPlayingCount; }
    void OutputBlockInfo(int, double, const std::string&) override { ++BlockInfoCount; }
    void OutputDrcp(const TDrcpRecord& record) override { Drcps.push_back(record); }
    std::vector<TDrcpRecord> Drcps;
    void OutputDateTime(double now) override { DateTimes.push_back(now); }
    void OutputClockNames(const std::vector<TOutputClockEntry>& entries) override { ClockNames = entries; }
    void SetRemoteValue(std::string_view key, const std::string& value) override
    {
        Remote.emplace_back(std::string(key), value);
    }
    void ShowAirMessage(const std::string& text) override { Messages.push_back(text); }
    void SetRemoteStatusBits(uint16_t bits, bool on) override { Status = on ? uint16_t(Status | bits) : uint16_t(Status & ~bits); }
    void SendMicrophone(int command) override { Microphone.push_back(command); }
    uint16_t Status = 0;
    std::vector<int> Microphone;

    std::string RemoteValue(const std::string& key) const
    {
        for (auto it = Remote.rbegin(); it != Remote.rend(); ++it)
            if (it->first == key)
                return it->second;
        return {};
    }

private:
    void Add(int code, const TMediaFileRec& e)
    {
        Rows.push_back({code, e.Title.str(), e.Artist.str(), CurrentClock().NowDateTime(), e.Kind,
                        e.Mix.Length});
    }
};

// One PlayList row; times in seconds.
struct TPlayRow {
    int Type = 0;
    std::string Path;
    std::string Name;
    std::string Artist;
    double Length = 0;
    double MixOut = 0;
    double FadeOut = 0;
    double MixIn = 0;
    std::string Category;
    int StartVolume = 100;  // percent
    int EndVolume = 100;
    double FadeIn = 0;
};

class TOnAirTestStation {
public:
    static constexpr int kWeekAir = 0;
    static constexpr int kPatterns = 1;
    static constexpr int kHour = 2;
    static constexpr int kPlayList = 14;

    // 14.12.2026, a Monday, 09:59:00.
    explicit TOnAirTestStation(double now = EncodeDate(2026, 12, 14) + 9.0 / 24 + 59.0 / 1440)
        : clock(now), scope(clock)
    {
        std::filesystem::create_directories(folder.path() / "bases");
        for (const char* name : {"MUSIC", "JINGLES", "PLAYBACK", "VOICE"})
            std::filesystem::create_directories(folder.path() / "d" / name);
        SetDriveTable({{'D', folder.path() / "d"}});
        ClearStoredPathCache();
        SetTableFolders({(folder.path() / "bases").string(), (folder.path() / "bases").string()});
        for (int table : {kWeekAir, kPatterns, kHour, kPlayList})
            CreateTable(GetTablePath(table), table);
        host.Values.Music = "D:\\MUSIC\\";
        host.Values.Jingles = "D:\\JINGLES\\";
        host.Values.PlayBack = "D:\\PLAYBACK\\";
        host.Values.VoiceTracks = "D:\\VOICE\\";
    }
    ~TOnAirTestStation()
    {
        SetDriveTable({});
        ClearStoredPathCache();
    }

    // A tone file in the music folder, a constant level on one side (0 left, 1 right) and
    // silence on the other; the stored path ("\NAME.WAV") is returned.
    std::string MusicTone(const std::string& name, double seconds, int side, int16_t level, int rate)
    {
        std::vector<int16_t> samples(size_t(std::llround(seconds * rate)) * 2, 0);
        for (size_t i = size_t(side); i < samples.size(); i += 2)
            samples[i] = level;
        WriteSndfile(folder.path() / "d" / "MUSIC" / name, rate, 2, samples);
        return "\\" + name;
    }

    // The samples of a 16-bit stereo RIFF WAVE recording, and its rate.
    static std::vector<int16_t> ReadRecording(const std::filesystem::path& file, int& rate)
    {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> samples;
        for (size_t at = 12; at + 8 <= bytes.size();) {
            uint32_t size = 0;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            const std::string id = bytes.substr(at, 4);
            if (id == "fmt ")
                std::memcpy(&rate, bytes.data() + at + 12, 4);
            if (id == "data") {
                const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 2;
                samples.resize(count);
                std::memcpy(samples.data(), bytes.data() + at + 8, count * 2);
                break;
            }
            at += 8 + size + (size & 1);
        }
        return samples;
    }

    void AddRows(double date, int hour, const std::vector<TPlayRow>& rows, int firstNumber = 0)
    {
        TTable table;
        table.TableName = GetTablePath(kPlayList);
        table.Open();
        int number = firstNumber;
        for (const TPlayRow& row : rows) {
            table.Append();
            table.FieldByName("FDate").SetAsDateTime(date);
            table.FieldByName("FHour").SetAsInteger(hour);
            table.FieldByName("FNumber").SetAsInteger(number++);
            table.FieldByName("FType").SetAsInteger(row.Type);
            table.FieldByName("FPath").SetAsString(row.Path);
            table.FieldByName("FName").SetAsString(row.Name);
            table.FieldByName("FArtist").SetAsString(row.Artist);
            table.FieldByName("FCategory").SetAsString(row.Category);
            table.FieldByName("FTime").SetAsDateTime(row.Length / 86400.0);
            table.FieldByName("FMixOut").SetAsDateTime(row.MixOut / 86400.0);
            table.FieldByName("FFadeOutLen").SetAsDateTime(row.FadeOut / 86400.0);
            table.FieldByName("FMixIn").SetAsDateTime(row.MixIn / 86400.0);
            table.FieldByName("FFadeInLen").SetAsDateTime(row.FadeIn / 86400.0);
            table.FieldByName("FStartVol").SetAsInteger(row.StartVolume);
            table.FieldByName("FEndVol").SetAsInteger(row.EndVolume);
            table.Post();
        }
        table.Close();
    }

    // The names of an hour's own rows on a day, in their order.
    std::vector<std::string> HourRowNames(double date, int hour) const
    {
        TQuery query;
        query.SQL.Add("SELECT FName FROM \"" + GetTablePath(kPlayList) +
                      "\" WHERE FDate = :d AND FHour = :h AND FNumber >= 0 ORDER BY FNumber");
        query.ParamByName("d").SetAsDate(date);
        query.ParamByName("h").SetAsInteger(hour);
        query.Open();
        std::vector<std::string> names;
        for (; !query.Eof(); query.Next())
            names.push_back(query.FieldByName("FName").AsString());
        return names;
    }

    void AddWeekAir(int dayOfWeek, double date, const std::string& pattern)
    {
        TTable t;
        t.TableName = GetTablePath(kWeekAir);
        t.Open();
        t.Append();
        t.FieldByName("FDayOfWeek").SetAsInteger(dayOfWeek);
        t.FieldByName("FDate").SetAsDateTime(date);
        t.FieldByName("FPattern").SetAsString(pattern);
        t.Post();
        t.Close();
    }
    void AddPattern(const std::string& name, int hour, const std::string& clockName)
    {
        TTable t;
        t.TableName = GetTablePath(kPatterns);
        t.Open();
        t.Append();
        t.FieldByName("FName").SetAsString(name);
        t.FieldByName("FHour").SetAsInteger(hour);
        t.FieldByName("FNameHour").SetAsString(clockName);
        t.Post();
        t.Close();
    }
    struct THourRow {
        std::string Name;
        int Type = 1;
        bool DropIn = false;
        bool GetDuty = false;
        int MeetBefore = 0;
        int MeetWait = 0;
        bool AutoSNH = false;
        std::string AddShape;
        bool SRegion = false;
    };
    void AddHour(const THourRow& row)
    {
        TTable t;
        t.TableName = GetTablePath(kHour);
        t.Open();
        t.Append();
        t.FieldByName("FName").SetAsString(row.Name);
        t.FieldByName("FType").SetAsInteger(row.Type);
        t.FieldByName("FDropIn").SetAsBoolean(row.DropIn);
        t.FieldByName("FGetDuty").SetAsBoolean(row.GetDuty);
        t.FieldByName("FMeetBefore").SetAsInteger(row.MeetBefore);
        t.FieldByName("FMeetWait").SetAsInteger(row.MeetWait);
        t.FieldByName("FAutoSNH").SetAsBoolean(row.AutoSNH);
        t.FieldByName("FAddShape").SetAsString(row.AddShape);
        t.FieldByName("FSRegion").SetAsBoolean(row.SRegion);
        t.Post();
        t.Close();
    }

    TempFolder folder;
    ManualClock clock;
    ScopedClock scope;
    TRecordingHost host;
};

// A table made unreadable while the studio plays: write-locked by another process, or its
// header damaged; it is readable again when the fault goes.
class UnreadableTable {
public:
    UnreadableTable(std::filesystem::path file, bool damaged) : file_(std::move(file))
    {
        if (!damaged) {
            lock_.emplace(file_, F_WRLCK);
            EXPECT_TRUE(lock_->locked());
            return;
        }
        std::ifstream in(file_, std::ios::binary);
        saved_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string damagedBytes = saved_;
        // The record and header sizes and the file type: nothing of it can be read.
        for (size_t i = 0; i < 6; ++i)
            damagedBytes[i] = '\xFF';
        Write(damagedBytes);
    }
    ~UnreadableTable() { Mend(); }
    UnreadableTable(const UnreadableTable&) = delete;
    UnreadableTable& operator=(const UnreadableTable&) = delete;
    void Mend()
    {
        lock_.reset();
        if (!saved_.empty())
            Write(saved_);
        saved_.clear();
    }

private:
    void Write(const std::string& bytes)
    {
        std::ofstream out(file_, std::ios::binary | std::ios::in);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::filesystem::path file_;
    std::optional<LockingChild> lock_;
    std::string saved_;
};

// Why a table cannot be read, as the error report says it: held by another workplace, or
// damaged (as UnreadableTable damages it).
inline std::string UnreadableTableCause(int table, bool damaged)
{
    return "таблица «" + std::filesystem::path(GetTablePath(table)).filename().string() + "» " +
           (damaged ? "повреждена: это не таблица данных Paradox (тип файла 255)"
                    : "занята другим рабочим местом");
}

// The lock wait tables are opened with while it lives.
class TableLockWait {
public:
    explicit TableLockWait(int ms) { paradox::SetDefaultLockTimeoutMs(ms); }
    ~TableLockWait() { paradox::SetDefaultLockTimeoutMs(was_); }
    TableLockWait(const TableLockWait&) = delete;
    TableLockWait& operator=(const TableLockWait&) = delete;

private:
    const int was_ = paradox::DefaultLockTimeoutMs();
};

// A page that reads a table, as a test sees it while the table cannot be read.
struct UnreadablePage {
    const QLabel* Note;           // what the page says then
    std::string Unread;           // the note's words, the cause after them
    std::string Step;             // the reading's name in the work monitor
    std::function<bool()> Shows;  // whether the page shows its table's rows
};

// The page has met its table unreadable for a while: the note says why in the error report's
// words instead of the rows, and the work monitor was told once.
inline void ExpectPageSaysWhy(const UnreadablePage& page, int table, bool damaged)
{
    ASSERT_NE(page.Note, nullptr);
    EXPECT_FALSE(page.Note->isHidden());
    EXPECT_EQ(page.Note->text().toStdString(),
              page.Unread + ": " + UnreadableTableCause(table, damaged));
    EXPECT_FALSE(page.Shows());
    EXPECT_EQ(MonitorEntriesOf(page.Step), 1u);
    EXPECT_TRUE(MonitorSaid(page.Step + ": " + UnreadableTableCause(table, damaged)));
}

// The table has been readable again for a while: the page filled by itself, its note went, and
// the work monitor was told that the run ended.
inline void ExpectPageFilled(const UnreadablePage& page)
{
    ASSERT_NE(page.Note, nullptr);
    EXPECT_TRUE(page.Shows());
    EXPECT_TRUE(page.Note->isHidden());
    EXPECT_TRUE(MonitorSaid(page.Step + ": выполнено"));
    EXPECT_EQ(MonitorEntriesOf(page.Step), 2u);
}
