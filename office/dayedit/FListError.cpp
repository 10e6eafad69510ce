/*
 * Lists missing playlist files in a modal window, one grid row per file with hour, position, kind
 * and path. The form starts with the title row alone, and ShowListErrorForm adds the rows before
 * it opens the window.
 */
#include "office/dayedit/FListError.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

TFR_ListError::TFR_ListError(QWidget* parent) : QDialog(parent)
{
    setObjectName("FR_ListError");
    setWindowTitle("Ошибки существования файлов в плейлисте");
    resize(640, 360);
    auto* layout = new QVBoxLayout(this);
    SGPList = new TStringGrid(this);
    SGPList->SetColCount(4);
    SGPList->SetFixedCols(0);
    SGPList->SetRowCount(1);
    const char* titles[4] = {"Час", "Позиция", "Тип", "Путь"};
    for (int c = 0; c < 4; ++c)
        SGPList->SetCells(c, 0, titles[c]);
    layout->addWidget(SGPList, 1);
    BtnCancel = new QPushButton("Закрыть");
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrOk); });
    layout->addWidget(BtnCancel);
}

void TFR_ListError::AddListError(const TMissingFile& missing)
{
    // The old row count is the index of the new row: with only the titles present, the first file
    // goes to row 1.
    const int row = SGPList->RowCount();
    SGPList->SetRowCount(row + 1);
    SGPList->SetCells(0, row, std::to_string(missing.Hour));
    SGPList->SetCells(1, row, std::to_string(missing.Position));
    SGPList->SetCells(2, row, MissingKindText(missing.Kind));
    SGPList->SetCells(3, row, missing.Path);
}

void TFR_ListError::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The short columns get fixed widths, and the percentages then give the whole share to the
    // path, the longest text.
    SGPList->SetColWidths(0, 40);
    SGPList->SetColWidths(1, 60);
    SGPList->SetColWidths(2, 60);
    GridSetColPercents(SGPList, {0, 0, 0, 100});
}

// An empty list still opens the window, with the titles alone.
void ShowListErrorForm(const std::vector<TMissingFile>& missing)
{
    TFR_ListError form;
    for (const TMissingFile& m : missing)
        form.AddListError(m);
    Dialogs().RunModal(form);
}
