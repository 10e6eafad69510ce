#include "office/advertising/Fr_AdvAddShape.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvWidgets.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/FDialog.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StoredValue.h"

namespace {

QComboBox* NewKindBox(QWidget* parent, const char* name, bool none)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    if (none)
        box->addItem(QString::fromUtf8("Нет"));
    box->addItem(QString::fromUtf8("Добивка"));
    box->addItem(QString::fromUtf8("Песня"));
    return box;
}

QComboBox* NewPositionBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (int p = 0; p < 6; ++p) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgb(static_cast<QRgb>(AddPositionColors[p])));
        box->addItem(QIcon(swatch), QString::fromUtf8(AddPositionNames[p]));
    }
    return box;
}

QSpinBox* NewSpin(QWidget* parent, const char* name, int low, int high, const char* hint = "")
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setToolTip(QString::fromUtf8(hint));
    return spin;
}

// The kind of sources a box of names offers.
constexpr const char* SourceKindProperty = "sourceKind";

// The kind of a box that offers "Нет" first, or only the two kinds.
int KindOf(const QComboBox& box, bool none)
{
    const int index = std::max(0, box.currentIndex());
    return none ? index - 1 : index;
}

}  // namespace

TFr_AdvAddShapeForm::TFr_AdvAddShapeForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("Fr_AdvAddShapeForm");
    setWindowTitle(QString::fromUtf8("Редактор шаблонов добивок"));
    setMinimumSize(800, 400);
    resize(970, 744);
    ListShapes = NewAdvGrid(this, "ListShapes",
                            {"Шаблон", "Повтор", "Сверх", "Добивка", "Запреты", "Перебивка",
                             "Время", "Микс", "Промо", "Шифт", "Д.П."});
    PaintGreyRows(*ListShapes, [](int) { return false; });

    GBEdit = new QWidget(this);
    GBEdit->setObjectName("GBEdit");
    auto* main = new QGroupBox(QString::fromUtf8("Основная добивка"), GBEdit);
    CBMainType = NewKindBox(main, "CBMainType", false);
    CBMainParm = new QComboBox(main);
    CBMainParm->setObjectName("CBMainParm");
    EProtectElm = NewSpin(main, "EProtectElm", 0, 24,
                          "Запрет повтора того же элемента основной добивки в часах");
    EProtectArt = NewSpin(main, "EProtectArt", 0, 24, "Запрет повтора того же исполнителя в часах");
    LProtectArt = new QLabel(QString::fromUtf8("Запрет повтора исполнителя"), main);
    auto* mainLayout = new QFormLayout(main);
    mainLayout->addRow(CBMainType, CBMainParm);
    mainLayout->addRow(QString::fromUtf8("Запрет повтора добивки (час)"), EProtectElm);
    mainLayout->addRow(LProtectArt, EProtectArt);

    auto* inter = new QGroupBox(QString::fromUtf8("Перебивка (Мост)"), GBEdit);
    CBInterType = NewKindBox(inter, "CBInterType", true);
    CBInterParm = new QComboBox(inter);
    CBInterParm->setObjectName("CBInterParm");
    auto* interLayout = new QHBoxLayout(inter);
    interLayout->addWidget(CBInterType);
    interLayout->addWidget(CBInterParm, 1);

    EDivisor = NewSpin(GBEdit, "EDivisor", 0, 300,
                       "Если в блоке остается времени \r\nменьше, чем это значение, то "
                       "\r\nвыбираются добивки из миксов\r\n"
                       "Если свободного времени больше, \r\nто из основных добивок");
    GBReserv = new QGroupBox(QString::fromUtf8("Миксы (нарезки, тортиады)"), GBEdit);
    GBReserv->setObjectName("GBReserv");
    CBMixType = NewKindBox(GBReserv, "CBMixType", false);
    CBMixParm = new QComboBox(GBReserv);
    CBMixParm->setObjectName("CBMixParm");
    auto* mixLayout = new QHBoxLayout(GBReserv);
    mixLayout->addWidget(CBMixType);
    mixLayout->addWidget(CBMixParm, 1);

    auto* promo = new QGroupBox(QString::fromUtf8("Дополнительный элемент (PromoID)"), GBEdit);
    CBPromoType = NewKindBox(promo, "CBPromoType", true);
    CBPromoParm = new QComboBox(promo);
    CBPromoParm->setObjectName("CBPromoParm");
    CBPromoIn = NewPositionBox(promo, "CBPromoIn");
    auto* promoLayout = new QHBoxLayout(promo);
    promoLayout->addWidget(CBPromoType);
    promoLayout->addWidget(CBPromoParm, 1);
    promoLayout->addWidget(CBPromoIn);

    auto* shift = new QGroupBox(QString::fromUtf8("Шифты (Выравнивающая добивки)"), GBEdit);
    CBShiftType = NewKindBox(shift, "CBShiftType", true);
    CBShiftParm = new QComboBox(shift);
    CBShiftParm->setObjectName("CBShiftParm");
    CBShiftIn = NewPositionBox(shift, "CBShiftIn");
    CBFidelity = new QCheckBox(QString::fromUtf8("Точность времени важнее"), shift);
    CBFidelity->setObjectName("CBFidelity");
    CBFidelity->setToolTip(QString::fromUtf8(
        "Включен - комбинация добивки и \r\nвыравнивающей точнее по времени.\r\n\r\n"
        "Выключен - добивка наболее длинная, \r\nвыравнивающая может переполнить блок."));
    CBShiftPr = new QCheckBox(QString::fromUtf8("Выходит раньше доп. элемента"), shift);
    CBShiftPr->setObjectName("CBShiftPr");
    auto* shiftLayout = new QGridLayout(shift);
    shiftLayout->addWidget(CBShiftType, 0, 0);
    shiftLayout->addWidget(CBShiftParm, 0, 1);
    shiftLayout->addWidget(CBShiftIn, 0, 2);
    shiftLayout->addWidget(CBFidelity, 1, 0, 1, 2);
    shiftLayout->addWidget(CBShiftPr, 1, 2);

    CBSort = new QCheckBox(QString::fromUtf8("Поставить длинную в конец"), GBEdit);
    CBSort->setObjectName("CBSort");
    CBSort->setToolTip(QString::fromUtf8("Поставить самую длинную добивку последней"));
    EOverTime =
        NewSpin(GBEdit, "EOverTime", 1, 300, "Разрешить переполнение блока добивками (секунд)");
    TBPrecision = new QSlider(Qt::Horizontal, GBEdit);
    TBPrecision->setObjectName("TBPrecision");
    TBPrecision->setRange(1, 20);
    TBPrecision->setToolTip(QString::fromUtf8(
        "Производить подбор более \r\nточно по времени или среди \r\nбольшего количества песен."));
    CBIgnoreMixIn = new QCheckBox(QString::fromUtf8("Игнорировать выступы разметок"), GBEdit);
    CBIgnoreMixIn->setObjectName("CBIgnoreMixIn");
    CBIgnoreMixIn->setToolTip(
        QString::fromUtf8("Добивки будут звучать без \r\nучета настройки выступа."));
    auto* precision = new QHBoxLayout;
    precision->addWidget(new QLabel(QString::fromUtf8("Чаще"), GBEdit));
    precision->addWidget(TBPrecision, 1);
    precision->addWidget(new QLabel(QString::fromUtf8("Реже"), GBEdit));
    auto* options = new QFormLayout;
    options->addRow(QString::fromUtf8("Время выбора миксов (сек)"), EDivisor);
    options->addRow(QString::fromUtf8("Разрешить переполнение"), EOverTime);
    options->addRow(precision);
    options->addRow(CBSort);
    options->addRow(CBIgnoreMixIn);

    auto* leftColumn = new QVBoxLayout;
    leftColumn->addWidget(main);
    leftColumn->addWidget(inter);
    leftColumn->addLayout(options);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(GBReserv);
    rightColumn->addWidget(promo);
    rightColumn->addWidget(shift);
    rightColumn->addStretch();
    auto* editLayout = new QHBoxLayout(GBEdit);
    editLayout->addLayout(leftColumn, 1);
    editLayout->addLayout(rightColumn, 1);

    SBAdd = NewAdvButton(this, "SBAdd", "Добавить", "Добавить шаблон");
    SBDel = NewAdvButton(this, "SBDel", "Удалить", "Удалить шаблон");
    SBSave = NewAdvButton(this, "SBSave", "Сохранить", "Записать новые параметры");
    SBSaveClose =
        NewAdvButton(this, "SBSaveClose", "И закрыть", "Записать параметры и закрыть окно");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBAdd);
    buttons->addWidget(SBDel);
    buttons->addStretch();
    buttons->addWidget(SBSave);
    buttons->addWidget(SBSaveClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListShapes, 1);
    layout->addWidget(GBEdit);
    layout->addLayout(buttons);

    sources_[0] = AddSources(AddSourceGroup);
    sources_[1] = AddSources(AddSourceSong);
    ReadShapes();

    connect(ListShapes, &TStringGrid::SelectionChanged, this,
            &TFr_AdvAddShapeForm::ListShapesClick);
    for (QComboBox* box :
         {CBMainType, CBInterType, CBMixType, CBPromoType, CBShiftType, CBPromoIn, CBShiftIn})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    connect(EDivisor, &QSpinBox::valueChanged, this,
            [this] { GBReserv->setVisible(EDivisor->value() > 0); });
    connect(SBAdd, &QPushButton::clicked, this, &TFr_AdvAddShapeForm::SBAddClick);
    connect(SBDel, &QPushButton::clicked, this, &TFr_AdvAddShapeForm::SBDelClick);
    connect(SBSave, &QPushButton::clicked, this, [this] {
        if (Save()) {
            const std::string name = shapes_[static_cast<size_t>(selected_)].FName;
            ReadShapes();
            SelectShape(name);
        }
    });
    connect(SBSaveClose, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
}

