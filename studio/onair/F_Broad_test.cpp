/*
 * Drives the band against a manual clock and checks what it shows: texts, hints, indicator
 * colours, count-down, slides and layout. The fixture starts a station at 10:58:00, describes a
 * current hour ending at 10:59:30 and sets the shared theme, special-mode, monitor and settings
 * state, which it puts back or clears afterwards. A typical test binds a band to the clock,
 * changes that state or advances time, and calls View, because neither the band nor its faders
 * move by themselves here. Slides are stepped by ticking the fader after advancing the clock.
 * Colours are compared through the start of an indicator's gradient.
 */
#include "studio/onair/F_Broad.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QMouseEvent>
#include <QToolButton>

#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/APHeadLabel.h"
#include "shared/Engine.h"
#include "shared/ProgramKind.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/F_ComHours.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/F_Monitor.h"
#include "studio/shell/StudioExclusion.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioSettings.h"

namespace {

// Dates are counted in days, so a time of day is a fraction added to the date: 10.0 / 24 + 58.0 /
// 1440 is 10:58:00, and 30 * kSecond is half a minute.
constexpr double kSecond = 1.0 / 86400.0;
const double kDay = EncodeDate(2026, 12, 14);

// The band over an hour clock at 10:58:00 of an hour with a clock, the next hour without
// one; the shell's state the indicators read is put back afterwards.
class BroadTest : public ::testing::Test {
protected:
    // The clock is built from the station's host, so the station must stay declared before it. The
    // saved values are members too, already initialised when the body overwrites them.
    BroadTest() : station(kDay + 10.0 / 24 + 58.0 / 1440), clock(station.host)
    {
        savedTheme = ThemeColors;
        savedUseRetrans = StudioSettings.Use_Retrans;
        // Distinct colours, so that each indicator's colour tells which theme entry it took.
        for (size_t i = 0; i < ThemeColors.size(); ++i)
            ThemeColors[i] = uint32_t(0x010203 * (i + 1));
        // The special modes and the monitor are process-wide, so what an earlier test left there
        // would otherwise colour the indicators of this one.
        ExclusionState = {};
        ClearStudioMonitor();
        StudioSettings.Use_Retrans = true;
        clock.Current.ClockName = "Morning";
        clock.Current.Date = kDay;
        clock.Current.Hour = 10;
        clock.Current.ClockType = 1;
        clock.Current.MeetBefore = 60 * kSecond;
        clock.Current.MeetWait = 30 * kSecond;
        // The hour ends 30 s before the full hour, at 10:59:30, and joining starts at 10:59:00.
        // From 10:58:00 that leaves 60 s before the joining window and 90 s to the end; the
        // count-down test depends on these distances.
        clock.Current.HourEnd = kDay + 11.0 / 24 - 30 * kSecond;
        // The next hour gets no clock name and no joining times, so its hint shows the same
        // 12:00:00 for the start of joining and for the end.
        clock.Next.Date = kDay;
        clock.Next.Hour = 11;
        clock.Next.HourEnd = kDay + 12.0 / 24;
    }
    ~BroadTest() override
    {
        // The language and the variable are dropped even when the test never loaded them. The body
        // runs before the members are destroyed, so the variable stops naming the temporary folder
        // before that folder goes.
        Lang.reset();
        unsetenv("ZM_HOME");
        ThemeColors = savedTheme;
        ExclusionState = {};
        ClearStudioMonitor();
        StudioSettings.Use_Retrans = savedUseRetrans;
    }

    // The studio's language as the demo station ships it.
    void LoadDemoLanguage()
    {
        const std::filesystem::path source =
            std::filesystem::path(ZM_SOURCE_DIR) / "scripts" / "demo" / "ZMStudio.Russian.lng";
        // The texts are copied to a temporary home and ZM_HOME is pointed there before Init looks
        // for them. Call this before Bind, which is when the band reads its texts.
        home.write(source.filename().string(), ReadWholeFile(source));
        setenv("ZM_HOME", home.path().c_str(), 1);
        Lang = std::make_unique<TLanguage>("ZMStudio.");
        ASSERT_TRUE(Lang->Init("", "Language", "Russian.lng"));
    }

