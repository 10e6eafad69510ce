/*
 * Tests the timed message dialog without waiting for real time. Each test goes through Run, which
 * hands a script to the scripted dialog service and then calls ZMMessageDlgTimed; the script
 * receives the finished form, calls its tick, click or reject itself and checks the state. Tests
 * of the answer return form.result(), the value that done() left behind, and compare what the call
 * gives back.
 */
#include "shared/ZMDialogs.h"

#include "platform/testing/TempFolder.h"
#include "shared/ZMLanguage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

namespace {

class TimedDialogTest : public testing::Test {
protected:
    TimedDialogTest() { installedDialogs = std::make_unique<ScopedDialogService>(dialogs); }

    // Runs the dialog; the script sees the form as the user would.
    TModalResult Run(std::string_view text, uint8_t type, TMsgDlgButtons buttons, TModalResult fallback,
                     int seconds, const std::function<TModalResult(TF_ZMMessageDLG&)>& user)
    {
        dialogs.AnswerForm([&](QDialog& form) {
            auto* dialog = qobject_cast<TF_ZMMessageDLG*>(&form);
            EXPECT_NE(dialog, nullptr);
            // An ASSERT macro cannot be used in a lambda that returns a value, so a form of
            // another class is reported above and answered with mrNone here.
            return dialog ? user(*dialog) : mrNone;
        });
        return ZMMessageDlgTimed(text, type, buttons, fallback, seconds);
    }

    // The children are found in the order they were created, which puts the default button first.
    // Sorting by x gives the order seen on screen, so index 0 is the leftmost button.
    static std::vector<QPushButton*> ButtonsOf(TF_ZMMessageDLG& form)
    {
        auto buttons = form.PanBtn->findChildren<QPushButton*>();
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        return {buttons.begin(), buttons.end()};
    }

    // Declared before the guard that is built on it, so it is destroyed after the guard.
    ScriptedDialogService dialogs;
    std::unique_ptr<ScopedDialogService> installedDialogs;
};

} // namespace

TEST_F(TimedDialogTest, RunningOutOfTimeAnswersTheDefault)
{
    const TModalResult result = Run("Нет связи", 1, ButtonBit(mbOK), mrNone, 10, [](TF_ZMMessageDLG& form) {
        EXPECT_TRUE(form.Timer1->isActive());
        EXPECT_EQ(form.Timer1->interval(), 100);
        EXPECT_EQ(form.PBar->maximum(), 100);
        // Ten seconds make 100 ticks, so 99 of them must leave the dialog one short of closing.
        for (int tick = 0; tick < 99; ++tick)
            form.Timer1Timer();
        EXPECT_EQ(form.PBar->value(), 99);      // the bar fills up as the time runs
        EXPECT_TRUE(form.Timer1->isActive());   // still waiting
        form.Timer1Timer();
        // The stopped timer shows that the last tick went through done().
        EXPECT_FALSE(form.Timer1->isActive());
        EXPECT_EQ(form.TickCount, 100);
        return form.result();
    });
    EXPECT_EQ(result, mrNone);
    // Type 1 picks the second title, and with no language loaded the key itself is the title.
    EXPECT_EQ(dialogs.asked()[0].formCaption, "Error");
}

TEST_F(TimedDialogTest, ConfirmationTimesOutToItsDefaultAnswer)
{
    const TModalResult result = Run("Продолжить?", 3, mbYesNo, mrYes, 30, [](TF_ZMMessageDLG& form) {
        // 30 seconds at 100 ms a tick are 300 ticks, the last of which closes the dialog.
        for (int tick = 0; tick < 300; ++tick)
            form.Timer1Timer();
        return form.result();
    });
    EXPECT_EQ(result, mrYes);
}

TEST_F(TimedDialogTest, APressedButtonAnswers)
{
    // The default is mrNo here, so an answer of mrYes can only come from the button and not from
    // the count-down.
    const TModalResult result = Run("Продолжить?", 3, mbYesNo, mrNo, 10, [](TF_ZMMessageDLG& form) {
        form.Timer1Timer();
        // click() calls the connected slot directly, so the dialog is already closed when the next
        // line checks it.
        ButtonsOf(form)[0]->click();   // Yes
        EXPECT_FALSE(form.Timer1->isActive());
        return form.result();
    });
    EXPECT_EQ(result, mrYes);
}

