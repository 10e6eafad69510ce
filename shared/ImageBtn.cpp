/*
 * Keeps a grid of buttons as plain records in one vector, column by column, and paints them all on
 * a single widget. SetVisible creates the records, SetFirstTag numbers them and Layout gives them
 * their rectangles, which painting and mouse handling both use. The counts must be set before the
 * grid is shown, and captions and other contents after it, since building starts from blank
 * records. Mouse moves go through Hover, which keeps the index of the hovered button, and presses
 * and releases act on that index. Callers address buttons by tag, and a tag that is not in the
 * grid is ignored.
 */
#include "shared/ImageBtn.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TImageBtn::TImageBtn(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a mouse button is held, and hovering would
    // go unnoticed.
    setMouseTracking(true);
    // Until the owner sets its fonts: the control's own font, in black.
    font_.font = fontGrad_.font = fontText_.font = font();
}

// The widget itself is neither shown nor hidden, only its buttons. Turning the grid off drops
// captions, hints and switched-on states, and the hovered index is reset because it would point
// into the emptied vector.
void TImageBtn::SetVisible(bool on)
{
    if (on == shown_)
        return;
    shown_ = on;
    buttons_.clear();
    hovered_ = -1;
    if (on) {
        buttons_.resize(static_cast<size_t>(colCount_) * rowCount_);
        SetFirstTag(firstTag_);
    }
    update();
}

// Refused while shown, because the existing buttons are placed and numbered by these counts. Zero
// is refused because the row count is used as a divisor.
void TImageBtn::SetMaxRowCount(uint8_t count)
{
    if (shown_ || count == 0)
        return;
    maxRowCount_ = count;
    rowCount_ = std::min(rowCount_, count);
}

// Cut to the current maximum, so the maximum must be set first: with a maximum of 10, asking for
// 12 gives 10.
void TImageBtn::SetRowCount(uint8_t count)
{
    if (!shown_ && count != 0)
        rowCount_ = std::min(count, maxRowCount_);
}

void TImageBtn::SetColCount(uint8_t count)
{
    if (!shown_ && count != 0)
        colCount_ = count;
}

// Tags step by the maximum row count per column, not by the rows in use, so a button keeps its tag
// when fewer rows are shown. With first tag 100, a maximum of 10 and 4 rows, column 2, row 3 gets
// 2 * 10 + 3 + 100 = 123, and 104 to 109 stay unused. Every button is blanked on the way, so
// contents must be set again afterwards.
void TImageBtn::SetFirstTag(int tag)
{
    firstTag_ = tag;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const int column = static_cast<int>(i) / rowCount_;
        const int row = static_cast<int>(i) % rowCount_;
        buttons_[i] = {};
        buttons_[i].tag = column * maxRowCount_ + row + firstTag_;
    }
    Layout();
    update();
}

void TImageBtn::SetMargins(const QMargins& margins)
{
    margins_ = margins;
    Layout();
    update();
}

void TImageBtn::SetSpacing(const QPoint& spacing)
{
    spacing_ = spacing;
    Layout();
    update();
}

void TImageBtn::SetColors(TColor color, TColor colorOff, TColor top, TColor bottom)
{
    color_ = color;
    colorOff_ = colorOff;
    colorTop_ = top;
    colorBottom_ = bottom;
    update();
}

void TImageBtn::SetFont(const QFont& font, TColor color)
{
    font_ = {font, color};
    update();
}

void TImageBtn::SetFontGrad(const QFont& font, TColor color)
{
    fontGrad_ = {font, color};
    update();
}

void TImageBtn::SetFontText(const QFont& font, TColor color)
{
    fontText_ = {font, color};
    update();
}

int TImageBtn::IndexOf(int tag) const
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].tag == tag)
            return static_cast<int>(i);
    return -1;
}

