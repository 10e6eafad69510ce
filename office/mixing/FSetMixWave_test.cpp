/*
 * Drives the fade editor through EditMixModal, the call that opens it, and checks what reaches the
 * caller's record, the stored settings and the player. A test queues a handler with AnswerForm and
 * then makes that call; the handler runs while the window is up, works its controls and returns
 * the modal result. Edits go from a control into the form's Model and reach the fixture's item
 * only on saving, so the Model is checked inside the handler and the item after the call. Playing,
 * rendering and delayed edits advance by ticks that move a manual clock, not by waiting.
 */
#include "office/mixing/FSetMixWave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>

#include "office/mixing/DefaultMix.h"
#include "office/mixing/MixingTestStation.h"
#include "office/mixing/SetMix.h"
#include "office/shell/OfficeTypes.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownCaption.h"
#include "platform/ui/WindowPlace.h"
#include "shared/ShippedLanguage.h"
#include "shared/audio/FAutoAmplif.h"
#include "shared/audio/MixShapes.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/editors/PaintBox.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

constexpr int kRate = 44100;

// Gives a test a 30 s stereo file, an item describing it and a player on the memory device. With a
// mix-out of 3 s the mix point lies at 30 - 3 = 27 s. Tests that need another length change both
// the item and the file.
class FadeEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(player.SelectDevice("memory"));
        ASSERT_EQ(player.OpenOutput(), 0);
        // Interleaved stereo, hence the factor 2: 44100 * 2 * 30 values. The level is constant and
        // well below full scale, so there is room for a measured amplification.
        std::vector<int16_t> samples(size_t(kRate) * 2 * 30, 6000);
        path = folder.file("song.wav").string();
        ASSERT_EQ(WriteSndfile(path, kRate, 2, samples), "");
        item.Path = path;
        item.Kind = etMusic;
        item.Mix.Length = 30;
        item.Mix.MixOut = 3;
        item.Mix.FadeOut = 5;  // longer than the mix-out: shown cut to it
        item.Mix.StartVolume = 100;
        item.Mix.EndVolume = 100;
    }

    // Sends the key straight to the form, so the result does not depend on which control has the
    // focus. The event carries no text, so it suits shortcuts but not typing into an edit.
    static void Key(QWidget& form, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&form, &press);
    }

    // The clock moves before the form's tick, so the tick already sees the new time. One tick is
    // 20 ms, so 50 ticks are a second of playing.
    void Tick(TFSetMixWave& form, int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            clock.Advance(TFSetMixWave::TimerInterval);
            form.TimerTick();
        }
    }

    // Declared first because the two references below are bound to parts of it. Members are
    // destroyed in reverse order, so the player goes while the station still exists.
    MixingTestStation station;
    ManualClock& clock = station.clock();
    ScriptedDialogService& dialogs = station.dialogs;
    TempFolder folder;
    TZMPlayer player;
    std::string path;
    TMediaFileRec item;
};

}  // namespace

TEST_F(FadeEditorTest, KeysSetPointsAtThePlayingPositionAndSaveStoresThem)
{
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        EXPECT_EQ(form.windowTitle().toStdString(), "Настройка фейдов");
        EXPECT_DOUBLE_EQ(form.SEFadeOut->value(), 3);
        // The editor holds two channels while it is open, the one that plays and the spare for
        // repeat play. The count of 0 after the call shows that both were given back.
        EXPECT_EQ(player.ChannelCount(), 2u);
        form.RunPlay(2.0);
        Tick(form, 50);  // one second of playing
        EXPECT_EQ(form.PlayState(), 2);
        // Playing began at 2 s and 50 ticks add 1 s. The tolerance leaves room for the player
        // working in blocks rather than at exact times.
        EXPECT_NEAR(form.Position(), 3.0, 0.1);
        Key(form, Qt::Key_Q);  // the start here
        Key(form, Qt::Key_E);  // the start volume is at its top already
        // Lowers the end volume by one step, from 100 to the 95 checked after saving.
        Key(form, Qt::Key_BracketLeft);
        Key(form, Qt::Key_U);  // auto-mix off
        Key(form, Qt::Key_S);
        EXPECT_EQ(form.PlayState(), 0);
        form.BtnSave->click();
        return TModalResult(form.result());
    });
    ASSERT_TRUE(EditMixModal(item, true, true, &player));
    EXPECT_NEAR(item.Mix.Start, 3.0, 0.1);
    EXPECT_EQ(item.Mix.EndVolume, 95);
    // The item came in with a fade-out of 5 s. Saving stores it as the editor showed it, cut to
    // the mix-out of 3 s.
    EXPECT_FLOAT_EQ(item.Mix.FadeOut, 3);
    EXPECT_TRUE(item.Mix.NoAutoMix);
    EXPECT_EQ(player.ChannelCount(), 0u);
    // The player outlives the window, so a callback left here would lead into a form that is
    // already destroyed.
    EXPECT_FALSE(player.OnCanStartChannel);
}

