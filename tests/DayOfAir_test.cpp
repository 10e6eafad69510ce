// A day of air across both programs: the office generates and accepts the demo station's
// music day, the demo advertising is placed; the studio's on-air logic (hour clock, hour
// playlist, on-air panel, advertising scheduler and fill-up) plays it on the manual clock into
// the silent device and writes its report rows; the office's reconciliation then holds the
// planned spots against those rows.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "office/dayedit/Fr_PlistAccept.h"
#include "office/reports/AdvReconciliation.h"
#include "office/reports/RepRows.h"
#include "office/rotation/DemoRules.h"
#include "office/rotation/PlayLister.h"
#include "platform/audio/ToneFiles.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/LockingChild.h"
#include "shared/station/DemoAdvertising.h"
#include "shared/station/ReportCodes.h"
#include "shared/station/StationCodes.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/ZMCommands.h"
#include "studio/onair/AirCommands.h"
#include "studio/onair/AirRelay.h"
#include "studio/shell/StudioMonitor.h"
#include "tests/TwoProgramStation.h"

namespace {

constexpr double kSec = 1.0 / 86400;
const double kDay = EncodeDate(2026, 12, 14);  // a Monday
constexpr int kRate = 8000;
// The air played: from a minute before ten to the end of eleven.
const double kFrom = kDay + 10.0 / 24 - 60 * kSec;
const double kTo = kDay + 12.0 / 24;

class DayOfAir : public ::testing::Test {
protected:
    DayOfAir() { EXPECT_TRUE(station_.TablesCreated()); }

    // The office's day generated: the demo's rules and songs (tones at a low rate, so that the
    // test writes and plays them quickly) and the day's list, not yet accepted.
    void GenerateDay()
    {
        const TToneWriter lowRate = [](const std::filesystem::path& file, const ToneParams& tone) {
            ToneParams low = tone;
            low.rate = kRate;
            return WriteToneFile(file, low);
        };
        ASSERT_EQ(MakeDemoRules(station_.Folder() / "bases", station_.Drive() / "MUSIC", lowRate),
                  "");
        ASSERT_TRUE(MakeDayPlayList(kDemoDayTemplate, false, false, kDay, nullptr));
    }
    static void AcceptDay()
    {
        TAcceptOptions accept;
        accept.Date = kDay;
        accept.NewDay = true;
        ASSERT_EQ(AcceptWorkingDay(accept).Result, TAcceptResult::Accepted);
    }
    void GenerateAndAcceptDay()
    {
        GenerateDay();
        if (!HasFatalFailure())
            AcceptDay();
    }

    // The office's part before the air: the day generated and accepted, the demo advertising,
    // and a relay command at the head of the second hour.
    void PrepareDay()
    {
        const std::filesystem::path d = station_.Drive();
        GenerateAndAcceptDay();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(MakeDemoAdvertising({d / "ADV", d / "BEATS", d / "ADVEMPTY"}, kDay), "");

        TQuery shift;
        shift.SQL.Add(
            "UPDATE \"" + GetTablePath(kPlayListTable) +
            "\" SET FNumber = FNumber + 1 WHERE FDate = :D AND FHour = 11 AND FNumber >= 0");
        shift.ParamByName("D").SetAsDate(kDay);
        shift.ExecSQL();
        TQuery command;
        command.SQL.Add(
            "INSERT INTO \"" + GetTablePath(kPlayListTable) +
            "\" (FDate, FHour, FNumber, FType, FPath, FName) VALUES (:D, 11, 0, :T, :P, :N)");
        command.ParamByName("D").SetAsDate(kDay);
        command.ParamByName("T").SetAsInteger(etCommand);
        command.ParamByName("P").SetAsString(":RunSrc1");
        command.ParamByName("N").SetAsString(GetCommandCaption(scRunSrc1));
        command.ExecSQL();
    }

