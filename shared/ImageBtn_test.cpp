/*
 * Drives the grid without a user: mouse events are sent straight to the widget and its painting is
 * rendered into an image whose pixels are counted. The tests cover numbering, caption fitting,
 * clicks, colours, spacing and clipping. Each one sets the maximum row count before the row count,
 * and both before showing the grid, because the grid cuts the one to the other and refuses changes
 * while shown.
 */
#include "shared/ImageBtn.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>

namespace {

// The event is handled before this returns, so a test can check the result at once. Only a press
// reports its button as held, as Qt has it. A move must be sent before a press, since the grid
// presses whatever was hovered last.
void Send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(ImageBtn, CountsCannotChangeWhileShownAndTagsFollowTheMaximumRowCount)
{
    TImageBtn grid;
    grid.SetMaxRowCount(10);
    grid.SetRowCount(12);
    EXPECT_EQ(grid.RowCount(), 10);
    grid.SetRowCount(4);
    grid.SetFirstTag(100);
    grid.SetVisible(true);
    // Both calls are ignored while the grid is shown, so the default 3 columns and the 4 rows set
    // earlier remain.
    grid.SetColCount(5);
    grid.SetRowCount(2);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 4);
    ASSERT_NE(grid.Button(123), nullptr) << "column 2, row 3";
    grid.SetButtonCaption(123, "Ура");
    EXPECT_EQ(grid.Button(123)->caption, "Ура");
    // 123 = 100 + 2 * 10 + 3 is the last button. With 4 rows in use, 124 would be a fifth row,
    // which does not exist.
    EXPECT_EQ(grid.Button(124), nullptr);
}

TEST(ImageBtn, LongCaptionsEndInDotsAndFit)
{
    const QFontMetrics metrics(QFont{});
    const QString fitted = TImageBtn::FitCaption("Очень длинное название эффекта", metrics, 60);
    EXPECT_TRUE(fitted.endsWith("..."));
    // The width of 60 less the 3 pixels that FitCaption keeps free.
    EXPECT_LE(metrics.horizontalAdvance(fitted), 57);
    EXPECT_EQ(TImageBtn::FitCaption("A", metrics, 60), "A");
}

TEST(ImageBtn, ClicksReportTheTagUnderTheMouse)
{
    TImageBtn grid;
    grid.SetColCount(2);
    grid.SetMaxRowCount(2);
    grid.SetRowCount(2);
    grid.resize(200, 100);
    grid.SetVisible(true);
    grid.show();
    int left = -1;
    int right = -1;
    grid.OnClickLeft = [&](int tag) { left = tag; };
    grid.OnClickRight = [&](int tag) { right = tag; };
    // The second column begins at x = 100 and the second row at y = 50, so this point hits column
    // 1, row 1, whose tag is 1 * 2 + 1 = 3.
    Send(grid, QEvent::MouseMove, {150, 75}, Qt::NoButton);
    EXPECT_EQ(grid.HoveredTag(), 3);
    Send(grid, QEvent::MouseButtonPress, {150, 75}, Qt::LeftButton);
    Send(grid, QEvent::MouseButtonRelease, {150, 75}, Qt::LeftButton);
    EXPECT_EQ(left, 3);
    Send(grid, QEvent::MouseMove, {20, 20}, Qt::NoButton);
    Send(grid, QEvent::MouseButtonPress, {20, 20}, Qt::RightButton);
    // Reported by the press alone, with no release sent.
    EXPECT_EQ(right, 0);
}

