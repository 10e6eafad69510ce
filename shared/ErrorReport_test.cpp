/*
 * Tests the error report from a failing handler to the text the user reads and the line in the
 * log. The fixture gives each of its tests a station home, a clock that moves only when told and a
 * small window whose buttons fail or work; failures reach the report through the guarded
 * application or are handed to it directly. The message is set at a later turn of the event loop,
 * so a test runs the loop until it is shown, while the log can be read at once. Repeats, the
 * message's refresh and the log's limits follow the fixture's clock, so a test has to advance it
 * to see them change. The tests at the end need neither window nor clock: they check only how an
 * exception is turned into words.
 */
#include "shared/ErrorReport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GuardedApplication.h"

namespace {

// Lets the queued work of the event loop run (the report shows its message at the next turn).
void Settle()
{
    // Work that runs in one pass may queue more for the next, hence several passes. Each is
    // limited to 10 ms, so a timer that keeps firing cannot hold the test here.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Looks through the whole application and not at report.Window(), which gives one window at most:
// a second message box, stacked over the first, would be counted here.
int VisibleReportWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "ErrorReport" && widget->isVisible())
            ++count;
    return count;
}

// Thrown without a TFailureCause, so the report has no words of its own for it and shows this text
// as it is; the tests can look for it literally.
const char* const LockedTable = "Table ADVCLIENT.DB: the table is locked by another program";

// A word of letters for each number: texts that differ in it are different errors (texts that
// differ only in numbers are one).
std::string Word(size_t n)
{
    // Writes n in base 26, lowest digit first: 0 gives "a", 25 gives "z", 26 gives "ab". The loop
    // runs once even for 0, so no number gives an empty word, and no two numbers give the same
    // one.
    std::string word;
    do {
        word += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return word;
}

// A program's window with a failing and a working button, in a station home with its own
// error log, on a manual clock, with the general error report installed.
class ErrorReportTest : public ::testing::Test {
protected:
    // The body runs after the members are made, so the report already exists when ZM_HOME is set.
    // That works because the log's folder is looked up when an error is logged; a report that kept
    // the path from its constructor would miss this home.
    ErrorReportTest()
        : clock(EncodeDate(2026, 12, 16) + EncodeTime(14, 32, 5, 0)), clockScope(clock)
    {
        setenv("ZM_HOME", home.path().c_str(), 1);
        window.setWindowTitle("Клиенты");
        auto* layout = new QVBoxLayout(&window);
        save = new QPushButton("&Сохранить", &window);
        cancel = new QPushButton("Отмена", &window);
        layout->addWidget(save);
        layout->addWidget(cancel);
        // The throw leaves the slot and is caught outside the test's code, by the guarded
        // application, which hands it to the report with the button as its source.
        QObject::connect(save, &QPushButton::clicked, [] { throw EDatabaseError(LockedTable); });
        // Qt calls slots in the order they were connected, so a throwing handler that a test adds
        // to this button runs after the count: cancelled goes up even when the click then fails.
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelled; });
        window.show();
    }
    ~ErrorReportTest() override { unsetenv("ZM_HOME"); }

    // The file's name comes from the month of the test's clock, so a test that moved the clock
    // into another month would read another file than the one written before.
    std::string Log() { return ReadWholeFile(ErrorLogFile(clock.NowDateTime())); }
    // Splits at the line breaks the log writes: "a\r\nb\r\n" gives "a" and "b", with no empty line
    // after the last break. A rest without a break is taken whole, since substr stops at the end
    // of the text.
    std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        const std::string log = Log();
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find("\r\n", at);
            lines.push_back(log.substr(at, end - at));
            at = end == std::string::npos ? log.size() : end + 2;
        }
        return lines;
    }

    // The order of these members matters. The clock has to exist before the scope that installs
    // it, and both before the report, which measures its limits on it. Destruction goes the other
    // way: the window and the buttons go while the report still lives, and the home folder goes
    // last.
    TempFolder home;
    ManualClock clock;
    ScopedClock clockScope;
    TErrorReport report{"ZMOffice", TGuardedApplication::Instance()};
    QWidget window;
    QPushButton* save;
    QPushButton* cancel;
    int cancelled = 0;
};

// Whether Qt keeps input from a window because a modal dialog runs, as Qt tells each window.
class BlockWatch : public QObject {
public:
    // A filter on the application sees the events of its objects before they do, so one watch
    // covers windows made later too. It has to be in place before the dialog runs, since Qt tells
    // of a block only when it begins.
    BlockWatch() { qApp->installEventFilter(this); }
    ~BlockWatch() override { qApp->removeEventFilter(this); }
    bool Blocked(QObject* window) const
    {
        // A window Qt has told nothing counts as not blocked. The pointers serve only as keys and
        // are not followed, so an entry may outlive its window.
        const auto found = blocked_.find(window);
        return found != blocked_.end() && found->second;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked_[watched] = true;
        else if (event->type() == QEvent::WindowUnblocked)
            blocked_[watched] = false;
        // False lets the event go on to its receiver; true would swallow it and change what is
        // being watched.
        return false;
    }

private:
    std::map<QObject*, bool> blocked_;
};

