/*
 * Drives a relay frame on a clock moved by hand and checks what it displays, how its detector
 * changes and what it leaves in the shared state. Input reaches the frame in the ways the studio
 * uses: button clicks, hot key actions, and messages through RelayLink. Tests fill OnAir first,
 * then call Init, which makes the control available, and Run where the relay has to work.
 * TimerTick is then called directly, usually after advancing the clock, and displays are read
 * after it. StudioSettings, RelayLink and HourPlaylistEntryPoints are global, so each change to
 * them has to be undone before the next test.
 */
#include "studio/relay/Fr_Retrans.h"

#include "shared/Engine.h"
#include "shared/LedMetter.h"
#include "shared/detector/CueTones.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/relay/RelayTestCues.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "studio/shell/HotKeyActions.h"
#include "studio/shell/StudioIndicators.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioSettings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

// Member order matters: the scoped clock refers to the clock declared above it, and the frame
// comes last, so it is destroyed first, while the clock and the folder still exist. The frame is
// also constructed before the constructor body resets the settings, so a test's own settings have
// to be in place before Init.
struct FrameFixture : testing::Test {
    FrameFixture()
    {
        saved = StudioSettings;
        StudioSettings = TStudioSettings{};
        StudioSettings.Samples = folder.path().string();
        // There is no HourStart here, so a test that needs a running hour either calls RunNew_Hour
        // or supplies HourStart itself.
        frame.OnAir.RelayHour = [] { return true; };
    }
    ~FrameFixture() override
    {
        // Bye comes before the settings are restored because it writes the meter's mode into
        // StudioSettings; the other way round, that write would leak into later tests. It also
        // runs after tests that have already called Bye and for a frame that had no Init, so Bye
        // has to tolerate both.
        frame.Bye();
        StudioSettings = saved;
    }
    TempFolder folder;
    ManualClock clock;
    ScopedClock scoped{clock};
    TStudioSettings saved;
    TF_Retrans frame;
};

}  // namespace

TEST_F(FrameFixture, ShowsTheDetectorsStateAndFollowsItsButtons)
{
    frame.Init();
    frame.Run();
    ASSERT_NE(frame.Control(), nullptr);
    frame.Control()->RunNew_Hour();
    frame.TimerTick();
    EXPECT_EQ(frame.PanStatus->text().toStdString(), "Поиск влета");
    frame.SBBlock->click();
    frame.TimerTick();
    EXPECT_EQ(frame.PanStatus->text().toStdString(), "Поиск вылета");
    frame.SBRunRetrans->click();
    frame.TimerTick();
    EXPECT_EQ(frame.Control()->Detector().Override(), roRelay);
    EXPECT_EQ(frame.PanStatus->text().toStdString(), "Отключен");

    // A pending recognition shows its count-down.
    frame.Control()->Detector_Recognize(stBlockStart, 0, 1500, "Cue");
    // The clock has not moved since the recognition, so the full 1500 ms remain: 1500 / 1000 =
    // 1.5, shown with a minus as time still to go.
    frame.TimerTick();
    EXPECT_EQ(frame.PanStatus->text().toStdString(), " -1.5");
}

// The block key and the broadcast key act as their buttons do, while the frame lives.
TEST(RelayFrameHotKeys, TheBlockAndBroadcastKeysActAsTheirButtons)
{
    // The fixture is not used because the frame has to be destroyed inside the test, before the
    // last key check; the inner scope does that.
    TempFolder folder;
    ManualClock clock;
    ScopedClock scoped{clock};
    const TStudioSettings saved = StudioSettings;
    StudioSettings = TStudioSettings{};
    StudioSettings.Samples = folder.path().string();
    {
        TF_Retrans frame;
        frame.OnAir.RelayHour = [] { return true; };
        frame.Init();
        frame.Run();
        frame.Control()->RunNew_Hour();
        EXPECT_TRUE(RunHotKeyAction(1015));
        frame.TimerTick();
        EXPECT_EQ(frame.PanStatus->text().toStdString(), "Поиск вылета");
        // The broadcast key is a toggle: the first press forces local broadcast, the second
        // returns the detector to automatic.
        EXPECT_TRUE(RunHotKeyAction(1019));
        EXPECT_EQ(frame.Control()->Detector().Override(), roLocalBroadcast);
        EXPECT_TRUE(RunHotKeyAction(1019));
        EXPECT_EQ(frame.Control()->Detector().Override(), roAutomatic);
        EXPECT_EQ(HotKeyHintControls(1015), (std::vector<QWidget*>{frame.SBBlock}));
        frame.Bye();
    }
    // The action is no longer handled once the frame is gone. A binding that outlived it would
    // call into a destroyed frame.
    EXPECT_FALSE(RunHotKeyAction(1015));
    StudioSettings = saved;
}