    // Moves the manual clock on to the start of the next whole second (the on phase of
    // every blink).
    void ToBlinkStart() { station.clock.Advance(1000 - station.clock.TickMs() % 1000); }

    // A mouse event in the middle of a widget, through its event filters.
    static void Mouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        // On a release the set of buttons still held is empty, while a press or double-click
        // includes its own button, as Qt reports real events.
        QMouseEvent event(type, at, widget->mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button), modifiers);
        // sendEvent delivers at once and returns after the handlers have run, so a test can check
        // the effect on its next line.
        QApplication::sendEvent(widget, &event);
    }

    static TColor Theme(int index) { return static_cast<TColor>(ThemeColors[size_t(index)]); }
    // The start colour is the plain theme entry; the end colour is a darkened one, so only the
    // start can be compared with Theme directly.
    static TColor Lit(const TBandIndicator& indicator) { return indicator.Head->Gradient().StartColor(); }

    TOnAirTestStation station;
    THourClock clock;
    TempFolder home;
    ScopedProgramKind kind{TProgramKind::Studio};
    // The scripted service must be declared before the guard that installs it: members are
    // destroyed in reverse order, so the guard goes first and never outlives what it refers to.
    ScriptedDialogService dialogs;
    ScopedDialogService installed{dialogs};
    std::array<uint32_t, ThemeColorCount> savedTheme{};
    bool savedUseRetrans = true;
};

}  // namespace

// The hints are compared whole, which pins the section's texts together with the times put into
// them, including the line breaks.
TEST_F(BroadTest, TextsComeFromTheLanguageSection)
{
    LoadDemoLanguage();
    TF_Broad band;
    band.Bind(&clock);
    EXPECT_EQ(band.Lab_Active->text().toStdString(), "Morning");
    EXPECT_EQ(band.Lab_Next->text().toStdString(), "Следующий клок не задан");
    EXPECT_EQ(band.LabNHour->toolTip().toStdString(),
              "Час 10, 14.12.2026\nСведение с 10:59:00\nСледующий час в 10:59:30");
    EXPECT_EQ(band.LabNextHour->toolTip().toStdString(),
              "Час 11, 14.12.2026\nСведение с 12:00:00\nСледующий час в 12:00:00");
    EXPECT_EQ(band.PanExclusion->Button->text().toStdString(), "Режимы");
    EXPECT_EQ(band.PanInfo->Button->text().toStdString(), "Монитор");
    EXPECT_FALSE(band.PanSynhro->Button->toolTip().isEmpty());
    EXPECT_EQ(band.SBRunNextHour->toolTip().toStdString(), "Начать следующий час сейчас");

    // A clock the remote joining command shortened: the hint follows at the next view.
    clock.SetReductionByCmd();
    band.View();
    EXPECT_TRUE(band.LabNHour->toolTip().contains("Сведение с 10:58:00"));

    // An hour without a clock names none.
    clock.Current.ClockName.clear();
    band.View();
    EXPECT_EQ(band.Lab_Active->text().toStdString(), "Часовой клок не задан");
}

// Lang is not loaded here. What comes from the clock itself, such as its name, still appears,
// while a text that would come from the language section stays empty.
TEST_F(BroadTest, WithoutTheLanguageTextsTheBandHasNoWordsOfItsOwn)
{
    TF_Broad band;
    band.Bind(&clock);
    EXPECT_EQ(band.Lab_Active->text().toStdString(), "Morning");
    EXPECT_TRUE(band.Lab_Next->text().isEmpty());
    EXPECT_TRUE(band.LabNHour->toolTip().isEmpty());
    EXPECT_TRUE(band.PanExclusion->Button->text().isEmpty());
    // The captions the labels are built with stay.
    EXPECT_EQ(band.LabNHour->text().toStdString(), "Текущий час");
}

