#pragma once

// "Редактор шаблонов добивок": the fill-up templates in a list, the selected one's
// parameters below it. A template is stored only by the save buttons.

#include <vector>

#include <QDialog>

#include "office/advertising/AddShapes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;
class TStringGrid;

class TFr_AdvAddShapeForm : public QDialog {
    Q_OBJECT
public:
    explicit TFr_AdvAddShapeForm(QWidget* parent = nullptr);

    TStringGrid* ListShapes;
    QWidget* GBEdit;
    QComboBox* CBMainType;
    QComboBox* CBMainParm;
    QSpinBox* EProtectElm;
    QSpinBox* EProtectArt;
    QLabel* LProtectArt;
    QComboBox* CBInterType;
    QComboBox* CBInterParm;
    QSpinBox* EDivisor;
    QGroupBox* GBReserv;
    QComboBox* CBMixType;
    QComboBox* CBMixParm;
    QComboBox* CBPromoType;
    QComboBox* CBPromoParm;
    QComboBox* CBPromoIn;
    QComboBox* CBShiftType;
    QComboBox* CBShiftParm;
    QComboBox* CBShiftIn;
    QCheckBox* CBFidelity;
    QCheckBox* CBShiftPr;
    QCheckBox* CBSort;
    QSpinBox* EOverTime;
    QSlider* TBPrecision;
    QCheckBox* CBIgnoreMixIn;
    QPushButton* SBAdd;
    QPushButton* SBDel;
    QPushButton* SBSave;
    QPushButton* SBSaveClose;

    const std::vector<TAddShapeRec>& Shapes() const { return shapes_; }
    int Selected() const { return selected_; }
    // Selects the first template whose name begins with the text (any case), else the first.
    void SelectShape(const std::string& name);
    void ListShapesClick();
    bool Save();
    bool AddShape(const std::string& name);
    void SBAddClick();
    void SBDelClick();

private:
    void ReadShapes();
    void ShowShapes();
    void ShowShapeParm();
    void KindChanged();
    TAddShapeRec FromControls() const;

    std::vector<TAddShapeRec> shapes_;
    std::vector<std::string> sources_[2];
    int selected_ = -1;
    bool loading_ = false;
};

void ShowAddShapeEditor(const std::string& name);
