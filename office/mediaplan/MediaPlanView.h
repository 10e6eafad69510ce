#pragma once

// What a cell of the media plan grid shows: which placements count in it and its text by the
// number mode, its colour by the view mode, the vertical highlight, the fill bar, and the
// block's share of the day total; and the window's view options as the station ini keeps them
// (section "MediaPlan").

#include <string>
#include <vector>

#include "office/mediaplan/MediaPlan.h"
#include "platform/ui/Graphics.h"

// View modes ("Выбор вида (цвет)").
enum TPlanView : int { pvThisOrderRoll, pvRollAllOrders, pvOrder, pvClientMap, pvFill, pvMode };
// Number modes ("Число в сетке").
enum TPlanNumber : int { pnCount, pnOrder, pnRollNumber, pnPosition, pnPercent, pnSeconds };
// The colour modes of the vertical highlight: 1004 fill, 1005 position taken, 1006 same thing
// advertised.
inline constexpr int HighlightModeBase = 1003;

namespace PlanColors {
inline constexpr TColor Yellow = RGB(255, 255, 64);
inline constexpr TColor Orange = RGB(255, 165, 0);
inline constexpr TColor Red = RGB(255, 0, 0);
inline constexpr TColor Firebrick = RGB(178, 34, 34);
inline constexpr TColor DarkRed = RGB(139, 0, 0);
inline constexpr TColor Green = RGB(0, 255, 0);
inline constexpr TColor PureYellow = RGB(255, 255, 0);
inline constexpr TColor White = RGB(255, 255, 255);
inline constexpr TColor Silver = RGB(192, 192, 192);
inline constexpr TColor Grey = RGB(128, 128, 128);
inline constexpr TColor LightPink = RGB(255, 240, 240);
inline constexpr TColor StripOrange = RGB(240, 176, 0);
inline constexpr TColor HintYellow = RGB(255, 255, 224);
}  // namespace PlanColors

// Seconds of free time below which a block counts as almost full ("Считать блок почти
// заполнен за (сек)"); one value for the whole program run.
extern int MediaFreeSize;
// The total time shown as seconds ("%.1f") instead of hours to tenths; for the program run.
extern bool MediaTotalInSeconds;

// The number modes a view mode offers, in their order.
std::vector<int> NumberModesOf(int view);
// The total time as the field "Времени" shows it.
std::string TotalTimeText(double seconds);

struct TCellText {
    std::string Text;
    double Seconds = 0;
    int Result = 0;
};

struct TCellFill {
    TColor Color = PlanColors::White;
    double Fraction = 0;
};

class TMediaPlanView {
public:
    explicit TMediaPlanView(const TAdvMediaPlan& plan) : plan_(plan) {}

    int Number = pnRollNumber;

    TCellText GetCellsNumber(int row, int day, int view) const;
    // The text the cell shows: the counted text, or the percentage or seconds of modes 4, 5;
    // the counted seconds go to `seconds`.
    std::string CellText(int row, int day, int view, double* seconds = nullptr) const;
    TColor GetCellsColor(int row, int day, int mode) const;
    int GetCellsItog(int row, int day, int view) const;
    TCellFill GetCellsFulls(const TAdvBlockTimes& times, int fillMode) const;
    static double GetPercentFulls(const TAdvBlockTimes& times, double seconds);
    std::string AddOutStr(const std::string& text, int count, int position, int roll,
                          int order) const;

private:
    double SpotSeconds(const TAdvRollRec& roll) const;
    bool IsThisOrder(const TAdvOutput& output) const;

    const TAdvMediaPlan& plan_;
};

// The window's view options (station ini, section "MediaPlan").
struct TMediaPlanOptions {
    int Position = 0;
    int Number = pnRollNumber;
    int Show = pvOrder;
    int Backlight = 0;
    int FullMode = 0;
    bool CheckMode = false;
    bool Random = false;
    bool Used = false;
    bool ModeMM = false;
    bool CalcSize = false;
    bool AutoCheckError = false;
    int ConfirmMode = 0;  // 0..255
    bool operator==(const TMediaPlanOptions&) const = default;
};
TMediaPlanOptions ReadMediaPlanOptions();
void SaveMediaPlanOptions(const TMediaPlanOptions& options);
