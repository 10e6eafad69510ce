#pragma once

// The special broadcast modes (mourning, memorial day, regional, holiday, religious): the
// periods the office keeps in ExclusionDays, read at start and again every 10 to 14 minutes,
// the current mode and the next change, and the remote state line "SX".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

struct TExclusionState {
    uint8_t CurrentMode = 0;
    TDateTime CurrentStart = 0;
    TDateTime NextChange = 0;
    TDateTime NextEnd = 0;
    uint8_t NextMode = 0;
    TDateTime NextReread = 0;
};

struct TExclusionRow {
    TDateTime Start = 0;
    TDateTime End = 0;
    int FMode = 0;
};

extern TExclusionState ExclusionState;
// Told when the current mode changed (the main window's Exclusion_Change).
extern std::function<void()> ExclusionChangeHandler;

void CreateExclusionState();
void FreeExclusionState();
// Re-reads when the re-read time has come or the next change has passed; tells the handler.
void CheckExclusionMode();
// Re-reads the table; true when the current mode changed.
bool ReadExclusionModes(TDateTime now);
// The periods as read, in table order, decide the state; true when the current mode changed.
bool ApplyExclusionRows(const std::vector<TExclusionRow>& rows, TDateTime now);
bool ExclusionModeInSet(uint16_t mask);
std::string ExclusionModeName(int mode);
// The day number, a point and the seconds of the day, to the nearest second.
std::string ExclusionTimeText(TDateTime value);
void PushExclusionState();

// "HH:NN    DD.MM.YY"; empty for 0.
std::string ExclusionWindowTime(TDateTime value);
// Shows the modes window (created when it is not open).
void ShowModesWindow();
