/*
 * Edits which hours of the week a day part allows, as a grid of seven days by 24 hours.
 * ShowDayPartEditor loads the record into the global DayPartEdit and unpacks its masks into flags
 * before the window is shown. A double click or the right-button menu changes the flags, folds
 * them back into the masks and redraws. Saving passes the same record to StoreDayPart. Cell
 * colours come from the flags, the cell texts from ShowDayPart, so both rely on DayPartEdit being
 * current.
 */
#include "office/rotation/F_DayPartWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "office/rotation/F_DayPart.h"
#include "office/rotation/RotationGrid.h"
#include "office/shell/OfficeTDate.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

// One record shared by the loader, the drawing code and the edit handlers, so two editors open at
// once would overwrite each other's data.
TDayPartMask DayPartEdit;

namespace {
constexpr const char* kForbidden = "Х";  // the Cyrillic letter
}

TF_DayPart::TF_DayPart(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_DayPart");
    setWindowTitle("Редактор шаблона часов суток выхода песни");
    resize(900, 330);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel("Наименование шаблона", this));
    EName = new QLineEdit(this);
    EName->setObjectName("EName");
    name->addWidget(EName, 1);
    layout->addLayout(name);
    SGDPart = new TStringGrid(this);
    SGDPart->setObjectName("SGDPart");
    SGDPart->SetColCount(25);
    SGDPart->SetRowCount(8);
    SGDPart->SetFixedCols(1);
    SGDPart->SetFixedRows(1);
    SGDPart->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    SGDPart->SetDefaultColWidth(30);
    SGDPart->SetColWidths(0, 110);
    for (int h = 0; h < 24; ++h)
        SGDPart->SetCells(h + 1, 0, std::to_string(h));
    for (int d = 0; d < 7; ++d)
        SGDPart->SetCells(0, d + 1, DayName(d));
    // Mouse events of a scrolling widget arrive at its viewport, so a filter on the grid itself
    // would miss the right click.
    SGDPart->viewport()->installEventFilter(this);
    layout->addWidget(SGDPart, 1);
    layout->addWidget(new QLabel("Запреты выходов песни в часе обозначены \"Х\".\nГрупповое назначение выполняется правой кнопкой мыши", this));
    auto* buttons = new QHBoxLayout;
    BtnCancel = MakeRuleButton(this, "BtnCancel", "Отмена");
    BtnSave = MakeRuleButton(this, "BtnSave", "Сохранить шаблон");
    buttons->addStretch();
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnSave);
    layout->addLayout(buttons);
    PMenuGrp = new QMenu(this);
    PMenuGrp->addAction("Установить запрет", this, [this] { SetRegion(false); });
    PMenuGrp->addAction("Снять запрет", this, [this] { SetRegion(true); });
    SGDPart->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        if (col < 1 || row < 1)
            return;
        // Row 0 and column 0 are headings, hence the minus one: row 1, column 10 is Allowed[0][9],
        // hour 9 of the first day.
        const bool allowed = DayPartEdit.Allowed[row - 1][col - 1];
        const bool selected = (state & gdSelected) != 0;
        SGDPart->Canvas().Brush.Color = allowed ? (selected ? 0x00800000 : 0x00FFFFFF) : (selected ? 0x00000080 : 0x004040FF);
        SGDPart->Canvas().FillRect(rect);
        // White would vanish on the white fill of an allowed cell, but ShowDayPart leaves those
        // cells empty.
        SGDPart->Canvas().Font.Color = 0x00FFFFFF;
        SGDPart->Canvas().TextRect(rect, rect.Left + 10, rect.Top + 2, SGDPart->Cells(col, row));
    };
    connect(SGDPart, &TStringGrid::CellDoubleClicked, this, [this] { SGDPartDblClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TF_DayPart::ShowDayPart()
{
    EName->setText(QString::fromStdString(DayPartEdit.Name.str()));
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h)
            SGDPart->SetCells(h + 1, d + 1, DayPartEdit.Allowed[d][h] ? "" : kForbidden);
    SGDPart->update();
}

void TF_DayPart::SetRegion(bool allowed)
{
    const TGridRect r = SGDPart->Selection();
    // The bounds keep headings and out-of-range cells out of the flag array: a selection starting
    // at column 0 begins at column 1, and column 24 is the last, hour 23.
    for (int row = std::max(1, r.Top); row <= r.Bottom && row <= 7; ++row)
        for (int col = std::max(1, r.Left); col <= r.Right && col <= 24; ++col)
            DayPartEdit.Allowed[row - 1][col - 1] = allowed;
    DayPartFlagsToMasks(DayPartEdit);
    ShowDayPart();
}

void TF_DayPart::SGDPartDblClick()
{
    const int col = SGDPart->Col(), row = SGDPart->Row();
    if (col < 1 || row < 1)
        return;
    DayPartEdit.Allowed[row - 1][col - 1] = !DayPartEdit.Allowed[row - 1][col - 1];
    // Masks are what gets stored, so they are rebuilt after every flag change.
    DayPartFlagsToMasks(DayPartEdit);
    ShowDayPart();
}

void TF_DayPart::BtnSaveClick()
{
    DayPartFlagsToMasks(DayPartEdit);
    // When storing fails the dialog stays open with the edits intact, so the user can try again or
    // cancel.
    if (StoreDayPart(DayPartEdit))
        done(mrOk);
}

bool TF_DayPart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGDPart->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            PMenuGrp->popup(mouse->globalPosition().toPoint());
            // Swallowing the press keeps it from the grid, which therefore can't change the
            // selection that SetRegion is about to read.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowDayPartEditor(const std::string& name)
{
    TF_DayPart window;
    // The reset drops what the previous editing left behind. The name must be set before
    // ReadDayPart, which has nothing else in the record to go by, and the flags must be unpacked
    // before ShowDayPart reads them.
    DayPartEdit = TDayPartMask{};
    DayPartEdit.Name = name;
    ReadDayPart(DayPartEdit);
    DayPartMasksToFlags(DayPartEdit);
    window.ShowDayPart();
    Dialogs().RunModal(window);
}
