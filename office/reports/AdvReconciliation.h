#pragma once

// The advertising reports that hold the air log against the advertising business: the
// placements of spots in blocks that never aired and those that did (planned in the block
// tables, aired in the monthly report tables), and the act of serves, which counts per roll
// and order how often each roll aired, with its client, agent and contractor, for signing
// with the client.

#include <string>
#include <vector>

#include "office/reports/RepRows.h"
#include "office/reports/ReportGrid.h"

// One planned placement of a spot.
struct TPlacementRec {
    TDateTime Date = 0;
    TDateTime Time = 0;  // day fraction
    int Position = 0;    // as planned; as aired once it aired
    std::string Order;   // "number/year"
    std::string Roll;
    std::string Client;
};

// By the block's date and time, then by the roll (case-sensitive).
int ComparePlacements(const TPlacementRec& a, const TPlacementRec& b);

// One counted roll of the act.
struct TServedRoll {
    int Order = 0;
    int Year = 0;
    std::string Roll;
    int Count = 0;
};

int CompareServedRolls(const TServedRoll& a, const TServedRoll& b);

// One row of the act.
struct TActRow {
    std::string Agent;
    std::string Client;
    int Order = 0;
    int Year = 0;
    std::string Roll;
    int Count = 0;
    TDateTime CalcSize = 0;  // the roll's calculated length
    std::string Contract;
};

// The act's row orders, the entries of its order list.
enum TActCollation : int {
    acAgentClientOrder,
    acClientAgentOrder,
    acClientOrderAgent,
    acClientOrderNoAgent,
    acCollationCount
};

int CompareActRows(const TActRow& a, const TActRow& b, int collation);

class TAdvReconciliation {
public:
    TRepRange Range;
    // The act's row order (TActCollation).
    int Collation = acAgentClientOrder;

    static const char* CollationCaption(int collation);

    // The planned placements of the range against the airings: what stays planned is
    // skipped (in planned order), what aired is issued (in the order of the airings).
    void GatherPlacements();
    const std::vector<TPlacementRec>& Skipped() const { return skipped_; }
    const std::vector<TPlacementRec>& Issued() const { return issued_; }
    // A table of placements: the header row and a row each, or one empty row.
    static TReportGrid PlacementTable(const std::vector<TPlacementRec>& list);

    // The rolls aired in the range per order, completed from the rolls, orders and clients,
    // in the chosen order.
    std::vector<TActRow> ActRows() const;
    // The act's table; the contractor column only when a row has a contractor.
    TReportGrid ActTable(const std::vector<TActRow>& rows) const;

    // The skipped and issued spots as a page or a workbook by the output setting.
    bool RepNotUsed();
    // The act, always a workbook.
    bool Act_Of_Collation();

private:
    bool Html_RepNotUsed();
    bool Excel_RepNotUsed();

    std::vector<TPlacementRec> skipped_;
    std::vector<TPlacementRec> issued_;
};
