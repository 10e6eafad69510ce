#include "office/mixing/FSetMixWave.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QPushButton>

#include "office/mixing/SetMix.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/audio/ZMPlayer.h"

namespace {

constexpr int kRate = 44100;

class FadeEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(player.SelectDevice("memory"));
        ASSERT_EQ(player.OpenOutput(), 0);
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

    static void Key(QWidget& form, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&form, &press);
    }

    void Tick(TFSetMixWave& form, int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            clock.Advance(TFSetMixWave::TimerInterval);
            form.TimerTick();
        }
    }

    ManualClock clock;
    ScopedClock scopedClock{clock};
    TempFolder folder;
    TZMPlayer player;
    ScriptedDialogService dialogs;
    ScopedDialogService scopedDialogs{dialogs};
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
        EXPECT_EQ(player.ChannelCount(), 2u);
        form.RunPlay(2.0);
        Tick(form, 50);  // one second of playing
        EXPECT_EQ(form.PlayState(), 2);
        EXPECT_NEAR(form.Position(), 3.0, 0.1);
        Key(form, Qt::Key_Q);  // the start here
        Key(form, Qt::Key_E);  // the start volume is at its top already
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
    EXPECT_FLOAT_EQ(item.Mix.FadeOut, 3);
    EXPECT_TRUE(item.Mix.NoAutoMix);
    EXPECT_EQ(player.ChannelCount(), 0u);
    EXPECT_FALSE(player.OnCanStartChannel);
}

TEST_F(FadeEditorTest, CancelKeepsTheItemAndAMissingFileGetsTheCompactDialog)
{
    dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TFSetMixWave&>(dialog);
        form.Model.SetPointAt('A', 12);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
    EXPECT_FLOAT_EQ(item.Mix.MixIn, 0);
    item.Path = folder.file("gone.wav").string();
    dialogs.AnswerForm([](QDialog& dialog) {
        EXPECT_EQ(dynamic_cast<TFSetMixWave*>(&dialog), nullptr);
        return mrCancel;
    });
    EXPECT_FALSE(EditMixModal(item, true, true, &player));
    EXPECT_EQ(dialogs.unansweredCount(), 0u);
}