TEST_F(FrameFixture, TheShellsMessagesReachTheRelay)
{
    frame.Init();
    frame.Run();
    // An ASSERT rather than an EXPECT, because the next line calls the handler and must not run
    // when it is empty.
    ASSERT_TRUE(RelayLink.ReceiveData);
    // One block of 4410 frames in two channels, 8820 values or 100 ms at 44100 Hz. The level
    // travels in the message itself, so -12 is read back although there are no samples.
    RelayLink.ReceiveData(0, RelayAudioMessage(44100, -12, nullptr, 4410 * 2), 0);
    EXPECT_EQ(frame.Control()->LevelLeft(), -12);
    // Receiving only queues the block; the next timer tick takes it from the queue.
    EXPECT_EQ(frame.Control()->Detector().Queued(), 1u);
    frame.TimerTick();
    EXPECT_EQ(frame.Control()->Detector().Queued(), 0u);
    frame.Bye();
    // Bye has to unhook the handler, as RelayLink is global and a later message would otherwise
    // reach a finished frame.
    EXPECT_FALSE(RelayLink.ReceiveData);
}

TEST_F(FrameFixture, ListsTheSamplesOfTheActiveType)
{
    const auto script =
        folder.write("CUE.DSF", "[METHODS]\nMETHOD=LEFT\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=T\n");
    frame.Init();
    TSamples& samples = frame.Control()->Detector().Samples();
    // Replaces the reading of the set, so this test needs no sample tables. The second entry names
    // a script that is not written, to give one good row and one faulty row.
    samples.OnLoadShape = [&](TSamples& set) {
        TSampleDef definition;
        definition.Name = "Block start";
        definition.Path = script.string();
        set.Add(definition);
        TSampleDef missing = definition;
        missing.Name = "Missing";
        missing.Path = folder.file("NONE.DSF").string();
        set.Add(missing);
    };
    samples.LoadShape("");
    frame.Run();
    for (int i = 0; i < 3; ++i) {
        clock.Advance(20);
        frame.TimerTick();
    }
    ASSERT_EQ(frame.SGSample->rowCount(), 2);
    EXPECT_EQ(frame.SGSample->item(0, 1)->text().toStdString(), "Block start");
    // The view comes from METHOD=LEFT in the script; the row below shows a file mark in the same
    // column because its script does not exist.
    EXPECT_EQ(frame.SGSample->item(0, 2)->text().toStdString(), "Left");
    EXPECT_EQ(frame.SGSample->item(1, 2)->text().toStdString(), ">FILE<!");
    // The script allows only the left view: a double click keeps it there.
    frame.SGSampleDblClick(0, 2);
    EXPECT_EQ(frame.SGSample->item(0, 2)->text().toStdString(), "Left");
}

TEST_F(FrameFixture, WritesTheTraceLogBesideTheProgram)
{
    setenv("ZM_HOME", folder.path().c_str(), 1);
    StudioSettings.DebugMode = true;
    frame.Init();
    frame.Control()->Receive_Command("A");
    const std::string file = frame.PanStatusDblClick();
    // Removed before the first ASSERT, since a failing ASSERT returns at once and would leave the
    // variable set for later tests.
    unsetenv("ZM_HOME");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::filesystem::path(file).parent_path().filename(), "LogOut");
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // The clock was not advanced, hence the zero time. Being the first line, it also shows that
    // Init puts nothing in the trace ahead of the command.
    EXPECT_EQ(line, "00:00:00.000 : ---> A");
}

