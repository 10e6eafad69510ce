#pragma once

// The office program's command line: switches written as "/", a letter, ":" and a number.
//   /A:<days>  archive when at least that many days passed since the last archive, back up
//              the tables and close the program;
//   /F:<days>  the same archive, then go on running;
//   /N:<pos>   the station at that position of the station list (from 0).
// Any switch suppresses the station-choice window.

#include <cstdint>
#include <string>
#include <vector>

struct TCommandLineSwitches {
    bool AnySwitch = false;
    bool Archive = false;
    bool CloseAfterArchive = false;
    uint16_t ArchiveDays = 0;
    uint16_t StationPosition = 0;
};

extern TCommandLineSwitches CommandLineSwitches;

// The number after "/X:" read the Val way: the reading stops at the first character that
// does not belong to the number and keeps what it has; no digits and negative numbers give
// 0. An argument shorter than 4 characters or without ":" as its third character gives 0.
// A number beyond the 16-bit fields is held at 65535: "a very old archive" and "the last
// station" stay what the user meant, where a wrapped number would mean something else.
uint16_t SwitchValue(const std::string& argument);

// Zeroes the switches and reads them from the arguments (without the program name).
void AnalyzeParms(const std::vector<std::string>& arguments);
