/*
 * Shows the rotation estimate as a modal grid with one line per category. ShowRotationEstimate
 * builds the dialog on the stack, lets Run fill the grid from RunRotationEstimate and then enters
 * the modal loop, so the figures are computed once, before the window appears. The button and the
 * closing keys all end the dialog with mrOk.
 */
#include "office/rotation/FCalcPatternWindow.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/rotation/FCalcPattern.h"
#include "office/rotation/RotationGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"

TFCalcPatternForm::TFCalcPatternForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("FCalcPatternForm");
    setWindowTitle("Расчет ротации песен без учета защит");
    resize(600, 420);
    auto* layout = new QVBoxLayout(this);
    SGRes = MakeListGrid(this, "SGRes", {"№№", "Категория", "Обращений", "Песен", "К-Ротации (в сутках)"});
    layout->addWidget(SGRes, 1);
    SBClose = new QPushButton("Закрыть", this);
    SBClose->setObjectName("SBClose");
    layout->addWidget(SBClose);
    connect(SBClose, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TFCalcPatternForm::Run(const std::string& templateName)
{
    const std::vector<TRotationEstimateRow> rows = RunRotationEstimate(templateName);
    if (rows.empty()) {
        DataBaseMessage("Не определена ни одна категория.", mtWarning, mbOKOnly);
        return;
    }
    // Grid row 0 holds the captions, so rows[i] goes to grid row i + 1, and three categories need
    // a row count of 4.
    SGRes->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        SGRes->SetCells(0, row, std::to_string(row));
        SGRes->SetCells(1, row, rows[i].Name);
        SGRes->SetCells(2, row, std::to_string(rows[i].Slots));
        SGRes->SetCells(3, row, std::to_string(rows[i].Songs));
        SGRes->SetCells(4, row, RotationEstimateText(rows[i]));
    }
    GridSetColPercents(SGRes, {0, 100, 0, 0, 0});
}

void TFCalcPatternForm::keyPressEvent(QKeyEvent* event)
{
    // Handled before QDialog sees the key, because its own Escape handling would end the dialog as
    // rejected instead of mrOk.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        done(mrOk);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowRotationEstimate(const std::string& templateName)
{
    TFCalcPatternForm window;
    window.Run(templateName);
    Dialogs().RunModal(window);
}
