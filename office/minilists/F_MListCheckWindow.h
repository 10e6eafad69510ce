#pragma once

// The window of the minilist check: the period, "Проверить", and the three tabs of errors
// (double placements, content, schedules), each leading to the window that mends it.

#include <QDialog>

#include "office/minilists/F_MListCheck.h"

class QDateEdit;
class QPushButton;
class QTabWidget;
class TStringGrid;

class TF_MListCheckForm : public QDialog {
    Q_OBJECT
public:
    explicit TF_MListCheckForm(QWidget* parent = nullptr);

    void SBCheckClick();
    void CheckSets();
    void SG_Err_GroupDblClick();
    void SG_Err_SheduleDblClick();

    TMinilistCheck Check;
    QDateEdit *DEStart = nullptr, *DEEnd = nullptr;
    QPushButton* SBCheck = nullptr;
    QTabWidget* PC = nullptr;
    TStringGrid *SG_ErrList = nullptr, *SG_Err_Group = nullptr, *SG_Err_Shedule = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LayOutGrids();
    void ShowErrors();
    void ShowTab(int tab, int count);
};

void ShowMinilistCheck();
