/*
 * Shows the problem window with two sample entries and checks that both columns fit their texts
 * and together fill the list.
 */
#include "office/dayedit/FImportProblems.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "platform/ui/Grids.h"

TEST(ImportProblemsForm, WhereAndWhyShareTheListsWidthWhenShown)
{
    TFR_ImportProblems form(
        {{"Строка 2", "файл \\NOSUCH.MP3 не найден"}, {"Строка 3", "нет часа"}});
    form.show();
    // Lets pending resize events reach the form's filter before the widths are measured.
    QApplication::processEvents();
    const TStringGrid& grid = *form.SGProblems;
    const QFontMetrics metrics(grid.font());
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < 2; ++col)
            EXPECT_GT(grid.ColWidths(col),
                      metrics.horizontalAdvance(QString::fromStdString(grid.Cells(col, row))))
                << grid.Cells(col, row);
    // Leaves a tenth of the width for rounding and grid lines.
    EXPECT_GE(grid.ColWidths(0) + grid.ColWidths(1), grid.ClientWidth() * 9 / 10);
}