// A modal dialog of the office (a client card) whose button fails on a locked table.
class FailingCard : public QDialog {
public:
    // Unlike the fixture's button, this one throws with a cause and a subject, and from another
    // window. The report therefore holds it as a second error and not as a repeat of the first.
    explicit FailingCard(QWidget* parent) : QDialog(parent)
    {
        setWindowTitle("Карточка клиента");
        ok = new QPushButton("OK", this);
        QObject::connect(ok, &QPushButton::clicked, [] {
            throw EDatabaseError("Table ADVCLIENT.DB: the table is locked by another user",
                                 TFailureCause::Locked, "ADVCLIENT.DB");
        });
    }
    QPushButton* ok;
};

}  // namespace

// The whole path once: a click, the exception out of the slot, the message at a later turn of the
// loop, the line in the log, and the window still usable.
TEST_F(ErrorReportTest, ADatabaseErrorOfAButtonIsShownAndLoggedAndTheProgramGoesOn)
{
    ClickCentre(*save);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    const std::string text = report.MessageText();
    EXPECT_NE(text.find(std::string("Ошибка базы данных: ") + LockedTable), std::string::npos)
        << text;
    // The button's text is "&Сохранить": the "&" that marks its shortcut key is left out of the
    // name.
    EXPECT_NE(text.find("Где: кнопка «Сохранить» в окне «Клиенты»"), std::string::npos) << text;
    EXPECT_NE(text.find("Время: 16.12.2026 14:32:05"), std::string::npos) << text;
    EXPECT_NE(text.find("программа продолжает работу"), std::string::npos) << text;
    EXPECT_EQ(report.Window()->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the message holds nothing";

    // 2612 is the year and month of the fixture's clock, December 2026.
    EXPECT_EQ(ErrorLogFile(clock.NowDateTime()),
              home.path() / "LogOut" / (ProgramName() + "_Errors_2612.log"));
    // Compared as a whole, so a second line, a missing line break or a wrong time would fail too.
    EXPECT_EQ(Log(), std::string("16.12.2026 14:32:05 Ошибка базы данных: ") + LockedTable +
                         " (кнопка «Сохранить» в окне «Клиенты»)\r\n");

    ClickCentre(*cancel);
    EXPECT_EQ(cancelled, 1) << "the window works on while the message is up";
    EXPECT_TRUE(window.isVisible());
}

// Ten ticks fail at one moment of the fixture's clock: the first makes the error and its log line,
// the other nine are only counted.
TEST_F(ErrorReportTest, ATimerThatFailsOnEveryTickGivesOneMessageThatCountsTheRepeats)
{
    QTimer timer(&window);
    timer.setObjectName("MainTimer");
    timer.setInterval(1);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The timer is stopped before the throw, as nothing after it would run. The count goes on
        // over the restart below, so the second start gives exactly one tick, the eleventh.
        if (++ticks == 10 || ticks == 11)
            timer.stop();
        throw paradox::EParadoxError("ADVBLOCK.DB: the header is damaged");
    });
    timer.start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ticks == 10 && report.MessageShown(); }));
    Settle();
    EXPECT_EQ(VisibleReportWindows(), 1);
    ASSERT_EQ(report.Errors().size(), 1u);
    EXPECT_EQ(report.Errors()[0].Repeats, 9u);
    EXPECT_EQ(report.Errors()[0].Source, "таймер MainTimer в окне «Клиенты»");
    // The text is built from the errors held now. The message box itself may still show an earlier
    // count, since the clock has not moved.
    EXPECT_NE(report.MessageText().find("Повторялась ещё: 9"), std::string::npos);
    const std::string first =
        "16.12.2026 14:32:05 Ошибка базы данных: ADVBLOCK.DB: the header is damaged "
        "(таймер MainTimer в окне «Клиенты»)";
    EXPECT_EQ(Log(), first + "\r\n") << "one line while the message is up";

    // Answered, the repeats are written; a later failure brings the message back.
    clock.Advance(60000);
    // The clock has just gone on a minute, so the line of repeats carries the time of the answer,
    // 14:33:05, and not that of the first failure.
    ClickCentre(*report.Window()->button(QMessageBox::Ok));
    EXPECT_FALSE(report.MessageShown());
    EXPECT_TRUE(report.Errors().empty());
    // The date, the time and the two spaces take 20 characters, so substr(20) is the line without
    // its time; the line of repeats is the same line with a new time and the count.
    EXPECT_EQ(Log(),
              first + "\r\n16.12.2026 14:33:05 " + first.substr(20) + "; повторялась ещё: 9\r\n");
    // The answer emptied the list of errors, so the same failure counts as new and shows the
    // message again.
    timer.start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ticks == 11 && report.MessageShown(); }));
    EXPECT_EQ(VisibleReportWindows(), 1);
}

