#pragma once

// The demo station's advertising: a client with one order on air billed by a price grid, three
// spots of generated tones, start and end stings, block fillers with their fill-up template, a
// block template, blocks every quarter of an hour on every weekday of the grid, and the spots
// placed in them for a month from the day the demo is made, so that the studio plays an
// advertising block soon after it starts.

#include <filesystem>
#include <string>

#include "platform/rtl/DateTime.h"

// The folders the element files go into.
struct TDemoAdvertisingFolders {
    std::filesystem::path Advertising;  // spots
    std::filesystem::path Beats;        // start and end stings
    std::filesystem::path AdvEmpty;     // block fillers
};

inline constexpr const char* kDemoAdvClient = "Кофейня Зерно";
inline constexpr const char* kDemoAdvAgent = "Агентство «Волна»";
inline constexpr const char* kDemoAdvShape = "Демо блок";
inline constexpr const char* kDemoAdvFillShape = "Демо добивка";
inline constexpr const char* kDemoAdvGroup = "Демо";
// The price grid the demo order is billed by: a minute of air in ordinary and in prime hours
// (7-10 and 17-20), and the order's discount in per cent. A month of the demo's placements
// comes to about 261 000 after the discount, so the agent's usual 10 % fits the order's
// agent column (whole units up to 32767).
inline constexpr const char* kDemoAdvPriceGrid = "Демо тарифы";
inline constexpr double kDemoAdvMinute = 200;
inline constexpr double kDemoAdvPrimeMinute = 300;
inline constexpr double kDemoAdvDiscount = 5;
// The minutes of every hour at which the grid has a block.
inline constexpr int kDemoAdvMinutes[] = {5, 20, 35, 50};
// The days from `today` on which the spots are placed.
inline constexpr int kDemoAdvDays = 31;
// The block template's length, preload and wait, seconds.
inline constexpr double kDemoAdvBlockSeconds = 40;
inline constexpr double kDemoAdvPreloadSeconds = 30;
inline constexpr double kDemoAdvWaitSeconds = 30;

// Writes the files and the rows into the tables of the current table folders (tables created
// from the catalogue where missing), when the station has no clients, spots, block templates
// and grid yet: an existing station keeps its own advertising. Empty on success, else what
// failed.
std::string MakeDemoAdvertising(const TDemoAdvertisingFolders& folders, TDateTime today);
