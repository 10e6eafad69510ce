/*
 * Collects the settings for creating many advertising blocks at once and hands them over as one
 * action. The controls hold most of the choices; the colour and the templates of the special modes
 * live in members, because one box shows the template of only one mode at a time. Bulk gathers all
 * of it when the user presses the create button, and CreateAdvNetBlocks does the work. The
 * template lists are read again after the template editor closes, with loading_ keeping that
 * refill from being taken for the user's choice.
 */
#include "office/advertising/EAdsBlk.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "office/advertising/AdvWidgets.h"
#include "office/advertising/FrAdvShape.h"
#include "office/minilists/MinilistModel.h"
#include "office/rotation/RotationGrid.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DisabledWhile.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"

namespace {

QSpinBox* NewSpin(QWidget* parent, const char* name, int max, int step, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The range starts at 0, so max is the last hour, minute or second allowed. The step affects
    // the arrows only; with a step of 5 a minute such as 7 can still be typed.
    spin->setRange(0, max);
    spin->setSingleStep(step);
    spin->setValue(value);
    return spin;
}

QString ModeCaption(size_t mode)
{
    // The caption is passed with its length, so no terminating zero is relied on.
    return QString::fromUtf8(SpecialModes[mode].Caption.data(),
                             static_cast<qsizetype>(SpecialModes[mode].Caption.size()));
}

}  // namespace

TEAdsBlkForm::TEAdsBlkForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("EAdsBlkForm");
    setWindowTitle(QString::fromUtf8("Создание рекламной сетки"));
    // The defaults 0 and 23 cover the whole day.
    SEFirst = NewSpin(this, "SEFirst", 23, 1, 0);
    SELast = NewSpin(this, "SELast", 23, 1, 23);
    SEMinute = NewSpin(this, "SEMinute", 59, 5, 0);
    SESecond = NewSpin(this, "SESecond", 59, 5, 0);
    SBColor = NewAdvButton(this, "SBColor", "Установить цвет Блоков");
    auto* times = new QFormLayout;
    times->addRow(QString::fromUtf8("Начиная\r\nс часа"), SEFirst);
    times->addRow(QString::fromUtf8("Заканчивая\r\nчасом"), SELast);
    times->addRow(QString::fromUtf8("В минуту \r\nчаса"), SEMinute);
    times->addRow(QString::fromUtf8("В секунду\r\nминуты"), SESecond);
    times->addRow(SBColor);

    auto* days = new QGroupBox(QString::fromUtf8(" Дни недели "), this);
    CLDays = new QListWidget(days);
    CLDays->setObjectName("CLDays");
    // The row number becomes the day's bit in Bulk, so the rows must stay in this order.
    for (int day = 0; day < 7; ++day) {
        auto* item = new QListWidgetItem(QString::fromStdString(DayName(day)), CLDays);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    (new QVBoxLayout(days))->addWidget(CLDays);

    auto* shapeBox = new QGroupBox(QString::fromUtf8(" Шаблон"), this);
    LBShapes = new QListWidget(shapeBox);
    LBShapes->setObjectName("LBShapes");
    SBEditShape = NewAdvButton(shapeBox, "SBEditShape", "Редактировать шаблон");
    auto* shapeLayout = new QVBoxLayout(shapeBox);
    shapeLayout->addWidget(LBShapes);
    shapeLayout->addWidget(SBEditShape);

    auto* modes = new QGroupBox(QString::fromUtf8("Шаблон блока при других режимах"), this);
    CBMode = new QComboBox(modes);
    CBMode->setObjectName("CBMode");
    // Starts at 1 because mode 0 takes the template chosen in LBShapes. A row of CBMode is
    // therefore one less than its mode, hence the + 1 wherever modeShapes_ is indexed.
    for (size_t m = 1; m < SpecialModes.size(); ++m)
        CBMode->addItem(ModeCaption(m));
    CBModeShape = new QComboBox(modes);
    CBModeShape->setObjectName("CBModeShape");
    auto* modesLayout = new QFormLayout(modes);
    modesLayout->addRow(QString::fromUtf8("Режим"), CBMode);
    modesLayout->addRow(QString::fromUtf8("Шаблон"), CBModeShape);

    auto* write =
        new QGroupBox(QString::fromUtf8("Управление созданием и замены параметров блоков"), this);
    RGWrite = new QButtonGroup(write);
    auto* writeLayout = new QVBoxLayout(write);
    const char* const writeModes[] = {"Заменять на указанные, создавать новые",
                                      "Создать новые, старые блоки оставить",
                                      "Только заменить шаблон и цвет, не создавать"};
    // The button id is passed on as the bulk action's Mode, so the order of these captions carries
    // meaning.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(writeModes[i]), write);
        radio->setObjectName(QString("RBWrite%1").arg(i));
        RGWrite->addButton(radio, i);
        writeLayout->addWidget(radio);
    }
    // With one button checked from the start the exclusive group has a choice at all times, and
    // checkedId() does not return -1.
    RGWrite->button(0)->setChecked(true);

    SBCreate = NewAdvButton(this, "SBCreate", "Создать блоки");
    SBClose = NewAdvButton(this, "SBClose", "Закрыть");
    auto* top = new QHBoxLayout;
    top->addLayout(times);
    top->addWidget(days);
    top->addWidget(shapeBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SBCreate);
    buttons->addWidget(SBClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(modes);
    layout->addWidget(write);
    layout->addLayout(buttons);

    SetColor(static_cast<int32_t>(RandomColor()));
    // Needs both mode boxes, so it comes after they are built; it runs before the signals are
    // connected.
    ReloadShapes();
    connect(SBColor, &QPushButton::clicked, this, [this] {
        TColor color = static_cast<TColor>(color_);
        // The dialog gets the current colour and changes the local copy; the form takes it over
        // only on acceptance.
        if (ChooseRuleColor(color))
            SetColor(static_cast<int32_t>(color));
    });
    connect(CBMode, &QComboBox::currentIndexChanged, this, [this] { ShowModeShape(); });
    // Stores the template for the mode shown in CBMode: with its first row current, slot 1 is
    // written. Row 0 means no template and is stored as an empty text.
    connect(CBModeShape, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (loading_)
            return;
        modeShapes_[static_cast<size_t>(CBMode->currentIndex() + 1)] =
            index > 0 ? CBModeShape->itemText(index).toStdString() : std::string();
    });
    connect(SBEditShape, &QPushButton::clicked, this, &TEAdsBlkForm::SBEditShapeClick);
    connect(SBCreate, &QPushButton::clicked, this, &TEAdsBlkForm::SBCreateClick);
    connect(SBClose, &QPushButton::clicked, this, &QDialog::reject);
}

