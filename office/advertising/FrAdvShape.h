#pragma once

// "Редактор шаблонов рекламных блоков": the block templates by name on the left, the selected
// template's working copy on the right. Edits stay in the working copy until saved; selecting
// another template or closing drops them.

#include <optional>

#include <QDialog>

#include "office/advertising/AdvShapes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabBar;
class QTimeEdit;
class QWidget;
class TStringGrid;

class TFrAdvShape : public QDialog {
    Q_OBJECT
public:
    explicit TFrAdvShape(QWidget* parent = nullptr);

    TStringGrid* SGShapes;
    QWidget* PanEdit;
    QTimeEdit* ESize;
    QTimeEdit* EPreload;
    QTimeEdit* EWait;
    QTimeEdit* EAddReserv;
    QComboBox* CBShape;
    QCheckBox* CBAlways;
    QCheckBox* CBStopAir;
    QCheckBox* CBControlTime;
    QCheckBox* CBSkipNotRec;
    QCheckBox* CBSRegion;
    QPushButton* SBFollow;
    QTabBar* TabFollow;
    QComboBox* CBStart;
    QComboBox* CBEnd;
    QCheckBox* CBNoFree1;
    QCheckBox* CBNoFree2;
    QCheckBox* CBCommonOut;
    QWidget* GBFree;
    QComboBox* CBFree;
    QComboBox* CBFreeOrder;
    QComboBox* CBEnd2;
    QComboBox* CBAnn;
    QComboBox* CBAnn2;
    QCheckBox* CBClear1;
    QCheckBox* CBClear2;
    QComboBox* CBAddShape;
    QPushButton* SBEditAddShape;
    QListWidget* RxDeniedMode;
    QLabel* LSave;
    QPushButton* SBAdd;
    QPushButton* SBCopy;
    QPushButton* SBDel;
    QPushButton* SBSave;
    QPushButton* SBSaveClose;

    const TAdvShapeList& Shapes() const { return shapes_; }
    const std::optional<TAdvShapeRec>& Work() const { return work_; }
    bool Modified() const { return modified_; }

    // Selects the template of that name (the first when there is none).
    void SelectShape(const std::string& name);
    void SGShapesClick();
    // Stores the working copy; false (after a message) when it is refused.
    bool SBSaveClick();
    void SBAddClick();
    void SBCopyClick();
    void SBDelClick();
    // A new template of that name (a copy of the working copy with `copy`).
    bool AddShape(const std::string& name, bool copy);
    void FollowClick();

private:
    void FullCombo();
    void ReadShapes();
    void FullData();
    void RefView();
    void Edited();
    void ShowFollow();

    TAdvShapeList shapes_;
    std::optional<TAdvShapeRec> work_;
    bool modified_ = false;
    bool loading_ = false;
};

// The editor on the template of that name (the first one when there is none), modal.
void ShowAdvShapeEditor(const std::string& name);
