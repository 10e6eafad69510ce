#pragma once

// The jingle and bed bases as their panels see them, without the panels: the groups, the
// elements of a group by a title filter and a sort order, moving elements to another group,
// shuffling rotation numbers, the check that an element is still planned, disposing of an
// element and its file, and writing an element's sound values back. The two panels differ
// only in the parameters below.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "office/shell/RowMerge.h"
#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"

struct TElementBaseKind {
    uint16_t Kind;
    int Table;                 // catalogue number of the element table
    const char* ArtistWord;    // the artist text of every element
    const char* CountWord;     // after the number in the count label
    const char* EmptyRow;      // the list's one row when nothing is shown
    const char* InUseWord;     // first word of the in-use message
    const char* PlayListLine;  // last line of the in-use message for an accepted playlist
    const char* EditListLine;  // the same for the working day list
    const char* MoveQuestion;  // asked before elements move to another group
    int DragCode;              // the drag source code of the panel's list
    bool Rotation;             // the table has rotation numbers (FReserved)
};
extern const TElementBaseKind JingleBaseKind;
extern const TElementBaseKind BedBaseKind;

// Sort orders of a list.
enum TElementSort { esName, esTime, esRotation };

struct TElementList {
    std::vector<TMediaFileRec> Elements;  // paths relative to the media folder, as stored
    bool Hidden = false;                  // the filter hid at least one row
};

class TElementBase {
public:
    explicit TElementBase(const TElementBaseKind& kind) : kind_(kind) {}
    const TElementBaseKind& Kind() const { return kind_; }

    std::string TablePath() const;
    // The media folder without its trailing backslash.
    std::string Folder() const;
    std::string FullPath(const TMediaFileRec& element) const;

    std::vector<std::string> LoadGroups() const;
    // The elements of a group (an empty name: of every group) whose titles hold the filter
    // (letter case ignored), in the sort order.
    TElementList LoadElements(const std::string& group, const std::string& filter,
                              TElementSort sort) const;
    // The filter as typed, less its double quotes and apostrophes.
    static std::string CleanFilter(const std::string& typed);

    // Moves the elements to the group; elements whose path is longer than 160 characters stay.
    void ReplaceGroup(const std::vector<TMediaFileRec>& elements, const std::string& group) const;
    // Gives each element a rotation number drawn from 0..1023.
    void ShuffleRotation(const std::vector<TMediaFileRec>& elements, std::mt19937& random) const;
    // Why the element must stay (planned on or after `today` in an accepted playlist, or in
    // the working day list); empty when it may go.
    std::string InUseMessage(const TMediaFileRec& element, TDateTime today) const;
    // Disposes of the element's file by the delete mode (0 deleted, 1 kept, 2 moved into the
    // folder's root, 3 moved below the folder keeping its path) and deletes its rows. Empty on
    // success, else the message; the row then stays.
    std::string DeleteElement(const TMediaFileRec& element, int mode,
                              const std::string& folder) const;
    // Writes the element's sound values, length and level that differ from `read` (the
    // element as the list read it) into its row (found by its path, letter case ignored), over
    // whatever is stored, the row's other values staying as they are; false when the row is
    // gone.
    bool WriteSound(const TMediaFileRec& read, const TMediaFileRec& element) const;

private:
    const TElementBaseKind& kind_;
};

class TDataSet;
class TField;

// Writes the sound values, length and level into the row being edited or appended.
void WriteElementSound(TDataSet& row, const TMixParams& mix);

// The elements the rows of an element table stand for: the element of the current row.
class TElementRowReader {
public:
    TElementRowReader(TDataSet& rows, uint16_t kind, const char* artistWord);
    TMediaFileRec Element() const;

private:
    uint16_t kind_;
    const char* artistWord_;
    TField &path_, &name_, &group_, &length_, &start_, &fadeIn_, &fadeOut_, &mixIn_, &mixOut_,
        &startVolume_, &endVolume_;
    TField* noAutoMix_;
    TField* level_;
};