    // The studio as the main window wires it, its on-air player on the silent device.
    void StartStudio() { ASSERT_TRUE(station_.StartStudio(relay_, kFrom, kRate)); }
    // The day prepared and the studio started; false after a fatal failure of either.
    bool DayStarted()
    {
        PrepareDay();
        if (HasFatalFailure())
            return false;
        StartStudio();
        return !HasFatalFailure();
    }
    void AirUntil(double until) { station_.AirUntil(until); }
    void LockedAcrossTheHourChange(bool standbyList);
    void AcceptedWhileTheStudioRuns(bool closedAtOnce);

    // The relay outlives the station, whose on-air side hands it commands until it goes.
    LocalAirRelay relay_;
    TwoProgramStation station_{kDay + 8.0 / 24};
};

// The planned placements of the demo's blocks on the day: block time and roll.
std::vector<std::pair<double, std::string>> Placements()
{
    std::vector<std::pair<double, std::string>> planned;
    TQuery query;
    query.SQL.Add("SELECT FTime, FName FROM \"" + GetTablePath(kAdvBlockTable) +
                  "\" WHERE FDate = :D");
    query.ParamByName("D").SetAsDate(kDay);
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        planned.emplace_back(query.Fields(0).AsDateTime(), query.Fields(1).AsString());
    query.Close();
    return planned;
}

// The songs of an hour's list in their order.
std::vector<std::string> SongsOf(double date, int hour)
{
    std::vector<std::string> songs;
    TQuery list;
    list.SQL.Add(
        "SELECT FName FROM \"" + GetTablePath(kPlayListTable) +
        "\" WHERE FDate = :D AND FHour = :H AND FNumber >= 0 AND FType = 0 ORDER BY FNumber");
    list.ParamByName("D").SetAsDate(date);
    list.ParamByName("H").SetAsInteger(hour);
    list.Open();
    for (; !list.Eof(); list.Next())
        songs.push_back(list.Fields(0).AsString());
    return songs;
}

// Every row of each hour of the day, by name, in their order.
std::map<int, std::vector<std::string>> DayRows()
{
    std::map<int, std::vector<std::string>> hours;
    TQuery list;
    list.SQL.Add("SELECT FHour, FName FROM \"" + GetTablePath(kPlayListTable) +
                 "\" WHERE FDate = :D AND FNumber >= 0 ORDER BY FHour, FNumber");
    list.ParamByName("D").SetAsDate(kDay);
    list.Open();
    for (; !list.Eof(); list.Next())
        hours[list.Fields(0).AsInteger()].push_back(list.Fields(1).AsString());
    return hours;
}

// The report rows of the day in time order.
std::vector<TRepRow> DayReport()
{
    TRepRange day;
    day.DateFrom = day.DateTo = kDay;
    std::vector<TRepRow> rows;
    ReadReportRows(day, {}, "", {}, "", [&rows](const TRepRow& row) { rows.push_back(row); });
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TRepRow& a, const TRepRow& b) { return a.Time < b.Time; });
    return rows;
}

bool InMonitor(const std::string& text)
{
    return std::any_of(
        StudioMonitor.SystemMessages.begin(), StudioMonitor.SystemMessages.end(),
        [&text](const TMonitorEntry& m) { return m.Text.find(text) != std::string::npos; });
}

