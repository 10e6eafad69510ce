// The small input dialog, headless, answered by scripted forms.

#include "office/shell/FDialog.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "office/shell/OfficeTypes.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/Dialogs.h"
#include "shared/APHeadLabel.h"
#include "shared/ZMLanguage.h"

namespace {

// Sends the key straight to the widget, so the dialog's event filter has run before this returns
// and result() can be checked on the next line. Neither focus nor a shown window is needed.
void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// The reference form of the cast throws std::bad_cast if the form is not a TFDialog, so a wrong
// form cannot pass on as a null pointer.
TFDialog& AsDialog(QDialog& form)
{
    return dynamic_cast<TFDialog&>(form);
}

class InputDialogTest : public ::testing::Test {
protected:
    ScriptedDialogService dialogs;
    // Declared after dialogs because it is built from it: members are constructed in this order
    // and destroyed in reverse.
    ScopedDialogService installed{dialogs};
};

TEST_F(InputDialogTest, TextOnSave)
{
    // Registered before InputTextDialog is called, because the form exists only inside that call.
    dialogs.AnswerForm([](QDialog& form) {
        TFDialog& d = AsDialog(form);
        EXPECT_EQ(d.MyLabel->text(), "Имя нового шаблона");
        EXPECT_EQ(d.MyEdit->text(), "Старое");
        EXPECT_TRUE(d.RxTime->isHidden());
        EXPECT_EQ(d.MyEdit->maxLength(), 40);
        d.MyEdit->setText("Новое");
        // The click copies the edit into the unit's text before the dialog ends with mrOk, and
        // InputTextDialog returns that copy.
        d.BtnSave->click();
        return d.result();
    });
    EXPECT_EQ(InputTextDialog("Старое", "Имя нового шаблона", 40), "Новое");
}

TEST_F(InputDialogTest, ADoubleQuoteBecomesAnApostropheAtOnce)
{
    dialogs.AnswerForm([](QDialog& form) {
        TFDialog& d = AsDialog(form);
        // setText fires MyEditChange, which puts the replaced text back with a second setText. The
        // nested call finds no quote left to replace, so the recursion ends there.
        d.MyEdit->setText("Rock \"n\" Roll");
        EXPECT_EQ(d.MyEdit->text(), "Rock 'n' Roll");
        PressKey(d.MyEdit, Qt::Key_Return);
        return d.result();
    });
    EXPECT_EQ(InputTextDialog("", "Имя", 0), "Rock 'n' Roll");
}

TEST_F(InputDialogTest, EnterOnABlankTextDoesNothingAndEscapeGivesEmpty)
{
    dialogs.AnswerForm([](QDialog& form) {
        TFDialog& d = AsDialog(form);
        EXPECT_EQ(d.HeadLabel->text(), "");
        d.MyEdit->setText("   ");
        EXPECT_FALSE(d.BtnSave->isEnabled());
        // The dialog says why its button does nothing.
        EXPECT_EQ(d.HeadLabel->text(), "Одни пробелы не принимаются");
        // The filter swallows Return even while the button is disabled, so the key never reaches
        // QDialog and the result keeps its initial value.
        PressKey(d.MyEdit, Qt::Key_Return);
        EXPECT_EQ(d.result(), mrNone);  // still open
        d.MyEdit->setText(" x ");
        EXPECT_EQ(d.HeadLabel->text(), "");
        // An empty text disables the button too but gets no note: the note needs a text that is
        // not empty and trims to nothing.
        d.MyEdit->setText("");
        EXPECT_EQ(d.HeadLabel->text(), "");
        PressKey(d.MyEdit, Qt::Key_Escape);
        return d.result();
    });
    // Cancelling gives an empty text, not the "Было" the dialog was opened with.
    EXPECT_EQ(InputTextDialog("Было", "Имя", 0), "");
}

TEST_F(InputDialogTest, DurationOnSave)
{
    dialogs.AnswerForm([](QDialog& form) {
        TFDialog& d = AsDialog(form);
        EXPECT_TRUE(d.MyEdit->isHidden());
        // Times are fractions of a day, so 1e-9 allows about 0.09 ms, less than the one
        // millisecond step of QTime.
        EXPECT_NEAR(d.TimeValue(), SecondsToTime(90), 1e-9);
        d.SetTimeValue(SecondsToTime(125));
        PressKey(d.RxTime, Qt::Key_Enter);
        return d.result();
    });
    EXPECT_NEAR(InputTimeDialog("Длительность", SecondsToTime(90)), SecondsToTime(125), 1e-9);
}

TEST_F(InputDialogTest, DurationAboveAnHourCannotBeEntered)
{
    dialogs.AnswerForm([](QDialog& form) {
        TFDialog& d = AsDialog(form);
        // 5400 s is 1:30:00, past the editor's upper limit, so the editor holds 1:00:00 instead.
        d.SetTimeValue(SecondsToTime(5400));
        EXPECT_NEAR(d.TimeValue(), SecondsToTime(3600), 1e-9);
        d.BtnSave->click();
        return d.result();
    });
    EXPECT_NEAR(InputTimeDialog("Длительность", 0), SecondsToTime(3600), 1e-9);
}

TEST_F(InputDialogTest, ADurationIsTakenAsTyped)
{
    dialogs.AnswerForm([](QDialog& form) {
        TFDialog& d = AsDialog(form);
        // Typed keys pass through the editor's own input handling, unlike SetTimeValue, so the
        // window is shown, activated and given focus first.
        d.show();
        d.activateWindow();
        QApplication::processEvents();
        d.RxTime->setFocus(Qt::TabFocusReason);
        TypeKeys(*d.RxTime, "00:45:30");
        d.BtnSave->click();
        return d.result();
    });
    EXPECT_NEAR(InputTimeDialog("Длительность", 0), SecondsToTime(45 * 60 + 30), 1e-9);
}

TEST_F(InputDialogTest, EscapeGivesZeroDuration)
{
    dialogs.AnswerForm([](QDialog& form) {
        TFDialog& d = AsDialog(form);
        PressKey(d.RxTime, Qt::Key_Escape);
        return d.result();
    });
    // An exact comparison holds because cancelling returns a literal 0, not a value computed from
    // the editor's 30 s.
    EXPECT_EQ(InputTimeDialog("Длительность", SecondsToTime(30)), 0);
}

} // namespace

namespace {

TEST_F(InputDialogTest, ButtonsAreTranslatedThePromptIsNot)
{
    TempFolder home;
    setenv("ZM_HOME", home.path().c_str(), 1);
    // The entry for MyLabel is there to be overridden: the constructor translates first and sets
    // the prompt afterwards, so "Name" replaces "Label".
    home.write("ZMOffice.English.lng", "[FDialog]\nBtnCancel=Cancel\nBtnSave=Accept\nMyLabel=Label\n");
    Lang = std::make_unique<TLanguage>("ZMOffice.");
    Lang->LoadFile("English");
    dialogs.AnswerForm([](QDialog& form) {
        TFDialog& d = AsDialog(form);
        EXPECT_EQ(d.BtnSave->text(), "Accept");
        EXPECT_EQ(d.BtnCancel->text(), "Cancel");
        EXPECT_EQ(d.MyLabel->text(), "Name");
        return d.result();
    });
    InputTextDialog("", "Name", 0);
    // The dialog's constructor consults this global, so leaving it set would translate the forms
    // of later tests as well.
    Lang.reset();
    unsetenv("ZM_HOME");
}

} // namespace
