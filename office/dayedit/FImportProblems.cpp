/*
 * Shows the failed entries of an import in a two-column grid inside a modal window. The
 * constructor fills the grid once; after that only the column widths change, through an event
 * filter on the grid's viewport.
 */
#include "office/dayedit/FImportProblems.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Grids.h"
#include "shared/Engine.h"

TFR_ImportProblems::TFR_ImportProblems(const std::vector<TImportProblem>& problems, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FR_ImportProblems");
    setWindowTitle("Не импортированные записи");
    resize(720, 360);
    auto* layout = new QVBoxLayout(this);
    SGProblems = new TStringGrid(this);
    SGProblems->SetColCount(2);
    SGProblems->SetFixedCols(0);
    // One row more than the problems, for the titles; problem k therefore stands in row k + 1.
    SGProblems->SetRowCount(static_cast<int>(problems.size()) + 1);
    SGProblems->SetCells(0, 0, "Где");
    SGProblems->SetCells(1, 0, "Причина");
    for (size_t k = 0; k < problems.size(); ++k) {
        SGProblems->SetCells(0, static_cast<int>(k) + 1, problems[k].Where);
        SGProblems->SetCells(1, static_cast<int>(k) + 1, problems[k].Reason);
    }
    // Where and why share the list's width once the list has its size.
    SGProblems->viewport()->installEventFilter(this);
    layout->addWidget(SGProblems, 1);
    auto* close = new QPushButton("Закрыть");
    connect(close, &QPushButton::clicked, this, [this] { done(mrOk); });
    layout->addWidget(close);
}

bool TFR_ImportProblems::eventFilter(QObject* watched, QEvent* event)
{
    // The filter reacts to the resize but passes the event on, so the grid still handles it
    // itself.
    if (watched == SGProblems->viewport() && event->type() == QEvent::Resize)
        GridSetColPercents(SGProblems, {40, 60});
    return QDialog::eventFilter(watched, event);
}

void ShowImportProblems(const std::vector<TImportProblem>& problems)
{
    // An import without problems opens no window, so callers needn't check first.
    if (problems.empty())
        return;
    TFR_ImportProblems form(problems);
    Dialogs().RunModal(form);
}
