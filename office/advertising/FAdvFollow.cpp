/*
 * Lets the user rearrange the spot types of a block, held as one packed number, by buttons or by
 * dragging rows. Both ways end in MoveData, which changes order_ and has ShowByType refill the
 * grid from it. Turns count from 0 and grid rows from 1, below the header, so the code keeps
 * converting between them. The dialog works on its own copy, which ShowAdvFollow hands back only
 * on acceptance, while colours are stored as soon as they are chosen.
 */
#include "office/advertising/FAdvFollow.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/rotation/RotationGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ZM_Grids.h"
#include "shared/station/AdvFollow.h"

TFAdvFollow::TFAdvFollow(int order, QWidget* parent) : QDialog(parent), order_(order)
{
    setObjectName("FAdvFollow");
    setWindowTitle(QString::fromUtf8("Последовательность в блоке"));
    SG = NewAdvGrid(this, "SG", {"№", "Наименование"});
    SG->SetColWidths(0, 21);
    SG->SetColWidths(1, 253);
    SG->SetDefaultRowHeight(20);
    SG->SetRowCount(5);
    SG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without scroll bars the fixed size has to hold the header and all four turns: 5 * 21 + 4 =
    // 109 pixels for rows set to 20.
    SG->setFixedSize(21 + 253 + 8, 5 * 21 + 4);
    SG->setToolTip(QString::fromUtf8(
        "Переместите типы блоков в нужную последовательность.\r\nДвойной клик - изменить цвет."));
    // Qt delivers the mouse events of a scrolling widget to its viewport, so the filter sits there
    // and not on the grid.
    SG->viewport()->installEventFilter(this);
    SBUp = new QPushButton(QString::fromUtf8("▲"), this);
    SBUp->setObjectName("SBUp");
    SBDown = new QPushButton(QString::fromUtf8("▼"), this);
    SBDown->setObjectName("SBDown");
    SBSave = new QPushButton(QString::fromUtf8("Сохранить"), this);
    SBSave->setObjectName("SBSave");
    SBClose = new QPushButton(QString::fromUtf8("Закрыть"), this);
    SBClose->setObjectName("SBClose");

    auto* arrows = new QVBoxLayout;
    arrows->addWidget(SBUp);
    arrows->addWidget(SBDown);
    arrows->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(SG);
    top->addLayout(arrows);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SBSave);
    buttons->addWidget(SBClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    SG->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState) {
        if (row == 0) {
            GridDrawCellDefault(*SG, col, row, rect, 0.8, 0, 2);
            return;
        }
        // The colour comes from order_ and the text from the cells, so the two agree only if
        // ShowByType follows each change of order_.
        const int type = GetFollowType(order_, row - 1);
        const TColor color = GetAdvTypeColor(type);
        TCanvas& canvas = SG->Canvas();
        canvas.Brush.Color = color;
        canvas.FillRect(rect);
        canvas.Font.Color = ContrastTextColor(color);
        canvas.Font.Style = row == SG->Row() ? fsBold : 0;
        // A clear brush keeps the text from painting over the row colour; brush and font style are
        // put back afterwards because the next cell uses the same canvas.
        canvas.Brush.Style = bsClear;
        std::string text = SG->Cells(col, row);
        if (col == 1 && row == SG->Row())
            text = ">>> " + text + " <<<";
        canvas.TextOut(rect.Left, rect.Top + 2, text);
        canvas.Brush.Style = bsSolid;
        canvas.Font.Style = 0;
    };
    connect(SG, &TStringGrid::SelectionChanged, this, [this] {
        UpdateButtons();
        SG->viewport()->update();
    });
    connect(SG, &TStringGrid::CellDoubleClicked, this, [this](int, int row) {
        // Keeps the next button press from starting a drag; that press clears the flag again.
        noDrag_ = true;
        if (row >= 1)
            ChangeColor(row - 1);
    });
    connect(SBUp, &QPushButton::clicked, this, &TFAdvFollow::SBUpClick);
    connect(SBDown, &QPushButton::clicked, this, &TFAdvFollow::SBDownClick);
    connect(SBSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(SBClose, &QPushButton::clicked, this, &QDialog::reject);
    // Selects turn 0 before the first fill, so the buttons start with up disabled and down
    // enabled.
    SG->SetRow(1);
    ShowByType();
}

int TFAdvFollow::Position() const
{
    // The header row gives -1, which UpdateButtons and both arrow handlers treat as no turn.
    return SG->Row() - 1;
}

void TFAdvFollow::ShowByType()
{
    for (int n = 0; n < AdvRollTypeCount; ++n) {
        SG->SetCells(0, n + 1, std::to_string(n + 1));
        SG->SetCells(1, n + 1, GetAdvTypeFullName(GetFollowType(order_, n)));
    }
    UpdateButtons();
    SG->viewport()->update();
}

void TFAdvFollow::UpdateButtons()
{
    SBUp->setEnabled(Position() > 0);
    SBDown->setEnabled(Position() >= 0 && Position() < AdvRollTypeCount - 1);
}

void TFAdvFollow::MoveData(int from, int to)
{
    // A plain click arrives here as a drag onto its own row and changes nothing.
    if (from == to)
        return;
    order_ = MoveFollow(order_, from, to);
    ShowByType();
}

void TFAdvFollow::SBUpClick()
{
    const int p = Position();
    if (p <= 0)
        return;
    MoveData(p, p - 1);
    // The selection follows the moved type: from row 3, p is 2, the type goes to turn 1, and turn
    // 1 is row 2, which equals p.
    SG->SetRow(p);
    UpdateButtons();
}

void TFAdvFollow::SBDownClick()
{
    const int p = Position();
    // Turn 3 is the last and cannot go further down.
    if (p < 0 || p > 2)
        return;
    MoveData(p, p + 1);
    // From row 2, p is 1, the type goes to turn 2, and turn 2 is row 3, which is p + 2.
    SG->SetRow(p + 2);
    UpdateButtons();
}

void TFAdvFollow::ChangeColor(int position)
{
    // The colour belongs to the type and not to the turn, so it moves along with the type.
    const int type = GetFollowType(order_, position);
    TColor color = GetAdvTypeColor(type);
    if (!ChooseRuleColor(color))
        return;
    SetAdvTypeColor(type, color);
    // Stored at once, so closing the dialog without saving the order does not bring the old colour
    // back.
    SaveAdvTypeColors();
    SG->viewport()->update();
}

bool TFAdvFollow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SG->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                      event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1;
        int row = -1;
        const QPoint at = mouse->position().toPoint();
        SG->MouseToCell(at.x(), at.y(), col, row);
        if (event->type() == QEvent::MouseButtonPress) {
            // A press on the header or outside the rows records -1, and the release that follows
            // then moves nothing.
            dragFrom_ = noDrag_ || row < 1 ? -1 : row - 1;
            noDrag_ = false;
        } else if (dragFrom_ >= 0 && row >= 1) {
            const int from = dragFrom_;
            dragFrom_ = -1;
            // The target row is selected first, so the refill in MoveData sets the buttons for the
            // type's new place.
            SG->SetRow(row);
            MoveData(from, row - 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAdvFollow(int& order)
{
    TFAdvFollow window(order);
    // Any other way of closing leaves the caller's order as it was.
    if (Dialogs().RunModal(window) == mrOk)
        order = window.Order();
}
