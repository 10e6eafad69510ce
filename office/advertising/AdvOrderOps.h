#pragma once

// What the orders frame, the new-order dialog and the reminder windows do to the tables and
// the lists, without their windows.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "office/advertising/AdvLists.h"
#include "office/shell/RowMerge.h"
#include "shared/ZM_Grids.h"

// The new-order dialog's record.
struct TAddOrder {
    int32_t Order = 0;
    int32_t Year = 0;
    bool Exec = false;
    std::string Agent;  // empty: none
    int8_t Remind = -1;
};

// The highest order number of a year, 0 when it has none.
int32_t GetMaxOrder(int32_t year);
// Why the number cannot be a new order; empty when it can.
std::string NewOrderRefusal(int32_t order, int32_t year);

// Appends the AdvOrder row (dated today) and the order's record.
TAdvOrderRec& AddNewOrder(TAdvCatalogue& lists, TAdvClientRec& client, const TAddOrder& input,
                          TDateTime today);
// Accepts the order to air or withdraws it, in the table and the record.
void SetOrderExec(TAdvOrderRec& order, bool exec);
// Writes the order's agent (its name; empty for none). False when the order's row is gone.
bool SaveOrderAgent(TAdvOrderRec& order, const std::string* agent);
// Writes the order's remind days. False when the order's row is gone.
bool SaveOrderRemind(TAdvOrderRec& order, int8_t remind);

// Placements of the order in AdvBlock and AdvStore.
int CountOrderPlacements(const TAdvOrderRec& order);
// Deletes the order's placements from AdvBlock and then AdvStore, each table in one statement
// (both taken first); the later rows of each block it leaves move up so that a block's
// numbering stays dense. `progress` gets a text and a percentage (may be empty).
void FreeOrderPlacements(const TAdvOrderRec& order,
                         const std::function<void(const std::string&, int)>& progress);
// Deletes the AdvOrder row and the order's record, with `withPlacements` its placements first
// (FreeOrderPlacements; else the caller has refused them), all or nothing: a table another
// workplace holds throws (EDatabaseError naming it) before anything is written.
void DeleteOrder(TAdvCatalogue& lists, const TAdvOrderRec& order, bool withPlacements);

// Remind days from the reminder controls: unchecked -1; the value cut to 0..127.
int8_t CalcRemind(bool checked, double value);

// The reminder window's two lists: due orders (copies, each with its last placement set to
// its end date) and the accepted orders still running.
struct TEndOrders {
    std::vector<TAdvOrderRec> Due;
    std::vector<TAdvOrderRec*> Active;
};
TEndOrders ReadEndOrders(const TAdvCatalogue& lists, TDateTime today);
struct TEndOrdersSave {
    bool saved = false;
    // Orders whose reminder another workplace changed, since the window read it, while the
    // user chose another for it too: nothing was written (office/shell/RowMerge.h).
    std::vector<TRowConflict> conflicts;
    // By due copy: the reminder as stored (after saving, as written), and as stored with the
    // user's choice where it meets no conflict.
    std::vector<int8_t> stored;
    std::vector<int8_t> merged;
};
// Writes the reminder choices the user changed in the due copies from their records (the
// orders as the window read them) and puts them into the records: a stored value moves only
// to another of the three kinds (never, at the end, days before), and one another workplace
// changed stays unless the user chose otherwise for it too (a conflict).
TEndOrdersSave SaveEndOrders(TAdvCatalogue& lists, const std::vector<TAdvOrderRec>& due,
                             TRowWrite mode = TRowWrite::Check);
// The orders not accepted to air, in the order list's order.
std::vector<TAdvOrderRec*> NotExecOrders(const TAdvCatalogue& lists);

// "DD.MM.YY - DD.MM.YY", empty without outputs.
std::string IntervalText(TDateTime first, TDateTime last, int32_t outputs);

// The reminder window's order of rows: column 0 year and number, newest first; 1 client;
// 2 outputs, most first; 3 end date, latest first (whole days); reversed on request.
void SortEndOrders(std::vector<const TAdvOrderRec*>& orders, const TGridSortState& sort);
// The list of orders not accepted: 0 year and number, 1 client, 2 order date, 3 outputs,
// 4 first and 5 last placement (dates latest first, whole days); reversed on request.
void SortNotExecOrders(std::vector<TAdvOrderRec*>& orders, const TGridSortState& sort);
// "Осталось": whole days from today to the order's end, or "Завершен" once it has passed.
std::string RemainingText(const TAdvOrderRec& order, TDateTime today);
// The reminder choices: "Не напоминать" (-1), "По окончанию" (0), "Завтра" (any later day).
int RemindChoice(int8_t remind);
inline constexpr const char* RemindChoices[] = {"Не напоминать", "По окончанию", "Завтра"};