// The pointer leads into the vector and holds only until SetVisible frees or rebuilds the buttons.
const tImg1Btn* TImageBtn::Button(int tag) const
{
    const int index = IndexOf(tag);
    return index < 0 ? nullptr : &buttons_[static_cast<size_t>(index)];
}

void TImageBtn::SetButtonOn(int tag, bool on)
{
    const int i = IndexOf(tag);
    if (i >= 0 && buttons_[static_cast<size_t>(i)].on != on) {
        buttons_[static_cast<size_t>(i)].on = on;
        update(buttons_[static_cast<size_t>(i)].rect);
    }
}

void TImageBtn::SetButtonCaption(int tag, const std::string& caption)
{
    if (const int i = IndexOf(tag); i >= 0) {
        buttons_[static_cast<size_t>(i)].caption = caption;
        update(buttons_[static_cast<size_t>(i)].rect);
    }
}

void TImageBtn::SetButtonText(int tag, const std::string& text)
{
    if (const int i = IndexOf(tag); i >= 0) {
        buttons_[static_cast<size_t>(i)].text = text;
        update(buttons_[static_cast<size_t>(i)].rect);
    }
}

// Needs no repaint: Hover reads the hint when the mouse enters the button.
void TImageBtn::SetButtonHint(int tag, const std::string& hint)
{
    if (const int i = IndexOf(tag); i >= 0)
        buttons_[static_cast<size_t>(i)].hint = hint;
}

void TImageBtn::SetButtonMark(int tag, bool mark)
{
    if (const int i = IndexOf(tag); i >= 0) {
        buttons_[static_cast<size_t>(i)].mark = mark;
        update(buttons_[static_cast<size_t>(i)].rect);
    }
}

int TImageBtn::HoveredTag() const
{
    return hovered_ < 0 ? -1 : buttons_[static_cast<size_t>(hovered_)].tag;
}

// Button 3 of a 2 by 2 grid on 200 by 100 pixels, with margins and spacing of 2: the inner width
// is 200 - 2 - 3 - 2 = 193 and the pitch (193 + 3) / 2 = 98, so it spans 100 to 194 across. Down,
// the pitch is (93 + 3) / 2 = 48, which gives 50 to 94. The gap between neighbours is the spacing
// plus one pixel.
void TImageBtn::Layout()
{
    if (buttons_.empty())
        return;
    const double innerW = width() - margins_.left() - 3 - margins_.right();
    const double innerH = height() - margins_.top() - 3 - margins_.bottom();
    // The pitch stays fractional and each edge is rounded down from it separately, so rounding
    // errors do not add up across the grid.
    const double pitchX = (innerW + spacing_.x() + 1) / colCount_;
    const double pitchY = (innerH + spacing_.y() + 1) / rowCount_;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const int c = static_cast<int>(i) / rowCount_;
        const int r = static_cast<int>(i) % rowCount_;
        const int left = static_cast<int>(pitchX * c) + margins_.left();
        const int right = static_cast<int>(pitchX * (c + 1) - (spacing_.x() + 1)) + margins_.left();
        const int top = static_cast<int>(pitchY * r) + margins_.top();
        const int bottom = static_cast<int>(pitchY * (r + 1) - (spacing_.y() + 1)) + margins_.top();
        // The corners of a QRect are inclusive, hence the -1.
        buttons_[i].rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
}

QString TImageBtn::FitCaption(const QString& caption, const QFontMetrics& metrics, int width)
{
    QString text = caption;
    if (metrics.horizontalAdvance(text) <= width - 3)
        return text;
    // Characters are taken from just before the dots: "ABCD" becomes "ABC...", then "AB...". The
    // loop stops when only the dots are left, even if they are still too wide.
    text = text.left(text.size() - 1) + "...";
    while (text.size() > 3 && metrics.horizontalAdvance(text) > width - 3)
        text.remove(text.size() - 4, 1);
    return text;
}

