#pragma once

// The columns of the assembly day editor: the catalogue of possible columns, the two view
// descriptions ("Краткий вид" and "Расширенный") kept in ZM.ini, and the widths of the grid's
// columns laid out from a description.

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct TEditDayColumn {
    char Letter;
    const char* Caption;
    int Width;   // pixels of a fixed column
    bool Fixed;  // share columns get a per cent of the free width instead
};

// The 15 columns, A to O.
const std::array<TEditDayColumn, 15>& EditDayColumns();
// The catalogue column of a letter (either case); nullptr for none.
const TEditDayColumn* FindEditDayColumn(char letter);

enum TEditDayViewMode { edvBrief = 0, edvExtended = 1 };

// The default description of a view.
std::string_view DefaultEditDayView(int view);
// Every word whose first letter names a catalogue column, as that letter plus, for a share
// column, its share (50 when missing or outside 1..100), each followed by one blank.
std::string NormalizeEditDayView(std::string_view description);

// The two descriptions, read from and written to ZM.ini, section "EditDayShow".
struct TEditDayViews {
    std::array<std::string, 2> Views;
    // Each view's key upper-cased and normalized; an empty result gives the default.
    void Load();
    // Each description (an empty one replaced by its default) upper-cased and written.
    void Save() const;
};
// The program's loaded views.
extern TEditDayViews EditDayViews;

// One column of the editor grid laid out from a description.
struct TEditDayGridColumn {
    char Letter;  // 0 for the first (state) column
    std::string Caption;
    int Width;
};
// The grid's columns for a description and the grid's client width: the first column of 18
// pixels with an empty header, then one per word; fixed columns take their width, share
// columns a share (5 to 100) of what is left, at least 20 pixels. `scale` widens the fixed
// columns for a font larger than the one their widths were made for.
std::vector<TEditDayGridColumn> LayoutEditDayGrid(std::string_view description, int view,
                                                  int clientWidth, double scale = 1);

// One row of the view dialog's list.
struct TEditDayViewWord {
    char Letter;
    int Share;  // 0 for a fixed column
};
std::vector<TEditDayViewWord> EditDayViewWords(std::string_view description);
std::string EditDayViewText(const std::vector<TEditDayViewWord>& words);
// The catalogue columns a description does not hold yet, in catalogue order.
std::vector<char> MissingEditDayColumns(const std::vector<TEditDayViewWord>& words);
