/*
 * Runs the page where day templates are edited: templates on the left, the 24 hours of the chosen
 * one in the middle, the music hours to choose from on the right. Choosing a template copies its
 * hours from the table into the middle grid; a double click, the Delete key or the fill button
 * writes to the table through the functions of Fr_Pattern.h. After each attempted edit the page
 * reads the table again. The name in pattern_ carries the selection across refills of the template
 * grid.
 */
#include "office/rotation/Fr_PatternWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/rotation/FCalcPatternWindow.h"
#include "office/rotation/RotationGrid.h"
#include "office/shell/FDialog.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

// Two digits are kept for both numbers: hour 9 gives "09 - 10". The remainder by 100 stops a
// larger number from widening the text.
std::string HourRangeText(int hour)
{
    char text[32];
    std::snprintf(text, sizeof text, "%2.2d - %2.2d", hour % 100, (hour + 1) % 100);
    return text;
}

TFR_Pattern::TFR_Pattern(QWidget* parent) : QWidget(parent)
{
    setObjectName("FR_Pattern");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    SGPattern = MakeListGrid(this, "SGPattern", {"Наименование шаблона суток"});
    left->addWidget(SGPattern, 1);
    auto* buttons = new QHBoxLayout;
    SBAdd = MakeRuleButton(this, "SBAdd", "Добавить");
    SBDel = MakeRuleButton(this, "SBDel", "Удалить");
    buttons->addWidget(SBAdd);
    buttons->addWidget(SBDel);
    left->addLayout(buttons);
    SBCalc = MakeRuleButton(this, "SBCalc", "Расчет ротации в сутках без учета защиты");
    left->addWidget(SBCalc);
    layout->addLayout(left, 4);
    auto* centre = new QVBoxLayout;
    SGDay = MakeListGrid(this, "SGDay", {"Час суток", "Музыкальный час"});
    // Row 0 is the heading, so 24 hours need 25 rows and hour h stands in row h + 1; SetHour
    // subtracts that 1 again.
    SGDay->SetRowCount(25);
    for (int h = 0; h < 24; ++h)
        SGDay->SetCells(0, h + 1, HourRangeText(h));
    SGDay->installEventFilter(this);
    centre->addWidget(SGDay, 1);
    SBAllHour = MakeRuleButton(this, "SBAllHour", "Назначить на пустые часы");
    centre->addWidget(SBAllHour);
    layout->addLayout(centre, 5);
    SGHour = MakeListGrid(this, "SGHour", {"Цвет", "Музыкальный час"});
    layout->addWidget(SGHour, 3);

    PaintColorColumn(*SGDay, 0, [this](int row) { return HourColor(SGDay->Cells(1, row)); });
    PaintColorColumn(*SGHour, 0, [this](int row) {
        return row - 1 < int(hours_.size()) ? hours_[size_t(row - 1)].Color : TColor(-1);
    });
    SGHour->SetColWidths(0, 40);
    KeepColPercents(*SGHour, {0, 100});
    KeepColPercents(*SGPattern, {100});
    KeepColPercents(*SGDay, {0, 100});
    connect(SGPattern, &TStringGrid::SelectionChanged, this, [this] { SGPatternClick(); });
    connect(SGHour, &TStringGrid::CellDoubleClicked, this, [this] { SGHourDblClick(); });
    // A double click in either grid does the same: the hour selected in SGHour goes to the row
    // selected in SGDay.
    connect(SGDay, &TStringGrid::CellDoubleClicked, this, [this] { SGHourDblClick(); });
    connect(SBAdd, &QPushButton::clicked, this, [this] { SBAddClick(); });
    connect(SBDel, &QPushButton::clicked, this, [this] { SBDelClick(); });
    connect(SBAllHour, &QPushButton::clicked, this, [this] { SBAllHourClick(); });
    connect(SBCalc, &QPushButton::clicked, this, [this] { SBCalcClick(); });
}

// TColor(-1) means that no loaded music hour has this name; SGHourDblClick also uses it to refuse
// an unknown name.
TColor TFR_Pattern::HourColor(const std::string& name) const
{
    for (const THourName& h : hours_)
        if (h.Name == name)
            return h.Color;
    return TColor(-1);
}

void TFR_Pattern::Init() { pattern_.clear(); }

void TFR_Pattern::ViewAll()
{
    ViewListHour();
    ViewPatterns();
}

void TFR_Pattern::ViewListHour()
{
    hours_ = ReadHours();
    std::vector<std::string> names;
    for (const THourName& h : hours_)
        names.push_back(h.Name);
    // Remembered by text, not by row number, as the new list may put the same name in another row.
    const std::string selected = SelectedCell(*SGHour, 1);
    FillGridColumn(*SGHour, 1, names);
    SelectGridText(*SGHour, 1, selected);
}

void TFR_Pattern::ViewPatterns()
{
    {
        // Without the block, refilling could report a selection change and SGPatternClick would
        // overwrite pattern_ before SelectGridText has used it. The click handler is called once
        // by hand afterwards.
        QSignalBlocker block(SGPattern);
        FillGridColumn(*SGPattern, 0, ReadPatternNames());
        SelectGridText(*SGPattern, 0, pattern_);
    }
    SGPatternClick();
}

void TFR_Pattern::SGPatternClick()
{
    const std::string name = SelectedCell(*SGPattern, 0);
    if (name.empty())
        return;
    pattern_ = name;
    day_ = ReadPatternHours(pattern_);
    for (int h = 0; h < 24; ++h)
        SGDay->SetCells(1, h + 1, day_[size_t(h)]);
}

void TFR_Pattern::SetHour(const std::string& musicHour)
{
    // The heading row gives -1 here and is refused below.
    const int hour = SGDay->Row() - 1;
    if (pattern_.empty() || hour < 0)
        return;
    if (SetPatternHour(pattern_, hour, musicHour))
        day_[size_t(hour)] = musicHour;
    // Read back from the table whether or not the change was accepted, so the grid shows what is
    // stored.
    SGPatternClick();
}

void TFR_Pattern::SGHourDblClick()
{
    const std::string name = SelectedCell(*SGHour, 1);
    if (!name.empty() && HourColor(name) != TColor(-1))
        SetHour(name);
}

void TFR_Pattern::SBAllHourClick()
{
    const std::string name = SelectedCell(*SGHour, 1);
    if (name.empty() || pattern_.empty())
        return;
    FillEmptyHours(pattern_, name);
    SGPatternClick();
}

void TFR_Pattern::SBAddClick()
{
    std::string created;
    // pattern_ is changed before the refill, so ViewPatterns selects the new template.
    if (NewPattern(InputTextDialog("", "Укажите имя нового шаблона суток", 0), created))
        pattern_ = created;
    ViewPatterns();
}

void TFR_Pattern::SBDelClick()
{
    const std::string name = SelectedCell(*SGPattern, 0);
    // The remembered name is dropped after a successful deletion; a refused one keeps the template
    // selected.
    if (!name.empty() && DeletePattern(name) && name == pattern_)
        pattern_.clear();
    ViewPatterns();
}

void TFR_Pattern::SBCalcClick()
{
    const std::string name = SelectedCell(*SGPattern, 0);
    if (!name.empty())
        ShowRotationEstimate(name);
}

bool TFR_Pattern::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGDay && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        SetHour("");
        // True ends the handling of the key, so the grid does not get it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
