#include "shared/ErrorReport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/GuardedApplication.h"

namespace {

// Lets the queued work of the event loop run (the report shows its message at the next turn).
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int VisibleReportWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "ErrorReport" && widget->isVisible())
            ++count;
    return count;
}

const char* const LockedTable = "Table ADVCLIENT.DB: the table is locked by another program";

// A program's window with a failing and a working button, in a station home with its own
// error log, on a manual clock, with the general error report installed.
class ErrorReportTest : public ::testing::Test {
protected:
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
        QObject::connect(save, &QPushButton::clicked, [] { throw EDatabaseError(LockedTable); });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelled; });
        window.show();
    }
    ~ErrorReportTest() override { unsetenv("ZM_HOME"); }

    std::string Log() { return ReadWholeFile(ErrorLogFile(clock.NowDateTime())); }

    TempFolder home;
    ManualClock clock;
    ScopedClock clockScope;
    TErrorReport report{"ZMOffice", TGuardedApplication::Instance()};
    QWidget window;
    QPushButton* save;
    QPushButton* cancel;
    int cancelled = 0;
};

}  // namespace

TEST_F(ErrorReportTest, ADatabaseErrorOfAButtonIsShownAndLoggedAndTheProgramGoesOn)
{
    ClickCentre(*save);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    const std::string text = report.MessageText();
    EXPECT_NE(text.find(std::string("Ошибка базы данных: ") + LockedTable), std::string::npos)
        << text;
    EXPECT_NE(text.find("Где: кнопка «Сохранить» в окне «Клиенты»"), std::string::npos) << text;
    EXPECT_NE(text.find("Время: 16.12.2026 14:32:05"), std::string::npos) << text;
    EXPECT_NE(text.find("программа продолжает работу"), std::string::npos) << text;
    EXPECT_EQ(report.Window()->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the message holds nothing";

    EXPECT_EQ(ErrorLogFile(clock.NowDateTime()),
              home.path() / "LogOut" / (ProgramName() + "_Errors_2612.log"));
    EXPECT_EQ(Log(), std::string("16.12.2026 14:32:05 Ошибка базы данных: ") + LockedTable +
                         " (кнопка «Сохранить» в окне «Клиенты»)\r\n");

    ClickCentre(*cancel);
    EXPECT_EQ(cancelled, 1) << "the window works on while the message is up";
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ErrorReportTest, ATimerThatFailsOnEveryTickGivesOneMessageThatCountsTheRepeats)
{
    QTimer timer(&window);
    timer.setObjectName("MainTimer");
    timer.setInterval(1);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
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
    EXPECT_NE(report.MessageText().find("Повторялась ещё: 9"), std::string::npos);
    const std::string first =
        "16.12.2026 14:32:05 Ошибка базы данных: ADVBLOCK.DB: the header is damaged "
        "(таймер MainTimer в окне «Клиенты»)";
    EXPECT_EQ(Log(), first + "\r\n") << "one line while the message is up";

    // Answered, the repeats are written; a later failure brings the message back.
    clock.Advance(60000);
    ClickCentre(*report.Window()->button(QMessageBox::Ok));
    EXPECT_FALSE(report.MessageShown());
    EXPECT_TRUE(report.Errors().empty());
    EXPECT_EQ(Log(),
              first + "\r\n16.12.2026 14:33:05 " + first.substr(20) + "; повторялась ещё: 9\r\n");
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
    QTimer::singleShot(0, ok, [ok] { ClickCentre(*ok); });
    QTimer::singleShot(50, &dialog, [&] {
        stillOpen = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(stillOpen);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    ASSERT_EQ(report.Errors().size(), 1u);
    EXPECT_EQ(report.Errors()[0].Kind, "Ошибка чтения или записи файла");
    EXPECT_EQ(report.Errors()[0].Source, "кнопка «OK» в окне «Карточка клиента»");
    EXPECT_NE(Log().find("No space left on device"), std::string::npos);
}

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
    for (size_t i = 0; i < TErrorReport::KeptErrors + 3; ++i)
        report.Report(std::make_exception_ptr(EDatabaseError("error " + std::to_string(i))), "");
    const std::string text = report.MessageText();
    EXPECT_NE(text.find("error 4"), std::string::npos);
    EXPECT_EQ(text.find("error 5"), std::string::npos) << text;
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
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(report.MessageShown());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "LogOut"));
}

TEST_F(ErrorReportTest, ALogThatCannotBeWrittenIsSaidInTheMessage)
{
    home.write("LogOut", "a file where the folder belongs");
    ClickCentre(*save);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    EXPECT_NE(report.MessageText().find("Записать ошибку в журнал не удалось: " +
                                        ErrorLogFile(clock.NowDateTime()).string()),
              std::string::npos)
        << report.MessageText();
}

TEST(ErrorReportKinds, EachErrorIsNamedByWhatFailed)
{
    struct Case {
        std::exception_ptr error;
        std::string kind;
        std::string text;
    };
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
    EXPECT_FALSE(DescribeError(std::make_exception_ptr(EAbort(""))).has_value());
}
