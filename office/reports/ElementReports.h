#pragma once

// The reports of short elements (jingles, beds, information rolls, start and end stings,
// fill-ups, liners, detector events, cuts): the list of every distinct element of a kind
// played in a date range with its number of plays, and the report of every play of one of
// them with its interval and length, headed by its name, category and catalogue length.

#include <string>
#include <vector>

#include "office/reports/RepRows.h"
#include "office/reports/ReportGrid.h"

// The element kinds of the page, in the order of its choice.
enum TElementKind : int {
    ekJingle,
    ekBed,
    ekInfoRoll,
    ekBlockStart,
    ekBlockEnd,
    ekFillUp,
    ekLiner,
    ekDetector,
    ekCut,
    ekCount
};

struct TElementEntry {
    std::string Name;
    std::string Artist;  // only fill-ups and detector events keep one
    std::string Category;
    int Count = 0;
};

class TElementReports {
public:
    TRepRange Range;

    static std::string KindCaption(int kind);
    static int RowKind(int kind);
    static bool KeepsArtist(int kind);

    // Every distinct element of the kind played in the range, sorted by name, artist and
    // category.
    std::vector<TElementEntry> ElementList(int kind) const;
    // The list in the order of a column (0 name, 1 artist, 2 category, 3 plays most first);
    // reversed when asked. The artist column sorts by name for kinds without artists.
    static void SortList(std::vector<TElementEntry>& list, int kind, int column, bool descending);
    // The element's length in its catalogue table, seconds; 0 when it has none, several or
    // the look-up fails.
    static double CatalogueLength(const TElementEntry& entry, int kind);
    static std::string NameLine(const TElementEntry& entry, int kind, double length);
    // Every play of the element into the grid (row 0 the captions).
    void Plays(const TElementEntry& entry, int kind);

    bool GenFileBeats(const TElementEntry& entry, int kind);

    const TReportGrid& Grid() const { return grid_; }

private:
    TReportGrid grid_;
};