TEST_F(ErrorReportTest, AFailingHandlerOfAModalDialogLeavesTheDialogRunning)
{
    QDialog dialog(&window);
    dialog.setWindowTitle("Карточка клиента");
    auto* ok = new QPushButton("OK", &dialog);
    QObject::connect(ok, &QPushButton::clicked,
                     [] { throw EInOutError("ADVCLIENT.DB: No space left on device"); });
    bool stillOpen = false;
    // exec() has its own event loop and returns only when the dialog ends, so the click and the
    // check are queued beforehand and run inside it.
    QTimer::singleShot(0, ok, [ok] { ClickCentre(*ok); });
    // Looks at the dialog a while after the failed click and only then closes it. Without the
    // reject, exec() would not return and the test would hang.
    QTimer::singleShot(50, &dialog, [&] {
        stillOpen = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(stillOpen);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    ASSERT_EQ(report.Errors().size(), 1u);
    // EInOutError is told as a file's error. It carries no cause here, so its own English text is
    // what the log keeps.
    EXPECT_EQ(report.Errors()[0].Kind, "Ошибка чтения или записи файла");
    EXPECT_EQ(report.Errors()[0].Source, "кнопка «OK» в окне «Карточка клиента»");
    EXPECT_NE(Log().find("No space left on device"), std::string::npos);
}

// The first error comes again after another one in between and is still found and counted: two
// errors, the first with one repeat.
TEST_F(ErrorReportTest, DifferentErrorsShareTheOneMessage)
{
    QObject::connect(cancel, &QPushButton::clicked,
                     [] { throw std::runtime_error("the list is empty"); });
    ClickCentre(*save);
    ClickCentre(*cancel);
    ClickCentre(*save);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    Settle();
    EXPECT_EQ(VisibleReportWindows(), 1);
    ASSERT_EQ(report.Errors().size(), 2u);
    EXPECT_EQ(report.Errors()[0].Repeats, 1u);
    EXPECT_EQ(report.Errors()[1].Kind, "Ошибка программы");
    EXPECT_EQ(report.Errors()[1].Source, "кнопка «Отмена» в окне «Клиенты»");
}

TEST_F(ErrorReportTest, ManyDifferentErrorsAreListedUpToALimitAndTheRestCounted)
{
    // 53 different errors with the present limits: the message lists the first 5, Word(0) to
    // Word(4), and gives the other 48 as a number. Three of those are beyond KeptErrors and are
    // held only as a count, so the sum has to take in both.
    for (size_t i = 0; i < TErrorReport::KeptErrors + 3; ++i)
        report.Report(std::make_exception_ptr(EDatabaseError("error " + Word(i))), "");
    // Needs no turn of the event loop, since the text is made from the report's list and not read
    // from the window.
    const std::string text = report.MessageText();
    EXPECT_NE(text.find("error " + Word(4)), std::string::npos);
    EXPECT_EQ(text.find("error " + Word(5)), std::string::npos) << text;
    EXPECT_NE(text.find("Других ошибок: " +
                        std::to_string(TErrorReport::KeptErrors + 3 - TErrorReport::ShownErrors)),
              std::string::npos)
        << text;
}

TEST_F(ErrorReportTest, ASilentAbortIsNeitherShownNorLogged)
{
    QObject::connect(cancel, &QPushButton::clicked, [] { throw EAbort("stopped"); });
    ClickCentre(*cancel);
    Settle();
    // Shows that the click reached the button; without this the checks below would pass for a
    // click that went nowhere.
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(report.MessageShown());
    // Not even the folder is made: an abort is dropped before the log is touched.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "LogOut"));
}

TEST_F(ErrorReportTest, ALogThatCannotBeWrittenIsSaidInTheMessage)
{
    // A plain file named LogOut keeps the folder of that name from being made, so the log cannot
    // be opened. The error must still be shown, with the log's path.
    home.write("LogOut", "a file where the folder belongs");
    ClickCentre(*save);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    EXPECT_NE(report.MessageText().find("Записать ошибку в журнал не удалось: " +
                                        ErrorLogFile(clock.NowDateTime()).string()),
              std::string::npos)
        << report.MessageText();
}

// A table fails while a modal dialog runs (the client card, "Параметры счета"): the message
// belongs to the dialog, so it stands over it and takes input at once, and answered there it
// leaves the dialog running. A message already up for the main window moves to the dialog.
TEST_F(ErrorReportTest, TheMessageOfAModalDialogsErrorIsAnsweredOverTheDialog)
{
    // Made before the card runs, so that it hears Qt block the windows.
    BlockWatch blocks;
    ClickCentre(*save);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    FailingCard card(&window);
    // The checks are made inside the card's event loop but judged after it. A failed ASSERT in the
    // lambda would leave it before card.reject(), and exec() would never return. The first values
    // are the failing ones, so a lambda that did not run fails the test.
    bool ownedByCard = false;
    bool blocked = true;
    bool answered = false;
    bool cardRuns = false;
    QTimer::singleShot(0, card.ok, [&] {
        ClickCentre(*card.ok);
        // The message was already set at this moment of the clock. Without the advance the second
        // error would only be counted, and the wait below would not see the message renewed over
        // the card.
        clock.Advance(TErrorReport::UpdateEveryMs);
        ownedByCard = ProcessEventsUntil([&] {
            return report.Errors().size() == 2 && report.Window()->parentWidget() == &card &&
                   report.MessageShown();
        });
        // Has to be read while the card still runs: once it closes, Qt unblocks the windows and
        // the answer would say nothing.
        blocked = blocks.Blocked(report.Window());
        ClickCentre(*report.Window()->button(QMessageBox::Ok));
        answered = !report.MessageShown();
        cardRuns = card.isVisible();
        card.reject();
    });
    EXPECT_EQ(card.exec(), QDialog::Rejected);
    EXPECT_TRUE(ownedByCard);
    EXPECT_FALSE(blocked) << "the message takes input while the card runs";
    EXPECT_EQ(report.Window()->windowModality(), Qt::NonModal);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(cardRuns);
}

// A dialog that closes and goes while its message is up takes the message neither down nor
// with it: the message stays up with its errors.
TEST_F(ErrorReportTest, AMessageOutlivesTheDialogItStoodOver)
{
    // Held by pointer so that the test can destroy the card while the message is still up.
    auto card = std::make_unique<FailingCard>(&window);
    bool ownedByCard = false;
    QTimer::singleShot(0, card->ok, [&] {
        ClickCentre(*card->ok);
        ownedByCard = ProcessEventsUntil(
            [&] { return report.MessageShown() && report.Window()->parentWidget() == card.get(); });
        card->reject();
    });
    card->exec();
    // Qt deletes a widget's children with it, and the message was the card's child. It survives
    // only if the report has moved it to another owner or makes it again.
    card.reset();
    ASSERT_TRUE(ownedByCard);
    // Window() gives nullptr once the box has been deleted, so this tells a message that was lost
    // from one that is only hidden.
    ASSERT_NE(report.Window(), nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    Settle();
    EXPECT_EQ(VisibleReportWindows(), 1);
    ASSERT_EQ(report.Errors().size(), 1u);
    // The source is kept as text, so it still names the card after the card is gone.
    EXPECT_EQ(report.Errors()[0].Source, "кнопка «OK» в окне «Карточка клиента»");
}

// A window whose close fails (its rows cannot be saved) stays open with what was typed.
TEST_F(ErrorReportTest, AWindowWhoseCloseFailsStaysOpenWithWhatWasTyped)
{
    class Account : public QWidget {
    protected:
        void closeEvent(QCloseEvent*) override
        {
            // Qt takes a close event as accepted unless it is told otherwise, so merely catching
            // this error would let the window close and lose what was typed. close() returning
            // false shows that a failed close is refused.
            throw EDatabaseError("Table ADVORDER.DB: the table is locked by another user",
                                 TFailureCause::Locked, "ADVORDER.DB");
        }
    } account;
    account.setWindowTitle("Параметры счета");
    auto* number = new QLineEdit(&account);
    account.show();
    TypeKeys(*number, "2612-15");
    EXPECT_FALSE(account.close());
    EXPECT_TRUE(account.isVisible());
    EXPECT_EQ(number->text(), "2612-15");
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    ASSERT_EQ(report.Errors().size(), 1u);
    // A failed close has no button or timer to name, so the source says what was being done to the
    // window.
    EXPECT_EQ(report.Errors()[0].Source, "закрытие окна «Параметры счета»");
}

// The message is titled as the program's other error messages, by the language; without a
// title from the language it takes the program's.
TEST_F(ErrorReportTest, TheMessageIsTitledAsTheOtherErrorMessages)
{
    for (const char* language : {"Ошибка", ""}) {
        // The source answers for error messages only, with the title or with nothing; in the
        // second round the report has to fall back on its own title.
        SetDialogTitleSource([language](TMsgDlgType type) {
            return type == mtError ? std::string(language) : std::string();
        });
        // A report of its own without the application: it gets only what is handed to it, and its
        // message box is made anew in each round.
        TErrorReport own("ZMOffice");
        own.Report(std::make_exception_ptr(EDatabaseError(LockedTable)), "таймер MainTimer");
        ASSERT_TRUE(ProcessEventsUntil([&] { return own.MessageShown(); }));
        EXPECT_EQ(own.Window()->windowTitle().toStdString(), *language ? language : "ZMOffice");
    }
    // The title source belongs to the program and not to the report, so it is taken away again
    // before other tests run.
    SetDialogTitleSource(nullptr);
}

// An error text of a megabyte, from a place named at length: the message shows the text's
// beginning, the log more of it and of the place, each cut to LoggedTextLength characters;
// so does the line of its repeats.
TEST_F(ErrorReportTest, AHugeErrorTextIsShownCutAndLoggedCut)
{
    // Both the text and the place are over a million characters long, so that cutting only one of
    // them would show.
    const std::string huge = "Table ADVBLOCK.DB: " + std::string(1 << 20, 'x');
    const std::string place = "таймер " + std::string(1 << 20, 'y');
    const auto fail = [&] { report.Report(std::make_exception_ptr(EDatabaseError(huge)), place); };
    fail();
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    // Holds the whole text of the box, the captions and the place included: laying out a megabyte
    // of text would hold the window's thread.
    EXPECT_LE(report.Window()->text().size(), 2000);
    // "Table ADVBLOCK.DB: " is 19 characters, so 281 of the x are left of the 300. The "…" comes
    // on top of the limit.
    const std::string shown =
        "Table ADVBLOCK.DB: " + std::string(TErrorReport::ShownTextLength - 19, 'x') + "…\r";
    EXPECT_NE(report.MessageText().find(shown), std::string::npos);
    fail();
    // Closes the message from code, which counts as an answer like a press of its button, and so
    // writes the line of repeats.
    report.Window()->accept();
    Settle();

    // The limit counts characters and not bytes: "таймер " is 7 characters but 13 bytes in UTF-8,
    // and 1993 of the y follow it. Counting bytes would shorten the place and could cut a Cyrillic
    // letter in half.
    const std::string logged =
        "Table ADVBLOCK.DB: " + std::string(TErrorReport::LoggedTextLength - 19, 'x') +
        "… (таймер " + std::string(TErrorReport::LoggedTextLength - 7, 'y') + "…)";
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(logged), std::string::npos);
    EXPECT_NE(lines[1].find(logged + "; повторялась ещё: 1"), std::string::npos);
    for (const std::string& line : lines)
        EXPECT_LT(line.size(), 3 * TErrorReport::LoggedTextLength);
}

// A failure repeated many times between two turns of the program's clock sets the message
// once: what changed is shown when UpdateEveryMs have passed.
TEST_F(ErrorReportTest, RepeatsChangeTheMessageOnlyAsTheClockGoesOn)
{
    ClickCentre(*save);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    const QString first = report.Window()->text();
    // All 20 clicks fall on the same moment of the clock. The report counts each at once, but the
    // box keeps its first text.
    for (int i = 0; i < 20; ++i)
        ClickCentre(*save);
    Settle();
    ASSERT_EQ(report.Errors().size(), 1u);
    EXPECT_EQ(report.Errors()[0].Repeats, 20u);
    EXPECT_EQ(report.Window()->text(), first);
    // One millisecond short of the limit: the event loop runs in real time, but the decision
    // follows the program's clock, so nothing may change yet.
    clock.Advance(TErrorReport::UpdateEveryMs - 1);
    Settle();
    EXPECT_EQ(report.Window()->text(), first);
    // Now the full 250 ms have passed, and one change of the box brings all 20 repeats in.
    clock.Advance(1);
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return report.Window()->text().contains("Повторялась ещё: 20"); }));
}

