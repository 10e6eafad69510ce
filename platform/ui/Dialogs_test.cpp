#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>

namespace {

MessageDialogRequest Question(const std::string& text, TMsgDlgButtons buttons)
{
    MessageDialogRequest request;
    request.text = text;
    request.type = mtConfirmation;
    request.buttons = buttons;
    return request;
}

} // namespace

TEST(Dialogs, ButtonSetsAndResults)
{
    EXPECT_EQ(mbYesNo, 3);
    EXPECT_EQ(mbOKOnly, 4);
    EXPECT_EQ(ButtonModalResult(mbYes), 6);
    EXPECT_EQ(ButtonModalResult(mbNo), 7);
    EXPECT_EQ(ButtonModalResult(mbOK), 1);
    EXPECT_EQ(ButtonModalResult(mbYesToAll), 10);
    EXPECT_EQ(ButtonModalResult(mbHelp), mrNone);
}

TEST(Dialogs, ScriptedServiceAnswersInOrderAndRecords)
{
    ScriptedDialogService script;
    ScopedDialogService installed(script);
    script.Answer(mrNo);
    script.Answer(mrYes);
    EXPECT_EQ(Dialogs().MessageDialog(Question("first?", mbYesNo)), mrNo);
    EXPECT_EQ(Dialogs().MessageDialog(Question("second?", mbYesNo)), mrYes);
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].message.text, "first?");
    EXPECT_EQ(script.asked()[0].message.type, mtConfirmation);
    EXPECT_EQ(script.asked()[1].answer, mrYes);
    EXPECT_EQ(script.unansweredCount(), 0u);
    EXPECT_EQ(script.pendingAnswers(), 0u);
}

TEST(Dialogs, UnscriptedDialogsGetTheSafeAnswer)
{
    ScriptedDialogService script;
    ScopedDialogService installed(script);
    EXPECT_EQ(Dialogs().MessageDialog(Question("q", mbYesNoCancel)), mrCancel);
    EXPECT_EQ(Dialogs().MessageDialog(Question("q", mbYesNo)), mrNo);
    EXPECT_EQ(Dialogs().MessageDialog(Question("q", mbOKOnly)), mrOk);
    QDialog form;
    EXPECT_EQ(Dialogs().RunModal(form), mrCancel);
    EXPECT_EQ(script.unansweredCount(), 4u);
}

TEST(Dialogs, FormsAreDrivenByTheirScript)
{
    ScriptedDialogService script;
    ScopedDialogService installed(script);
    QDialog form;
    form.setObjectName("F_Test");
    form.setWindowTitle("Title");
    script.AnswerForm([](QDialog& shown) {
        shown.done(mrOk);
        return shown.result();
    });
    EXPECT_EQ(Dialogs().RunModal(form), mrOk);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].kind, ScriptedDialogService::Kind::Form);
    EXPECT_EQ(script.asked()[0].formName, "F_Test");
    EXPECT_EQ(script.asked()[0].formCaption, "Title");
}

TEST(Dialogs, AFormScriptNeverAnswersAMessage)
{
    ScriptedDialogService script;
    ScopedDialogService installed(script);
    script.AnswerForm([](QDialog&) { return mrOk; });
    EXPECT_THROW(Dialogs().MessageDialog(Question("q", mbYesNo)), std::logic_error);
}

TEST(Dialogs, ScopedServiceIsRemovedAgain)
{
    DialogService* before = &Dialogs();
    {
        ScriptedDialogService script;
        ScopedDialogService installed(script);
        EXPECT_EQ(&Dialogs(), &script);
    }
    EXPECT_EQ(&Dialogs(), before);
}

TEST(Dialogs, CarriageReturnsBreakLinesForDisplay)
{
    EXPECT_EQ(MessageDisplayText("a\rb"), QString("a\nb"));
    EXPECT_EQ(MessageDisplayText("a\r\nb"), QString("a\nb"));
    EXPECT_EQ(MessageDisplayText("Ошибка"), QString::fromUtf8("Ошибка"));
}
