#pragma once

// The dialog that creates a minilist or edits its parameters; the only place where a list's
// type changes (with the deletion that change needs, after the user agrees).

#include <QDialog>

#include <string>

#include "office/minilists/InfoBlocks.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;
class QToolButton;
class QWidget;

class TFr_CreateMList : public QDialog {
    Q_OBJECT
public:
    explicit TFr_CreateMList(QWidget* parent = nullptr);

    // With a name: the stored list; false (with the error shown) when it cannot be read.
    bool LoadValues(const std::string& name, const std::string& category);
    void SBCreateClick();
    // Asks whether a chosen type the stored one cannot keep may delete the schedule and the
    // placements with the save; false (the stored type chosen again) when the user refused.
    bool CheckTypeList();
    TMinilistParams Values() const;

    QLineEdit* EName = nullptr;
    QComboBox *CBCategory = nullptr, *CBType = nullptr, *CBShape = nullptr, *CBAddShape = nullptr,
              *CBEnd2 = nullptr;
    QTimeEdit* RxBlkTime = nullptr;
    QCheckBox *CBRegion = nullptr, *CBControlTime = nullptr, *CBStopAir = nullptr,
              *CBSkipIfNotRec = nullptr, *CBSkipAll = nullptr;
    QDateEdit *EStart = nullptr, *EEnd = nullptr;
    QListWidget* RxDeniedMode = nullptr;
    QPushButton* SBCreate = nullptr;
    QToolButton* SBEditAddShape = nullptr;
    // The start becomes today; the end today and a year (365 days).
    QToolButton *SBToday = nullptr, *SBYear = nullptr;
    QWidget* PanParm = nullptr;

private:
    void CBTypeChange();
    void SBEditAddShapeClick();
    bool editing_ = false;
    int previousType_ = 0;
};

// Opens the dialog for the named list, or for a new list in the category when the name is empty.
void ShowMinilistParameters(const std::string& name, const std::string& category);