// Walks the indicator through its states: 0 with no mode, 1 for one coming later, 2 for one in
// force, and back to 0. Both halves of a blink are checked, so the clock is brought to a whole
// second before the on colour is expected.
TEST_F(BroadTest, TheSpecialModeIndicatorSwitchesWithTheModes)
{
    TF_Broad band;
    band.Bind(&clock);
    ToBlinkStart();
    band.View();
    EXPECT_EQ(band.ExclusionIndicator(), 0);
    EXPECT_EQ(Lit(*band.PanExclusion), Theme(tcBtnTop));

    // A mourning period from 12:00 to 14:00: coming within the day.
    const double now = station.clock.NowDateTime();
    ApplyExclusionRows({{kDay + 0.5, kDay + 14.0 / 24, 0}}, now);
    band.View();
    EXPECT_EQ(band.ExclusionIndicator(), 1);
    EXPECT_EQ(Lit(*band.PanExclusion), Theme(tcWng2On));
    // State 1 blinks once a second: on for the first 500 ms, off for the rest.
    station.clock.Advance(500);
    band.View();
    EXPECT_EQ(Lit(*band.PanExclusion), Theme(tcWng2Off));

    // The period in force: blinking at 2 Hz in the third warning colours.
    ApplyExclusionRows({{kDay, kDay + 14.0 / 24, 0}}, now);
    // The clock stands half a second into a blink after the previous step. Without this the faster
    // blink would be sampled at an arbitrary phase.
    ToBlinkStart();
    band.View();
    EXPECT_EQ(band.ExclusionIndicator(), 2);
    EXPECT_EQ(Lit(*band.PanExclusion), Theme(tcWng3On));
    EXPECT_EQ(band.PanExclusion->Head->Gradient().EndColor(), ScaleColor(Theme(tcWng3On), 0.7));
    // At 2 Hz a full blink lasts 500 ms, so 250 ms after the start is already the off half; the
    // slower blink of state 1 would still be on here.
    station.clock.Advance(250);
    band.View();
    EXPECT_EQ(Lit(*band.PanExclusion), Theme(tcWng3Off));

    // It ended, nothing follows.
    ApplyExclusionRows({}, now);
    band.View();
    EXPECT_EQ(band.ExclusionIndicator(), 0);
    EXPECT_EQ(Lit(*band.PanExclusion), Theme(tcBtnTop));
}

TEST_F(BroadTest, TheMonitorIndicatorBlinksUntilTheMonitorIsOpened)
{
    TF_Broad band;
    band.Bind(&clock);
    MonitorSystemMessage("a peer connected", false);  // not marked: nothing to look at
    ToBlinkStart();
    band.View();
    EXPECT_EQ(Lit(*band.PanInfo), Theme(tcBtnTop));

    MonitorSystemMessage("Internal Error: something", true);
    band.View();
    EXPECT_EQ(Lit(*band.PanInfo), Theme(tcWng2On));
    station.clock.Advance(500);
    band.View();
    EXPECT_EQ(Lit(*band.PanInfo), Theme(tcBtnTop));  // the off phase

    // Another 500 ms brings the on phase back. The plain colour after the click therefore shows
    // that opening the monitor ended the blinking, and not that the blink happened to be off.
    station.clock.Advance(500);
    band.PanInfo->Button->click();
    ASSERT_NE(StudioMonitorWindow(), nullptr);
    EXPECT_EQ(Lit(*band.PanInfo), Theme(tcBtnTop));
    band.View();
    EXPECT_EQ(Lit(*band.PanInfo), Theme(tcBtnTop));
    band.PanInfo->Button->click();  // closes it again
    // No event loop runs in the test, so a deletion Qt has postponed must be carried out by hand
    // before the window can be seen to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(StudioMonitorWindow(), nullptr);
}

