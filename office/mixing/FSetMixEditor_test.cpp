/*
 * Tests the shape editor from its value conversion up to the buttons, on a private Mixes.Ini with
 * three shapes. Some tests call the form's handlers directly and others run it through
 * ShowMixShapeEditor with scripted answers, which have to be queued before the dialog that uses
 * them opens. Results are checked in two places: in the edits, and as the raw text stored in the
 * file. The second shows whether an action has written at once or waits for saving.
 */
#include "office/mixing/FSetMixEditor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <string>

#include "office/shell/FDialog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "shared/audio/MixShapesTestFolder.h"

namespace {

// Mixes.Ini in a folder of its own: "Default", "Soft" used by types 5 and 7, "Hard" by none.
class MixShapeEditorTest : public testing::Test {
protected:
    MixShapeEditorTest()
    {
        SaveMixShape("Default", ParseMixShape(DefaultMixShapeText));
        SaveMixShape("Soft", ParseMixShape("-40 -30 20 1;-30 -40 40 1"));
        SaveMixShape("Hard", ParseMixShape("-20 -10 5 0;-10 -20 10 0"));
        SetTypeMixShapeName(5, "Soft");
        SetTypeMixShapeName(7, "Soft");
    }
    // The next name dialog answers with the text (OK), or is cancelled.
    void AnswerName(const std::string& text)
    {
        // The text is captured by value because the callback runs later, when the name dialog
        // opens.
        dialogs.AnswerForm([text](QDialog& form) {
            auto& dialog = static_cast<TFDialog&>(form);
            dialog.MyEdit->setText(QString::fromStdString(text));
            dialog.BtnSave->click();
            return dialog.result();
        });
    }

    // Reads the line straight from the file, past the shape functions. A missing entry gives an
    // empty text, which is how the tests recognise a shape that was removed or not yet written.
    std::string StoredText(const std::string& name)
    {
        return TIniFile(home.folder.path() / "Mixes.Ini").ReadString("Settings", name, "");
    }

    // The folder comes first, so it is in place before the constructor stores its shapes. The
    // scoped service refers to dialogs and has to follow it.
    MixShapesTestFolder home;
    ScriptedDialogService dialogs;
    ScopedDialogService scoped{dialogs};
};

}  // namespace

TEST(MixShapeEdits, LevelsAndLengthsAreCutAndCheckedForRange)
{
    TMixShapeEdits edits = MixShapeEditValues(ParseMixShape("-32 -24 1 0;-24 -32 20 1"));
    EXPECT_DOUBLE_EQ(edits.InLength, 0.1);
    EXPECT_DOUBLE_EQ(edits.OutLength, 2.0);
    EXPECT_TRUE(edits.OutVolumeOnly);
    // Going to edits and back has to give the same text, or opening and saving a shape would alter
    // it.
    EXPECT_EQ(MixShapeText(MixShapeFromEdits(edits)), "-32 -24 1 0;-24 -32 20 1");

    edits.InCutLevel = -24.7;  // levels are cut towards zero
    edits.InLength = 0.3;      // 0.3 × 10 lies just below 3 in binary
    edits.OutLength = 19.99;
    EXPECT_EQ(MixShapeText(MixShapeFromEdits(edits)), "-24 -24 3 0;-24 -32 199 1");

    // Pairs on both sides of each limit. 6553.5 s is 65535 tenths, the largest sixteen-bit value,
    // and -0.2 s becomes -1.99 with the added hundredth, cut to -1 and refused.
    struct Case {
        double level;
        double length;
        bool fails;
    };
    for (const Case& c : {Case{-128, 0, false}, Case{127, 6553.5, false}, Case{-129, 0, true}, Case{128, 0, true},
                          Case{-10, -0.2, true}, Case{-10, 6553.6, true}}) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.length);
        // The other fields stay at zero, which is in range, so only the two set below can raise
        // the error.
        TMixShapeEdits e;
        e.OutStopLevel = c.level;
        e.InLength = c.length;
        if (c.fails)
            EXPECT_THROW(MixShapeFromEdits(e), ERangeError);
        else
            EXPECT_NO_THROW(MixShapeFromEdits(e));
    }
}

