#pragma once

// What the agents frame does to the AdvAgent table, without its window: the agent list with
// order counts, the agent's card and orders, adding, saving (renaming) and deleting, and the
// period and rows of the agent's pay sheet.

#include <cstdint>
#include <string>
#include <vector>

#include "office/advertising/AdvComm.h"
#include "office/shell/RowMerge.h"
#include "platform/rtl/DateTime.h"

class TDataSet;

struct TAgentRow {
    std::string Name;
    int Orders = 0;
    std::string Phone;
    TDateTime WorkDate = 0;
};
// The agents ordered by name, each with the number of AdvOrder rows naming it exactly.
std::vector<TAgentRow> ReadAgents();

struct TAgentCard {
    std::string Name;
    TDateTime BirthDate = 0;
    TDateTime WorkDate = 0;
    std::string Phone;
    std::string Passport;
    std::string Addres;
    std::string Added;
    int PayMonths = 1;
    int PayPercent = 10;
};
// The agent's per cent as its commission is proposed: a stored one outside 1..100 (a blank
// one too) counts as 10.
int AgentPayPercent(int stored);

// The agent's row; false when there is none. Its per cent as AgentPayPercent gives it.
bool ReadAgentCard(const std::string& name, TAgentCard& card);
// The same from the current row of a data set over AdvAgent.
void ReadAgentRow(TDataSet& row, TAgentCard& card);

struct TAgentOrder {
    int32_t Order = 0;
    int32_t Year = 0;
    TDateTime Date = 0;
    std::string Client;
    TMoney ForAgent;
};
// The orders naming the agent, by year and number.
std::vector<TAgentOrder> ReadAgentOrders(const std::string& name);

// Adds an agent (joined today, 1 month, 10 per cent). An empty name or one an agent has in
// any case is refused: the message is returned, empty when added.
std::string AddAgent(const std::string& typedName, TDateTime today);
enum class TAgentSave : uint8_t {
    Saved,
    Refused,   // an empty name, or the name of another agent: `message` says which
    Gone,      // the agent's row is gone (deleted or renamed by another workplace): `message`
    Conflict,  // another workplace changed what the user changed too (RowMerge.h)
};
struct TAgentSaveResult {
    TAgentSave state = TAgentSave::Refused;
    std::string message;
    std::vector<TRowConflict> conflicts;
    TAgentCard stored;  // the agent's row as it is now stored (saved or in conflict)
    TAgentCard merged;  // in conflict: that row with the user's other changes
};
// Saves the card over the agent as the frame read it (`read`; a rename included): only the
// fields the user changed from it are written (RowMerge.h).
TAgentSaveResult SaveAgentCard(const TAgentCard& read, const TAgentCard& card,
                               TRowWrite mode = TRowWrite::Check);
void DeleteAgent(const std::string& name);

// The pay sheet's month: `months` (1..24) months back from month m of year y, counting the
// chosen month as the first; its first and last day.
void PayPeriod(int month, int year, int months, TDateTime& first, TDateTime& last);
struct TPayRow {
    int32_t Order = 0;
    int32_t Year = 0;
    TDateTime Date = 0;
    TMoney ForAgent;
    TMoney Share;  // the amount over the months, rounded to kopecks
};
// The accepted orders of the agent dated within the period, by date; `total` is the sum of
// the shares.
std::vector<TPayRow> PaySheetRows(const std::string& agent, TDateTime first, TDateTime last,
                                  int months, TMoney& total);