void TFr_AdvAddShapeForm::ReadShapes()
{
    shapes_ = LoadAddShapes();
    ShowShapes();
}

void TFr_AdvAddShapeForm::ShowShapes()
{
    TGridRows rows;
    for (const TAddShapeRec& s : shapes_) {
        std::string flags;
        flags += s.FSort ? "L" : "-";
        flags += s.FIgnMxIn ? "I" : "-";
        flags += s.FFidelity ? "F" : "-";
        flags += s.FShiftPr ? "S" : "-";
        rows.push_back({s.FName, std::to_string(s.FPrecision), std::to_string(s.FOverTime),
                        AddSourceText(s.FMainT, s.FMainC),
                        std::to_string(s.FProtectElm) + " | " + std::to_string(s.FProtectArt),
                        AddSourceText(s.FInterT, s.FInterC),
                        s.FMixSec ? std::to_string(s.FMixSec) : "",
                        s.FMixSec ? AddSourceText(s.FMixT, s.FMixC) : "",
                        s.FPromoT >= 0 ? AddSourceText(s.FPromoT, s.FPromoC) + " / " +
                                             AddPositionNames[std::clamp(s.FPromoIn, 0, 5)]
                                       : "",
                        s.FShiftT >= 0 ? AddSourceText(s.FShiftT, s.FShiftC) + " / " +
                                             AddPositionNames[std::clamp(s.FShiftIn, 0, 5)]
                                       : "",
                        flags});
    }
    FillAdvGrid(*ListShapes, rows);
    selected_ = -1;
    ListShapesClick();
}

