#pragma once

// The office's window of minilists: categories, the minilists of the chosen category with
// their type, element count and estimated length, and the chosen list's parameters and
// content. It owns the element group catalogue while it is open.

#include <QPoint>
#include <QWidget>

#include <string>
#include <vector>

#include "office/minilists/InfoBlocks.h"

class QAction;
class QCheckBox;
class QMenu;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TStringGrid;

class TFInfoBlocks : public QWidget {
    Q_OBJECT
public:
    explicit TFInfoBlocks(QWidget* parent = nullptr);
    ~TFInfoBlocks() override;

    void CBFullListCategory();
    void SGCategoryClick();
    void ReadBlocks();
    void ShowBlocks();
    void ListBlockClick();
    void SortBy(int column);
    void ShowMiniList();
    void CheckButtons();
    void SBAddBlkClick();
    void SBEditBlkClick();
    void SBDelBlkClick();
    void SBSetClick();
    void SBMediaPlanClick();
    void SBClearOldClick();
    // "Проверить": the check of the placed minilists; the lists are read again afterwards.
    void SBCheckClick();
    void Clear_OldLists();
    // A right click (with the mouse position) or the space key on the content: a strict
    // element is played, a group element offers or runs its file check.
    void Work_With_Grp(bool rightClick, QPoint at);
    void PlayElement();
    void NCheckGrpClick();
    const std::string& ChosenName() const { return chosenName_; }

    TStringGrid *SGCategory = nullptr, *ListBlock = nullptr, *SGPList = nullptr;
    QPushButton *SBMediaPlan = nullptr, *SBAddBlk = nullptr, *SBEditBlk = nullptr,
                *SBDelBlk = nullptr, *SBSet = nullptr, *SBClearOld = nullptr, *SBCheck = nullptr;
    QLineEdit* FND_Category = nullptr;
    QLabel* PanClear = nullptr;
    QLabel* PanItogo = nullptr;
    QTimer* TimerBlink = nullptr;
    QCheckBox* CBAutoCheck = nullptr;
    QMenu* PopCheckGroup = nullptr;
    QAction* NCheckGrp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowParmList();
    static void FitNameColumn(TStringGrid& grid);
    // Columns after the first as wide as their widest text, header included, and never below
    // the given widths; the name column then takes what is left.
    static void FitColumnsToText(TStringGrid& grid, const std::vector<int>& minimums);
    std::vector<std::string> categories_;
    std::vector<TMinilistEntry> lists_;
    std::vector<TContentElement> content_;
    std::string category_;
    std::string chosenName_;
    int chosenType_ = 0;
    int sortColumn_ = 0;
    bool descending_ = false;
    int blinkCountdown_ = 0;
};

// Opens the window, or gives the open one the focus.
void ShowInfoBlocks();
// The open window, null when there is none.
TFInfoBlocks* OpenInfoBlocks();
