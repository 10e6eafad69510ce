#pragma once

// The preference template page of the clock manager and its condition editor.

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

#include "office/rotation/FPreference.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TStringGrid;

class TFr_EditPref : public QDialog {
    Q_OBJECT
public:
    TFr_EditPref(const TPrefRecord& condition, const TPrefValueLists& lists, QWidget* parent = nullptr);

    void LBTypeClick();
    void EditChange();
    void SBSaveClick();

    TPrefRecord Condition;
    QListWidget* LBType = nullptr;
    QListWidget* LBox = nullptr;
    QLineEdit* Edit = nullptr;
    QRadioButton* RBEqual = nullptr;
    QRadioButton* RBNotEqual = nullptr;
    QPushButton *SBSave = nullptr, *SBCancel = nullptr;

private:
    const TPrefValueLists& lists_;
};

// True when the user saved; the condition then holds the new field, value and equal flag.
bool EditPrefCondition(TPrefRecord& condition, const TPrefValueLists& lists);

class TFr_Preference : public QWidget {
    Q_OBJECT
public:
    explicit TFr_Preference(QWidget* parent = nullptr);

    void Init();
    void Run();
    void Bye();

    void LoadAndViewShapes();
    void SGShapeClick();
    void LoadAndViewGroup();
    void SGGroupClick();
    void LoadAndViewPref();
    void SBAddShapeClick();
    void SbDelShapeClick();
    void SBOrClick();
    void SBRenGroupClick();
    void SBDelGroupClick();
    void SBAndClick();
    void SBEditClick();
    void SBDelClick();
    void DropCondition(int from, int to);

    TStringGrid *SGShape = nullptr, *SGGroup = nullptr, *SGPref = nullptr, *SGUsed = nullptr;
    QLineEdit* EFnd = nullptr;
    QPushButton *SBAddShape = nullptr, *SbDelShape = nullptr, *SBOr = nullptr, *SBRenGroup = nullptr, *SBDelGroup = nullptr;
    QPushButton *SBAnd = nullptr, *SBEdit = nullptr, *SBDel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A new group with its first condition; false when the user cancelled either.
    bool NewGroup(bool checkDuplicate);
    void WriteAndShow();
    std::string shape_, group_;
    std::vector<TPrefRecord> conditions_;
    TPrefValueLists lists_;
    int dragRow_ = -1;
};