TEST_F(FrameFixture, ACueInTheSourcesProgrammeStartsALocalBlock)
{
    const char* const script = kStartCueScript;
    const auto path = folder.write("CUE.DSF", script);
    frame.OnAir.HourStart = [] { return 1.0; };
    frame.Init();
    // Set between Init and Run: the control is there after Init, and the set has to be in place
    // when the hour begins. Nothing here calls LoadShape; the relay loads the set itself.
    frame.Control()->Detector().Samples().OnLoadShape = [&](TSamples& set) {
        TSampleDef definition;
        definition.Name = "Block start";
        definition.Path = path.string();
        set.Add(definition);
    };
    frame.Run();

    // Ten seconds of a quiet tone with the cue at 4 s, sent as the source sends it: blocks of
    // 100 ms with their header, the relay ticking every 20 ms meanwhile.
    TDetectorDSF dsf;
    // The tones are built from the same script the detector loads, so the cue matches what it
    // listens for.
    ASSERT_EQ(dsf.LoadText(script), dsfLoaded);
    const std::vector<int16_t> cue = MakeCueTones(dsf, "START", 44100, 2, 0.5);
    std::vector<int16_t> programme(10 * 44100 * 2);
    // Both channels get the same sine: 0.0627 radians a frame at 44100 frames a second is about
    // 440 Hz.
    for (size_t f = 0; f < programme.size() / 2; ++f)
        programme[2 * f] = programme[2 * f + 1] = static_cast<int16_t>(3000 * std::sin(f * 0.0627));
    // The cue is mixed over the tone, not put in its place. Samples are interleaved, so 4 s lies
    // at index 4 * 44100 * 2 = 352800.
    for (size_t i = 0; i < cue.size(); ++i)
        programme[4 * 44100 * 2 + i] = static_cast<int16_t>(programme[4 * 44100 * 2 + i] + cue[i]);
    double recognisedAt = -1;
    const size_t block = 4410 * 2;
    // The 882000 values divide into exactly 100 blocks of 8820, so the last block ends at the end
    // of the buffer.
    for (size_t at = 0; at < programme.size(); at += block) {
        RelayLink.ReceiveData(0, RelayAudioMessage(44100, -10, programme.data() + at, block), 0);
        // Five ticks of 20 ms advance the clock by the 100 ms the block holds, keeping it in step
        // with the audio.
        for (int tick = 0; tick < 5; ++tick) {
            clock.Advance(20);
            frame.TimerTick();
        }
        // Only the first moment in the block counts. The position is the end of the block just
        // sent: for the one starting at 4.4 s, 396900 / 2 / 44100 = 4.5.
        if (recognisedAt < 0 && frame.Control()->Detector().Mode() == rmInBlock)
            recognisedAt = double(at + block) / 2 / 44100;
    }
    // The cue ends at 4.45 s; the block that carries its end arrives by 4.5 s.
    EXPECT_GE(recognisedAt, 4.3);
    EXPECT_LE(recognisedAt, 4.6);
    // Checked at 10 s: no end cue was sent, so the detector is still looking for one.
    EXPECT_EQ(frame.PanStatus->text().toStdString(), "Поиск вылета");
}

TEST_F(FrameFixture, TheSourceButtonShowsTheRelayTitleInPlaceOfTheMeter)
{
    frame.Init();
    frame.Run();
    ASSERT_TRUE(RelayLink.New_BlockData);
    RelayLink.New_BlockData(0, 180000, "Abc - Xyz (Edit)");
    // One minute of the 180000 ms block passes, leaving 120 s; the strip below shows this as -120.
    clock.Advance(60000);
    frame.TimerTick();
    EXPECT_EQ(frame.SBModeSrc->text().toStdString(), "Src 1");
    EXPECT_FALSE(frame.PanInfo->isVisibleTo(&frame));
    frame.SBModeSrc->click();
    EXPECT_TRUE(frame.PanInfo->isVisibleTo(&frame));
    EXPECT_FALSE(frame.ILedRetrans->isVisibleTo(&frame));
    // The click only swaps the strip and the meter; the tick brings the strip's text up to date.
    frame.TimerTick();
    // The bracketed ending of the title is dropped, and the remaining time follows after four
    // spaces.
    EXPECT_EQ(frame.PanInfo->text().toStdString(), "Abc - Xyz    " + DurationToText(6, -120));
    frame.SBModeSrc->click();
    EXPECT_TRUE(frame.ILedRetrans->isVisibleTo(&frame));
}

TEST_F(FrameFixture, TheMeterFollowsItsSettingWhileRunningAndKeepsTheClickedRange)
{
    StudioSettings.Indicators[imRetrans] = {0x0A, 0x21};  // ranges 1 and 3, smooth, range 1
    frame.Init();
    frame.Run();
    EXPECT_EQ(frame.ILedRetrans->MaskShow(), 0x0A);
    EXPECT_EQ(frame.ILedRetrans->GetLedMode(), 0x21);

    // The settings dialog changed the relay meter while the studio runs.
    StudioSettings.Indicators[imRetrans] = {0xFF, 0x05};
    frame.ApplyIndicators();
    EXPECT_EQ(frame.ILedRetrans->MaskShow(), 0xFF);
    EXPECT_EQ(frame.ILedRetrans->GetLedMode(), 0x05);

    // With mask 0xFF the next range is allowed, so the mode steps from 0x05 to 0x06, and Bye has
    // to store that value, not the one set by the dialog.
    frame.ILedRetrans->NextStatus();
    frame.Bye();
    EXPECT_EQ(StudioSettings.Indicators[imRetrans].LedMode, 0x06);
}