TEST(ImageBtn, CaptionsAreDrawnInTheFontColourOfTheirButtonsState)
{
    TImageBtn grid;
    grid.SetColCount(2);
    grid.SetMaxRowCount(1);
    grid.SetRowCount(1);
    grid.resize(200, 40);
    grid.SetVisible(true);
    grid.SetColors(0x000000, 0x000000, 0x800000, 0x400000);
    QFont bold;
    bold.setBold(true);
    bold.setPointSize(10);
    grid.SetFont(bold, 0xFFFFFF);
    // The low byte of a TColor is red, so 0x00FFFF is red plus green, the yellow looked for below;
    // read the other way round it would be cyan.
    grid.SetFontGrad(bold, 0x00FFFF);
    grid.SetButtonCaption(0, "WWW");
    grid.SetButtonCaption(1, "WWW");
    grid.SetButtonOn(1, true);
    QImage image(grid.size(), QImage::Format_RGB32);
    grid.render(&image);
    const auto count = [&](QRect area, QColor colour) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += image.pixelColor(x, y) == colour;
        return found;
    };
    // Two pixels are trimmed from each side to keep the outline out of the count. Smoothed glyph
    // edges blend with the fill, so only fully coloured pixels count and the test asks for just a
    // few of them.
    EXPECT_GT(count(grid.Button(0)->rect.adjusted(2, 2, -2, -2), Qt::white), 10)
        << "a normal button's caption stands out of the black fill";
    EXPECT_GT(count(grid.Button(1)->rect.adjusted(2, 2, -2, -2), QColor(Qt::yellow)), 10)
        << "a switched-on button's caption takes the gradient's font colour";
}

TEST(ImageBtn, ButtonsKeepTheMarginsAndTheSpacingApart)
{
    struct Case {
        QMargins margins;
        QPoint spacing;
    };
    // The last case has four different margins and unequal spacing, so that mixing up two sides or
    // the two directions would show.
    for (const Case& c :
         {Case{{2, 2, 2, 2}, {2, 2}}, Case{{0, 0, 0, 0}, {2, 2}}, Case{{4, 3, 5, 6}, {3, 1}}}) {
        TImageBtn grid;
        grid.SetColCount(3);
        grid.SetMaxRowCount(2);
        grid.SetRowCount(2);
        // This size gives fractional pitches, such as (54 + 3) / 2 = 28.5 down with margins of 2,
        // so the gaps are checked under rounding too.
        grid.resize(301, 61);
        grid.SetVisible(true);
        grid.SetMargins(c.margins);
        grid.SetSpacing(c.spacing);
        // The maximum equals the rows in use, so tags run without holes, down each column first: 1
        // lies below 0, 2 beside it, and 5 is the far corner.
        const QRect first = grid.Button(0)->rect;
        const QRect below = grid.Button(1)->rect;
        const QRect beside = grid.Button(2)->rect;
        const QRect last = grid.Button(5)->rect;
        EXPECT_EQ(first.left(), c.margins.left());
        EXPECT_EQ(first.top(), c.margins.top());
        EXPECT_EQ(beside.left() - first.right() - 1, c.spacing.x() + 1) << "the gap across";
        EXPECT_EQ(below.top() - first.bottom() - 1, c.spacing.y() + 1) << "the gap down";
        // The far edges keep the margin and the 3 pixels the grid leaves there.
        EXPECT_LE(last.right(), grid.width() - 1 - c.margins.right() - 3);
        EXPECT_LE(last.bottom(), grid.height() - 1 - c.margins.bottom() - 3);
    }
}

TEST(ImageBtn, ASecondTextWiderThanItsButtonStaysInside)
{
    TImageBtn grid;
    grid.SetColCount(2);
    grid.SetMaxRowCount(1);
    grid.SetRowCount(1);
    grid.resize(120, 30);
    grid.SetVisible(true);
    // With the fills and outlines all black, any white pixel can only come from the second text.
    grid.SetColors(0x000000, 0x000000, 0x000000, 0x000000);
    QFont font;
    font.setPointSize(10);
    grid.SetFontText(font, 0xFFFFFF);
    // The cell is 55 pixels wide and the text is aligned to the right, so what does not fit would
    // run out to the left, over button 0.
    grid.SetButtonText(1, "-00:04.5 -00:04.5");
    QImage image(grid.size(), QImage::Format_RGB32);
    grid.render(&image);
    const QRect second = grid.Button(1)->rect;
    int outside = 0;
    // Covers the full height but only the columns left of the second button, the neighbour and the
    // gap between them.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < second.left(); ++x)
            outside += image.pixelColor(x, y) == Qt::white;
    EXPECT_EQ(outside, 0) << "nothing of the second button's text is drawn on its neighbour";
}