// A place that fails again and again with other texts: texts that differ only in numbers are
// one error, one line in the log; of different texts the log takes LoggedPerPlace a minute
// and counts the rest, while another place is logged meanwhile.
TEST_F(ErrorReportTest, TheLogTakesAFewErrorsOfAPlaceAMinuteAndCountsTheRest)
{
    const std::string timer = "таймер MainTimer";
    auto fail = [&](const std::string& text, const std::string& source) {
        report.Report(std::make_exception_ptr(EDatabaseError(text)), source);
    };
    // Only the record number differs, so all 1000 are one error: one line in the log and 999
    // repeats.
    for (int i = 0; i < 1000; ++i)
        fail("Table ADVBLOCK.DB: record " + std::to_string(i) + " cannot be read", timer);
    ASSERT_EQ(report.Errors().size(), 1u);
    EXPECT_EQ(report.Errors()[0].Repeats, 999u);
    EXPECT_EQ(LogLines().size(), 1u);

    // Here the words differ, so each is a new error. The place has used one of its 10 lines on the
    // records, so 9 of these are logged and 991 are left out.
    for (size_t i = 0; i < 1000; ++i)
        fail("Table ADVBLOCK.DB: field " + Word(i) + " cannot be read", timer);
    // The allowance is kept for each place, so this button is logged although the timer has used
    // up its own: 10 lines and this one.
    fail("Table SETBLOCK.DB: the header is damaged", "кнопка «Сохранить»");
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), TErrorReport::LoggedPerPlace + 1);
    EXPECT_NE(lines.back().find("SETBLOCK.DB"), std::string::npos);

    // The end of the minute writes nothing by itself. The next failure of the place does: first
    // the count of what was left out, then its own line, so 11 lines become 13.
    clock.Advance(TErrorReport::LogPlaceEveryMs);
    fail("Table ADVBLOCK.DB: the table is damaged", timer);
    lines = LogLines();
    ASSERT_EQ(lines.size(), TErrorReport::LoggedPerPlace + 3);
    // The count stands before the new error and carries the time at which it is written, 14:33:05,
    // not that of the errors left out.
    EXPECT_EQ(lines[lines.size() - 2],
              "16.12.2026 14:33:05 Ошибка базы данных (таймер MainTimer): не записано других "
              "ошибок: 991 (не более 10 в минуту)");
    EXPECT_NE(lines.back().find("the table is damaged"), std::string::npos);
    EXPECT_LT(Log().size(), 3000u);
}

