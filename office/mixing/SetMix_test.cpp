/*
 * Checks the repair rules directly, then drives the real dialog through a scripted dialog service.
 * The service is handed functions that receive the open form, set its edits, click a button and
 * return the form's result. What arrives in the item afterwards shows whether the values travelled
 * from the edits through the dialog's copy to the caller.
 */
#include "office/mixing/SetMix.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>

#include "platform/ui/Dialogs.h"

TEST(SetMixValues, StoredValuesAreRepairedForEditing)
{
    TMixParams mix;
    mix.MixOut = 4;
    mix.FadeOut = 6;
    mix.MixIn = -1;
    mix.Intro = 0.005f;
    mix.Outro = 1200;
    mix.Abort = 2;
    RepairMixForEditing(mix, etMusic);
    EXPECT_FLOAT_EQ(mix.FadeOut, 4);
    EXPECT_FLOAT_EQ(mix.MixIn, 0);
    EXPECT_FLOAT_EQ(mix.Intro, 0);
    EXPECT_FLOAT_EQ(mix.Outro, 0);
    EXPECT_FLOAT_EQ(mix.Abort, 2);  // music has an abort fade

    // An outro between 0.01 and 1000 is kept even for a jingle, as the outro rule does not look at
    // the type. Only the abort fade does.
    mix.Outro = 0.5f;
    RepairMixForEditing(mix, etJingle);
    EXPECT_FLOAT_EQ(mix.Outro, 0.5f);
    EXPECT_FLOAT_EQ(mix.Abort, 0);  // a jingle has none

    struct Case {
        uint16_t type;
        bool vocals;
        bool more;
    };
    // Covers the three types with further values and two without, of which music alone has vocals.
    for (const Case& c : {Case{etMusic, true, true}, Case{etAddition, false, true}, Case{etAddSong, false, true},
                          Case{etJingle, false, false}, Case{etAdvRoll, false, false}}) {
        EXPECT_EQ(MixTypeHasVocals(c.type), c.vocals) << c.type;
        EXPECT_EQ(MixTypeHasMoreValues(c.type), c.more) << c.type;
    }
}

TEST(SetMixWindow, ShowsTheValuesOfTheType)
{
    TMediaFileRec item;
    item.Kind = etAddition;
    TFSetMix addition(item, false);
    // isHidden tells whether a widget was hidden explicitly. isVisible would be false throughout,
    // because these windows are never shown.
    EXPECT_FALSE(addition.GBMore->isHidden());
    EXPECT_TRUE(addition.SEIntro->isHidden());
    EXPECT_FALSE(addition.SEAbort->isHidden());

    item.Kind = etJingle;
    TFSetMix jingle(item, false);
    EXPECT_TRUE(jingle.GBMore->isHidden());
}

TEST(SetMixWindow, EditsGoBackOnSaveAndTheFadeOutStaysWithinTheMixOut)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(dialogs);
    TMediaFileRec item;
    // The length has no edit in the dialog, so it shows that the rest of the block passes through
    // unchanged.
    item.Mix.Length = 200;
    item.Mix.MixOut = 5;
    item.Mix.FadeOut = 2;
    item.Mix.StartVolume = 80;
    dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFSetMix&>(form);
        EXPECT_DOUBLE_EQ(editor.SEMixOut->value(), 5);
        editor.SEStart->setValue(1.25);
        editor.SEStartVol->setValue(60);
        editor.SEFadeOut->setValue(8);  // longer than the mix-out
        // The cut happens within setValue, through the change signal, and not only on saving.
        EXPECT_DOUBLE_EQ(editor.SEFadeOut->value(), 5);
        editor.SEStart->setValue(-3);  // times are not negative
        EXPECT_DOUBLE_EQ(editor.SEStart->value(), 0);
        // The step before left the start at 0, so it is set again for the check after saving.
        editor.SEStart->setValue(1.25);
        editor.BtnSave->click();
        // The click has already ended the dialog with its code, so returning result() tests the
        // button's own connection instead of a made-up answer.
        return editor.result();
    });
    ASSERT_TRUE(EditMixModal(item));
    EXPECT_FLOAT_EQ(item.Mix.Start, 1.25f);
    EXPECT_EQ(item.Mix.StartVolume, 60);
    EXPECT_FLOAT_EQ(item.Mix.FadeOut, 5);
    EXPECT_FLOAT_EQ(item.Mix.Length, 200);  // untouched values stay

    dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFSetMix&>(form);
        editor.SEStart->setValue(9);
        editor.BtnCancel->click();
        return editor.result();
    });
    EXPECT_FALSE(EditMixModal(item));
    // The 9 went only into the dialog's copy, so the start saved by the first run remains.
    EXPECT_FLOAT_EQ(item.Mix.Start, 1.25f);
}

TEST(SetMixWindow, ShiftModeTakesSignedDifferencesAfterItsHint)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(dialogs);
    TMediaFileRec item;
    // The first answer is for the hint, which comes up before the form, so the order of these two
    // calls matters.
    dialogs.Answer(mrOk);
    dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFSetMix&>(form);
        EXPECT_EQ(editor.windowTitle().toStdString(), "Сдвиг фейдов");
        editor.SEStart->setValue(-1.5);
        editor.SEEndVol->setValue(-20);
        editor.SEFadeOut->setValue(3);  // a difference, not limited by the mix-out's
        editor.BtnSave->click();
        return editor.result();
    });
    ASSERT_TRUE(ShiftFadesModal(item, true));
    // One entry for the hint and one for the form.
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtInformation);
    EXPECT_EQ(dialogs.asked()[0].message.text, "Укажите на сколько надо сдвинуть параметры.");
    EXPECT_FLOAT_EQ(item.Mix.Start, -1.5f);
    EXPECT_EQ(item.Mix.EndVolume, -20);
    EXPECT_FLOAT_EQ(item.Mix.FadeOut, 3);

    // Opened again without the hint, it shows the differences as they are.
    dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFSetMix&>(form);
        EXPECT_DOUBLE_EQ(editor.SEStart->value(), -1.5);
        editor.BtnSave->click();
        return editor.result();
    });
    ASSERT_TRUE(ShiftFadesModal(item, false));
    // Only the form was added to the two earlier entries; without the hint flag no message came
    // up.
    EXPECT_EQ(dialogs.asked().size(), 3u);
    EXPECT_FLOAT_EQ(item.Mix.Start, -1.5f);
}

// Values the editor cannot hold as stored (finer than its milliseconds, a volume above 100 %)
// are shown as such, and an edit of another value gives them back as they were.
TEST(SetMixWindow, ValuesTheEditsCannotHoldComeBackUnchanged)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(dialogs);
    TMediaFileRec item;
    item.Mix.Length = 200;
    item.Mix.MixOut = 5;
    // Three decimals would show this as 1.235, and the end volume of 150 lies beyond the edit's
    // limit of 100.
    item.Mix.Start = 1.23456f;
    item.Mix.StartVolume = 80;
    item.Mix.EndVolume = 150;
    dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFSetMix&>(form);
        EXPECT_EQ(editor.SEEndVol->text().toStdString(), "150");
        // This one change makes the dialog read all its edits again, which is the moment when the
        // start and the end volume could be lost to rounding or clamping.
        editor.SEStartVol->setValue(60);
        editor.BtnSave->click();
        return editor.result();
    });
    ASSERT_TRUE(EditMixModal(item));
    EXPECT_EQ(item.Mix.StartVolume, 60);
    EXPECT_FLOAT_EQ(item.Mix.Start, 1.23456f);
    EXPECT_EQ(item.Mix.EndVolume, 150);
}