// A value each window's control cannot show (a time of more decimals than the edit shows), as
// stored: the window opened on it, another field changed and saved, the value stays as stored.
TEST_F(FadeEditorTest, AStoredValueAControlCannotShowIsKeptWhenAnotherFieldIsSaved)
{
    // Each case makes its own change through its own window and returns the untouched value as
    // stored afterwards. The values are chosen so that rounding shows: 0.125 has no exact form
    // with two decimals and 1.2345 none with three, so a value read back from the control would
    // differ.
    const struct {
        const char* what;
        std::function<float()> saveAnother;  // gives the value as stored afterwards
        float stored;
    } cases[] = {
        {"default fades' fade-in (two decimals shown)",
         [this] {
             EXPECT_TRUE(CreateTable(DefaultFaderTablePath(), kDefaultFaderTable));
             LoadDefaultFaders();
             // Taken before the change, so that the write gets the values as they were read
             // alongside the changed global ones.
             const TDefaultFaders read = DefaultFaders;
             DefaultFaders.Entries[0].FadeIn = 0.125f;
             EXPECT_TRUE(WriteDefaultFaders(read, TRowWrite::Overwrite).saved);
             dialogs.AnswerForm([](QDialog& dialog) {
                 auto& form = dynamic_cast<TFr_DefaultMix&>(dialog);
                 form.SEEndVol->setValue(40);
                 form.BtnSave->click();
                 return static_cast<TModalResult>(form.result());
             });
             ShowDefaultMixSettings();
             // Loaded again so that the checks see what the table holds, not what the window left
             // in memory.
             LoadDefaultFaders();
             EXPECT_EQ(DefaultFaders.Entries[0].EndVolume, 40) << "the other field saved";
             return DefaultFaders.Entries[0].FadeIn;
         },
         0.125f},
        {"fade editor's start (three decimals shown)",
         [this] {
             item.Mix.Start = 1.2345f;
             dialogs.AnswerForm([](QDialog& dialog) {
                 auto& form = static_cast<TFSetMixWave&>(dialog);
                 form.SEEndVol->setValue(90);
                 form.BtnSave->click();
                 return TModalResult(form.result());
             });
             EXPECT_TRUE(EditMixModal(item, true, true, &player));
             EXPECT_EQ(item.Mix.EndVolume, 90) << "the other field saved";
             return item.Mix.Start;
         },
         1.2345f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(c.saveAnother(), c.stored);
    }
}

TEST_F(FadeEditorTest, CancelKeepsTheItemAndAMissingFileGetsTheCompactDialog)
{
    dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        // Changes the form's own Model only. The item still has a mix-in of 0 after the cancel,
        // which shows that the Model is a copy and not the caller's record.
        form.Model.SetPointAt('A', 12);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
    EXPECT_FLOAT_EQ(item.Mix.MixIn, 0);
    item.Path = folder.file("gone.wav").string();
    dialogs.AnswerForm([&](QDialog& dialog) {
        EXPECT_EQ(dynamic_cast<TFSetMixWave*>(&dialog), nullptr);
        // The compact dialog names the missing file, and its values can still be saved.
        auto* form = dynamic_cast<TFSetMix*>(&dialog);
        EXPECT_NE(form, nullptr);
        // A fatal assertion cannot be used in a lambda that returns a value, so a failed cast has
        // to leave by hand before the pointer is used.
        if (!form)
            return mrCancel;
        EXPECT_FALSE(form->LabLength->isHidden());
        EXPECT_EQ(form->LabLength->text().toStdString(), "Файл не найден: " + item.Path.str());
        form->SEMixIn->setValue(4);
        form->BtnSave->click();
        return TModalResult(form->result());
    });
    EXPECT_TRUE(EditMixModal(item, true, true, &player));
    EXPECT_FLOAT_EQ(item.Mix.MixIn, 4);
    EXPECT_EQ(dialogs.unansweredCount(), 0u);
}

// Both the space key and a direct RunPlay are tried, because neither goes through the disabled
// buttons: the refusal has to lie in the playing itself. F_Message is null as long as no progress
// window is open.
TEST_F(FadeEditorTest, WithoutAStoredLengthNothingPlays)
{
    item.Mix.Length = 0;
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        EXPECT_FALSE(form.PanPlay->isEnabled());
        Key(form, Qt::Key_Space);
        form.RunPlay(0);
        Tick(form, 10);
        EXPECT_EQ(form.PlayState(), 0);
        form.MeasureLevel();  // no waveform data: nothing to measure
        EXPECT_EQ(form.AnalysisState(), TFadeLevelAnalysis::lasNone);
        EXPECT_EQ(F_Message, nullptr);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
    // The same file with its length back, which shows that the stored length alone decides whether
    // the transport is enabled.
    item.Mix.Length = 30;
    dialogs.AnswerForm([&](QDialog& dialog) {
        EXPECT_TRUE(static_cast<TFSetMixWave&>(dialog).PanPlay->isEnabled());
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
}

// The file exists, so the full editor opens and not the compact dialog, and the stored length is
// there, so playing and measuring are really attempted. What must survive the failed decoding is
// the editing and saving of plain values.
TEST_F(FadeEditorTest, AFileThatCannotBeDecodedLeavesTheValuesEditable)
{
    item.Path = folder.write("broken.wav", "RIFF, but no audio at all").string();
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        form.RunPlay(0);
        Tick(form, 10);
        form.MeasureLevel();  // nothing to measure
        EXPECT_EQ(form.AnalysisState(), TFadeLevelAnalysis::lasNone);
        EXPECT_EQ(F_Message, nullptr);
        form.AutoFades();  // nothing to pick from
        form.SEMixOut->setValue(4);
        form.BtnSave->click();
        return TModalResult(form.result());
    });
    ASSERT_TRUE(EditMixModal(item, true, true, &player));
    EXPECT_FLOAT_EQ(item.Mix.MixOut, 4);
    EXPECT_FLOAT_EQ(item.Mix.Length, 30);  // the stored length stays
    EXPECT_EQ(player.ChannelCount(), 0u);
}

TEST_F(FadeEditorTest, MeasuringRendersTheRestWithTheProgressWindowAndSetsTheAmplification)
{
    // The expected amplification comes from a separate analysis of the same file at the player's
    // rate, so the test holds no fixed number. A constant 6000 of 32768 lies about 14.7 dB below
    // full scale.
    TAutoAmplif tool(player.SampleRate());
    ASSERT_TRUE(tool.Analyse(path));  // peak to 0 dB
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        // The seconds between the head and the mix point are not rendered yet.
        form.MeasureLevel();
        EXPECT_EQ(form.AnalysisState(), TFadeLevelAnalysis::lasRunning);
        EXPECT_NE(F_Message, nullptr);
        if (!F_Message)
            return mrCancel;
        EXPECT_EQ(F_Message->LabMess->text().toStdString(), "Анализ файла");
        EXPECT_EQ(F_Message->MsgProcent->value(), 0);
        // Rendering goes on in slices, one timer tick at a time. Four ticks must leave the share
        // strictly between 0 and 100, which proves that the window shows progress and that the
        // edit stays untouched until the end.
        Tick(form, 4);
        EXPECT_GT(F_Message->MsgProcent->value(), 0);
        EXPECT_LT(F_Message->MsgProcent->value(), 100);
        EXPECT_DOUBLE_EQ(form.SEAmplif->value(), 0);
        Tick(form, 20);
        EXPECT_EQ(form.AnalysisState(), TFadeLevelAnalysis::lasNone);
        EXPECT_EQ(F_Message, nullptr);
        EXPECT_NEAR(form.SEAmplif->value(), tool.Amplification, 0.05);
        // The finished analysis sets the edit, and the Model follows only once the delay for
        // amplification changes has run out: 100 / 20 = 5 ticks.
        Tick(form, TFSetMixWave::AmplificationDelay / TFSetMixWave::TimerInterval);
        EXPECT_NEAR(form.Model.item.Mix.Amplification, tool.Amplification, 0.05);
        // Everything is rendered now: a second measuring needs no window.
        form.SEAmplif->setValue(0);
        // No tick runs between this call and the check of the edit, so the result has to be there
        // when the call returns.
        form.MeasureLevel();
        EXPECT_EQ(F_Message, nullptr);
        EXPECT_NEAR(form.SEAmplif->value(), tool.Amplification, 0.05);
        form.BtnSave->click();
        return TModalResult(form.result());
    });
    ASSERT_TRUE(EditMixModal(item, true, true, &player));
    EXPECT_NEAR(item.Mix.Amplification, tool.Amplification, 0.05);
    // Objects released with deleteLater go only when this event is delivered, and no event loop
    // runs after the dialog. Without it the progress window could live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The first change is 140 ms old at the pending check and would have been applied long since if
