#pragma once

// The template chooser: which mix shape of "Mixes.Ini" the automatic mix-point finder uses
// for a group of files, optionally made the default of their element type.

#include <string>

#include <QDialog>

#include "shared/audio/MixShapes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// One side of a shape as the chooser shows it: "cut...end length" for the start side (with
// " <-" when it sets the mix-in), "mix...stop length" for the end side (with " Vol" when
// it keeps the mix-out found by level alone).
std::string MixShapeSideText(const TMixShape& shape, bool endSide);

class TFr_SetAutoGlean : public QDialog {
public:
    explicit TFr_SetAutoGlean(QWidget* parent = nullptr);

    QComboBox* CBShape;
    QLabel* PStart;
    QLabel* PEnd;
    QPushButton* BtnEdit;
    QCheckBox* CBDefault;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    // Selects the type's shape, or the first one when that name is not listed.
    void Init(int type);
    void CBShapeChange();
    // Edits the shown shape, then lists the shapes anew and selects the type's shape again.
    void BtnEditClick();
    const TMixShape& Shape() const { return shape_; }

private:
    void ListShapes();

    TMixShape shape_;
    int type_ = 0;
};

// True on "Выполнить": the chosen shape is copied into `shape`, and with the box ticked it
// becomes the type's shape. Otherwise the shape is left as it was.
bool ShowAutoGleanTemplate(int type, TMixShape& shape);