TEST_F(MixShapeEditorTest, ShowsTheShapeAndKeepsTheLevelsCoupled)
{
    // The form is not shown. Setting a value sends the same signals as typing, so the coupling can
    // be checked here.
    TFSetMixEditor editor;
    editor.Load("Soft");
    EXPECT_EQ(editor.EName->text().toStdString(), "Soft");
    EXPECT_TRUE(editor.EName->isReadOnly());
    EXPECT_EQ(editor.SEInCut->value(), -40);
    EXPECT_EQ(editor.SEInEnd->value(), -30);
    EXPECT_DOUBLE_EQ(editor.SEInLength->value(), 2.0);
    EXPECT_TRUE(editor.CBInMixIn->isChecked());
    EXPECT_EQ(editor.SEOutMix->value(), -30);
    EXPECT_EQ(editor.SEOutStop->value(), -40);
    EXPECT_DOUBLE_EQ(editor.SEOutLength->value(), 4.0);
    EXPECT_TRUE(editor.CBOutVolume->isChecked());

    editor.SEInCut->setValue(-20);  // above the end level: the end level follows
    EXPECT_EQ(editor.SEInEnd->value(), -20);
    editor.SEInEnd->setValue(-35);  // and cannot go below the cut level
    EXPECT_EQ(editor.SEInEnd->value(), -20);
    editor.SEOutMix->setValue(-42);  // below the stop level: the stop level follows
    EXPECT_EQ(editor.SEOutStop->value(), -42);
    editor.SEOutStop->setValue(-5);  // and cannot rise above the mix level
    EXPECT_EQ(editor.SEOutStop->value(), -42);
    editor.SEInCut->setValue(-50);   // the edits hold −42..−1 dB
    EXPECT_EQ(editor.SEInCut->value(), -42);

    // A stored shape that breaks the coupling still shows as stored.
    SaveMixShape("Odd", ParseMixShape("-20 -30 1 0;-30 -20 1 0"));
    editor.Load("Odd");
    EXPECT_EQ(editor.SEInEnd->value(), -20);  // raised to the cut level on showing
    editor.Load("Hard");
    EXPECT_EQ(editor.SEInEnd->value(), -10);
    // The shape before it had a mix level of -30, which capped the stop level there. Hard's mix
    // level of -10 lifts the cap, and -20 shows unchanged.
    EXPECT_EQ(editor.SEOutStop->value(), -20);
}

TEST_F(MixShapeEditorTest, SaveStoresTheEditsAndCancelStoresNothing)
{
    dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFSetMixEditor&>(form);
        editor.SEInLength->setValue(1.5);
        editor.CBOutVolume->setChecked(false);
        editor.BtnSave->click();
        return editor.result();
    });
    EXPECT_TRUE(ShowMixShapeEditor("Hard"));
    // 1.5 s is stored as 15 tenths. The end side stays as it was, since its box was already clear.
    EXPECT_EQ(StoredText("Hard"), "-20 -10 15 0;-10 -20 10 0");

    dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFSetMixEditor&>(form);
        editor.SEInLength->setValue(3);
        editor.BtnCancel->click();
        return editor.result();
    });
    EXPECT_FALSE(ShowMixShapeEditor("Hard"));
    // Still 15 tenths: the 3 s typed before cancelling were not written.
    EXPECT_EQ(StoredText("Hard"), "-20 -10 15 0;-10 -20 10 0");
}

