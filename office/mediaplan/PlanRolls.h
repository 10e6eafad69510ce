#pragma once

// The spots the media plan window lists for its order: all spots of the order's client, or
// only those the order uses in the loaded period; archived spots of the period offered back
// out of the archive; a spot's planned position; and the window's confirmation switches.

#include <cstdint>
#include <string>
#include <vector>

#include "office/mediaplan/MediaPlan.h"

// Not archived before archived, then by name without regard to case.
void SortPlanRolls(std::vector<TAdvRollRec*>& rolls);
// The client's spots that are not archived.
std::vector<TAdvRollRec*> ClientPlanRolls(const TAdvCatalogue& lists, const TAdvOrderRec& order);
// The spots (not archived) of the order's placements over the period: from AdvStore when
// today is after its first day, from AdvBlock when today is not after its last day.
std::vector<TAdvRollRec*> UsedPlanRolls(const TAdvCatalogue& lists, const TAdvOrderRec& order,
                                        TDateTime start, TDateTime end, TDateTime today);
// The archived spots placed in the loaded period, each once, by catalogue index.
std::vector<int> ArchivedPlanRolls(const TAdvMediaPlan& plan);
// Takes the spots out of the archive in AdvRoll and in the catalogue, as one change.
bool TakeOutOfArchive(const std::vector<TAdvRollRec*>& rolls);
// Stores a spot's planned position; a spot whose row is gone is left unchanged (false).
bool SetRollPos(TAdvRollRec& roll, int position);
// Accepts the order to air (FExec of its AdvOrder row and of the record).
bool AcceptOrder(TAdvOrderRec& order);
// The almost-full threshold a chosen spot sets: its whole seconds.
int RollThreshold(const TAdvRollRec& roll, bool calcSize);

// Bit 0 shows the confirmation panel; bits 1 to 4 ("К", "Р", "Б", "ПП") switch questions off.
inline uint8_t ToggleConfirmBit(uint8_t confirm, int bit)
{
    return static_cast<uint8_t>(confirm ^ (1u << bit));
}
