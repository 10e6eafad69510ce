#pragma once

// Charts: named lists of songs, jingles and voice tracks cut into hour segments by hour
// breaks (table Charts, group type 0), placed into the working day from a start hour. This is
// their placement; the chart frame is in Fr_ChartWindow.

#include <string>
#include <vector>

#include "office/rotation/Fr_ClipHour.h"

// Why a chart cannot be placed from the start hour (empty when it can): a start hour outside
// the day, hour breaks that run past hour 23, or an item missing from the bases (an empty
// category).
std::string ChartPlacementError(const std::vector<TMediaFileRec>& items, int startHour);
std::string ChartPlacementQuestion(int startHour);

// Places each segment at the start of its hour: in add mode before the hour's items, else
// in place of them. A segment without items empties its hour unless in add mode; hours after
// the last segment are not touched. Returns the hours written.
std::vector<int> PlaceChart(const std::vector<TMediaFileRec>& items, int startHour, bool addMode,
                            const TClipHourTarget& target);