// The message and the log name the cause of a table's failure in the program's words, from what
// the engine knew, and not the engine's English text with its paths.
TEST_F(ErrorReportTest, ALockedTableIsNamedInTheMessageAndTheLogInRussian)
{
    // The wait for a lock is a setting of the whole process. It is made short so that the click
    // fails quickly, and put back right after it for the other tests.
    const int wait = paradox::DefaultLockTimeoutMs();
    paradox::SetDefaultLockTimeoutMs(50);
    const std::string table = (home.path() / "ADVCLIENT.DB").string();
    {
        // In a block of its own, so that the query is gone and has let go of the table before the
        // other side locks it.
        TQuery create;
        create.SQL.Add("CREATE TABLE \"" + table + "\" (FName CHAR(40))");
        create.ExecSQL();
    }
    // Record locks of one process do not conflict with each other, so a lock the test took itself
    // would not stop the query.
    LockingChild otherWorkplace(table, F_WRLCK);
    ASSERT_TRUE(otherWorkplace.locked());
    QPushButton clients("Клиенты", &window);
    QObject::connect(&clients, &QPushButton::clicked, [&] {
        TQuery query;
        query.SQL.Add("SELECT FName FROM \"" + table + "\"");
        query.Open();
    });
    ClickCentre(clients);
    paradox::SetDefaultLockTimeoutMs(wait);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    const std::string text = report.MessageText();
    // "Где:" has to follow the cause directly, so this also shows that none of the engine's own
    // text was added after it.
    EXPECT_NE(text.find("Ошибка базы данных: таблица «ADVCLIENT.DB» занята другим рабочим местом"
                        "\rГде: кнопка «Клиенты»"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(table), std::string::npos) << text;
    // The button and its window have the same title here, so both names in the line read alike.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "16.12.2026 14:32:05 Ошибка базы данных: таблица «ADVCLIENT.DB» "
                              "занята другим рабочим местом (кнопка «Клиенты» в окне «Клиенты»)"}));
}