TEST_F(DayOfAir, TheAcceptedDayAndItsAdvertisingGoOnAirAndTheReconciliationMatchesTheAir)
{
    if (!DayStarted())
        return;
    AirUntil(kTo);

    // The rows as the office's reports read them, in time order.
    const std::vector<TRepRow> rows = DayReport();
    ASSERT_FALSE(rows.empty()) << ReportQueue().size() << " rows not written";
    auto moment = [](const TRepRow& row) { return kDay + row.Time; };

    // Music all along: both hours started their clocks and played songs.
    int songs = 0, hourStarts = 0;
    for (const TRepRow& row : rows) {
        songs += row.Type == rtMusic;
        hourStarts += row.Type == rtHourStart;
    }
    EXPECT_GE(hourStarts, 2);
    EXPECT_GE(songs, 20);

    // Every block due in the air played, its start sting heard within the template's preload
    // before and wait after its time.
    std::vector<double> blockStarts;
    for (const TRepRow& row : rows)
        if (row.Type == rtBlockBegin)
            blockStarts.push_back(moment(row));
    std::vector<double> due;
    for (int hour = 10; hour < 12; ++hour)
        for (int minute : kDemoAdvMinutes)
            due.push_back(kDay + hour / 24.0 + minute / 1440.0);
    ASSERT_EQ(blockStarts.size(), due.size());
    for (size_t i = 0; i < due.size(); ++i) {
        EXPECT_GE(blockStarts[i], due[i] - kDemoAdvPreloadSeconds * kSec) << i;
        EXPECT_LE(blockStarts[i], due[i] + kDemoAdvWaitSeconds * kSec) << i;
    }

    // Every spot placed in those blocks has its row, under its block's time.
    std::multimap<std::string, std::string> aired;  // "hh:nn:ss" -> roll
    for (const TRepRow& row : rows)
        if (row.Type == rtAdv)
            aired.emplace(row.Sex, row.Name);
    std::multimap<std::string, std::string> placedInAir;
    int placedElsewhere = 0;
    for (const auto& [time, roll] : Placements()) {
        const double at = kDay + time;
        if (at >= kFrom && at < kTo)
            placedInAir.emplace(FormatDateTime("hh:nn:ss", time), roll);
        else
            ++placedElsewhere;
    }
    EXPECT_FALSE(placedInAir.empty());
    EXPECT_EQ(aired, placedInAir);

    // The reconciliation issues what aired and skips the rest of the day.
    TAdvReconciliation reconciliation;
    reconciliation.Range.DateFrom = reconciliation.Range.DateTo = kDay;
    reconciliation.GatherPlacements();
    EXPECT_EQ(reconciliation.Issued().size(), placedInAir.size());
    EXPECT_EQ(reconciliation.Skipped().size(), size_t(placedElsewhere));
    for (const TPlacementRec& issued : reconciliation.Issued()) {
        const double at = kDay + issued.Time;
        EXPECT_TRUE(at >= kFrom && at < kTo) << issued.Roll;
    }

    // The relay command at the head of eleven o'clock reached the relay as the hour began,
    // and its row says it was carried out.
    ASSERT_EQ(relay_.Commands.size(), 1u);
    EXPECT_EQ(relay_.Commands[0].Command, arcRunSource);
    EXPECT_EQ(relay_.Commands[0].Source, 0);
    EXPECT_NEAR(relay_.Commands[0].When, kDay + 11.0 / 24, 60 * kSec);
    const auto commandRow = std::find_if(rows.begin(), rows.end(),
                                         [](const TRepRow& row) { return row.Type == rtCommand; });
    ASSERT_NE(commandRow, rows.end());
    EXPECT_EQ(commandRow->Name, GetCommandCaption(scRunSrc1));
}

