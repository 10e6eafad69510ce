/*
 * Shows a planned mass placement for approval. The caller hands in air times, rolls and cells and
 * then calls Fill, which turns them into grid texts; cell colours are instead looked up through a
 * callback given to the grid. Nothing is written to tables here: the answer is the dialog's accept
 * or reject. Cells refer to rolls by name, and the number shown is the roll's place in the list.
 */
#include "office/minilists/F_MagicShow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "office/minilists/MinilistDialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

// Both dates count: from the 16th to the 17th makes two days. Rows start white at time 0, and
// their number is fixed here, so SetTime drops a row outside it.
TFr_MagicShow::TFr_MagicShow(int rows, TDateTime last, TDateTime first, QWidget* parent)
    : QDialog(parent),
      first_(std::floor(first)),
      days_(static_cast<int>(std::floor(last - first + 1))),
      times_(static_cast<size_t>(std::max(rows, 0)), {0xFFFFFF, 0.0})
{
    setObjectName("Fr_MagicShow");
    setWindowTitle("Отображение массовой расстановки расписания");
    setMinimumSize(500, 400);
    resize(1000, 560);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    SGRoll = NewMinilistGrid(splitter, "SGRoll", {"№", "Наименование"});
    SGRoll->SetColWidths(0, 30);
    SGRoll->SetColWidths(1, 180);
    // The callback's day and row count from 0, without the heading offsets that Fill adds.
    SGMedia = NewPlanGrid(
        splitter, [this](int day, int row) { return CellColor(day, row); },
        [this] { return first_; });
    splitter->addWidget(SGRoll);
    splitter->addWidget(SGMedia);
    splitter->setSizes({240, 760});
    layout->addWidget(splitter, 1);
    auto* buttons = new QHBoxLayout;
    SBOk = new QPushButton("Расставить", this);
    SBOk->setObjectName("SBOk");
    SBCancel = new QPushButton("Отменить", this);
    SBCancel->setObjectName("SBCancel");
    buttons->addWidget(SBOk, 1);
    buttons->addWidget(SBCancel);
    layout->addLayout(buttons);
    connect(SBOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(SBCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TFr_MagicShow::SetTime(int row, int32_t color, double time)
{
    if (row >= 0 && row < static_cast<int>(times_.size()))
        times_[size_t(row)] = {color, time};
}

void TFr_MagicShow::AddRoll(const std::string& name)
{
    rolls_.push_back(name);
}

void TFr_MagicShow::SetCell(int col, int row, const TMagicCell& cell)
{
    cells_[{col, row}] = cell;
}

int32_t TFr_MagicShow::CellColor(int day, int row) const
{
    const auto it = cells_.find({day, row});
    return it != cells_.end() ? it->second.Color : 0xFFFFFF;
}

void TFr_MagicShow::Fill()
{
    // An empty list keeps one blank row below the heading.
    SGRoll->SetRowCount(std::max<int>(static_cast<int>(rolls_.size()), 1) + 1);
    for (size_t i = 0; i < rolls_.size(); ++i) {
        SGRoll->SetCells(0, static_cast<int>(i) + 1, std::to_string(i + 1));
        SGRoll->SetCells(1, static_cast<int>(i) + 1, rolls_[i]);
    }
    std::vector<double> times;
    for (const auto& [color, time] : times_)
        times.push_back(time);
    ShowPlanHeaders(*SGMedia, first_, days_, times);
    std::vector<int> perDay(static_cast<size_t>(std::max(days_, 0)), 0);
    for (const auto& [at, cell] : cells_) {
        // A cell whose roll was not added, or whose day lies outside the period, is left out of
        // both the grid and the day's count.
        const auto number = std::find(rolls_.begin(), rolls_.end(), cell.Roll);
        if (number == rolls_.end() || at.first < 0 || at.first >= days_)
            continue;
        SGMedia->SetCells(at.first + 1, at.second + 3, std::to_string(number - rolls_.begin() + 1));
        ++perDay[size_t(at.first)];
    }
    for (size_t d = 0; d < perDay.size(); ++d)
        SGMedia->SetCells(static_cast<int>(d) + 1, 2, perDay[d] ? std::to_string(perDay[d]) : "");
}