// Code that handles an error itself (keeps rows queued, tries again later) still reports it,
// with its cause, through the program's report.
TEST_F(ErrorReportTest, AnErrorHandledByItsCodeIsReportedThroughTheCurrentReport)
{
    ASSERT_EQ(TErrorReport::Current(), &report);
    {
        // The report made last is the current one while it lives; when it goes, the one before it
        // is current again. Reports have to end in the reverse order of their making for this to
        // hold.
        TErrorReport inner("ZMStudio");
        EXPECT_EQ(TErrorReport::Current(), &inner);
    }
    ASSERT_EQ(TErrorReport::Current(), &report);
    // The kind is the caller's own words and not DatabaseErrorKind. The cause is still told as a
    // table's, because the subject ends in ".DB".
    TErrorReport::Current()->Report(
        TErrorKind{"Ошибка записи отчёта", "REP_2612.DB: the table is locked by another user",
                   TFailureCause::Locked, "REP_2612.DB"},
        "запись отчёта");
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    EXPECT_NE(report.MessageText().find(
                  "Ошибка записи отчёта: таблица «REP_2612.DB» занята другим рабочим местом"),
              std::string::npos)
        << report.MessageText();
    EXPECT_NE(Log().find("Ошибка записи отчёта: таблица «REP_2612.DB» занята другим рабочим "
                         "местом (запись отчёта)"),
              std::string::npos)
        << Log();
}