void TFr_AdvAddShapeForm::SelectShape(const std::string& name)
{
    int index = -1;
    const std::string prefix = AnsiUpperCase(name);
    for (size_t i = 0; i < shapes_.size() && index < 0; ++i)
        if (AnsiUpperCase(shapes_[i].FName).starts_with(prefix))
            index = static_cast<int>(i);
    SelectDataRow(*ListShapes, std::max(index, 0));
    ListShapesClick();
}

void TFr_AdvAddShapeForm::ListShapesClick()
{
    const int index = SelectedDataRow(*ListShapes);
    selected_ = index >= 0 && index < static_cast<int>(shapes_.size()) ? index : -1;
    SBDel->setEnabled(selected_ >= 0);
    GBEdit->setVisible(selected_ >= 0);
    SBSave->setVisible(selected_ >= 0);
    SBSaveClose->setVisible(selected_ >= 0);
    if (selected_ >= 0)
        ShowShapeParm();
}

void TFr_AdvAddShapeForm::ShowShapeParm()
{
    const TAddShapeRec& s = shapes_[static_cast<size_t>(selected_)];
    loading_ = true;
    ShowStoredNumber(*EProtectElm, s.FProtectElm);
    ShowStoredNumber(*EProtectArt, s.FProtectArt);
    CBMainType->setCurrentIndex(s.FMainT != 0 ? 1 : 0);
    CBInterType->setCurrentIndex(std::clamp(s.FInterT + 1, 0, 2));
    ShowStoredNumber(*EDivisor, s.FMixSec);
    CBMixType->setCurrentIndex(std::clamp(s.FMixT, 0, 1));
    CBPromoType->setCurrentIndex(std::clamp(s.FPromoT + 1, 0, 2));
    CBPromoIn->setCurrentIndex(std::clamp(s.FPromoIn, 0, 5));
    CBShiftType->setCurrentIndex(std::clamp(s.FShiftT + 1, 0, 2));
    CBShiftIn->setCurrentIndex(std::clamp(s.FShiftIn, 0, 5));
    CBFidelity->setChecked(s.FFidelity);
    EOverTime->setValue(s.FOverTime);  // 0 counts as 1, and is saved so once edited
    TBPrecision->setValue(s.FPrecision);
    CBIgnoreMixIn->setChecked(s.FIgnMxIn);
    CBSort->setChecked(s.FSort);
    CBShiftPr->setChecked(s.FShiftPr);
    loading_ = false;
    KindChanged();
    // A name the list no longer offers (a group or category gone) is shown as such and kept
    // unless the user chooses another; none stands for the first item, any source.
    const auto select = [](QComboBox& box, const std::string& name) {
        ShowStoredItem(box, name.empty() ? box.itemText(0) : QString::fromStdString(name), {});
    };
    select(*CBMainParm, s.FMainC);
    select(*CBInterParm, s.FInterC);
    select(*CBMixParm, s.FMixC);
    select(*CBPromoParm, s.FPromoC);
    select(*CBShiftParm, s.FShiftC);
}

