/*
 * Lets the user pick a named mix shape for an element type and hands the chosen shape back to the
 * caller. ShowAutoGleanTemplate opens the dialog, Init selects the name assigned to the type, and
 * CBShapeChange loads that shape into shape_ and shows its two sides. The combo box, shape_ and
 * the two panels must agree, so code that rebuilds the list or moves the selection ends with
 * CBShapeChange.
 */
#include "office/mixing/FSetAutoGlean.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdio>

#include "office/mixing/FSetMixEditor.h"
#include "platform/ui/Dialogs.h"

// Lengths are held in tenths, so the division by 10.0 must stay in floating point: levels -40 and
// -20 with a length of 25 and InSetsMixIn give "-40...-20 2.5 <-".
std::string MixShapeSideText(const TMixShape& shape, bool endSide)
{
    char text[64];
    if (endSide) {
        std::snprintf(text, sizeof text, "%d...%d %2.1f%s", shape.OutMixLevel, shape.OutStopLevel,
                      shape.OutLength / 10.0, shape.OutVolumeOnly ? " Vol" : "");
    } else {
        std::snprintf(text, sizeof text, "%d...%d %2.1f%s", shape.InCutLevel, shape.InEndLevel,
                      shape.InLength / 10.0, shape.InSetsMixIn ? " <-" : "");
    }
    return text;
}

TFr_SetAutoGlean::TFr_SetAutoGlean(QWidget* parent) : QDialog(parent)
{
    setObjectName("Fr_SetAutoGlean");
    setWindowTitle(QString::fromUtf8("Шаблон автоподбора"));
    CBShape = new QComboBox(this);
    CBShape->setObjectName("CBShape");
    ListShapes();
    BtnEdit = new QPushButton(QString::fromUtf8("Изменить"), this);
    BtnEdit->setObjectName("BtnEdit");
    auto panel = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(160);
        return label;
    };
    PStart = panel("PStart");
    PEnd = panel("PEnd");
    CBDefault = new QCheckBox(QString::fromUtf8("Установить по умолчанию для типа файлов"), this);
    CBDefault->setObjectName("CBDefault");
    BtnOk = new QPushButton(QString::fromUtf8("Выполнить"), this);
    BtnOk->setObjectName("BtnOk");
    BtnCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    BtnCancel->setObjectName("BtnCancel");

    auto* sides = new QFormLayout;
    sides->addRow(QString::fromUtf8("Начало:"), PStart);
    sides->addRow(QString::fromUtf8("Окончание:"), PEnd);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    auto* shapeRow = new QHBoxLayout;
    shapeRow->addWidget(CBShape, 1);
    shapeRow->addWidget(BtnEdit);
    layout->addLayout(shapeRow);
    layout->addLayout(sides);
    layout->addWidget(CBDefault);
    layout->addLayout(buttons);

    connect(CBShape, &QComboBox::currentIndexChanged, this, [this] { CBShapeChange(); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { BtnEditClick(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The list was filled before the signal was connected, so the panels for the first shape have
    // to be filled by hand.
    CBShapeChange();
}

// Signals are blocked because clear() and the first addItem() change the current index and would
// load shapes in the middle of the rebuild. The caller must refresh shape_ and the panels
// afterwards.
void TFr_SetAutoGlean::ListShapes()
{
    const QSignalBlocker quiet(CBShape);
    CBShape->clear();
    for (const std::string& name : LoadMixShapeNames())
        CBShape->addItem(QString::fromStdString(name));
}

// The list is read again since the editor may have changed the shapes. Init then selects the
// type's assigned shape, which need not be the one just edited.
void TFr_SetAutoGlean::BtnEditClick()
{
    if (CBShape->currentIndex() >= 0)
        ShowMixShapeEditor(CBShape->currentText().toStdString());
    ListShapes();
    Init(type_);
}

void TFr_SetAutoGlean::Init(int type)
{
    type_ = type;
    // MatchFixedString compares whole names without regard to case. A name not found falls back to
    // the first shape, or to -1 with an empty list.
    const int index = CBShape->findText(QString::fromStdString(GetTypeMixShapeName(type)), Qt::MatchFixedString);
    CBShape->setCurrentIndex(index >= 0 ? index : (CBShape->count() > 0 ? 0 : -1));
    // setCurrentIndex emits nothing when the index stays the same, yet the shape behind it may
    // have been edited.
    CBShapeChange();
}

void TFr_SetAutoGlean::CBShapeChange()
{
    if (CBShape->currentIndex() < 0) {
        shape_ = TMixShape{};
        PStart->clear();
        PEnd->clear();
        return;
    }
    LoadMixShape(CBShape->currentText().toStdString(), shape_);
    PStart->setText(QString::fromStdString(MixShapeSideText(shape_, false)));
    PEnd->setText(QString::fromStdString(MixShapeSideText(shape_, true)));
}

// On cancel it returns false and leaves shape untouched. With an empty list, OK still returns true
// with a default TMixShape, but no name is assigned to the type.
bool ShowAutoGleanTemplate(int type, TMixShape& shape)
{
    TFr_SetAutoGlean form(QApplication::activeWindow());
    form.Init(type);
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    shape = form.Shape();
    if (form.CBDefault->isChecked() && form.CBShape->currentIndex() >= 0)
        SetTypeMixShapeName(type, form.CBShape->currentText().toStdString());
    return true;
}