// the second had not restarted the wait. Only the second counts, and it is 80 ms old there.
TEST_F(FadeEditorTest, AnEditedAmplificationTakesEffectAfterItsDelay)
{
    item.Mix.Amplification = 0;
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        form.SEAmplif->setValue(3);
        Tick(form, 3);               // 60 ms
        form.SEAmplif->setValue(6);  // the wait starts again
        Tick(form, 4);               // 80 ms after the last change
        EXPECT_TRUE(form.AmplificationPending());
        EXPECT_FLOAT_EQ(form.Model.item.Mix.Amplification, 0);
        EXPECT_DOUBLE_EQ(form.DisplayGain(), 1.0);
        Tick(form, 1);  // 100 ms
        EXPECT_FALSE(form.AmplificationPending());
        EXPECT_FLOAT_EQ(form.Model.item.Mix.Amplification, 6);
        // 6 dB as a factor is 10^(6/20), about 1.995.
        EXPECT_NEAR(form.DisplayGain(), 1.995, 0.001);
        // Saved at once after typing: the value shown is the value stored.
        form.SEAmplif->setValue(-4.5);
        EXPECT_TRUE(form.AmplificationPending());
        // No tick has run since the edit, so saving itself must apply the waiting -4.5; otherwise
        // the earlier 6 would be stored.
        form.BtnSave->click();
        return TModalResult(form.result());
    });
    ASSERT_TRUE(EditMixModal(item, true, true, &player));
    EXPECT_FLOAT_EQ(item.Mix.Amplification, -4.5);
}