void TFr_AdvAddShapeForm::KindChanged()
{
    if (loading_)
        return;
    // The name chosen stays while the box offers its kind's names, or another kind's that
    // has it; else the first name.
    const auto fill = [this](QComboBox& names, int kind) {
        const bool sameKind = names.property(SourceKindProperty) == QVariant(kind);
        const QString chosen = StoredItem(names);
        names.clear();
        names.setProperty(SourceKindProperty, kind);
        names.setVisible(kind >= 0);
        if (kind < 0)
            return;
        for (const std::string& name : sources_[kind])
            names.addItem(QString::fromStdString(name));
        const bool keep = sameKind || names.findText(chosen, Qt::MatchExactly) >= 0;
        ShowStoredItem(names, keep ? chosen : names.itemText(0), {});
    };
    fill(*CBMainParm, KindOf(*CBMainType, false));
    fill(*CBInterParm, KindOf(*CBInterType, true));
    fill(*CBMixParm, KindOf(*CBMixType, false));
    fill(*CBPromoParm, KindOf(*CBPromoType, true));
    fill(*CBShiftParm, KindOf(*CBShiftType, true));
    CBPromoIn->setVisible(CBPromoParm->isVisibleTo(this));
    CBShiftIn->setVisible(CBShiftParm->isVisibleTo(this));
    const bool song = KindOf(*CBMainType, false) == AddSourceSong;
    EProtectArt->setVisible(song);
    LProtectArt->setVisible(song);
    if (!song)
        EProtectArt->setValue(0);
    const bool shift = KindOf(*CBShiftType, true) != AddSourceNone;
    CBFidelity->setVisible(shift);
    if (!shift)
        CBFidelity->setChecked(false);
    CBShiftPr->setVisible(shift && KindOf(*CBPromoType, true) != AddSourceNone &&
                          CBPromoIn->currentIndex() == CBShiftIn->currentIndex());
    GBReserv->setVisible(EDivisor->value() > 0);
}

