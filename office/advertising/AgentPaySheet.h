#pragma once

// The pay sheet of an advertising agent for a month, handed to the HTML report service: the
// accepted orders of the agent in the paid month, each with its share over the agent's
// months, their total and the total in words.

#include <array>
#include <string>

// The texts the sheet takes from the agents frame's language section.
struct TPaySheetTexts {
    std::string Title;                    // "ListExtra"
    std::string Period;                   // "OutDateD", formatted with the two dates
    std::array<std::string, 4> Headings;  // "SGG.1".."SGG.4"
};

// The month name of the main language section's group "Month" (1..12), else the locale's
// full month name.
std::string PayMonthName(int month);

// Fills the report service's variables for report type "Agent"; `months` the agent's months
// (1..24), the paid period counted back from `month` of `year`. False when the report type
// could not be loaded (the variables are set all the same).
bool BuildPaySheet(const std::string& agent, int month, int year, int months,
                   const TPaySheetTexts& texts);