TEST_F(BroadTest, TheRelayPanelIndicatorFollowsTheSettingAndTheRelayFrame)
{
    TF_Broad band;
    band.Bind(&clock);
    // The band is never shown in this test, so isVisible would be false for any child; isVisibleTo
    // asks whether the indicator would appear if the band did.
    EXPECT_TRUE(band.PanHRetr->isVisibleTo(&band));
    // No relay frame to show or hide: the button does nothing.
    EXPECT_FALSE(band.PanHRetr->Button->isEnabled());
    // The handler is called directly, past the disabled button, to show that it refuses by itself
    // when there is no panel to slide.
    band.SBHideRetransClick();
    EXPECT_FALSE(band.RelayPanelHidden());

    std::vector<std::pair<double, bool>> told;
    band.OnRelayPanel = [&](double slide, bool finished) { told.emplace_back(slide, finished); };
    // The button is enabled by the view after the callback is set. Qt ignores click() on a
    // disabled button, so without this call the slide would not start.
    band.View();
    ASSERT_TRUE(band.PanHRetr->Button->isEnabled());
    // The frame slides out over 0.2 s, stepped by its fader, and slides in again.
    band.PanHRetr->Button->click();
    EXPECT_TRUE(band.RelayPanelHidden());
    EXPECT_TRUE(band.RetransFader.Running());
    for (int step = 0; step < 2; ++step) {
        station.clock.Advance(100);
        band.RetransFader.Tick();
    }
    EXPECT_FALSE(band.RetransFader.Running());
    // The value runs from 10 to 0 over 200 ms, so the tick at 100 ms reports 5 and the one at 200
    // ms reports 0, followed by a separate call with the finished flag. The start position is told
    // twice, before the first tick.
    const std::vector<std::pair<double, bool>> slidOut{
        {10, false}, {10, false}, {5, false}, {0, false}, {0, true}};
    EXPECT_EQ(told, slidOut);
    told.clear();
    band.PanHRetr->Button->click();
    station.clock.Advance(200);
    band.RetransFader.Tick();
    EXPECT_EQ(told, (std::vector<std::pair<double, bool>>{
                        {0, false}, {0, false}, {10, false}, {10, true}}));

    // With the setting off the indicator disappears at the next view, and the handler starts no
    // slide although the callback is still set.
    StudioSettings.Use_Retrans = false;
    band.View();
    EXPECT_FALSE(band.PanHRetr->isVisibleTo(&band));
    told.clear();
    band.SBHideRetransClick();
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(band.RetransFader.Running());

    // The current hour's panel tells whether the own programme or the relay is on air:
    // without a relay the own programme is.
    band.View();
    EXPECT_EQ(band.PanCHour->text().toStdString(), "B");
    EXPECT_TRUE(band.PanCHour->styleSheet().contains(ToQColor(clGreen).name()));
    int blockState = 0;
    band.RelayBlockState = [&blockState] { return blockState; };
    // Each row pairs a relay state with the colour expected for the current hour's panel. The last
    // state, 5, is none of the three named above it and stands for the fallback colour.
    const std::pair<int, int32_t> looks[] = {{bsRelayOnAir, clOlive},
                                             {bsBlockRequested, clGreen},
                                             {bsLocalPlaying, clGreen},
                                             {5, clYellow}};
    for (const auto& [state, colour] : looks) {
        blockState = state;
        band.View();
        EXPECT_TRUE(band.PanCHour->styleSheet().contains(ToQColor(colour).name())) << state;
    }
    // The type 255 takes precedence over the relay state: the detector still reports 5, yet the
    // panel turns from yellow to the warning colour and its letter to X.
    clock.Current.ClockType = 255;
    band.View();
    EXPECT_EQ(band.PanCHour->text().toStdString(), "X");
    EXPECT_TRUE(band.PanCHour->styleSheet().contains(ToQColor(Theme(tcWng3On)).name()));
}

