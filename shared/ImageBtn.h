#pragma once

// A grid of flat buttons painted on one control (the studio's DJ-effect pads): columns ×
// rows of cells with a caption, a small second text, a hint and an on/off look; left and
// right clicks report the tag of the button under the mouse.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QFont>
#include <QRect>
#include <QWidget>

#include "platform/ui/Graphics.h"

struct tImg1Btn {
    QRect rect;
    uint8_t state = 0;  // 0 normal, 1 hovered, 2 pressed
    bool on = false;
    int tag = 0;
    std::string caption;
    std::string text;
    std::string hint;
    bool mark = false;
};

class TImageBtn : public QWidget {
    Q_OBJECT
public:
    explicit TImageBtn(QWidget* parent = nullptr);

    bool IsShown() const { return shown_; }
    // True builds the buttons, false frees them.
    void SetVisible(bool on);
    void SetMaxRowCount(uint8_t count);
    void SetRowCount(uint8_t count);
    void SetColCount(uint8_t count);
    void SetFirstTag(int tag);
    uint8_t MaxRowCount() const { return maxRowCount_; }
    uint8_t RowCount() const { return rowCount_; }
    uint8_t ColCount() const { return colCount_; }
    // Room between the control's edges and the buttons, and between the buttons (2 each after
    // construction).
    void SetMargins(const QMargins& margins);
    void SetSpacing(const QPoint& spacing);
    QMargins Margins() const { return margins_; }
    QPoint Spacing() const { return spacing_; }
    void SetColors(TColor color, TColor colorOff, TColor top, TColor bottom);
    // The caption font of normal buttons, of switched-on buttons and the second text's font,
    // each drawn in its own colour (the owner picks colours that stand out of the fills).
    void SetFont(const QFont& font, TColor color);
    void SetFontGrad(const QFont& font, TColor color);
    void SetFontText(const QFont& font, TColor color);

    void SetButtonOn(int tag, bool on);
    void SetButtonCaption(int tag, const std::string& caption);
    void SetButtonText(int tag, const std::string& text);
    void SetButtonHint(int tag, const std::string& hint);
    void SetButtonMark(int tag, bool mark);
    const tImg1Btn* Button(int tag) const;
    // The tag of the hovered button, -1 for none.
    int HoveredTag() const;

    // The caption cut with "..." until it fits the width (less 3 pixels).
    static QString FitCaption(const QString& caption, const QFontMetrics& metrics, int width);

    std::function<void(int tag)> OnClickLeft;
    std::function<void(int tag)> OnClickRight;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Layout();
    int IndexOf(int tag) const;
    int IndexAt(const QPoint& point) const;
    void Hover(int index);

    bool shown_ = false;
    uint8_t maxRowCount_ = 10;
    uint8_t rowCount_ = 10;
    uint8_t colCount_ = 3;
    int firstTag_ = 0;
    TColor color_ = 0, colorOff_ = 0, colorTop_ = 0, colorBottom_ = 0;
    struct TPaintFont {
        QFont font;
        TColor color = 0;
    };
    TPaintFont font_, fontGrad_, fontText_;
    QMargins margins_{2, 2, 2, 2};
    QPoint spacing_{2, 2};
    std::vector<tImg1Btn> buttons_;
    int hovered_ = -1;
};