// A line of the log tells a known cause as the message does, in Russian and naming the table by
// its file name, without the engine's English text and the table's path; an error of an unknown
// cause keeps its own text. So do the errors the program's end only logs.
TEST_F(ErrorReportTest, TheLogTellsAKnownCauseInRussianAndKeepsTheTextOfAnUnknownOne)
{
    // The texts carry folders and English words that must not reach the log where the cause is
    // known. The last case has no cause and a line break in its text: the break becomes a space,
    // so that an error stays one line.
    const struct {
        std::exception_ptr error;
        const char* logged;
    } cases[] = {
        {std::make_exception_ptr(EDatabaseError(
             "Table /srv/zm/Bases/PlayList.db: PlayList.db: the table is locked by another user",
             TFailureCause::Locked, "PlayList.db")),
         "Ошибка базы данных: таблица «PlayList.db» занята другим рабочим местом"},
        {std::make_exception_ptr(
             paradox::EParadoxError("/srv/zm/Bases/AdvShape.db: impossible header size",
                                    TFailureCause::Damaged, "AdvShape.db")),
         "Ошибка базы данных: таблица «AdvShape.db» повреждена"},
        {std::make_exception_ptr(paradox::EParadoxError(
             "/srv/zm/Report/Rep_2612.db: cannot write: No space left on device",
             TFailureCause::DiskFull, "Rep_2612.db")),
         "Ошибка базы данных: на диске нет места (таблица «Rep_2612.db»)"},
        {std::make_exception_ptr(EDatabaseError("Invalid SQL: near \"FROM\"\nat line 2")),
         "Ошибка базы данных: Invalid SQL: near \"FROM\" at line 2"},
    };
    for (const auto& c : cases) {
        report.Report(c.error, "кнопка «Сохранить»");
        // The same error from another place is an error of its own and gets its own line. Four
        // errors for each of the two places stay below the limit of 10.
        report.LogOnly(c.error, "завершение ZMStudio, остановка панели «Плейлист часа»");
    }
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        expected.push_back(std::string("16.12.2026 14:32:05 ") + c.logged +
                           " (кнопка «Сохранить»)");
        expected.push_back(std::string("16.12.2026 14:32:05 ") + c.logged +
                           " (завершение ZMStudio, остановка панели «Плейлист часа»)");
    }
    EXPECT_EQ(LogLines(), expected);
}

TEST(ErrorReportKinds, TheCommonCausesAreNamedInRussian)
{
    struct Case {
        std::exception_ptr error;
        std::string shown;
    };
    // The cause and the subject decide the words, and the text counts only where no cause is
    // known. A full disk names the table in brackets, or nothing when there is no subject.
    // "AdvClient.db-journal" does not end in ".DB", so it is not called a table though the error
    // is a database error. The last text, 1000 characters long, is cut to 300 and "…".
    const Case cases[] = {
        {std::make_exception_ptr(
             EDatabaseError("Table /srv/zm/base/ADVCLIENT.DB: the table is locked by another user",
                            TFailureCause::Locked, "ADVCLIENT.DB")),
         "таблица «ADVCLIENT.DB» занята другим рабочим местом"},
        {std::make_exception_ptr(paradox::EParadoxError("PLAYLIST.DB: impossible header size",
                                                        TFailureCause::Damaged, "PLAYLIST.DB")),
         "таблица «PLAYLIST.DB» повреждена"},
        {std::make_exception_ptr(
             EDatabaseError("Table /srv/zm/REP_2612.DB: the table does not exist",
                            TFailureCause::Missing, "REP_2612.DB")),
         "таблица «REP_2612.DB» не найдена"},
        {std::make_exception_ptr(
             EDatabaseError("Table AdvRoll.db: the table is open for reading only",
                            TFailureCause::NoAccess, "AdvRoll.db")),
         "нет доступа к таблице «AdvRoll.db»"},
        {std::make_exception_ptr(paradox::EParadoxError(
             "BLOCKSHED.DB: the change was not saved: cannot write: No space left on device",
             TFailureCause::DiskFull, "BLOCKSHED.DB")),
         "на диске нет места (таблица «BLOCKSHED.DB»)"},
        {std::make_exception_ptr(
             EInOutError("cannot write: No space left on device", TFailureCause::DiskFull)),
         "на диске нет места"},
        {std::make_exception_ptr(
             std::filesystem::filesystem_error("cannot create", "/srv/zm/Rep_2612.TXT",
                                               std::make_error_code(std::errc::permission_denied))),
         "нет доступа к файлу «Rep_2612.TXT»"},
        {std::make_exception_ptr(
             paradox::EParadoxError("AdvClient.db: cannot open the table: not a regular file",
                                    TFailureCause::NotAFile, "AdvClient.db")),
         "таблица «AdvClient.db» — не обычный файл (ссылка, канал, сокет, папка или устройство), "
         "программа его не открывает"},
        {std::make_exception_ptr(EDatabaseError(
             "AdvClient.db: Post: AdvClient.db: the change was not saved: AdvClient.db-journal: "
             "cannot create the journal: not a regular file",
             TFailureCause::NotAFile, "AdvClient.db-journal")),
         "«AdvClient.db-journal» — не обычный файл (ссылка, канал, сокет, папка или устройство), "
         "программа его не открывает"},
        {std::make_exception_ptr(EDatabaseError("Invalid SQL: near \"FROM\"")),
         "Invalid SQL: near \"FROM\""},
        {std::make_exception_ptr(EDatabaseError(std::string(1000, 'q'))),
         std::string(TErrorReport::ShownTextLength, 'q') + "…"},
    };
    for (const Case& c : cases) {
        const std::optional<TErrorKind> kind = DescribeError(c.error);
        // An empty result means a silent abort; going on to read it would be undefined, so the
        // test stops here.
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(ShownErrorText(*kind, TErrorReport::ShownTextLength), c.shown) << kind->Text;
    }
}

