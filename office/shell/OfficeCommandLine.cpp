/*
 * Turns the program's arguments into the global switches. AnalyzeParms clears them, picks out
 * arguments that start with a slash and a known letter in either case, and has SwitchValue read
 * the number; a later switch overwrites the fields an earlier one set.
 */
#include "office/shell/OfficeCommandLine.h"

#include <cctype>
#include <limits>

TCommandLineSwitches CommandLineSwitches;

// "/A:12x4" gives 12: the digits start at index 3, after an optional sign, and the loop stops at
// "x".
uint16_t SwitchValue(const std::string& argument)
{
    if (argument.size() < 4 || argument[2] != ':')
        return 0;
    size_t i = 3;
    bool negative = false;
    if (argument[i] == '+' || argument[i] == '-') {
        negative = argument[i] == '-';
        ++i;
    }
    constexpr uint64_t Limit = std::numeric_limits<uint16_t>::max();
    uint64_t value = 0;
    for (; i < argument.size() && std::isdigit(static_cast<unsigned char>(argument[i])); ++i) {
        value = value * 10 + static_cast<uint64_t>(argument[i] - '0');
        // Pinned at 65536, the next step reaches at most 655369, however many digits follow.
        if (value > Limit)
            value = Limit + 1;  // keeps reading without overflow; held below
    }
    if (negative)
        return 0;
    return static_cast<uint16_t>(value > Limit ? Limit : value);
}

void AnalyzeParms(const std::vector<std::string>& arguments)
{
    // Without this, switches of an earlier call would remain set.
    CommandLineSwitches = {};
    for (const std::string& argument : arguments) {
        if (argument.size() < 2 || argument[0] != '/')
            continue;
        switch (std::toupper(static_cast<unsigned char>(argument[1]))) {
        case 'A':
            CommandLineSwitches.AnySwitch = true;
            CommandLineSwitches.Archive = true;
            CommandLineSwitches.CloseAfterArchive = true;
            CommandLineSwitches.ArchiveDays = SwitchValue(argument);
            break;
        case 'F':
            CommandLineSwitches.AnySwitch = true;
            CommandLineSwitches.Archive = true;
            CommandLineSwitches.CloseAfterArchive = false;
            CommandLineSwitches.ArchiveDays = SwitchValue(argument);
            break;
        case 'N':
            CommandLineSwitches.AnySwitch = true;
            CommandLineSwitches.StationPosition = SwitchValue(argument);
            break;
        default:
            break;
        }
    }
}