// Follows the indicator through a full slide in, a reversal half way and a full slide out. The lit
// state changes only where a slide ends, so the reversal leaves it lit.
TEST_F(BroadTest, TheSoundBiteIndicatorIsLitWhileThePanelIsShown)
{
    TF_Broad band;
    band.Bind(&clock);
    EXPECT_FALSE(band.PanSynhro->Button->isEnabled());  // no sound-bite panel
    band.SBSynhroClick();
    EXPECT_FALSE(band.SynhroPanelShown());
    EXPECT_EQ(Lit(*band.PanSynhro), Theme(tcBtnTop));

    std::vector<std::pair<double, bool>> told;
    band.OnSynhroPanel = [&](double slide, bool finished) { told.emplace_back(slide, finished); };
    band.View();
    band.PanSynhro->Button->click();
    EXPECT_TRUE(band.SynhroPanelShown());
    // Lit only once the panel has slid all the way in.
    EXPECT_EQ(Lit(*band.PanSynhro), Theme(tcBtnTop));
    // After 50 of the 200 ms the fader stands at 2.5, a quarter of the way, and the indicator must
    // still be unlit.
    station.clock.Advance(50);
    band.SynhronFader.Tick();
    EXPECT_EQ(Lit(*band.PanSynhro), Theme(tcBtnTop));
    station.clock.Advance(150);
    band.SynhronFader.Tick();
    // The colour changes with the tick that finishes the slide, before any view; the view that
    // follows must leave it so.
    EXPECT_EQ(Lit(*band.PanSynhro), Theme(tcWng1Off));
    band.View();
    EXPECT_EQ(Lit(*band.PanSynhro), Theme(tcWng1Off));
    EXPECT_EQ(told, (std::vector<std::pair<double, bool>>{
                        {0, false}, {2.5, false}, {10, false}, {10, true}}));
    // A click while it slides turns it back from where it is.
    told.clear();
    band.PanSynhro->Button->click();
    // The slide out has reached 5 when the second click turns it round. The new slide starts at 5,
    // not at 0, so the panel doesn't jump, and ends at 10.
    station.clock.Advance(100);
    band.SynhronFader.Tick();
    band.PanSynhro->Button->click();
    EXPECT_EQ(Lit(*band.PanSynhro), Theme(tcWng1Off));
    station.clock.Advance(200);
    band.SynhronFader.Tick();
    EXPECT_EQ(told, (std::vector<std::pair<double, bool>>{
                        {10, false}, {5, false}, {5, false}, {10, false}, {10, true}}));
    EXPECT_EQ(Lit(*band.PanSynhro), Theme(tcWng1Off));
    band.PanSynhro->Button->click();
    station.clock.Advance(200);
    band.SynhronFader.Tick();
    EXPECT_EQ(told.back(), (std::pair<double, bool>{0, true}));
    EXPECT_EQ(Lit(*band.PanSynhro), Theme(tcBtnTop));
}

TEST_F(BroadTest, TheCountDownTakesItsColourFromTheSecondsLeft)
{
    TF_Broad band;
    band.Bind(&clock);
    // The clock starts on a whole second, so this moves it on by a full one: 90 s to the end
    // become 89, shown as 01:29.
    ToBlinkStart();
    band.View();
    EXPECT_EQ(band.HDCountDown->text().toStdString(), "01:29");
    EXPECT_EQ(band.HDCountDown->Gradient().StartColor(), Theme(tcBtnTop));
    station.clock.Advance(30 * 1000);  // 59 s left
    band.View();
    EXPECT_EQ(band.HDCountDown->Gradient().StartColor(), Theme(tcWng1Off));
    // Inside the joining window the button carries the count-down instead.
    station.clock.Advance(40 * 1000);  // 19 s left, at 10:59:11
    // At 10:59:11 the joining window, open since 10:59:00, has been entered. The 19 s left move to
    // the button's caption and the label is emptied.
    band.View();
    EXPECT_TRUE(band.SBRunNextHour->isVisibleTo(&band));
    EXPECT_TRUE(band.HDCountDown->text().isEmpty());
    EXPECT_EQ(band.SBRunNextHour->text().toStdString(), "00:19");
}

// After the hour was ended early the count-down runs over an hour, in three-digit minutes: the
// label shows them whole, not "119...".
TEST_F(BroadTest, TheCountDownShowsThreeDigitMinutesWhole)
{
    TF_Broad band;
    band.Bind(&clock);
    // The extra half second keeps the difference well inside second 7199, so that rounding in the
    // day fractions can't tip the display to a neighbouring second.
    clock.Current.HourEnd = station.clock.NowDateTime() + (119 * 60 + 59.5) * kSecond;
    band.View();
    EXPECT_EQ(band.HDCountDown->text().toStdString(), "119:59");
    EXPECT_EQ(band.HDCountDown->ShortenedCaption().toStdString(), "119:59");
}

TEST_F(BroadTest, HoldingAMouseButtonOnAnHourLabelShowsTheHeadStationsHours)
{
    TF_Broad band;
    band.Bind(&clock);
    band.show();
    // Both labels and both buttons go through the same round, so the window must open and close
    // cleanly four times in a row.
    for (QLabel* label : {band.LabNHour, band.LabNextHour}) {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            Mouse(label, QEvent::MouseButtonPress, button);
            ASSERT_TRUE(ComHoursWindow());
            EXPECT_TRUE(ComHoursWindow()->isVisible());
            // Each tick of the band refills the open window.
            TComHourEntry entry;
            entry.First = "10:00";
            entry.Second = "News";
            ComCurrentHour.push_back(entry);
            band.View();
            // Row 0 holds the headings, so the first entry is in row 1; column 0 is the current
            // hour.
            EXPECT_EQ(ComHoursWindow()->Grid->Cells(0, 1), "10:00 - News");
            // The list is global, so it is emptied before the next round and the next test.
            ComCurrentHour.clear();
            Mouse(label, QEvent::MouseButtonRelease, button);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(!ComHoursWindow() || !ComHoursWindow()->isVisible());
        }
    }
}

