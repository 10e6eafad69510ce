#pragma once

// The preview of a mass placement: the schedule's grid of days and air times in its colours,
// each placement's cell in yellow with its roll's number, and "Расставить" or "Отменить".

#include <QDialog>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/DateTime.h"

class QPushButton;
class TStringGrid;

struct TMagicCell {
    int32_t Color = 0;
    std::string Roll;
};

class TFr_MagicShow : public QDialog {
    Q_OBJECT
public:
    TFr_MagicShow(int rows, TDateTime last, TDateTime first, QWidget* parent = nullptr);

    void SetTime(int row, int32_t color, double time);
    void AddRoll(const std::string& name);
    // A cell that exists already is replaced.
    void SetCell(int col, int row, const TMagicCell& cell);
    // Fills the grids; called before showing.
    void Fill();

    TStringGrid *SGRoll = nullptr, *SGMedia = nullptr;
    QPushButton *SBOk = nullptr, *SBCancel = nullptr;

private:
    int32_t CellColor(int day, int row) const;
    TDateTime first_;
    int days_;
    std::vector<std::pair<int32_t, double>> times_;
    std::vector<std::string> rolls_;
    std::map<std::pair<int, int>, TMagicCell> cells_;  // by column, then row
};
