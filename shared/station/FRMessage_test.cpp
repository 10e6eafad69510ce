// The shared progress window, headless.

#include "shared/station/FRMessage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"

namespace {

// Runs the window under a manual clock, so idle steps take no real time. The window is global, so
// each test must leave it closed for the next.
class ProgressTest : public ::testing::Test {
protected:
    ~ProgressTest() override
    {
        // Closes whatever the test left open; with nothing open the call does nothing.
        ShowProgress("", -1);
        // Closing only posts the deletion. No event loop runs here to deliver it, so it is sent by
        // hand, while the clock members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ManualClock clock;  // the idle step sleeps on it
    ScopedClock installed{clock};
};

TEST_F(ProgressTest, ClosingWhenNothingIsOpenCreatesNothing)
{
    ShowProgress("", -1);
    EXPECT_EQ(F_Message, nullptr);
    // Neither setter may create a window; only ShowProgress does.
    SetProgress(50);
    SetSubProgress(50);
    EXPECT_EQ(F_Message, nullptr);
}

TEST_F(ProgressTest, AnEmptyTextWithAPercentOpensTheWindow)
{
    ShowProgress("", 40);
    ASSERT_NE(F_Message, nullptr);
    EXPECT_TRUE(F_Message->isVisible());
    EXPECT_EQ(F_Message->windowTitle(), "Ход процесса");
    EXPECT_TRUE(F_Message->LabMess->text().isEmpty());
    EXPECT_EQ(F_Message->MsgProcent->value(), 40);
    EXPECT_FALSE(F_Message->MsgProcent->isHidden());
    EXPECT_TRUE(F_Message->SubPercent->isHidden());
    EXPECT_TRUE(F_Message->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(ProgressTest, AnEmptyTextKeepsTheLineAndPercentsAreTruncated)
{
    ShowProgress("Загрузка базы данных", 0);
    // Kept to prove that the second call updates the same object.
    TF_Message* window = F_Message;
    ShowProgress("", 55.7f);
    EXPECT_EQ(F_Message, window);  // reused
    EXPECT_EQ(F_Message->LabMess->text(), "Загрузка базы данных");
    EXPECT_EQ(F_Message->MsgProcent->value(), 55);
    // 99.9 gives 99, not 100: the gauge looks full only when the work has reached the whole
    // hundred.
    SetProgress(99.9f);
    EXPECT_EQ(F_Message->MsgProcent->value(), 99);
}

TEST_F(ProgressTest, ANegativePercentShowsTheTextWithoutGauge)
{
    ShowProgress("Подождите", 30);
    ShowProgress("Копирование", -1);
    EXPECT_EQ(F_Message->LabMess->text(), "Копирование");
    EXPECT_TRUE(F_Message->MsgProcent->isHidden());
    EXPECT_EQ(F_Message->MsgProcent->value(), 0);
    SetProgress(20);  // keeps the gauge hidden
    EXPECT_TRUE(F_Message->MsgProcent->isHidden());
}

TEST_F(ProgressTest, SecondGauge)
{
    ShowProgress("Работа", 10);
    SetSubProgress(12.9);
    EXPECT_FALSE(F_Message->SubPercent->isHidden());
    EXPECT_EQ(F_Message->SubPercent->value(), 12);
    // Cut to a whole number this would be 0, but the sign is tested first, so the gauge hides.
    SetSubProgress(-0.5);
    EXPECT_TRUE(F_Message->SubPercent->isHidden());
}

TEST_F(ProgressTest, CloseFreesTheWindow)
{
    ShowProgress("Работа", 10);
    // A QPointer turns null when its object is destroyed, so the deletion can be observed without
    // touching freed memory.
    QPointer<TF_Message> window = F_Message;
    ShowProgress("", -1);
    // The global pointer is cleared during the close, before the object is deleted below.
    EXPECT_EQ(F_Message, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // Left open on purpose; the fixture's destructor closes and frees it.
    ShowProgress("Снова", 5);  // a fresh window
    EXPECT_NE(F_Message, nullptr);
}

} // namespace
