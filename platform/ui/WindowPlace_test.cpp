#include "platform/ui/WindowPlace.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

TEST(WindowPlace, TheTitleBarIsKeptOnAScreen)
{
    const QList<QRect> one = {QRect(0, 0, 1920, 1040)};
    const QList<QRect> two = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1000)};
    const struct {
        const char* what;
        QRect frame;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {"on screen", QRect(100, 200, 523, 92), one, QPoint(100, 200)},
        {"title bar above the screen", QRect(100, -24, 523, 92), one, QPoint(100, 0)},
        {"crept far up", QRect(100, -300, 523, 92), one, QPoint(100, 0)},
        {"past the right edge", QRect(2500, 300, 523, 92), one, QPoint(1920 - 523, 300)},
        {"below the bottom", QRect(10, 1100, 523, 92), one, QPoint(10, 1040 - 92)},
        {"a grip left on the screen", QRect(-480, 300, 523, 92), one, QPoint(-480, 300)},
        {"too little left to grab", QRect(-500, 300, 523, 92), one, QPoint(0, 300)},
        {"on the second screen", QRect(2000, 100, 523, 92), two, QPoint(2000, 100)},
        {"below the shorter second screen", QRect(2000, 1010, 523, 92), two, QPoint(2000, 1000 - 92)},
        {"larger than the screen", QRect(-50, -50, 2500, 1300), one, QPoint(0, 0)},
        {"no screens known", QRect(-50, -50, 100, 100), {}, QPoint(-50, -50)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepTitleBarOnScreen(c.frame, c.screens, 24), c.expected) << c.what;
}

TEST(WindowPlace, APlaceOffEveryScreenIsMovedOn)
{
    QWidget window;
    window.resize(300, 100);
    PlaceWindowFrame(window, QPoint(100, -5000));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(WindowFramePosition(window).y(), area.top());
    EXPECT_EQ(WindowFramePosition(window).x(), 100);
}

TEST(WindowPlace, CentredOnTheScreen)
{
    QWidget window;
    window.setMinimumSize(200, 120);
    CentreOnScreen(window);
    window.show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centre = window.frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - area.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - area.center().y()), 40) << "within the estimated title bar";
}

} // namespace
