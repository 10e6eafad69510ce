/*
 * Lets the user narrow a grid by row colour and hour, and keep such choices as named templates.
 * The state lives twice, in Filters and in the check boxes: ShowFilters copies it to the widgets
 * and TakeChecks copies it back, so each handler must call them in the right order or one side
 * overwrites the other. Accepted changes reach the grid through the apply_ callback, which
 * SBFilterSetClick calls after Filters has raised no objection.
 */
#include "office/minilists/GridFilterPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/minilists/MinilistDialogs.h"
#include "office/shell/FDialog.h"

namespace {

QListWidget* NewCheckList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    return list;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption,
                       const char* hint = nullptr)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    if (hint)
        button->setToolTip(hint);
    return button;
}

// Stops at the shorter of the two, so surplus items keep their state and surplus checks are
// ignored.
void SetChecks(QListWidget& list, const std::vector<bool>& checks)
{
    for (int i = 0; i < list.count() && i < static_cast<int>(checks.size()); ++i)
        list.item(i)->setCheckState(checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

std::vector<bool> Checks(const QListWidget& list)
{
    std::vector<bool> checks;
    for (int i = 0; i < list.count(); ++i)
        checks.push_back(list.item(i)->checkState() == Qt::Checked);
    return checks;
}

}  // namespace

// SBShowFilters is a child of the parent, not of the panel; otherwise it would vanish with the
// hidden panel and nothing could open it again.
TGridFilterPanel::TGridFilterPanel(QWidget* parent, std::function<void()> apply)
    : QWidget(parent), apply_(std::move(apply))
{
    setObjectName("PanFilters");
    SBShowFilters = NewButton(parent, "SBShowFilters", ">>", "Показать фильтры");
    SBShowFilters->setFixedWidth(28);
    RXFColor = NewCheckList(this, "RXFColor");
    RXFClock = NewCheckList(this, "RXFClock");
    // The 24 hours in two columns of twelve.
    RXFClock->setFlow(QListView::TopToBottom);
    RXFClock->setWrapping(true);
    RXFClock->setGridSize(QSize(44, 18));
    // Twelve rows of 18 pixels plus 6 spare make 222, so wrapping starts the second column at hour
    // 12.
    RXFClock->setFixedHeight(12 * 18 + 6);
    // The row number is the hour, which lets Checks and SetChecks match HourShown by index alone.
    for (int h = 0; h < 24; ++h) {
        auto* item = new QListWidgetItem(QString::asprintf("%02d", h), RXFClock);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    LBShape = new QListWidget(this);
    LBShape->setObjectName("LBShape");
    SBAllColor = NewButton(this, "SBAllColor", "Все");
    SBAllClock = NewButton(this, "SBAllClock", "Все", "Установить просмотр всех часов");
    SBColorSet = NewButton(this, "SBColorSet", "OK");
    SBClockSet = NewButton(this, "SBClockSet", "OK");
    SBPlusShap = NewButton(this, "SBPlusShap", "+", "Создать шаблон");
    SBSaveShap = NewButton(this, "SBSaveShap", "S", "Сохранить шаблон");
    SbDelShap = NewButton(this, "SbDelShap", "-", "Удалить шаблон");

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel("Цвета", this), 0, 0, 1, 2);
    layout->addWidget(RXFColor, 1, 0, 1, 2);
    layout->addWidget(SBAllColor, 2, 0);
    layout->addWidget(SBColorSet, 2, 1);
    layout->addWidget(new QLabel("Часы", this), 0, 2, 1, 2);
    layout->addWidget(RXFClock, 1, 2, 1, 2);
    layout->addWidget(SBAllClock, 2, 2);
    layout->addWidget(SBClockSet, 2, 3);
    layout->addWidget(new QLabel("Шаблоны", this), 3, 0, 1, 4);
    layout->addWidget(LBShape, 4, 0, 1, 4);
    auto* shapes = new QHBoxLayout;
    for (QPushButton* button : {SBPlusShap, SBSaveShap, SbDelShap})
        shapes->addWidget(button);
    layout->addLayout(shapes, 5, 0, 1, 4);
    setFixedWidth(200);
    // An explicit hide keeps the panel closed when the parent is shown, matching the ">>" caption.
    hide();

    connect(SBShowFilters, &QPushButton::clicked, this, [this] { SBShowFiltersClick(); });
    for (QPushButton* ok : {SBColorSet, SBClockSet})
        connect(ok, &QPushButton::clicked, this, [this] { SBFilterSetClick(); });
    // Changes just the check boxes; Filters and the grid follow when OK is pressed.
    connect(SBAllColor, &QPushButton::clicked, this, [this] {
        std::vector<bool> checks = Checks(*RXFColor);
        TGridFilters::SelectTotal(checks);
        SetChecks(*RXFColor, checks);
    });
    connect(SBAllClock, &QPushButton::clicked, this, [this] {
        std::vector<bool> checks = Checks(*RXFClock);
        TGridFilters::SelectTotal(checks);
        SetChecks(*RXFClock, checks);
    });
    connect(SBPlusShap, &QPushButton::clicked, this, [this] { SBPlusShapClick(); });
    connect(SBSaveShap, &QPushButton::clicked, this, [this] { SBSaveShapClick(); });
    connect(SbDelShap, &QPushButton::clicked, this, [this] { SbDelShapClick(); });
    connect(LBShape, &QListWidget::itemClicked, this, [this] { LBShapeClick(); });
}

// The returned row has no parent yet, so the caller must install it in a layout or widget. The
// grid takes all the spare width.
QHBoxLayout* TGridFilterPanel::Beside(QWidget* grid)
{
    auto* row = new QHBoxLayout;
    row->addWidget(grid, 1);
    row->addWidget(SBShowFilters, 0, Qt::AlignTop);
    row->addWidget(this);
    return row;
}

// Rebuilds the colour list from Filters, discarding ticks that TakeChecks has not yet collected.
// Items follow the order of Colors, so their indexes also fit ColorShown.
void TGridFilterPanel::ShowFilters()
{
    RXFColor->clear();
    for (size_t i = 0; i < Filters.Colors.size(); ++i) {
        // Only the colour: a filled rectangle without text.
        auto* item = new QListWidgetItem(RXFColor);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const int32_t c = Filters.Colors[i];
        // Red sits in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
        item->setBackground(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        item->setCheckState(Filters.ColorShown[i] ? Qt::Checked : Qt::Unchecked);
    }
    SetChecks(*RXFClock, Filters.HourShown);
}

void TGridFilterPanel::TakeChecks()
{
    Filters.ColorShown = Checks(*RXFColor);
    Filters.HourShown = Checks(*RXFClock);
}

// The widgets are refreshed before a possible close, because closing reads the ticks back into
// Filters. With no colours the button is disabled, so an open panel is closed here while that is
// still possible.
void TGridFilterPanel::LoadColors(std::vector<int32_t> colors)
{
    Filters.LoadColors(std::move(colors));
    ShowFilters();
    SBShowFilters->setEnabled(!Filters.Colors.empty());
    if (!SBShowFilters->isEnabled() && isVisibleTo(parentWidget()))
        SBShowFiltersClick();
}

void TGridFilterPanel::SBShowFiltersClick()
{
    // Asks whether the panel itself is open, which holds even while the parent window is not on
    // screen.
    if (isVisibleTo(parentWidget())) {
        hide();
        SBShowFilters->setText(">>");
        CloseColors();
    } else {
        show();
        SBShowFilters->setText("<<");
        LoadShapeFilters();
    }
}

// Runs when the panel closes. If ShowAll returns false, nothing is applied and no message appears.
void TGridFilterPanel::CloseColors()
{
    TakeChecks();
    if (!Filters.ShowAll())
        return;
    // Must precede SBFilterSetClick, which collects the ticks again and would otherwise put the
    // old choice back into Filters.
    ShowFilters();
    SBFilterSetClick();
    MinilistMessage("Фильтры отключены. Полный просмотр!", mtInformation, mbOKOnly);
}

// On an error text from CheckFullBlock the user sees the message and apply_ is not called, though
// Filters already holds the new ticks.
void TGridFilterPanel::SBFilterSetClick()
{
    TakeChecks();
    if (const std::string error = Filters.CheckFullBlock(); !error.empty()) {
        MinilistMessage(error, mtError, mbOKOnly);
        return;
    }
    apply_();
}

// Clearing the list also drops the current item, which saving and deleting need.
void TGridFilterPanel::LoadShapeFilters()
{
    LBShape->clear();
    for (const std::string& name : Filters.LoadShapeFilters())
        LBShape->addItem(QString::fromStdString(name));
}

void TGridFilterPanel::SBPlusShapClick()
{
    const std::string name = InputTextDialog("", "Введите имя шаблона", 0);
    if (name.empty())
        return;
    // Collects the ticks as they stand, so a template can be made from a choice not yet confirmed
    // with OK.
    TakeChecks();
    if (const std::string error = Filters.NewShapeFilter(name); !error.empty()) {
        MinilistMessage(error, mtError, mbOKOnly);
        return;
    }
    LoadShapeFilters();
}

// Overwrites the current template with the present ticks; without a current item it does nothing.
void TGridFilterPanel::SBSaveShapClick()
{
    if (!LBShape->currentItem())
        return;
    TakeChecks();
    Filters.WriteShapeFilters(LBShape->currentItem()->text().toStdString());
}

void TGridFilterPanel::SbDelShapClick()
{
    // The current item is tested first, so no question is asked when there is nothing to delete.
    if (!LBShape->currentItem() ||
        MinilistMessage("Удалить этот шаблон ?", mtConfirmation, mbYesNo) != mrYes)
        return;
    Filters.DeleteShapeFilter(LBShape->currentItem()->text().toStdString());
    LoadShapeFilters();
}

// The template goes to Filters, then to the check boxes, and SBFilterSetClick reads them back
// before applying. Skipping ShowFilters would let the former ticks replace the template.
void TGridFilterPanel::LBShapeClick()
{
    if (!LBShape->currentItem())
        return;
    Filters.UseShapeFilter(LBShape->currentItem()->text().toStdString());
    ShowFilters();
    SBFilterSetClick();
}
