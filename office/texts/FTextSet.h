#pragma once

// The schedule page of the text manager, "Назначение выпусков объявлений": the texts of a
// folder, a calendar grid of the chosen period (one column a day, one row per announcement
// time) where texts are assigned to cells, reordered within a cell, the times added, removed
// and coloured, filtered by hour and colour with templates kept in "Texts.ini"; cleaning of
// texts no longer scheduled and the media plan.

#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QWidget>

#include "office/texts/TextSchedule.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTextEdit;
class QTimeEdit;
class QTreeWidget;
class TTextOpening;
class TZMFolder;

class TTextSet : public QWidget {
    Q_OBJECT
public:
    explicit TTextSet(QWidget* parent = nullptr);
    ~TTextSet() override;

    QTreeWidget* DLBT;
    QPushButton* SBUpdate;
    QTableWidget* SGTexts;
    QLineEdit* TextFind;
    QComboBox* CBMode;
    QPushButton* SBClear;
    QPushButton* SBRestore;
    QLabel* HDSetDate;
    QDateEdit* DEStart;
    QDateEdit* DEEnd;
    QPushButton* SBSetDate;
    QPushButton* SBTomor;
    QMenu* PopTomor;
    QTimeEdit* RAddTime;
    QPushButton* SBAdd;
    QPushButton* SBDelTime;
    QTableWidget* SGMedia;
    QLineEdit* ETotal;
    QRadioButton* RGSetsOne;
    QRadioButton* RGSetsEvery;
    QSpinBox* RxStep;
    QTableWidget* SGSets;
    QTextEdit* MemoTXT;
    QPushButton* SBShowFilters;
    QWidget* PanFilters;
    QListWidget* RXFClock;
    QPushButton* SBAllClock;
    QPushButton* SBFilterSet1;
    QListWidget* RXFColor;
    QPushButton* SBAllColor;
    QPushButton* SBFilterSet2;
    QListWidget* LBShape;
    QPushButton* SBPlusShap;
    QPushButton* SBSaveShap;
    QPushButton* SbDelShap;
    QPushButton* SBFile;

    // Each time the page becomes active: old assignments go, everything is read again.
    void Init();
    void Bye();
    const TTextSchedule& Schedule() const { return *schedule_; }

    // The period menu: from today, from tomorrow, from the text's first assignment, each
    // for the days of the first day's month.
    void FromDay(TDateTime first);
    void FromFirstAssignment();
    void SBSetDateClick();
    void ShowFiles();
    void SelectText(int row);
    void SGMediaClick(int row, int col);
    void SGMediaDblClick(int row, int col);
    // A text of the listed cell dragged from one row of `SGSets` onto another.
    void DropSet(int fromRow, int toRow);
    void SBAddClick();
    void SBDelTimeClick();
    void SelectOtherColor(int row);
    // "OK" of a filter: false (told) when every hour or every colour is off.
    bool CheckFullBlock();
    void ShowFilters(bool show);
    void SBPlusShapClick();
    void SBSaveShapClick();
    void SbDelShapClick();
    void LBShapeClick();
    void SBClearClick();
    void SBFileClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadColors();
    void LoadMonth();
    void ShowValues();
    void ShowCell(int row, int col);
    void ShowSetText(int row);
    void ClearPreview();
    void UpdateDateCue();
    TScheduleFilter Filter() const;
    std::string IniPath() const;
    std::vector<std::string> ListedNames() const;

    std::unique_ptr<TTextSchedule> schedule_;
    std::unique_ptr<TZMFolder> folder_;
    std::vector<std::string> files_;
    int listedPlan_ = -1;
    int listedDay_ = -1;
    int dragRow_ = -1;
    QPoint hover_{-1, -1};  // column and row of the grid cell under the pointer
    bool finding_ = false;
    TTextOpening* preview_;
};