// The accepted day, with or without a standby list for ten o'clock (eleven o'clock's songs),
// and the playlist table write-locked by another process from 09:59:30 to 10:15. The hour
// changes at 10:00 all the same, and ten o'clock's own songs play, as the studio read them
// ahead at 09:59, before any standby list; the on-air player is never without a channel for
// more than two seconds; once the lock is gone the hour's list goes on from the next song
// without playing one twice. The ticks bound their lock waits as the studio's do.
void DayOfAir::LockedAcrossTheHourChange(bool standbyList)
{
    GenerateAndAcceptDay();
    if (HasFatalFailure())
        return;
    if (standbyList) {
        TQuery standby;
        standby.SQL.Add(
            "INSERT INTO \"" + GetTablePath(kPlayListTable) +
            "\" SELECT :S, 10, FNumber, FName, FArtist, FPath, FTime, FStartVol, FEndVol, FIntro, "
            "FOutro, FProtect, FStartTime, FMixIn, FAbort, FFadeInLen, FFadeOutLen, FMixOut, "
            "FNoAutoMix, FType, FNameLiner, FMuteLiner, FCategory, FStyle, FMood, FSex, "
            "FLanguage, FTemp, FHAmplif FROM \"" +
            GetTablePath(kPlayListTable) + "\" WHERE FDate = :D AND FHour = 11 AND FNumber >= 0");
        standby.ParamByName("S").SetAsDate(kStandbyDay);
        standby.ParamByName("D").SetAsDate(kDay);
        standby.ExecSQL();
        ASSERT_GT(standby.RowsAffected(), 0);
    }
    const std::vector<std::string> tenOClock = SongsOf(kDay, 10);
    ASSERT_GE(tenOClock.size(), 6u);
    StartStudio();
    if (HasFatalFailure())
        return;
    TZMPlayer& player = *StudioPlayers[AirPlayer];
    int silent = 0;
    int longestSilent = 0;
    auto air = [&](double until) {
        while (CurrentClock().NowDateTime() < until) {
            const paradox::LockWaitBudget noWait(0);
            AirUntil(std::min(until, CurrentClock().NowDateTime() + 0.5 * kSec));
            silent = player.ChannelCount() == 0 ? silent + 1 : 0;
            longestSilent = std::max(longestSilent, silent);
        }
    };
    const double unlocked = kDay + 10.0 / 24 + 15.0 / 1440;
    air(kDay + 10.0 / 24 - 30 * kSec);
    {
        LockingChild other(ResolveTablePath(GetTablePath(kPlayListTable)), F_WRLCK);
        ASSERT_TRUE(other.locked());
        air(unlocked);
    }
    air(kDay + 10.0 / 24 + 25.0 / 1440);
    EXPECT_LE(longestSilent, 4) << "half-seconds without a channel";

    const std::vector<TRepRow> rows = DayReport();
    auto moment = [](const TRepRow& row) { return kDay + row.Time; };
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const TRepRow& row) {
        return row.Type == rtDutyList;
    })) << "no standby list played";
    std::vector<std::string> played;
    size_t whileLocked = 0;
    for (const TRepRow& row : rows)
        if (row.Type == rtMusic && moment(row) > kDay + 10.0 / 24 + 5 * kSec) {
            played.push_back(row.Name);
            whileLocked += moment(row) < unlocked;
        }
    EXPECT_GE(whileLocked, 3u);
    ASSERT_GT(played.size(), whileLocked);
    ASSERT_LE(played.size(), tenOClock.size());
    EXPECT_EQ(played, std::vector<std::string>(tenOClock.begin(),
                                               tenOClock.begin() + std::ptrdiff_t(played.size())));
}

TEST_F(DayOfAir, APlaylistTableLockedAcrossTheHourChangePlaysTheHourReadAheadWithoutSilence)
{
    LockedAcrossTheHourChange(false);
}

TEST_F(DayOfAir, APlaylistTableLockedAcrossTheHourChangePlaysTheHourReadAheadBeforeTheStandbyList)
{
    LockedAcrossTheHourChange(true);
}