// A file's failure told from the system's error number is said in Russian, as the message
// says a file error's cause, never in the system's English words.
TEST(ErrorReportKinds, AFilesFailureIsToldInTheMessagesWords)
{
    // The first five errors have a cause with words of the message's own, which name the file;
    // three different numbers share "no access". The last four have none and give the bare reason,
    // without the file's name.
    const struct {
        int error;
        const char* told;
    } cases[] = {
        {EPERM, "нет доступа к файлу «news.rtf»"},
        {EACCES, "нет доступа к файлу «news.rtf»"},
        {EROFS, "нет доступа к файлу «news.rtf»"},
        {ENOSPC, "на диске нет места (файл «news.rtf»)"},
        {ENOENT, "файл «news.rtf» не найден"},
        {EISDIR, "это папка"},
        {ETXTBSY, "файл занят"},
        {EIO, "ошибка чтения или записи диска"},
        {ENAMETOOLONG, "слишком длинное имя"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileErrorCauseText(c.error, "news.rtf"), c.told) << c.error;
}

// A message that names what failed itself says why as the error report does: the cause in
// the program's words where the error carries one, else the error's own text.
TEST(ErrorReportKinds, AFailureInAMessageIsToldAsTheReportTellsIt)
{
    // The cause comes from the error code and the subject from the path, of which only the file's
    // name is told.
    const std::filesystem::filesystem_error denied(
        "cannot open", "/srv/texts/news.rtf",
        std::make_error_code(std::errc::operation_not_permitted));
    // A file's error that carries its cause. The subject does not end in ".DB", so the file's
    // words are used and not a table's.
    const EInOutError ini("Unable to write to /srv/Station.ini: Operation not permitted",
                          TFailureCause::NoAccess, "Station.ini");
    const paradox::EParadoxError locked("SONG.DB: cannot lock", TFailureCause::Locked, "SONG.DB");
    const EInOutError plain("the file is too large");
    const std::runtime_error other("not a workbook");
    const struct {
        // A reference, so that each error keeps its real type: a copy as std::exception would lose
        // the cause and the subject that FailureText looks for.
        const std::exception& error;
        const char* told;
    } cases[] = {
        {denied, "нет доступа к файлу «news.rtf»"},
        {ini, "нет доступа к файлу «Station.ini»"},
        {locked, "таблица «SONG.DB» занята другим рабочим местом"},
        {plain, "the file is too large"},
        {other, "not a workbook"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureText(c.error), c.told) << c.error.what();
}

TEST(ErrorReportKinds, EachErrorIsNamedByWhatFailed)
{
    struct Case {
        std::exception_ptr error;
        std::string kind;
        std::string text;
    };
    // The kind follows from the exception's type. Lack of memory is told in fixed words instead of
    // what the library says, and a thrown 42, which is no std::exception and has no text, gets
    // fixed words too.
    const Case cases[] = {
        {std::make_exception_ptr(EDatabaseError("locked")), "Ошибка базы данных", "locked"},
        {std::make_exception_ptr(paradox::EParadoxError("damaged")), "Ошибка базы данных",
         "damaged"},
        {std::make_exception_ptr(EInOutError("full")), "Ошибка чтения или записи файла", "full"},
        {std::make_exception_ptr(std::bad_alloc()), "Не хватает памяти",
         "памяти не хватило для начатого действия"},
        {std::make_exception_ptr(std::runtime_error("odd")), "Ошибка программы", "odd"},
        {std::make_exception_ptr(42), "Ошибка программы", "ошибка неизвестного вида"},
    };
    for (const Case& c : cases) {
        const std::optional<TErrorKind> kind = DescribeError(c.error);
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(kind->Kind, c.kind);
        EXPECT_EQ(kind->Text, c.text);
    }
    // No kind at all, which is how a caller knows that there is nothing to show or log.
    EXPECT_FALSE(DescribeError(std::make_exception_ptr(EAbort(""))).has_value());
}
