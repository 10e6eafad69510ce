#pragma once

// The advertising reports over the studio's air log: the spots of one block, the airings of
// one roll of a client, of one order, of all rolls of a client, and of every roll of the
// period with a summary per roll and client. They read the advertising rows of the monthly
// report tables, where the studio keeps for every spot the roll (FName), the client
// (FCategory), the order "number/year" (FAlbum), the planned block's date and time as texts
// (FStyle, FSex) and the spot's place in the block as aired (FLanguage).

#include <string>
#include <vector>

#include "office/reports/RepRows.h"
#include "office/reports/ReportGrid.h"

// The report choices of the advertising page, in the order of its radio group.
enum TAdvReportChoice : int {
    arBlock,
    arOneRoll,
    arOrder,
    arClient,
    arAllRolls,
    arNotUsed,
    arAct,
    arChoiceCount
};

// One entry of the page's choice list: block date and time, client and roll, client and
// order, or the client alone.
struct TAdvChoiceEntry {
    std::string First;   // up to 64 characters
    std::string Second;  // up to 96 characters
    bool operator==(const TAdvChoiceEntry&) const = default;
};

// The airings of one pair of roll and client in the all-rolls report.
struct TRGAAItog {
    std::string Roll;
    std::string Client;
    int Count = 0;
    double Size = 0;  // seconds
};

// The parts of an order text "125/2024".
struct TOrderTextParts {
    int Number = 0;
    int Year = 0;
};

class TAdvReports {
public:
    TRepRange Range;
    // The roll details (what it advertises, announcer, author, maker) in the tables that
    // offer them.
    bool Full = false;

    static const char* ChoiceCaption(int choice);
    // Whether the choice picks its subject from the choice list.
    static bool ChoiceHasList(int choice);
    // By the first text, then the second, both in the tables' byte order, case-sensitive.
    static int CompareChoiceEntries(const TAdvChoiceEntry& a, const TAdvChoiceEntry& b);
    // The distinct subjects of the choice aired in the range, sorted; empty for the choices
    // without a list.
    std::vector<TAdvChoiceEntry> ChoiceList(int choice) const;
    // The order number is the leading whole number; the year the number after the first
    // other character (the number itself when the text is all digits).
    static TOrderTextParts SplitOrderText(const std::string& order);

    // The filling steps: the report's table into the grid (header row, rows, total row).
    void Common_RepGetAdv1Roll(const std::string& client, const std::string& roll);
    void Common_RepGetAdvBlock(const std::string& date, const std::string& time);
    void Common_RepGetAdvOrder(const std::string& client, const std::string& order);
    void Common_RepGetAdvClient(const std::string& client);
    // Every airing of the period; the summary entries are counted on the way.
    void Common_RepGetAdvAll();
    // The summary of the last detail filling, with its total row.
    void Common2_RepGetAdvAll();
    // Four more columns with the roll details of each row whose roll the catalogue of rolls
    // knows (compared without regard to case).
    static void GetExtendedInfoRoll(TReportGrid& grid, int rollCol);

    // The reports as the user asks for them: a page or a workbook by the output setting.
    // False when nothing was handed over (no subject, a missing template, a failure).
    bool RepGetAdv1Roll(const std::string& client, const std::string& roll);
    bool RepGetAdvBlock(const std::string& date, const std::string& time);
    bool RepGetAdvOrder(const std::string& client, const std::string& order);
    bool RepGetAdvClient(const std::string& client);
    bool RepGetAdvAll();

    const TReportGrid& Grid() const { return grid_; }
    int TotalCount() const { return totalCount_; }
    double TotalSize() const { return totalSize_; }
    const std::vector<TRGAAItog>& Totals() const { return totals_; }
    const TRGAAItog& GrandTotal() const { return grandTotal_; }

private:
    void AppendTotalRow(const std::string& label, int labelCol);
    void SetTotalVariables() const;

    bool Html_RepGetAdv1Roll(const std::string& client, const std::string& roll);
    bool Excel_RepGetAdv1Roll(const std::string& client, const std::string& roll);
    bool Html_RepGetAdvBlock(const std::string& date, const std::string& time);
    bool Excel_RepGetAdvBlock(const std::string& date, const std::string& time);
    bool Html_RepGetAdvOrder(const std::string& client, const std::string& order);
    bool Excel_RepGetAdvOrder(const std::string& client, const std::string& order);
    bool Html_RepGetAdvClient(const std::string& client);
    bool Excel_RepGetAdvClient(const std::string& client);
    bool Html_RepGetAdvAll();
    bool Excel_RepGetAdvAll();

    TReportGrid grid_;
    int totalCount_ = 0;
    double totalSize_ = 0;
    std::vector<TRGAAItog> totals_;
    TRGAAItog grandTotal_;
};