// The one place that sets color_, so the button's look and the value given to Bulk stay equal. The
// text colour is picked to contrast with the background.
void TEAdsBlkForm::SetColor(int32_t color)
{
    color_ = color;
    const QColor back = ToQColor(static_cast<TColor>(color));
    const QColor text = ToQColor(ContrastTextColor(static_cast<TColor>(color)));
    SBColor->setStyleSheet(QString("background: %1; color: %2;").arg(back.name(), text.name()));
}

void TEAdsBlkForm::ReloadShapes()
{
    const QListWidgetItem* item = LBShapes->currentItem();
    // Copied as text, because clear() below deletes the item.
    const QString chosen = item ? item->text() : QString();
    LoadAdvShapes(shapes_);
    // Clearing and filling CBModeShape changes its index, and the handler would otherwise
    // overwrite the current mode's template.
    loading_ = true;
    LBShapes->clear();
    CBModeShape->clear();
    // This extra first row puts template i of shapes_ at row i + 1.
    CBModeShape->addItem(QString::fromUtf8("= Не указано ="));
    for (const TAdvShapeRec& shape : shapes_) {
        LBShapes->addItem(QString::fromStdString(shape.FName));
        CBModeShape->addItem(QString::fromStdString(shape.FName));
    }
    const QList<QListWidgetItem*> found = LBShapes->findItems(chosen, Qt::MatchExactly);
    if (!chosen.isEmpty() && !found.isEmpty())
        LBShapes->setCurrentItem(found.front());
    // A template deleted or renamed in the editor leaves its old name here; the name is dropped so
    // that the action does not carry it.
    for (std::string& name : modeShapes_)
        if (FindAdvShape(shapes_, name) < 0)
            name.clear();
    loading_ = false;
    // ShowModeShape sets and clears loading_ itself, so it has to come after the refill is
    // finished.
    ShowModeShape();
}

void TEAdsBlkForm::ShowModeShape()
{
    loading_ = true;
    // The + 1 steps over the "not set" row: template 2 is row 3, and a search result of -1 selects
    // row 0. The flag keeps this from being stored as a choice.
    CBModeShape->setCurrentIndex(
        FindAdvShape(shapes_, modeShapes_[static_cast<size_t>(CBMode->currentIndex() + 1)]) + 1);
    loading_ = false;
}

// Reads the controls without changing anything, so it can be called at any time.
TAdvNetBulk TEAdsBlkForm::Bulk() const
{
    TAdvNetBulk bulk;
    bulk.FirstHour = SEFirst->value();
    bulk.LastHour = SELast->value();
    bulk.Minute = SEMinute->value();
    bulk.Second = SESecond->value();
    bulk.Days = 0;
    // Row n sets bit n: all seven days give 127, the first and the last alone give 1 + 64 = 65.
    for (int day = 0; day < CLDays->count(); ++day)
        if (CLDays->item(day)->checkState() == Qt::Checked)
            bulk.Days |= 1 << day;
    bulk.Color = color_;
    const QListWidgetItem* item = LBShapes->currentItem();
    // With no template selected the text is empty; whether that is acceptable is left to
    // CreateAdvNetBlocks.
    bulk.Shape = item ? item->text().toStdString() : std::string();
    bulk.ModeShapes = modeShapes_;
    // Slot 0 stands for mode 0, whose template is already in Shape, so it is sent empty.
    bulk.ModeShapes[0].clear();
    bulk.Mode = RGWrite->checkedId();
    return bulk;
}

// The templates go along with the choices because the action names them only by text. A filled
// Problem is shown as an error, otherwise the result is reported; the dialog stays open in both
// cases.
void TEAdsBlkForm::SBCreateClick()
{
    const TAdvNetBulkResult result = CreateAdvNetBlocks(Bulk(), shapes_);
    if (!result.Problem.empty())
        RuleError(result.Problem);
    else
        DataBaseMessage(BulkResultText(result), mtInformation, mbOKOnly);
}

void TEAdsBlkForm::SBEditShapeClick()
{
    const QListWidgetItem* item = LBShapes->currentItem();
    {
        // The inner block ends the disabling before the lists are reloaded, so the button works
        // again by then.
        const TDisabledWhile editing(*SBEditShape);
        ShowAdvShapeEditor(item ? item->text().toStdString() : std::string());
    }
    // Runs after the editor returns, whatever was done there, and keeps the selection if a
    // template of that name is still found.
    ReloadShapes();
}

void ShowAdsBlockCreator()
{
    // Lives on the stack: RunModal returns when the dialog closes, and the choices are lost with
    // the form.
    TEAdsBlkForm form;
    Dialogs().RunModal(form);
}
