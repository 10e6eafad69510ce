#include "office/dayedit/FImportProblems.h"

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
    SGProblems->SetRowCount(static_cast<int>(problems.size()) + 1);
    SGProblems->SetCells(0, 0, "Где");
    SGProblems->SetCells(1, 0, "Причина");
    for (size_t k = 0; k < problems.size(); ++k) {
        SGProblems->SetCells(0, static_cast<int>(k) + 1, problems[k].Where);
        SGProblems->SetCells(1, static_cast<int>(k) + 1, problems[k].Reason);
    }
    layout->addWidget(SGProblems, 1);
    auto* close = new QPushButton("Закрыть");
    connect(close, &QPushButton::clicked, this, [this] { done(mrOk); });
    layout->addWidget(close);
}

void TFR_ImportProblems::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    GridSetColPercents(SGProblems, {40, 60});
}

void ShowImportProblems(const std::vector<TImportProblem>& problems)
{
    if (problems.empty())
        return;
    TFR_ImportProblems form(problems);
    Dialogs().RunModal(form);
}
