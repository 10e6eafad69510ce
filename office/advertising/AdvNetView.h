#pragma once

// The columns of the weekly grid: eighteen columns named A to R (the block time and
// properties of the block's template), the layout text that lists the shown ones in order
// ("A B C D E50 F50 G": a fixed column is its letter, a per-cent column its letter and its
// share of the width left by the fixed ones), kept in ZM.ini, section "AdvShow", key
// "NetView".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "office/advertising/AdvNetRows.h"

struct TAdvNetColumn {
    char Letter;
    std::string Caption;
    bool Fixed;
    uint16_t Width;  // pixels of a fixed column
};

inline constexpr const char* DefaultNetView = "A B C D E50 F50 G";

// The width of each weekday tab: the tab bar's share of the grid's width (a seventh less 10
// pixels), never below 40 and never narrower than the widest day's name, which would be cut.
int DayTabWidth(int gridWidth, int tabs, int widestCaption);

// The eighteen columns, captions from the language section "AdvNetView" ("View.<letter>").
const std::vector<TAdvNetColumn>& AdvNetColumns();
const TAdvNetColumn* AdvNetColumn(char letter);
// Words of unknown columns dropped, per-cent shares outside 1..100 (or missing) made 50, each
// word followed by one blank.
std::string NormalizeNetView(const std::string& text);
// The letters of a layout in order.
std::vector<char> NetViewLetters(const std::string& layout);
// The width of each shown column in a grid of that client width; `captionWidth`, when given,
// widens a fixed column to its caption in the grid's font.
std::vector<int> NetViewWidths(const std::string& layout, int clientWidth,
                               const std::function<int(char)>& captionWidth = {});
// The stored layout, normalised (the default when empty), and storing one.
std::string LoadNetView();
void SaveNetView(const std::string& layout);
// The text of a column's cell for a block and its normal-mode template (none: an all-zero one).
std::string NetViewCellText(char letter, const TAdvNetRow& row, const TAdvShapeRec* shape);