TEST_F(FadeEditorTest, PointsAreSetOnlyOncePlayingHasStarted)
{
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        EXPECT_FALSE(form.PanPoints->isEnabled());
        // Moves the position without any sound. The keys that follow must then do nothing, so the
        // rule holds for the keyboard too and not just for the disabled buttons.
        form.GoTo(12);  // a position, never heard
        Key(form, Qt::Key_A);
        Key(form, Qt::Key_Q);
        EXPECT_FLOAT_EQ(form.Model.item.Mix.MixIn, 0);
        EXPECT_FLOAT_EQ(form.Model.item.Mix.Start, 0);
        form.RunPlay(12);
        EXPECT_TRUE(form.PanPoints->isEnabled());
        form.StopClick();  // they stay usable once playing has started
        EXPECT_TRUE(form.PanPoints->isEnabled());
        // Pressed while stopped: the position is still about 12 s, where playing began, and the
        // point is set there.
        Key(form, Qt::Key_A);
        EXPECT_NEAR(form.Model.item.Mix.MixIn, 12, 0.05);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
}

TEST_F(FadeEditorTest, ClosingTheProgressWindowCancelsTheMeasuring)
{
    item.Mix.Amplification = 2;
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        form.MeasureLevel();
        Tick(form, 2);
        EXPECT_NE(F_Message, nullptr);
        if (F_Message)
            F_Message->close();  // its close button
        // More ticks than the whole measuring takes in the test above, so a result that was only
        // delayed, not cancelled, would show up in the edit.
        Tick(form, 30);          // the whole file rendered meanwhile
        EXPECT_EQ(form.AnalysisState(), TFadeLevelAnalysis::lasNone);
        EXPECT_EQ(F_Message, nullptr);
        EXPECT_DOUBLE_EQ(form.SEAmplif->value(), 2);
        // Closing the editor while measuring closes the progress window too.
        form.SEAmplif->setValue(-3);
        // This edit is still waiting for its delay when the window is cancelled. It must be
        // dropped, not applied on the way out: the item keeps 2.
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
    EXPECT_FLOAT_EQ(item.Mix.Amplification, 2);
    item.Path = folder.file("long.wav").string();
    item.Mix.Length = 60;
    // The samples are value-initialised, so this is a minute of silence. A file not rendered
    // before makes sure that measuring has work left and opens its window.
    ASSERT_EQ(WriteSndfile(item.Path.str(), kRate, 2, std::vector<int16_t>(size_t(kRate) * 2 * 60)),
              "");
    dialogs.AnswerForm([&](QDialog& dialog) {
        // The editor closes without a single tick, so the analysis is still running when the form
        // is destroyed.
        static_cast<TFSetMixWave&>(dialog).MeasureLevel();
        EXPECT_NE(F_Message, nullptr);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
    EXPECT_EQ(F_Message, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FadeEditorTest, FollowingThePlayDrawsOnlyTheUncoveredColumns)
{
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        form.resize(1000, 700);
        form.grab();  // lays the form out
        // The waveform is a private member, so it is reached as the first paint box found among
        // the children. Adding another one ahead of it in the form would point these tests at the
        // wrong picture.
        TPaintBox* wave = form.findChildren<TPaintBox*>().value(0);
        QImage image(wave->size(), QImage::Format_ARGB32_Premultiplied);
        form.Zoom(4, 0);  // a view of about 7.5 s
        // Measured first so that nothing else causes drawing later: newly rendered seconds or a
        // changed amplification would redraw columns too and spoil the count.
        form.MeasureLevel();
        Tick(form, 20);  // every second rendered, the amplification set
        EXPECT_EQ(F_Message, nullptr);
        form.RunPlay(0);
        int scrolls = 0;
        // 600 ticks are 12 s of playing, more than the 7.5 s in view, so the view has to scroll.
        // The picture is painted after each tick because the count of drawn columns belongs to the
        // last painting.
        for (int i = 0; i < 600; ++i) {
            const double before = form.ViewStart();
            Tick(form, 1);
            wave->render(&image);
            if (form.ViewStart() != before) {
                ++scrolls;
                EXPECT_LT(form.WaveImage().DrawnColumns(), wave->width() / 10) << i;
            }
        }
        // Guards against passing for nothing: without scrolling, the check inside the loop would
        // never run.
        EXPECT_GT(scrolls, 50);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The element lasts 8 s with a mix-out of 2 s, so its mix point is at 6 s. In repeat play the
// spare channel starts there from the beginning and the two channels swap roles, which brings a
// change at 6 s and again at 12 s.
TEST_F(FadeEditorTest, RepeatPlayLoopsThroughTheElementsOwnTransition)
{
    item.Mix.Length = 8;
    item.Mix.MixOut = 2;
    item.Mix.FadeOut = 2;
    std::vector<int16_t> samples(size_t(kRate) * 2 * 8, 6000);
    // Written over the fixture's file, to which the item's path already points.
    ASSERT_EQ(WriteSndfile(path, kRate, 2, samples), "");
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        const int first = form.PlayChannel();
        const int second = form.SpareChannel();
        form.SetRepeat(true);
        form.RunPlay(0);
        Tick(form, 250);  // 5 s: before the mix point at 6 s
        EXPECT_EQ(form.PlayChannel(), first);
        Tick(form, 100);  // 7 s: the spare took over at the mix point
        EXPECT_EQ(form.PlayChannel(), second);
        EXPECT_EQ(form.SpareChannel(), first);
        EXPECT_EQ(form.PlayState(), 2);
        // The position follows the new play channel: 7 s after the start it has played for about 1
        // s.
        EXPECT_LT(form.Position(), 2.0);
        // The second channel began at 6 s and reaches its own mix point 6 s later, at 12 s. At 13
        // s the roles are back as they were.
        Tick(form, 300);  // 13 s: the first one again, waiting at the start in between
        EXPECT_EQ(form.PlayChannel(), first);
        EXPECT_EQ(form.PlayState(), 2);
        // Without repeat the play channel's end stops the editor's playing.
        form.SetRepeat(false);
        // About 1 s of the element has been played, so 7 s remain; 400 ticks are 8 s and run past
        // its end.
        Tick(form, 400);
        EXPECT_EQ(form.PlayState(), 0);
        form.BtnCancel->click();
        return TModalResult(form.result());
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
}

TEST_F(FadeEditorTest, SettingsAndLevelTargetsAreReadAtOpeningAndWrittenOnSaving)
{
    // Options the window must show at opening. Repeat stays on and is expected back unchanged,
    // while the original sound, the RMS block and the render mode are changed before saving.
    station.WriteStationIni("Demo.ini", true,
                            "RepeatMode=1\nOriginalSound=1\nRMSSize=50\nSM.Left=40\nSM.Top=30\n"
                            "SM.Width=950\nSM.Height=600\n");
    item.Mix.Amplification = 6;
    ASSERT_TRUE(CreateTable(DefaultFaderTablePath(), kDefaultFaderTable));
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        EXPECT_TRUE(form.BtnRepeat->isChecked());
        EXPECT_DOUBLE_EQ(form.DisplayGain(), 1.0);  // the original sound
        EXPECT_EQ(form.BtnRms->text().toStdString(), "Peak");
        EXPECT_TRUE(form.SBRmsBlock->isHidden());
        EXPECT_EQ(form.Settings().Place.Top, 30);
        EXPECT_EQ(form.Settings().Place.Height, 600);
        form.BtnOriginal->click();
        EXPECT_NEAR(form.DisplayGain(), 1.995, 0.001);
        // Has to come before the target is set: the target edit shows and changes the target of
        // the mode in force, Peak or RMS.
        form.BtnRms->click();
        EXPECT_FALSE(form.SBRmsBlock->isHidden());
        EXPECT_DOUBLE_EQ(form.SETarget->value(), -8);  // no stored row: the usual RMS target
        form.SETarget->setValue(-12.5);
        // The slider counts in steps of 5 ms, so 14 stands for 70 ms.
        form.SBRmsBlock->setValue(14);
        EXPECT_EQ(form.LabRmsBlock->text().toStdString(), "70 мс");
        form.BtnRender->click();
        form.BtnSave->click();
        return TModalResult(form.result());
    });
    ASSERT_TRUE(EditMixModal(item, true, true, &player));
    const TFadeEditSettings read = ReadFadeEditSettings();
    EXPECT_FALSE(read.OriginalSound);
    EXPECT_TRUE(read.RepeatMode);
    EXPECT_EQ(read.RmsBlock, 70);
    EXPECT_EQ(read.RenderMode, frmUnderSixMin);
    const TFadeLevelTargets targets = ReadFadeLevelTargets(etMusic);
    EXPECT_TRUE(targets.RmsMode);
    // Targets are edited in dB and stored in hundredths of a dB: -12.5 becomes -1250.
    EXPECT_EQ(targets.RmsTarget, -1250);
}

// A question about a sound's markup, asked once the editor is closed (the markup of a spot or
// a song), names each value by its label as the editor shows it.
TEST_F(FadeEditorTest, TheMarkupQuestionNamesTheValuesAsTheEditorShowsThem)
{
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        // Pairs a stored column with the control that edits it. A label changed in the window but
        // not in the caption table, or the other way round, fails here under the column's name.
        const std::pair<const char*, const QWidget*> shown[] = {
            {"FStartTime", form.SEStart},   {"FFadeInLen", form.SEFadeIn},
            {"FStartVol", form.SEStartVol}, {"FMixIn", form.SEMixIn},
            {"FMixOut", form.SEMixOut},     {"FFadeOutLen", form.SEFadeOut},
            {"FEndVol", form.SEEndVol},     {"FHAmplif", form.SEAmplif}};
        for (const auto& [column, control] : shown) {
            const auto caption =
                std::find_if(SoundFieldCaptions().begin(), SoundFieldCaptions().end(),
                             [&](const TRowFieldCaption& c) { return c.Column == column; });
            // A column without an entry in the table is compared as an empty caption, so the end
            // iterator is not dereferenced.
            EXPECT_EQ(caption == SoundFieldCaptions().end() ? "" : caption->Caption,
                      ShownCaption(*control))
                << column;
        }
        return TModalResult(mrCancel);
    });
    EditMixModal(item, true, true, &player);
}

