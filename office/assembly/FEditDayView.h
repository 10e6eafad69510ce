#pragma once

// "Настройка вида просмотра расписания": the columns of the assembly day editor's two views,
// edited as a copy and stored in ZM.ini by "Сохранить".

#include <QDialog>

#include <array>
#include <vector>

#include "office/assembly/EditDayView.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTableWidget;

class TFEditDayViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TFEditDayViewForm(QWidget* parent = nullptr);

    QTabBar* TabC = nullptr;
    QTableWidget* SetBlk = nullptr;
    QSpinBox* WidthEdit = nullptr;
    QComboBox* CBAdd = nullptr;
    QPushButton* SBAdd = nullptr;
    QPushButton* SBDelete = nullptr;
    QPushButton* SBUp = nullptr;
    QPushButton* SBDown = nullptr;
    QPushButton* SBSave = nullptr;

    void Fill();
    void Add();
    void Delete();
    void Move(int by);
    void Save();

private:
    void RowSelected();
    std::array<std::vector<TEditDayViewWord>, 2> views_;
    std::vector<char> missing_;
    int view_ = 0;
};

// Opens the dialog; true when it closed with "Сохранить". The views are read again from
// ZM.ini either way.
bool ShowEditDayViewForm(QWidget* parent);
