/*
 * Exercises the dialog layer from both sides. The scripted service is installed for one test at a
 * time through ScopedDialogService and checked for its answers, their order and its records. The
 * Qt service is run with real modal dialogs, where a zero-delay timer queued before the blocking
 * call acts as the user: it fires inside the dialog's own event loop, finds the active modal
 * widget and clicks a button or closes the form.
 */
#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QTimer>

namespace {

// Title, captions and placement keep their defaults, so on a real box the title and captions come
// from the default functions.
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
    // Yes is bit 0 and No is bit 1, so the pair is 1 + 2 = 3; OK is bit 2, so alone it is 4.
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
    // Declared after `script`, so it is destroyed first and the earlier service is back before the
    // script goes.
    ScopedDialogService installed(script);
    script.Answer(mrNo);
    script.Answer(mrYes);
    EXPECT_EQ(Dialogs().MessageDialog(Question("first?", mbYesNo)), mrNo);
    EXPECT_EQ(Dialogs().MessageDialog(Question("second?", mbYesNo)), mrYes);
    // Asserted, not just expected, because the lines below index into the record.
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].message.text, "first?");
    EXPECT_EQ(script.asked()[0].message.type, mtConfirmation);
    EXPECT_EQ(script.asked()[1].answer, mrYes);
    EXPECT_EQ(script.unansweredCount(), 0u);
    EXPECT_EQ(script.pendingAnswers(), 0u);
}

// What happens elsewhere while a dialog is up runs before the dialog's answer is given.
TEST(Dialogs, AScriptedAnswerRunsWhatHappensMeanwhileFirst)
{
    ScriptedDialogService script;
    ScopedDialogService installed(script);
    std::vector<std::string> events;
    script.Answer(mrYes, [&] { events.push_back("meanwhile"); });
    script.Answer(mrOk, [&] { events.push_back("form meanwhile"); });
    // The result is pushed only after MessageDialog has returned, so "meanwhile" has to stand
    // before "yes" in the list.
    events.push_back(Dialogs().MessageDialog(Question("q", mbYesNo)) == mrYes ? "yes" : "no");
    QDialog form;
    events.push_back(Dialogs().RunModal(form) == mrOk ? "ok" : "cancel");
    EXPECT_EQ(events, (std::vector<std::string>{"meanwhile", "yes", "form meanwhile", "ok"}));
    EXPECT_EQ(script.unansweredCount(), 0u);
}

TEST(Dialogs, UnscriptedDialogsGetTheSafeAnswer)
{
    ScriptedDialogService script;
    ScopedDialogService installed(script);
    // Nothing is queued, so each call falls back: Cancel if the set has it, else No, else the
    // first button, which for mbOKOnly is OK. The form gets mrCancel, making four unscripted
    // records.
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
    // RunModal passes on what the script returns and does not read the form's result itself, hence
    // the explicit return of result() after done().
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
    // The queued step carries a form script, so a message dialog that meets it throws and does not
    // take mrOk as its answer.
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
    // A return and line feed together make one break, not two.
    EXPECT_EQ(MessageDisplayText("a\r\nb"), QString("a\nb"));
    EXPECT_EQ(MessageDisplayText("Ошибка"), QString::fromUtf8("Ошибка"));
}

namespace {

// Clicks the button with that caption in the modal dialog once the dialog's loop runs.
void ClickWhenShown(const QString& caption)
{
    // The caption is captured by value because the timer fires after this function has returned.
    // It must be called before the modal call, which blocks until a button is pressed.
    QTimer::singleShot(0, [caption] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->text() == caption) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
    });
}

} // namespace

TEST(Dialogs, QtMessageDialogAnswersThePressedButton)
{
    QtDialogService service;
    MessageDialogRequest request = Question("Удалить?", mbYesNoCancel);
    request.captions[mbYes] = "Да";
    request.captions[mbNo] = "Нет";
    request.captions[mbCancel] = "Отмена";
    ClickWhenShown("Нет");
    EXPECT_EQ(service.MessageDialog(request), mrNo);
    // Placement changes only where the box appears, so the same request must still map its buttons
    // correctly.
    request.placement = DialogPlacement::Screen;
    ClickWhenShown("Отмена");
    EXPECT_EQ(service.MessageDialog(request), mrCancel);
}

TEST(Dialogs, QtFormsRunModally)
{
    QtDialogService service;
    QDialog form;
    // The form is the timer's context object, so the call is dropped if the form is destroyed
    // first. The code 10 shows that exec() hands back results beyond accepted and rejected.
    QTimer::singleShot(0, &form, [&form] { form.done(mrYesToAll); });
    EXPECT_EQ(service.RunModal(form), mrYesToAll);
}

