#include "office/rotation/RotationGrid.h"

#include "platform/ui/Grids.h"

TStringGrid* MakeListGrid(QWidget* owner, const char* objectName, std::initializer_list<const char*> header)
{
    auto* grid = new TStringGrid(owner);
    grid->setObjectName(objectName);
    grid->SetColCount(static_cast<int>(header.size()));
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    grid->SetFixedCols(0);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    int col = 0;
    for (const char* caption : header)
        grid->SetCells(col++, 0, caption);
    return grid;
}