TEST_F(MixShapeEditorTest, CopyTakesANewNameAndKeepsTheOldShape)
{
    TFSetMixEditor editor;
    editor.Load("Hard");
    AnswerName("  soft ");  // an existing name, whatever its letter case
    editor.BtnCopyClick();
    // Two dialogs: the name question, then the error about the taken name. The name in it is the
    // trimmed "soft".
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[1].message.type, mtError);
    EXPECT_NE(dialogs.asked()[1].message.text.find("soft"), std::string::npos);
    EXPECT_EQ(editor.EName->text().toStdString(), "Hard");

    AnswerName("   ");  // nothing typed: nothing happens
    editor.BtnCopyClick();
    EXPECT_EQ(editor.EName->text().toStdString(), "Hard");

    AnswerName(" Loud ");
    editor.BtnCopyClick();
    EXPECT_EQ(editor.EName->text().toStdString(), "Loud");
    EXPECT_EQ(StoredText("Loud"), "");  // nothing written before saving
    editor.SEOutLength->setValue(0.5);
    editor.BtnSaveClick();
    // The copy carries Hard's other values along with the 5 tenths typed after copying, while Hard
    // below keeps its 10.
    EXPECT_EQ(StoredText("Loud"), "-20 -10 5 0;-10 -20 5 0");
    EXPECT_EQ(StoredText("Hard"), "-20 -10 5 0;-10 -20 10 0");
}

TEST_F(MixShapeEditorTest, RenameMovesTheTypesAlong)
{
    TFSetMixEditor editor;
    editor.Load("Soft");
    AnswerName("Hard");  // taken by another shape
    editor.BtnRenameClick();
    // The refused rename has to leave the shape under its old name with its old values.
    EXPECT_EQ(StoredText("Soft"), "-40 -30 20 1;-30 -40 40 1");

    AnswerName("Gentle");
    editor.SEInLength->setValue(1.0);  // the edits travel with the rename
    editor.BtnRenameClick();
    EXPECT_EQ(editor.EName->text().toStdString(), "Gentle");
    EXPECT_EQ(StoredText("Soft"), "");
    // 1.0 s typed before the rename is stored as 10 tenths, without a separate save.
    EXPECT_EQ(StoredText("Gentle"), "-40 -30 10 1;-30 -40 40 1");
    EXPECT_EQ(GetTypeMixShapeName(5), "Gentle");
    EXPECT_EQ(GetTypeMixShapeName(7), "Gentle");
}

TEST_F(MixShapeEditorTest, RenamingDefaultAsksFirst)
{
    TFSetMixEditor editor;
    editor.Load("Default");
    // A "no" ends the rename before a name is asked for, hence the single dialog counted below.
    dialogs.Answer(mrNo);
    editor.BtnRenameClick();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtConfirmation);
    EXPECT_EQ(editor.EName->text().toStdString(), "Default");

    // Two answers in the order they are used: the confirmation first, then the name dialog.
    dialogs.Answer(mrYes);
    AnswerName("Basic");
    editor.BtnRenameClick();
    EXPECT_EQ(editor.EName->text().toStdString(), "Basic");
    // The shape passes through the edits on its way to the new name and has to come out with the
    // same text.
    EXPECT_EQ(StoredText("Basic"), DefaultMixShapeText);
    EXPECT_EQ(StoredText("Default"), "");
}

TEST_F(MixShapeEditorTest, DeleteMovesItsTypesToTheReplacementAndShowsTheFirstShape)
{
    TFSetMixEditor editor;
    editor.Load("Soft");
    EXPECT_TRUE(editor.BtnDelete->isEnabled());
    dialogs.Answer(mrNo);
    editor.BtnDeleteClick();
    // Declining the question leaves the shape in the file.
    EXPECT_NE(StoredText("Soft"), "");

    dialogs.Answer(mrYes);
    editor.BtnDeleteClick();
    EXPECT_EQ(StoredText("Soft"), "");
    EXPECT_EQ(GetTypeMixShapeName(5), "Default");  // the first other shape of the sorted list
    EXPECT_EQ(GetTypeMixShapeName(7), "Default");
    EXPECT_EQ(editor.EName->text().toStdString(), "Default");

    // Deletes the shape now shown, "Default", to which types 5 and 7 have just moved. They have to
    // move on once more, to the one shape left.
    dialogs.Answer(mrYes);
    editor.BtnDeleteClick();
    EXPECT_EQ(editor.EName->text().toStdString(), "Hard");
    EXPECT_EQ(GetTypeMixShapeName(5), "Hard");
    EXPECT_FALSE(editor.BtnDelete->isEnabled());  // the last shape stays
}