TEST_F(BroadTest, TheStripShowsTheComingAirAndAPressChoosesTheTransitionEditorsCount)
{
    TF_Broad band;
    band.resize(900, 90);
    band.show();
    // The layout gives the strip its width only when the events are processed; the segment widths
    // below are measured against it.
    QCoreApplication::processEvents();
    ASSERT_GT(band.ImgRunString->width(), 100);
    band.View();
    EXPECT_TRUE(band.ImgRunString->Segments().empty());  // nothing bound

    TAirBlockQueue queue;
    queue.OnAir = NewAirBlock(abSong, "songs", "");
    TMediaFileRec song;
    song.Title = "Song";
    song.Mix.Length = 1200;  // longer than the strip's ten minutes
    queue.OnAir->Elements.push_back(song);
    TAirPosition idle;
    // The band keeps pointers to the queue and the position. Both are declared after the band and
    // so destroyed before it, which is why the test unbinds them at its end.
    band.BindAir(&queue, &idle);
    ASSERT_EQ(band.ImgRunString->Segments().size(), 1u);
    // The element lasts 1200 s and the strip covers 600 s, so its segment is cut to the full width
    // of the strip.
    EXPECT_EQ(band.ImgRunString->Segments()[0].Width, band.ImgRunString->width());
    EXPECT_EQ(band.ImgRunString->Segments()[0].Caption, "Song");
    // The strip follows a resize of its panel.
    band.resize(700, 90);
    QCoreApplication::processEvents();
    band.View();
    EXPECT_EQ(band.ImgRunString->Segments()[0].Width, band.PanLed->width());

    std::vector<int> opened;
    band.OpenTransitionEditor = [&](int count) { opened.push_back(count); };
    Mouse(band.ImgRunString, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(band.ImgRunString->MouseMode, 0);
    Mouse(band.ImgRunString, QEvent::MouseButtonPress, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(band.ImgRunString->MouseMode, 2);
    Mouse(band.ImgRunString, QEvent::MouseButtonDblClick, Qt::LeftButton);
    Mouse(band.ImgRunString, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::ControlModifier);
    // A double-click chooses its count from its own button and modifiers: the plain one opens with
    // 3 although the press before it had left the mode at 2, and the one with Ctrl opens with 2.
    EXPECT_EQ(opened, (std::vector<int>{3, 2}));
    band.BindAir(nullptr, nullptr);
    EXPECT_TRUE(band.ImgRunString->Segments().empty());
}

TEST_F(BroadTest, ANarrowBandPutsItsIndicatorsInTwoRowsAndKeepsItsTextsWhole)
{
    LoadDemoLanguage();
    TF_Broad band;
    band.Bind(&clock);
    band.show();
    const int oneRow = band.sizeHint().width();
    band.resize(oneRow, 150);
    QApplication::processEvents();
    EXPECT_FALSE(band.IndicatorsInTwoRows());
    EXPECT_EQ(band.PanSynhro->y(), band.PanExclusion->y()) << "one row";

    // The window gives a narrow band its two-row minimum: the hour labels and the clock name
    // stay whole.
    EXPECT_LT(band.minimumSizeHint().width(), oneRow);
    // The minimum does not reserve the clock name's full length, so its own width is added; the
    // sum is still too narrow for a single row.
    band.resize(band.minimumSizeHint().width() + band.Lab_Active->sizeHint().width(), 150);
    QApplication::processEvents();
    EXPECT_TRUE(band.IndicatorsInTwoRows());
    EXPECT_LT(band.PanSynhro->y(), band.PanInfo->y()) << "two rows";
    // A label narrower than the advance of its text would cut it, so the widths are measured with
    // each label's own font.
    for (QLabel* label : {band.LabNHour, band.LabNextHour, band.Lab_Active})
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->objectName().toStdString();
    band.Bind(nullptr);
}