// Office B stores the songs' peak target after office A opened the fade editor; A sets another
// and saves; while A's question is up, B stores a third. "Записать" writes nothing over the
// target A was never shown: A is asked again, shown it, and only that answer writes A's.
TEST_F(FadeEditorTest, ALevelStoredAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    ASSERT_TRUE(CreateTable(DefaultFaderTablePath(), kDefaultFaderTable));
    ASSERT_TRUE(StoreLevelDefaults(etMusic, {-300, -1200, false}));
    // The other office runs in a child process, so it shares only the stored row with this one and
    // leaves this process's memory alone. It reads the row afresh each time, so its own checked
    // write meets no conflict.
    const auto otherOfficeStores = [](int peak) {
        return RunInChildProcess([peak] {
            const TFadeLevelTargets read = ReadFadeLevelTargets(etMusic);
            TFadeLevelTargets mine = read;
            mine.PeakTarget = peak;
            return WriteFadeLevelTargets(etMusic, read, mine, TRowWrite::Check).written;
        });
    };
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        EXPECT_TRUE(otherOfficeStores(-100));
        form.SETarget->setValue(-5);
        // The callback runs while the first question is up. That question shows -100, and by the
        // time yes is given the row holds -200, so the answer no longer fits what is stored and a
        // second question must follow.
        dialogs.Answer(mrYes, [&] { EXPECT_TRUE(otherOfficeStores(-200)); });
        dialogs.Answer(mrYes, [&] {
            EXPECT_EQ(ReadFadeLevelTargets(etMusic).PeakTarget, -200)
                << "nothing written meanwhile";
        });
        form.BtnSave->click();
        return TModalResult(form.result());
    });
    ASSERT_TRUE(EditMixModal(item, true, true, &player));
    const auto& asked = dialogs.asked();
    ASSERT_EQ(asked.size(), 3u) << "two questions, and the editor";
    // The two questions come first in the list and the editor last, though it was opened before
    // them. -500 is the -5 dB typed, in hundredths.
    for (const auto& [i, stored] : {std::pair{0, "-100"}, std::pair{1, "-200"}})
        EXPECT_NE(
            asked[static_cast<size_t>(i)].message.text.find(
                "Громкость файла, Peak: сохранено «" + std::string(stored) + "», у вас «-500»"),
            std::string::npos)
            << asked[static_cast<size_t>(i)].message.text;
    EXPECT_EQ(ReadFadeLevelTargets(etMusic).PeakTarget, -500);
}