TEST_F(TimedDialogTest, ClosingTheWindowAnswersTheDefault)
{
    const TModalResult result = Run("Продолжить?", 3, mbYesNo, mrNo, 10, [](TF_ZMMessageDLG& form) {
        // The default differs from the leftmost button's result, which shows that the answer is
        // taken from DefaultResult.
        form.reject();
        return form.result();
    });
    EXPECT_EQ(result, mrNo);
}

TEST_F(TimedDialogTest, OneButtonIsCentredOnAtLeast200Pixels)
{
    Run("!", 2, ButtonBit(mbOK), mrOk, 10, [](TF_ZMMessageDLG& form) {
        EXPECT_GE(form.width(), 200);
        EXPECT_GE(form.height(), 120);
        const auto buttons = ButtonsOf(form);
        EXPECT_EQ(buttons.size(), 1u);
        const QRect button = buttons[0]->geometry();
        EXPECT_EQ(button.size(), QSize(64, 26));
        EXPECT_EQ(button.top(), 8);
        // Centred by the 70-pixel pitch, which holds the 6-pixel gap on the right.
        EXPECT_EQ(button.left(), (form.width() - 70) / 2);
        // At a width of 200 the button covers 65 to 128, and its centre, 96 in whole pixels, is 4
        // away from 100: just the tolerance allowed.
        EXPECT_LE(std::abs(button.center().x() - form.width() / 2), 4);
        EXPECT_EQ(buttons[0]->text(), "OK");   // no language: the standard caption
        EXPECT_EQ(form.windowTitle(), "Information");
        return mrOk;
    });
}

TEST_F(TimedDialogTest, TheDefaultButtonHasTheFocus)
{
    Run("?", 3, mbYesNo, mrNo, 10, [](TF_ZMMessageDLG& form) {
        const auto buttons = ButtonsOf(form);
        EXPECT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0]->text(), "Yes");
        EXPECT_EQ(buttons[1]->text(), "No");
        // focusWidget() remembers the child that last asked for the focus, so this holds even when
        // the window is not active.
        EXPECT_EQ(form.focusWidget(), buttons[1]);
        EXPECT_TRUE(buttons[1]->isDefault());
        // The focus chain follows creation, and No was created before Yes because it is the
        // default.
        EXPECT_EQ(buttons[1]->nextInFocusChain(), buttons[0]);   // first in the tab order
        return mrNo;
    });
}

TEST_F(TimedDialogTest, ManyButtonsWidenTheDialogInTheirOrder)
{
    const TMsgDlgButtons all = 0x7FF;   // every button; Help has none of its own
    Run("?", 4, all, mrOk, 1, [](TF_ZMMessageDLG& form) {
        const auto buttons = ButtonsOf(form);
        std::vector<std::string> captions;
        for (auto* b : buttons)
            captions.push_back(b->text().toStdString());
        // OK is the default and so is created first, yet it comes third here, because the places
        // follow the fixed order.
        EXPECT_EQ(captions, (std::vector<std::string>{"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore",
                                                      "All", "No to All", "Yes to All"}));
        // The width is reckoned from the eleven bits set in 0x7FF: 11 * 70 + 20 = 790.
        EXPECT_GE(form.width(), 11 * 70 + 20);
        EXPECT_EQ(form.windowTitle(), "");   // a custom type keeps the designed caption
        return mrOk;
    });
}

TEST_F(TimedDialogTest, TitleAndButtonCaptionsComeFromTheLanguage)
{
    TempFolder home;
    setenv("ZM_HOME", home.path().c_str(), 1);
    // The file name joins the prefix given to TLanguage, the language name and ".lng". The keys
    // differ in case from those the dialog asks for and must be found all the same; button.no is
    // left out on purpose of the check below.
    home.write("ZMStudio.Russian.lng",
               "[Constants]\nbutton.yes=Да\nBUTTON.OK=Хорошо\nDialog.Confirm=Подтверждение\n");
    Lang = std::make_unique<TLanguage>("ZMStudio.");
    Lang->LoadFile("Russian");
    Run("?", 3, mbYesNo | ButtonBit(mbOK), mrNo, 10, [](TF_ZMMessageDLG& form) {
        const auto buttons = ButtonsOf(form);
        EXPECT_EQ(buttons[0]->text(), "Да");
        // With no entry in the language file, the standard caption is used.
        EXPECT_EQ(buttons[1]->text(), "No");
        EXPECT_EQ(buttons[2]->text(), "Хорошо");
        EXPECT_EQ(form.windowTitle(), "Подтверждение");
        return mrNo;
    });
    // Lang is shared by the whole program, and other tests here expect the standard captions, so
    // it is dropped again.
    Lang.reset();
    unsetenv("ZM_HOME");
}