// No day is accepted when the studio starts at 09:59: hours 9 and 10 play the hand list. The
// office accepts the day at 10:00:30. A studio closed right then leaves every hour's rows as the
// office wrote them, and its next start plays ten o'clock; a studio left running takes the day
// within a second, says so, and its close writes back only the rest of ten o'clock.
void DayOfAir::AcceptedWhileTheStudioRuns(bool closedAtOnce)
{
    const double accepted = kDay + 10.0 / 24 + 30 * kSec;
    GenerateDay();
    if (HasFatalFailure())
        return;
    ClearStudioMonitor();
    StartStudio();
    if (HasFatalFailure())
        return;
    AirUntil(accepted);
    AcceptDay();
    if (HasFatalFailure())
        return;
    const std::map<int, std::vector<std::string>> office = DayRows();
    ASSERT_EQ(office.size(), 24u);
    if (closedAtOnce) {
        station_.StopStudio();
        EXPECT_EQ(DayRows(), office);
        ASSERT_TRUE(station_.StartStudio(relay_, accepted + 5 * kSec, kRate));
        AirUntil(accepted + 8 * kSec);
    } else {
        AirUntil(accepted + 3 * kSec);
        EXPECT_TRUE(InMonitor("Плейлист часа 10 принят в ZMOffice"));
    }
    const std::vector<TRepRow> rows = DayReport();
    const auto first = std::find_if(rows.begin(), rows.end(), [&](const TRepRow& row) {
        return row.Type == rtMusic && kDay + row.Time >= accepted;
    });
    ASSERT_NE(first, rows.end()) << "ten o'clock plays";
    EXPECT_EQ(first->Name, SongsOf(kDay, 10).front());
    station_.StopStudio();
    ClearStudioMonitor();
    if (closedAtOnce)
        return;
    EXPECT_LE(kDay + first->Time - accepted, 1.5 * kSec);
    std::map<int, std::vector<std::string>> saved = DayRows();
    const std::vector<std::string>& ten = office.at(10);
    ASSERT_FALSE(saved[10].empty());
    EXPECT_LT(saved[10].size(), ten.size());
    EXPECT_TRUE(std::equal(saved[10].rbegin(), saved[10].rend(), ten.rbegin()))
        << "the rest of ten o'clock";
    saved[10] = ten;
    EXPECT_EQ(saved, office) << "every other hour as the office wrote it";
}

TEST_F(DayOfAir, ADayAcceptedWhileTheStudioRunsWithoutOneIsNeverDeletedByItsClose)
{
    AcceptedWhileTheStudioRuns(true);
}

TEST_F(DayOfAir, ADayAcceptedWhileTheStudioRunsWithoutOneIsTakenAtOnce)
{
    AcceptedWhileTheStudioRuns(false);
}

// A minute of full disk while the 10:05 block airs: its spots' rows cannot be written then,
// come into the report table once the disk has room, and the reconciliation counts them aired.
TEST_F(DayOfAir, SpotsAiredWhileTheDiskWasFullAreCountedAired)
{
    if (!DayStarted())
        return;
    const double fullFrom = kDay + 10.0 / 24 + 4.5 / 1440;
    const double fullTo = fullFrom + 60 * kSec;
    const double until = kDay + 10.0 / 24 + 25.0 / 1440;
    AirUntil(fullFrom);
    {
        paradox::testing::FailingFiles disk;
        disk.FailWith(ENOSPC);
        AirUntil(fullTo);
        EXPECT_GT(disk.Refused(), 0);
    }
    AirUntil(until);

    TRepRange day;
    day.DateFrom = day.DateTo = kDay;
    int spotsWhileFull = 0;
    ReadReportRows(day, {rtAdv}, "", {}, "", [&](const TRepRow& row) {
        spotsWhileFull += kDay + row.Time >= fullFrom && kDay + row.Time < fullTo;
    });
    EXPECT_GT(spotsWhileFull, 0) << "spots aired while the disk was full";
    int placed = 0;
    for (const auto& [time, roll] : Placements())
        placed += kDay + time >= kFrom && kDay + time < until;
    TAdvReconciliation reconciliation;
    reconciliation.Range.DateFrom = reconciliation.Range.DateTo = kDay;
    reconciliation.GatherPlacements();
    EXPECT_EQ(int(reconciliation.Issued().size()), placed);
    EXPECT_TRUE(ReportQueue().empty());
}

}  // namespace
