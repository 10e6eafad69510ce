#pragma once

// "Редактор особых режимов вещания": the calendar of special broadcast modes. Five weeks from
// last week's Monday, the stored periods with their mode's colour, and the period being made
// or changed (mode, start and end). Every change is written at once.

#include <vector>

#include <QWidget>

#include "office/advertising/ExclusionPeriods.h"
#include "platform/ui/Graphics.h"

class QDateEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class TStringGrid;

class TFExclusion : public QWidget {
    Q_OBJECT
public:
    explicit TFExclusion(QWidget* parent = nullptr);

    TStringGrid* SGCalendar;
    QListWidget* LBList;
    QListWidget* LBDenied;
    QDateEdit* DateStart;
    QTimeEdit* TimeStart;
    QDateEdit* DateEnd;
    QTimeEdit* TimeEnd;
    QSpinBox* RxCopy;
    QPushButton* SBAdd;
    QPushButton* SBDel;
    QPushButton* SBEdit;
    QPushButton* SBClear;
    QPushButton* SBCopy;
    QPushButton* SBClose;

    const std::vector<TExclusionPeriod>& Periods() const { return list_; }
    // The first day shown (last week's Monday), a day number.
    int64_t FirstDay() const { return firstDay_; }
    // The period in the controls.
    TExclusionPeriod Controls() const;
    void ShowPeriod(const TExclusionPeriod& period);
    // A click on the day cell of the calendar.
    void SGCalendarClick(int col, int row);
    void LBListClick();
    void SBAddClick();
    void SBEditClick();
    void SBDelClick();
    void SBClearClick();
    void SBCopyClick();
    void VerifyBtn();

private:
    void LoadExclusions();
    void Select(int64_t start);
    bool Accepted(const TExclusionPeriod& period);
    void DrawCell(int col, int row, const TRect& rect);

    std::vector<TExclusionPeriod> list_;
    int64_t firstDay_ = 0;
    bool loading_ = false;
};

void ShowExclusionEditor();