TAddShapeRec TFr_AdvAddShapeForm::FromControls() const
{
    TAddShapeRec s = shapes_[static_cast<size_t>(selected_)];
    const auto name = [](const QComboBox& box) {
        return box.currentIndex() == 0 ? std::string() : StoredItem(box).toStdString();
    };
    s.FMainT = KindOf(*CBMainType, false);
    s.FMainC = name(*CBMainParm);
    s.FProtectElm = StoredNumber(*EProtectElm);
    s.FProtectArt = StoredNumber(*EProtectArt);
    s.FMixSec = StoredNumber(*EDivisor);
    s.FInterT = KindOf(*CBInterType, true);
    s.FInterC = name(*CBInterParm);
    s.FMixT = KindOf(*CBMixType, false);
    s.FMixC = name(*CBMixParm);
    s.FPromoT = KindOf(*CBPromoType, true);
    s.FPromoC = name(*CBPromoParm);
    s.FPromoIn = std::max(0, CBPromoIn->currentIndex());
    s.FShiftT = KindOf(*CBShiftType, true);
    s.FShiftC = name(*CBShiftParm);
    s.FFidelity = CBFidelity->isChecked();
    s.FShiftIn = std::max(0, CBShiftIn->currentIndex());
    s.FShiftPr = CBShiftPr->isVisibleTo(this) && CBShiftPr->isChecked();
    s.FOverTime = EOverTime->value();
    s.FSort = CBSort->isChecked();
    s.FPrecision = TBPrecision->value();
    s.FIgnMxIn = CBIgnoreMixIn->isChecked();
    NormalizeAddShape(s);
    return s;
}

bool TFr_AdvAddShapeForm::Save()
{
    if (selected_ < 0) {
        RuleError("Не указан редактируемый шаблон!");
        return false;
    }
    const TAddShapeRec shape = FromControls();
    if (const std::string problem = AddShapeProblem(shape); !problem.empty()) {
        RuleError(problem);
        return false;
    }
    WriteAddShape(shape);
    shapes_[static_cast<size_t>(selected_)] = shape;
    return true;
}

bool TFr_AdvAddShapeForm::AddShape(const std::string& name)
{
    if (name.empty())
        return false;
    for (const TAddShapeRec& shape : shapes_)
        if (SameText(shape.FName, name)) {
            RuleError("Шаблон " + name + " уже существует!");
            return false;
        }
    const TAddShapeRec shape = NewAddShape(name);
    if (const std::string problem = AddShapeProblem(shape); !problem.empty()) {
        RuleError(problem);
        return false;
    }
    WriteAddShape(shape);
    ReadShapes();
    SelectShape(name);
    return true;
}

void TFr_AdvAddShapeForm::SBAddClick()
{
    AddShape(Trim(InputTextDialog("", "Укажите название нового шаблона",
                                  static_cast<int>(AddShapeNameLength))));
}

void TFr_AdvAddShapeForm::SBDelClick()
{
    if (selected_ < 0)
        return;
    const std::string name = shapes_[static_cast<size_t>(selected_)].FName;
    if (const std::string use = AddShapeUse(name); !use.empty()) {
        RuleError(use);
        return;
    }
    if (!RuleConfirm("Вы действительно хотите удалить шаблон " + name + "?"))
        return;
    const int row = selected_;
    DeleteAddShape(name);
    ReadShapes();
    SelectDataRow(*ListShapes, std::min(row, static_cast<int>(shapes_.size()) - 1));
    ListShapesClick();
}

void ShowAddShapeEditor(const std::string& name)
{
    TFr_AdvAddShapeForm window;
    window.SelectShape(name);
    Dialogs().RunModal(window);
}