TEST_F(FrameFixture, AVerticalMeterStandsAtTheRightEdgeBesideThePagesAndKeepsTheTitleStrip)
{
    StudioSettings.Indicators[imRetrans] = {0x0A, 0x11};  // vertical, stereo, marks, range 1
    frame.Init();
    frame.Run();
    frame.resize(510, 140);
    frame.show();
    // The layout has to be carried out before the geometry is read; without this the rectangles
    // could be stale.
    QCoreApplication::processEvents();
    const QRect meter = frame.ILedRetrans->geometry();
    const QRect pages = frame.PCRetrans->geometry();
    EXPECT_TRUE(frame.ILedRetrans->isVisibleTo(&frame));
    EXPECT_TRUE(frame.PanInfo->isVisibleTo(&frame))
        << "a vertical meter leaves the head row to the title";
    // The expected width is computed from the meter's own font, so the check does not depend on
    // the fonts installed.
    EXPECT_EQ(
        meter.width(),
        VerticalMeterWidth(false, true, frame.ILedRetrans->fontMetrics().horizontalAdvance("-90")));
    // QRect::right() is the last pixel inside the rectangle, so width - 1 - right counts the free
    // pixels: at width 510, a right of 506 leaves 3.
    EXPECT_EQ(frame.width() - 1 - meter.right(), 3) << "3 pixels from the right edge";
    EXPECT_EQ(meter.top(), pages.top());
    EXPECT_EQ(frame.height() - 1 - meter.bottom(), 1) << "1 pixel above the frame's bottom";
    EXPECT_EQ(meter.left() - pages.right(), 2) << "the page control ends 1 pixel left of it";

    // With a vertical meter the source button keeps the title strip shown.
    frame.SBModeSrc->click();
    // Nothing visible changes, but the click has turned the info view on, which decides what is
    // shown once the meter is horizontal.
    EXPECT_TRUE(frame.PanInfo->isVisibleTo(&frame));
    EXPECT_TRUE(frame.ILedRetrans->isVisibleTo(&frame));

    // Back to a horizontal meter (the settings dialog): it takes the strip's place in the head
    // row, the info view stays on until the source button turns it off, and the page control
    // reaches the right edge.
    StudioSettings.Indicators[imRetrans] = {0x0A, 0x01};
    frame.ApplyIndicators();
    EXPECT_TRUE(frame.PanInfo->isVisibleTo(&frame));
    EXPECT_FALSE(frame.ILedRetrans->isVisibleTo(&frame));
    frame.SBModeSrc->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.PanInfo->isVisibleTo(&frame));
    EXPECT_TRUE(frame.ILedRetrans->isVisibleTo(&frame));
    EXPECT_LT(frame.ILedRetrans->geometry().bottom(), frame.PCRetrans->geometry().top());
    EXPECT_GT(frame.ILedRetrans->width(), frame.ILedRetrans->height());
    EXPECT_EQ(frame.width() - 1 - frame.PCRetrans->geometry().right(), 1);
}

TEST_F(FrameFixture, ARecognisedCueDropsTheBlockIntroOfTheFirstQueuedBlockWhenAsked)
{
    for (const bool ignoreIntro : {true, false}) {
        SCOPED_TRACE(ignoreIntro);
        StudioSettings.Must_Ignore_Vlet = ignoreIntro;
        // The hour playlist's queue: an information block opened by its own intro.
        TAirBlockQueue queue;
        TAirBlockPtr block = NewAirBlock(abInfo, "News", "");
        TMediaFileRec intro;
        intro.Kind = etBeginBlock;
        TMediaFileRec news;
        news.Kind = etInfoRoll;
        block->Elements = {intro, news};
        queue.Queue.push_back(std::move(block));
        // The global entry point holds a reference to this pass's queue, so it has to be cleared
        // before the queue goes out of scope at the end of the pass.
        HourPlaylistEntryPoints.RemoveBlockIntro = [&queue] {
            RemoveLeadingBlockIntro(queue, nullptr);
        };

        // A new frame for each pass, declared after the queue so that it is destroyed first. The
        // fixture's own frame stays unused.
        TF_Retrans relay;
        relay.OnAir.RelayHour = [] { return true; };
        relay.Init();
        relay.Run();
        relay.Control()->RunNew_Hour();
        // The relayed station played its block start (its own intro with it).
        relay.Control()->Detector_Recognize(stBlockStart, 0, 0, "Cue");
        clock.Advance(20);
        relay.TimerTick();
        EXPECT_EQ(relay.Control()->Detector().Mode(), rmInBlock);
        // Only the intro goes, leaving the news: 2 - 1 = 1. With the setting off, both elements
        // stay.
        EXPECT_EQ(queue.Queue.front()->Elements.size(), ignoreIntro ? 1u : 2u);
        // A block interrupted by time is no cue of the relayed station: nothing more goes.
        queue.Queue.front()->Elements.insert(queue.Queue.front()->Elements.begin(), intro);
        // The intro has just been put back in front, giving 2 elements in the first pass and 3 in
        // the second, so in both there is an intro that a wrong removal would take.
        relay.Control()->Detector().FireTrigger(1026);
        clock.Advance(20);
        relay.TimerTick();
        EXPECT_EQ(queue.Queue.front()->Elements.front().Kind, etBeginBlock);
        relay.Bye();
        HourPlaylistEntryPoints = {};
    }
}

