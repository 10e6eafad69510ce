#pragma once

// "Создание рекламной сетки": blocks at one minute and second of every hour of a range, on the
// checked weekdays, with one template, one colour and the special-mode templates. The whole
// action is written at once or, when a block would not fit, not at all.

#include <array>

#include <QDialog>

#include "office/advertising/AdvNetRows.h"

class QButtonGroup;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;

class TEAdsBlkForm : public QDialog {
    Q_OBJECT
public:
    explicit TEAdsBlkForm(QWidget* parent = nullptr);

    QSpinBox* SEFirst;
    QSpinBox* SELast;
    QSpinBox* SEMinute;
    QSpinBox* SESecond;
    QPushButton* SBColor;
    QListWidget* CLDays;
    QListWidget* LBShapes;
    QPushButton* SBEditShape;
    QComboBox* CBMode;
    QComboBox* CBModeShape;
    QButtonGroup* RGWrite;
    QPushButton* SBCreate;
    QPushButton* SBClose;

    int32_t Color() const { return color_; }
    void SetColor(int32_t color);
    // The dialog's choices as one bulk action.
    TAdvNetBulk Bulk() const;
    void SBCreateClick();
    void SBEditShapeClick();

private:
    void ReloadShapes();
    void ShowModeShape();

    TAdvShapeList shapes_;
    int32_t color_ = 0;
    std::array<std::string, AdvNetModes> modeShapes_;
    bool loading_ = false;
};

void ShowAdsBlockCreator();