TEST_F(FadeEditorTest, AValueTypedKeyByKeyIsTakenWhole)
{
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        // Sends one key event per character, as a keyboard does, because the form reacts to the
        // value after each key. Writing the edit back in between could lose the rest: after "2."
        // the 5 still has to arrive. Selecting the text first lets the first key replace the old
        // value.
        const auto type = [](QDoubleSpinBox* edit, const std::string& text) {
            edit->selectAll();
            for (const char c : text) {
                const int key = c == '.' ? Qt::Key_Period : Qt::Key_0 + (c - '0');
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
                QApplication::sendEvent(edit, &press);
            }
        };
        type(form.SEFadeIn, "2.5");
        EXPECT_FLOAT_EQ(form.Model.item.Mix.FadeIn, 2.5f);
        type(form.SEStart, "1.25");
        EXPECT_FLOAT_EQ(form.Model.item.Mix.Start, 1.25f);
        // A value past its limit is shown as it was limited.
        type(form.SEMixIn, "40");
        type(form.SEFadeIn, "40");
        // The fade-in has the room between the start and the mix point: 30 - 3 - 1.25 = 25.75 s.
        // The edit shows this limit instead of the 40 typed.
        EXPECT_FLOAT_EQ(form.Model.item.Mix.FadeIn, 30 - 3 - 1.25f);
        EXPECT_DOUBLE_EQ(form.SEFadeIn->value(), 25.75);
        form.BtnSave->click();
        return TModalResult(form.result());
    });
    ASSERT_TRUE(EditMixModal(item, true, true, &player));
    EXPECT_FLOAT_EQ(item.Mix.Start, 1.25f);
}