// The sample set of the relay hour, its tables held by another workplace's process or with a
// damaged header when the hour begins: no reading waits for the lock, the sample list says why
// in the error report's words, the work monitor is told once, and the set is read again every
// second until it can be, then listed by itself and the monitor is told so.
TEST(RelayFrameSamples, ASetThatCannotBeReadIsSaidAndListedOnceItCan)
{
    for (const int table : {kSetSamplTable, kSamplesTable})
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(UnreadableTableCause(table, damaged));
            // However long the tables would wait for a lock.
            const TableLockWait lockWait(60000);
            TOnAirTestStation station;
            for (const int sampleTable : {kSamplesTable, kSetSamplTable})
                ASSERT_TRUE(CreateTable(GetTablePath(sampleTable), sampleTable));
            // The rows are joined by name: the set row's FNameBrd equals the hour's ClockName, and
            // its FName equals the sample's name. Changing one without the other would leave the
            // list empty.
            AddStationRow(
                kSamplesTable,
                {{"FName", "Cue"}, {"FPath", "\\CUE.DSF"}, {"FType", int64_t{stBlockStart}}});
            AddStationRow(kSetSamplTable, {{"FNameBrd", "Relay hour"},
                                           {"FName", "Cue"},
                                           {"FType", int64_t{stBlockStart}},
                                           {"FSKey", int64_t{0}}});
            const TStudioSettings saved = StudioSettings;
            StudioSettings = TStudioSettings{};
            StudioSettings.Samples = station.folder.path().string();
            // Clears messages left by earlier passes, so that only this pass's reports are
            // counted.
            ClearStudioMonitor();
            {
                TF_Retrans frame;
                frame.OnAir.RelayHour = [] { return true; };
                frame.OnAir.ClockName = [] { return std::string("Relay hour"); };
                // The hour that begins at the first tick.
                frame.OnAir.HourStart = [] { return 1.0; };
                frame.Init();
                frame.Run();
                // Applied after Run but before the first tick, when the hour begins and the set is
                // first read. It is optional so that the fault can be lifted while the frame keeps
                // running.
                auto fault = std::make_optional<UnreadableTable>(
                    ResolveStoredPath(GetTablePath(table)), damaged);
                const auto ticks = [&station, &frame](int count) {
                    for (int i = 0; i < count; ++i) {
                        station.clock.Advance(100);
                        frame.TimerTick();
                    }
                };
                const auto started = std::chrono::steady_clock::now();
                // Thirty steps of 100 ms make 3 s, long enough for several repeated readings, so a
                // report made on each of them would show up.
                ticks(30);
                // Measured on the real clock, because a wait for a lock takes real time that the
                // station's manual clock would not show.
                EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60))
                    << "no reading waited for the lock";
                const UnreadablePage unreadable{
                    frame.findChild<QLabel*>("LabUnread"), "Образцы не читаются",
                    "Образцы ретрансляции", [&frame] {
                        return frame.SGSample->rowCount() == 1 &&
                               frame.SGSample->item(0, 1)->text() == "Cue";
                    }};
                ExpectPageSaysWhy(unreadable, table, damaged);
                fault.reset();
                // Two seconds, more than the one second between readings, so at least one reading
                // falls after the fault is lifted.
                ticks(20);
                ExpectPageFilled(unreadable);
                frame.Bye();
            }
            StudioSettings = saved;
        }
}
