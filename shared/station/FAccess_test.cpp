/*
 * Drives the password form through AskPassword with nobody at the screen. Each test first queues
 * an answer with the scripted dialog service; when AskPassword brings up the form, that answer
 * types into it, presses its buttons or keys, and hands back the dialog's result. The queue
 * therefore has to be filled before the call. One test skips the service and sends key events
 * straight to a form of its own.
 */
#include "shared/station/FAccess.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ZMPassword.h"

namespace {

void KeyClick(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

class AccessTest : public testing::Test {
protected:
    // The form answers: each text is typed and confirmed with OK in turn; the last step is the
    // given final action.
    void Script(std::vector<std::string> attempts, bool cancelAtEnd)
    {
        // The answer runs later, inside AskPassword, when Script has already returned, so the
        // attempts are captured by copy and not by reference.
        station.dialogs.AnswerForm([this, attempts, cancelAtEnd](QDialog& dialog) {
            // The cast is unchecked: Script fits only calls whose form is a TFormAccess.
            auto& form = static_cast<TFormAccess&>(dialog);
            for (const std::string& text : attempts) {
                form.EPass->setText(QString::fromStdString(text));
                // Queued before the click because an error box raised by the click asks for its
                // answer while click() is still running.
                station.dialogs.Answer(mrOk);   // the "Invalid" box, if it comes
                form.BunOk->click();
            }
            if (cancelAtEnd)
                form.ButCancel->click();
            return dialog.result();
        });
    }

    // The prompt's boxes and the form itself answered by the script.
    struct {
        ScriptedDialogService dialogs;
        // Declared after dialogs so that it is destroyed first; the service outlives its own
        // installation.
        ScopedDialogService scope{dialogs};
    } station;
};

} // namespace

TEST_F(AccessTest, WrongPasswordsMayBeRetriedUntilTheRightOne)
{
    const std::string stored = HashPassword("Secret", 10);
    Script({"secret", "nope", "Secret"}, false);
    EXPECT_TRUE(AskPassword(stored, "запуска программы"));
    // Two error boxes inside the form; the third OK answer was never needed.
    const auto& asked = station.dialogs.asked();
    // "secret" and "nope" each bring one box, and the form's own entry follows them because the
    // boxes are answered while it is still open: 2 + 1 = 3.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].message.type, mtError);
    EXPECT_EQ(asked[1].message.type, mtError);
    EXPECT_EQ(asked[2].formName, "FormAccess");
}

TEST_F(AccessTest, CancelGivesUp)
{
    Script({"wrong"}, true);
    EXPECT_FALSE(AskPassword(HashPassword("Secret", 10), "запуска программы"));
}

TEST_F(AccessTest, EscapeGivesUpAndEnterConfirms)
{
    const std::string stored = HashPassword("abc", 10);
    station.dialogs.AnswerForm([](QDialog& dialog) {
        // The key goes to the dialog itself, not to the edit field, so the form's own handling is
        // exercised.
        KeyClick(&dialog, Qt::Key_Escape);
        return dialog.result();
    });
    EXPECT_FALSE(AskPassword(stored, "x"));
    station.dialogs.AnswerForm([](QDialog& dialog) {
        static_cast<TFormAccess&>(dialog).EPass->setText("abc");
        KeyClick(&dialog, Qt::Key_Return);
        return dialog.result();
    });
    EXPECT_TRUE(AskPassword(stored, "x"));
}

TEST_F(AccessTest, SixteenCharactersFitTheSeventeenthIsRefused)
{
    TFormAccess form;
    // Key_A is sent for each character; the edit inserts the event's text, not the key code.
    // Seventeen presses leave sixteen characters, without the final X.
    for (char c : std::string("0123456789abcdefX"))
        KeyClick(form.EPass, Qt::Key_A, QString(QChar(c)));
    EXPECT_EQ(form.EPass->text().toStdString(), "0123456789abcdef");
}

TEST_F(AccessTest, AnOlderScrambledPasswordIsAcceptedAndHashed)
{
    std::string replacement;
    Script({"Старый"}, false);
    EXPECT_TRUE(AskPassword(ScrambleText("Старый"), "x", &replacement));
    EXPECT_TRUE(IsPasswordHash(replacement));
    EXPECT_TRUE(CheckPassword("Старый", replacement).matches);

    // Emptied so that the hash left by the first call cannot pass for one written by the second.
    replacement.clear();
    Script({"new"}, false);
    EXPECT_TRUE(AskPassword(HashPassword("new", 10), "x", &replacement));
    EXPECT_TRUE(replacement.empty()) << "a hash stays as it is";
}