TEST_F(FadeEditorTest, ThePointsAreCaughtWhereTheyAreDrawn)
{
    item.Mix.Start = 2;
    item.Mix.FadeIn = 2;
    item.Mix.StartVolume = 40;
    item.Mix.MixIn = 4;
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        form.resize(1000, 700);
        form.grab();  // lays the form out
        TPaintBox* wave = form.findChildren<TPaintBox*>().value(0);
        // The picture ends above the time ruler. Volumes are drawn in its upper half, 100 % at y =
        // 4 and 0 % at the baseline.
        const int h = wave->height() - TFSetMixWave::RulerHeight;
        const int baseline = h / 2;
        QImage image(wave->size(), QImage::Format_ARGB32_Premultiplied);
        // Paints anew on each call, so the pixel shows the form's present state and not that of an
        // earlier check.
        const auto red = [&](int x, int y) {
            wave->render(&image);
            return image.pixelColor(x, y) == QColor(Qt::red);
        };
        const int startX = form.XOf(2);
        const int fadeEndX = form.XOf(4);
        EXPECT_TRUE(red(startX + 2, baseline));  // the cursor's line runs through its middle
        EXPECT_EQ(form.HitTest(startX, baseline), fhStart);
        // The mix-in counts from the start point, so its mark lies at 2 + 4 = 6 s.
        EXPECT_EQ(form.HitTest(form.XOf(6), h - 10), fhMixIn);
        // Dragging a corner of the fade-in shows a guide from its end down to 0 %.
        const int middle = (baseline + 4) / 2;
        EXPECT_FALSE(red(fadeEndX, middle));
        // Catches the fade-in's lower corner at the start volume of 40 %. With a baseline of 104,
        // for example, its height is 104 - 40 * 100 / 100 = 64.
        form.MouseDown(startX, baseline - int(40 * (baseline - 4) / 100));
        form.MouseMove(startX - 30, baseline - int(40 * (baseline - 4) / 100), false);
        // The fade's end is worked out again from the Model, since it moves along with the dragged
        // start.
        EXPECT_TRUE(red(form.XOf(form.Model.item.Mix.Start + form.Model.item.Mix.FadeIn), middle));
        form.MouseUp();
        EXPECT_NEAR(form.Model.item.Mix.Start, 1, 0.05);
        // The drag was level, so the volume stays. The tolerance of 1 covers the rounding to whole
        // pixels.
        EXPECT_NEAR(form.Model.item.Mix.StartVolume, 40, 1);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
}

TEST_F(FadeEditorTest, AValuesLabelMovesTheViewAndThePlayFromPointToIt)
{
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        QLabel* mix = nullptr;
        for (QLabel* label : form.findChildren<QLabel*>())
            if (label->text().contains(">Микс<"))
                mix = label;
        EXPECT_NE(mix, nullptr);
        // Stands in for a click on the link; the target text does not matter, as the label's own
        // time decides where the view goes.
        if (mix)
            emit mix->linkActivated("#");
        EXPECT_DOUBLE_EQ(form.Position(), 27.0);  // the length less the mix-out
        EXPECT_DOUBLE_EQ(form.Model.PlayFrom, 27.0);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
}

