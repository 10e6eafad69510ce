/*
 * Checks the splash's shape, status text, version record and closing. The tests call TimerTick
 * themselves instead of waiting for the timer, and read the same globals the window uses. Those
 * globals outlive each test, and creating a new TPresent resets them.
 */
#include "office/shell/FPresent.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "office/shell/OfficeTypes.h"

TEST(Splash, KeyColouredPixelsAreHoles)
{
    const QRgb key = qRgb(0, 168, 230);
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    // This hole splits row 1 into x = 1 and x = 3 to 4.
    image.setPixel(2, 1, key);
    image.setPixel(3, 2, key);
    const QRegion region = BitmapToRegion(image, key);
    EXPECT_FALSE(region.contains(QPoint(0, 1))) << "the first column never belongs";
    EXPECT_FALSE(region.contains(QPoint(5, 1))) << "nor the last";
    EXPECT_FALSE(region.contains(QPoint(1, 0))) << "nor row 0";
    EXPECT_TRUE(region.contains(QPoint(1, 1)));
    EXPECT_FALSE(region.contains(QPoint(2, 1)));
    EXPECT_TRUE(region.contains(QPoint(3, 1)));
    // The last row counts, unlike row 0, and x = 4 is the last column scanned in a picture 6 wide.
    EXPECT_TRUE(region.contains(QPoint(4, 3)));
    EXPECT_FALSE(region.contains(QPoint(3, 2)));

    QImage allKey(6, 4, QImage::Format_RGB32);
    allKey.fill(key);
    EXPECT_TRUE(BitmapToRegion(allKey, key).isEmpty());
}

TEST(Splash, StatusTextIsCutAt64Characters)
{
    // 13 + 60 = 73 characters, so nine are cut; all are ASCII, so size() counts characters as well
    // as bytes.
    SetStatusText("Convert base " + std::string(60, 'x'));
    EXPECT_EQ(StatusText.size(), 64u);
    SetStatusText("Convert base BaseSong.db");
    EXPECT_EQ(StatusText, "Convert base BaseSong.db");
}

TEST(Splash, CreationFillsTheVersionRecordFromTheBuild)
{
    SetVersionInfo({3, 1, 2, 140});
    QPointer<TPresent> splash = new TPresent;
    EXPECT_EQ(MainVersion.Text, "3.1.2");
    EXPECT_EQ(MainVersion.Build, 140);
    EXPECT_EQ(splash->LabVersion->text().toStdString(), "Версия 3.1.2, сборка 140");
    EXPECT_EQ(StatusText, "Application launching...");
    delete splash.data();
}

TEST(Splash, ClosesWhenTheStatusIsClearedOrAfter500Refreshes)
{
    {
        // A QPointer turns null when the window deletes itself after closing.
        QPointer<TPresent> splash = new TPresent;
        splash->show();
        SetStatusText("Инициализация");
        splash->TimerTick();
        EXPECT_EQ(splash->ShowLabel->text().toStdString(), "Инициализация");
        EXPECT_TRUE(splash->isVisible());
        SetStatusText("");
        // One tick is enough: Refresh sees the empty text and sets 999, and the same tick then
        // closes the window.
        splash->TimerTick();
        EXPECT_FALSE(splash->isVisible());
    }
    {
        QPointer<TPresent> splash = new TPresent;
        // Only the test's own ticks count here: the splash's timer is stopped before the window
        // is shown, as showing it lets the platform's pending events through, and on a loaded
        // machine the timer's 10 ms are up by then.
        splash->findChild<QTimer*>()->stop();
        splash->show();
        SetStatusText("Долгая проверка");
        // The counter starts at 0, so 499 ticks stay one short of the limit and the next one
        // reaches it.
        for (int i = 0; i < 499; ++i)
            splash->TimerTick();
        EXPECT_TRUE(splash->isVisible());
        splash->TimerTick();
        EXPECT_FALSE(splash->isVisible());
        EXPECT_EQ(StatusText, "") << "later texts are shown nowhere";
    }
}

TEST(Splash, AFailureClosesItEvenWhilePaused)
{
    QPointer<TPresent> splash = new TPresent;
    splash->show();
    // Both globals are set after the window is created, because its constructor clears them. The
    // paused tick skips Refresh and still finds 999.
    SplashPaused = true;
    RefreshCounter = SplashCloseCount;
    splash->TimerTick();
    EXPECT_FALSE(splash->isVisible());
    SplashPaused = false;
}
