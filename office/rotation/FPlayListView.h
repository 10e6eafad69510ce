#pragma once

// The columns the day playlist workbench can show for the items of an hour: a catalogue of
// 17 column kinds, each named by a letter, and two stored layouts (views) between which the
// workbench switches. A view is a text of words, one per grid column: the letter and, for a
// percentage column, its share of the width the other columns leave; for a time column, its
// format (0 hours:minutes:seconds, 1 minutes:seconds, 2 minutes:seconds.tenths).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStringGrid;

enum TPlayListColumnKind : uint8_t { pckPercent = 0, pckFixed = 1, pckTime = 2 };

struct TPlayListColumn {
    char Letter = 'A';
    std::string Caption;
    uint8_t Kind = pckPercent;
    uint8_t DefaultFormat = 0;
    uint16_t Width = 0;  // per cent for a percentage column, else pixels
};

// The catalogue, A to Q; empty until PlayListViewInitColumns.
const std::vector<TPlayListColumn>& PlayListColumns();
// The catalogue entry of a letter; nullptr outside A to Q.
const TPlayListColumn* PlayListColumn(char letter);
// The two views, index 0 "Краткий вид" and 1 "Расширенный".
extern std::array<std::string, 2> PlayListViews;
extern const std::array<const char*, 2> kDefaultPlayListViews;

void PlayListViewInitColumns();
void PlayListViewFreeColumns();
// Views from ZM.ini of the database folder, section PlayListShow, repaired.
void LoadPlayListViews();
void SavePlayListViews();
// Letters outside the catalogue dropped, numbers brought into range, words joined by blanks.
std::string NormalizePlayListView(std::string_view view);
// Gives the grid the view's columns: captions in the fixed row and widths.
void ApplyPlayListView(TStringGrid& grid, int view);
// The widths of a view's columns for a client width (what ApplyPlayListView sets); a time
// column gets at least `minTimeWidth` pixels.
std::vector<int> PlayListViewWidths(const std::string& view, int clientWidth, int minTimeWidth = 0);
// Percentages brought to a sum of 100, the last one taking the rest (each at least 5).
std::string CorrectPlayListViewTo100(const std::string& view);

// The number after a view word's letter; `fallback` when it has none.
int PlayListViewNumber(std::string_view word, int fallback);