void TImageBtn::paintEvent(QPaintEvent*)
{
    if (!shown_)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(color_));
    for (const tImg1Btn& button : buttons_) {
        const QRect r = button.rect;
        if (button.on) {
            QLinearGradient gradient(r.topLeft(), r.bottomLeft());
            gradient.setColorAt(0, ToQColor(colorTop_));
            gradient.setColorAt(1, ToQColor(colorBottom_));
            painter.fillRect(r, gradient);
        }
        if (button.state == 0) {
            painter.setPen(ToQColor(colorOff_));
            // A stroked rectangle grows by the pen: the outline stays inside the button.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            const bool raised = button.state == 1;
            painter.setPen(raised ? Qt::white : Qt::gray);
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(raised ? Qt::gray : Qt::white);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        }
        const TPaintFont& look = button.on ? fontGrad_ : font_;
        // A copy, so that one button's underline does not stay in the font its neighbours share.
        QFont font = look.font;
        font.setUnderline(button.mark);
        painter.setFont(font);
        painter.setPen(ToQColor(look.color));
        const QString caption = FitCaption(QString::fromStdString(button.caption), QFontMetrics(font), r.width());
        // A pressed button's caption moves one pixel right and down, so it seems to sink with the
        // swapped edge colours.
        const QPoint shift = button.state == 2 ? QPoint(1, 1) : QPoint();
        painter.drawText(r.translated(shift), Qt::AlignCenter, caption);
        if (!button.text.empty()) {
            // A second text wider than its button stays inside it.
            painter.save();
            painter.setClipRect(r);
            painter.setFont(fontText_.font);
            painter.setPen(ToQColor(fontText_.color));
            painter.drawText(r.adjusted(0, 0, -3, -2), Qt::AlignRight | Qt::AlignBottom,
                             QString::fromStdString(button.text));
            painter.restore();
        }
    }
}

void TImageBtn::resizeEvent(QResizeEvent*)
{
    Layout();
}

int TImageBtn::IndexAt(const QPoint& p) const
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].rect.contains(p))
            return static_cast<int>(i);
    return -1;
}

// An unchanged index returns early, so moving within a pressed button does not undo its pressed
// look. Otherwise the old button is reset before the index is replaced, and the tag property is
// set after it, since HoveredTag reads the new index.
void TImageBtn::Hover(int index)
{
    if (index == hovered_)
        return;
    QToolTip::hideText();
    if (hovered_ >= 0)
        buttons_[static_cast<size_t>(hovered_)].state = 0;
    hovered_ = index;
    setProperty("tag", HoveredTag());
    if (hovered_ >= 0) {
        tImg1Btn& button = buttons_[static_cast<size_t>(hovered_)];
        button.state = 1;
        setToolTip(QString::fromStdString(button.hint));
        setCursor(Qt::PointingHandCursor);
    } else {
        setToolTip({});
        unsetCursor();
    }
    update();
}

void TImageBtn::mouseMoveEvent(QMouseEvent* event)
{
    Hover(IndexAt(event->position().toPoint()));
}

// Acts on the button found by the last move, not on the event's position. Any mouse button gives
// the pressed look, but only the right one reports here; the left one reports on release.
void TImageBtn::mousePressEvent(QMouseEvent* event)
{
    if (hovered_ < 0)
        return;
    buttons_[static_cast<size_t>(hovered_)].state = 2;
    update();
    if (event->button() == Qt::RightButton && OnClickRight)
        OnClickRight(HoveredTag());
}

void TImageBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (hovered_ < 0)
        return;
    buttons_[static_cast<size_t>(hovered_)].state = 1;
    update();
    // The callback comes last, and nothing touches the buttons after it, so it may switch the grid
    // off. If the mouse was dragged to another button while held, that one is reported.
    if (event->button() == Qt::LeftButton && OnClickLeft)
        OnClickLeft(HoveredTag());
}

void TImageBtn::leaveEvent(QEvent*)
{
    Hover(-1);
}
