/*
 * Exercises the template chooser and its two text helpers against a private Mixes.Ini and scripted
 * dialogs. A callback queued with AnswerForm acts as the user once ShowAutoGleanTemplate or the
 * edit button opens a form: it checks what is shown, clicks, and hands back the form's result. The
 * tests therefore queue an answer first and open the dialog afterwards. What was chosen is then
 * read back from the copied shape and from the types' shape names.
 */
#include "office/mixing/FSetAutoGlean.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDoubleSpinBox>

#include <string>

#include "office/mixing/FSetMixEditor.h"
#include "platform/ui/Dialogs.h"
#include "shared/audio/MixShapesTestFolder.h"

namespace {

// Mixes.Ini in a folder of its own, with two shapes and a type that uses the second.
class AutoGleanTemplateTest : public testing::Test {
protected:
    // Runs after the members below exist, so the shapes are stored once the test folder is set up.
    AutoGleanTemplateTest()
    {
        SaveMixShape("Default", ParseMixShape(DefaultMixShapeText));
        SaveMixShape("Soft", ParseMixShape("-40 -30 20 1;-30 -40 40 1"));
        // Written in lower case on purpose: the chooser still has to select "Soft".
        SetTypeMixShapeName(5, "soft");
    }

    MixShapesTestFolder home;
    ScriptedDialogService dialogs;
    // Holds a reference to dialogs and so has to be declared after it.
    ScopedDialogService scoped{dialogs};
};

}  // namespace

TEST(AutoGleanTemplate, SideTexts)
{
    const TMixShape shape = ParseMixShape(DefaultMixShapeText);
    EXPECT_EQ(MixShapeSideText(shape, false), "-32...-24 0.1");
    EXPECT_EQ(MixShapeSideText(shape, true), "-24...-32 2.0");
    // Lengths are in tenths of a second: 20 shows as 2.0 and 40 as 4.0. The trailing 1 of a side
    // turns on its mark.
    const TMixShape flags = ParseMixShape("-40 -30 20 1;-30 -40 40 1");
    EXPECT_EQ(MixShapeSideText(flags, false), "-40...-30 2.0 <-");
    EXPECT_EQ(MixShapeSideText(flags, true), "-30...-40 4.0 Vol");
}

TEST_F(AutoGleanTemplateTest, TheTypesShapeIsPreselectedAndCanBecomeAnotherTypesDefault)
{
    TMixShape chosen;
    dialogs.AnswerForm([](QDialog& form) {
        auto& chooser = static_cast<TFr_SetAutoGlean&>(form);
        EXPECT_EQ(chooser.CBShape->currentText().toStdString(), "Soft");
        EXPECT_EQ(chooser.PStart->text().toStdString(), "-40...-30 2.0 <-");
        chooser.CBDefault->setChecked(true);
        chooser.BtnOk->click();
        return chooser.result();
    });
    ASSERT_TRUE(ShowAutoGleanTemplate(5, chosen));
    EXPECT_EQ(MixShapeText(chosen), "-40 -30 20 1;-30 -40 40 1");

    // A type without a shape of its own gets "Default"; ticking the box makes the choice its own.
    dialogs.AnswerForm([](QDialog& form) {
        auto& chooser = static_cast<TFr_SetAutoGlean&>(form);
        EXPECT_EQ(chooser.CBShape->currentText().toStdString(), "Default");
        chooser.CBShape->setCurrentIndex(chooser.CBShape->findText("Soft"));
        chooser.CBDefault->setChecked(true);
        chooser.BtnOk->click();
        return chooser.result();
    });
    ASSERT_TRUE(ShowAutoGleanTemplate(7, chosen));
    EXPECT_EQ(GetTypeMixShapeName(7), "Soft");
}

TEST_F(AutoGleanTemplateTest, CancelLeavesTheShapeAndTheTypesAlone)
{
    // Differs from both stored shapes, so an overwritten value would show.
    TMixShape chosen = ParseMixShape("-10 -10 0 0;-10 -10 0 0");
    dialogs.AnswerForm([](QDialog& form) {
        auto& chooser = static_cast<TFr_SetAutoGlean&>(form);
        // Ticked before cancelling, to show that the box alone changes no type.
        chooser.CBDefault->setChecked(true);
        chooser.BtnCancel->click();
        return chooser.result();
    });
    EXPECT_FALSE(ShowAutoGleanTemplate(0, chosen));
    EXPECT_EQ(MixShapeText(chosen), "-10 -10 0 0;-10 -10 0 0");
    EXPECT_EQ(GetTypeMixShapeName(0), "Default");
}

TEST_F(AutoGleanTemplateTest, EditButtonOpensTheShapeEditorAndListsTheShapesAnew)
{
    TFr_SetAutoGlean chooser;
    chooser.Init(5);
    chooser.CBShape->setCurrentIndex(chooser.CBShape->findText("Default"));
    dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFSetMixEditor&>(form);
        EXPECT_EQ(editor.EName->text().toStdString(), "Default");
        // Saved as 5 tenths, which the chooser has to show as 0.5 once its list is rebuilt.
        editor.SEInLength->setValue(0.5);
        editor.BtnSave->click();
        return editor.result();
    });
    chooser.BtnEdit->click();
    EXPECT_EQ(chooser.CBShape->currentText().toStdString(), "Soft");  // the type's shape again
    chooser.CBShape->setCurrentIndex(chooser.CBShape->findText("Default"));
    EXPECT_EQ(chooser.PStart->text().toStdString(), "-32...-24 0.5");
}