// A request that names no captions (a program without a language file) still gets a
// caption on every button of the real dialog: the standard one.
TEST(Dialogs, QtMessageDialogGivesEveryButtonACaption)
{
    QtDialogService service;
    // Eleven buttons give (1 << 11) - 1 = 2047, bits 0 to 10 all set.
    const auto allButtons = static_cast<TMsgDlgButtons>((1u << MsgDlgBtnCount) - 1);
    for (TMsgDlgButtons buttons : {mbYesNo, mbOKOnly, allButtons}) {
        MessageDialogRequest request = Question("Продолжить?", buttons);
        // For mbYesNo this caption has no button to go on and is ignored.
        request.captions[mbOK] = "Хорошо";  // a given caption is kept
        QStringList captions;
        QTimer::singleShot(0, [&captions] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            QAbstractButton* answer = nullptr;
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
                captions << button->text();
                // "No" wins whatever the order of the children; the OK button is taken only while
                // nothing else is chosen. The full set is thus answered with No and mbOKOnly with
                // OK. The comparison is exact, so "No to All" does not match.
                if (button->text() == "No" || (answer == nullptr && button->text() == "Хорошо"))
                    answer = button;
            }
            if (answer != nullptr)
                answer->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);  // no button to press: the test fails, not hangs
        });
        const TModalResult result = service.MessageDialog(request);
        EXPECT_EQ(result, (buttons & ButtonBit(mbNo)) ? mrNo : mrOk);
        // Counts the set bits: 2 for mbYesNo, 1 for mbOKOnly, 11 for the full set. The box must
        // show exactly that many buttons.
        int expected = 0;
        for (int b = 0; b < MsgDlgBtnCount; ++b)
            expected += (buttons >> b) & 1;
        EXPECT_EQ(captions.size(), expected);
        for (const QString& caption : captions)
            EXPECT_FALSE(caption.isEmpty());
        // Reads as "if Yes is in the set, its caption was seen"; a set without it passes.
        EXPECT_TRUE(!(buttons & ButtonBit(mbYes)) || captions.contains("Yes"));
        EXPECT_TRUE(!(buttons & ButtonBit(mbOK)) || captions.contains("Хорошо"));
    }
}

// A request without a title gets the default title of its kind; a title given is kept.
TEST(Dialogs, QtMessageDialogWithoutATitleTakesTheDefaultTitleOfItsKind)
{
    // The source is shared by the whole program, so it is taken out again at the end; otherwise
    // later tests would see these titles.
    SetDialogTitleSource(
        [](TMsgDlgType type) { return type == mtError ? "Ошибка" : "Подтверждение"; });
    QtDialogService service;
    MessageDialogRequest request = Question("Удалить?", mbYesNo);
    for (const auto& [type, given, shown] :
         {std::tuple<TMsgDlgType, const char*, const char*>{mtError, "", "Ошибка"},
          {mtConfirmation, "", "Подтверждение"},
          {mtError, "Своя", "Своя"}}) {
        request.type = type;
        request.title = given;
        QString title;
        QTimer::singleShot(0, [&title] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            // Read before the click, while the box is still the active modal widget.
            title = modal->windowTitle();
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
                if (button->text() == "No")
                    button->click();
        });
        EXPECT_EQ(service.MessageDialog(request), mrNo);
        EXPECT_EQ(title.toStdString(), shown);
    }
    SetDialogTitleSource(nullptr);
}

// A window whose style sheet makes its labels white (the studio's splash) does not make the
// question shown over it white on the dialog's light background.
TEST(Dialogs, AQuestionOverAStyledWindowKeepsReadableText)
{
    QWidget splash;
    splash.setStyleSheet("QLabel { color: white; }");
    splash.resize(300, 100);
    splash.show();
    // MessageDialog looks up the active window to place its box over, so the styled window has to
    // be that one.
    QApplication::setActiveWindow(&splash);
    QtDialogService service;
    // Starts at white, so if the label is not found the value stays 255 and the last check fails.
    int darkest = 255;
    QTimer::singleShot(0, [&darkest] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            // Only the question's own label counts: dark pixels in another label, such as the
            // icon's, would hide white text.
            if (!label->text().startsWith("Таблица"))
                continue;
            // Draws the label into an image and keeps its lowest grey value. Dark lettering pulls
            // that down, while white text on a light ground would leave it high.
            const QImage image = label->grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->text() == "No")
                button->click();
    });
    EXPECT_EQ(service.MessageDialog(Question("Таблица Hours отсутствует. Создать её?", mbYesNo)),
              mrNo);
    EXPECT_LT(darkest, 100) << "the text is drawn dark on the light dialog";
}