TEST_F(FadeEditorTest, AChosenShapeBecomesTheTypesOnlyWithAnAutomaticPick)
{
    // Stored before the editor opens, so that its list of shapes already holds the name.
    SaveMixShape("Loud", ParseMixShape("-20 -12 1 0;-12 -20 20 0"));
    // The run without a pick comes first: the other one makes "Loud" the type's shape, after which
    // "Default" could no longer be expected.
    for (const bool pick : {false, true}) {
        dialogs.AnswerForm([&](QDialog& dialog) {
            auto& form = static_cast<TFSetMixWave&>(dialog);
            const int loud = form.CBShape->findText("Loud");
            form.CBShape->setCurrentIndex(loud);
            // Setting the index from code does not send this signal, which Qt keeps for a choice
            // by the user, so it is sent by hand.
            emit form.CBShape->activated(loud);
            if (pick)
                form.AutoFades();
            form.BtnSave->click();
            return TModalResult(form.result());
        });
        ASSERT_TRUE(EditMixModal(item, true, true, &player));
        EXPECT_EQ(GetTypeMixShapeName(etMusic), pick ? "Loud" : "Default") << pick;
    }
}

namespace {

// The fade editor with the language file the system ships, and with none.
class FadeEditorLanguage : public FadeEditorTest, public testing::WithParamInterface<bool> {
protected:
    // Constructed before the test body runs, so the language is already in force when the form
    // builds its hints.
    ShippedLanguage language{"ZMOffice", GetParam()};
};

}  // namespace

// The play buttons' hints were built in English; the language file gives the staff's words.
TEST_P(FadeEditorLanguage, ThePlayButtonsHintsSpeakTheLanguage)
{
    const struct {
        const char* caption;
        const char* russian;
        const char* builtIn;
    } hints[] = {
        {"▶ / ❚❚", "Воспроизвести (пробел)", "Play (Space)"},
        {"M", "Запомнить точку (M)", "Memory point (M)"},
        {".", "Воспроизвести с запомненной точки (.)", "Play Point (.)"},
    };
    dialogs.AnswerForm([&](QDialog& dialog) {
        const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
        for (const auto& hint : hints) {
            // The buttons are found by their captions, which are the same in both runs; only the
            // hints change with the language.
            const auto button = std::find_if(
                buttons.begin(), buttons.end(),
                [&](const QPushButton* b) { return b->text() == QString::fromUtf8(hint.caption); });
            EXPECT_NE(button, buttons.end()) << hint.caption;
            if (button != buttons.end()) {
                EXPECT_EQ((*button)->toolTip().toStdString(),
                          GetParam() ? hint.russian : hint.builtIn);
            }
        }
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
}

// A place stored at a workplace with a larger screen is fitted on this one before the editor
// is shown: its whole frame, title bar included, lies on the screen's free area.
TEST_F(FadeEditorTest, APlaceStoredOnALargerScreenIsFittedOnThisOne)
{
    const TWindowSystem saved = WindowSystem();
    // The window functions are global, so they are put back however the test ends; otherwise later
    // tests would place windows on this made-up screen.
    const auto restore = qScopeGuard([&] { WindowSystem() = saved; });
    // A panel takes the bottom of this screen; the window manager's frame is not there yet.
    const QRect freeArea = QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, 0, -40);
    WindowSystem().FreeAreas = [freeArea] { return QList<QRect>{freeArea}; };
    WindowSystem().FrameMargins = [](const QWidget&) { return QMargins(1, 20, 1, 1); };
    // No frame is reported, as before a window is shown, so the placing has to reckon with the
    // margins above. A 1342 x 740 window then takes 1344 x 761 with its frame.
    WindowSystem().Frame = [](const QWidget&) -> std::optional<QRect> { return std::nullopt; };
    station.WriteStationIni("Demo.ini", true,
                            "SM.Left=0\nSM.Top=0\nSM.Width=1342\nSM.Height=740\n");
    QRect frame;
    dialogs.AnswerForm([&](QDialog& dialog) {
        // Measured while the dialog exists and checked after it has closed.
        frame = WindowFrameRect(dialog);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
    EXPECT_TRUE(freeArea.contains(frame)) << "frame at " << frame.x() << "," << frame.y() << " "
                                          << frame.width() << "x" << frame.height();
}

// Runs the language tests twice, with the parameter false for no language file and true for the
// shipped one.
INSTANTIATE_TEST_SUITE_P(ShippedOrNone, FadeEditorLanguage, testing::Bool());
