#pragma once

// The bases of short element files that minilists and advertising blocks draw from: the
// information rolls and the four sting bases of the advertising blocks. Each is a table of
// elements sorted into named groups, an element being an audio file of the base's folder with
// its sound settings. This is what their windows do without the windows: scanning the folder
// and telling each file's group, the groups and their elements, adding files under unique
// names with their sound settings, reading and writing one element, deleting elements and
// groups after their use checks, exporting side-cars.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Graphics.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/StationTables.h"

struct TMixShape;

struct TGroupBaseKind {
    uint16_t Kind;
    TStationTable Table;
    const char* Caption;  // the tab of the sting window; the artist word of a pre-listen
    int DefaultType;      // the element type whose default sound a new element takes
    bool UniqueInTable;   // names unique in the whole table (else within the group)
    bool Markers;         // a file's marker side-file counts as its sound settings
    int32_t Color;        // the kind's colour in the sting window
};
extern const TGroupBaseKind InfoRollBaseKind;
// "Влеты", "Вылеты", "Добивки", "Пустышки" in tab order.
extern const std::array<TGroupBaseKind, 4> BeatBaseKinds;
// The sting kind's name, "--???--" for another kind.
std::string UnderstandKey(int kind);

struct TBaseFile {
    std::string Path;  // upper case, relative to the base folder plus the subfolder
    TDateTime Date = 0;
    std::string Group;  // empty when in no group
    int Kind = -1;      // the kind of the group's base in the sting window, -1 for none
};
struct TBaseGroup {
    std::string Name;
    int Count = 0;
};
struct TBaseElement {
    std::string Name;
    std::string Path;
    double NetLength = 0;  // day fraction: length − start − mix-out
};

// How the file list paints a file's group cell: the grid's own painting when plain, else
// the background (a gradient down to it scaled by the factor when not 0) with the text colour
// (clDefault: the one that reads on the background).
struct TBaseCellPaint {
    bool Plain = true;
    TColor Background = clDefault;
    TColor Text = clDefault;
    double Gradient = 0;
    bool operator==(const TBaseCellPaint&) const = default;
};

// What adding files did: how many were added, the error to show, and the element added last
// (its path whole), for the fade editor after a single file.
struct TBaseAddResult {
    int Added = 0;
    std::string Error;
    TMediaFileRec Last;
};

class TGroupBase {
public:
    explicit TGroupBase(const TGroupBaseKind& kind);
    const TGroupBaseKind& Kind() const { return *kind_; }
    // Another base of the window (a tab of the sting window): its folder, subfolder "\".
    void SetKind(const TGroupBaseKind& kind);

    std::string Folder;            // the base folder as stored, without its trailing backslash
    std::string SubFolder = "\\";  // begins and ends with a backslash
    std::string Group;             // the current group
    std::vector<TBaseFile> Files;  // the file list in its sort order
    // Shows the progress of the long operations: a text (empty keeps the last) and a
    // percentage; an empty text with a negative percentage ends it.
    std::function<void(const std::string& text, float percent)> OnProgress;

    // Rows without a name go, rows without a group get "Default".
    void FixMissGroup() const;
    // Lists every playable file under the base folder plus the subfolder, with its group.
    void ScanFiles();
    // Each file's group: the current group when the file is in it, else the first group read.
    void AssignGroups();
    // The group cell of a file: its group against the current one, and the selection.
    TBaseCellPaint GroupCellPaint(const TBaseFile& file, bool selected) const;
    // Column 1 by date, 2 by group, any other by path (letter case ignored).
    void SortFiles(int column, bool descending);
    // The non-empty groups in order with their element counts.
    std::vector<TBaseGroup> Groups() const;
    // The current group's elements: column 1 by net length, any other by name.
    std::vector<TBaseElement> Elements(int column, bool descending) const;
    // A folder chosen on disk (stored form) becomes the subfolder when it lies in the base
    // folder; else the error text and nothing changes.
    std::string ChooseSubFolder(const std::string& chosen);
    // The stored path of a file of the list relative to the base folder.
    std::string RelativePath(const TBaseFile& file) const { return SubFolder + file.Path; }

    // Makes the name unique (name, name-1, name-2 … within 63 characters) in the table or the
    // group; false when the file (stored path) is in the current group already.
    bool UniqueName(std::string& name, const std::string& path) const;
    // Adds the files (stored paths relative to the base folder) to the current group: sound
    // from the file's side-car, else the automatic choice by `shape` when given, else the
    // defaults; the length measured. A failure on one of several files skips it. The
    // automatic choice shows its progress file by file.
    TBaseAddResult AddFiles(const std::vector<std::string>& paths, const TMixShape* shape) const;

    // The element of the current group; its path whole. False when there is none.
    bool ReadElement(const std::string& name, TMediaFileRec& element) const;
    // The message for an element read whose file is gone from the disk; empty when it is there.
    static std::string MissingFile(const TMediaFileRec& element);
    // Writes the element's sound back into its row (group and name, letter case ignored).
    bool WriteElement(TMediaFileRec& element) const;

    // Why an information roll must stay (a schedule names it, else a minilist); empty when
    // it may go.
    std::string RollUseWarning(const std::string& name) const;
    void DeleteElements(const std::vector<std::string>& names) const;
    // Why the current sting group must stay (an advertising block template names it).
    std::string GroupUseWarning() const;
    void DeleteGroup() const;
    // Writes the side-car of each named element next to its file; the number written.
    int ExportSideCars(const std::vector<std::string>& names) const;
    // Applies a sound change to each named element and writes the changed ones back, with
    // the progress element by element; the number written.
    int ApplySound(const std::vector<std::string>& names,
                   const std::function<bool(TMediaFileRec&)>& change) const;

private:
    std::string TablePath() const;
    std::string FullPath(const std::string& path) const;
    bool Sting() const { return kind_->Kind != InfoRollBaseKind.Kind; }
    void Progress(const std::string& text, float percent) const;
    // Ends the progress of a bulk operation however the operation ends.
    struct TProgressEnd {
        const TGroupBase& Base;
        ~TProgressEnd() { Base.Progress("", -1); }
    };
    const TGroupBaseKind* kind_;
};
