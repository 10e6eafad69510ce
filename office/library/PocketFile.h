#pragma once

// The pocket: a clipboard of playlist elements that outlives the program run, kept in a text
// file beside the program ("<program>.pocket", code page 1251, CR LF lines). An element starts
// with ">" and its path; each following line holds one value as a three-letter key, "=" and
// the value; empty values are left out.

#include <filesystem>
#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"

// The lines of the elements, in order (no line ends).
std::vector<std::string> PocketLines(const std::vector<TMediaFileRec>& elements);
// The elements of the lines; lines that are too short, lack the "=", carry an unknown key or
// come before the first element are skipped.
std::vector<TMediaFileRec> ParsePocketLines(const std::vector<std::string>& lines);

class TPocket {
public:
    explicit TPocket(std::filesystem::path file) : file_(std::move(file)) {}

    std::vector<TMediaFileRec> Items;
    int Selected = -1;      // -1 or out of range: nothing selected
    bool CopyMode = false;  // taking an element leaves it in the pocket
    bool CtrlCopy = false;  // Ctrl was held at the last press: the next take is a copy too

    const std::filesystem::path& File() const { return file_; }
    // Reads the file. A missing file gives an empty pocket. A file cut short keeps the elements
    // read before the cut; a file that is not a pocket file gives none. Either is reported by
    // the returned text and left as it is: the first write afterwards keeps it beside the new
    // file as "<name>.damaged".
    std::string Read();
    // Writes the list (an empty pocket deletes the file) through a temporary file that is
    // synced and renamed over the old one; false when that failed (the list is kept).
    bool Write();

    bool HasSelection() const { return Selected >= 0 && Selected < static_cast<int>(Items.size()); }
    // Inserts a copy before the selected element (at the end without one) and writes the file.
    void AppendFile(const TMediaFileRec& element);
    // The selected element for a playlist: a copy in copy mode or after a Ctrl press, else the
    // element itself, which leaves the pocket. False with nothing selected.
    bool GetSelectFile(TMediaFileRec& element);
    // Moves the selected element to the index; nothing when it is its own place.
    void MoveSelected(int index);
    void DeleteSelected();

private:
    std::filesystem::path file_;
    bool keepDamaged_ = false;
};

// The pocket file of the running program.
std::filesystem::path PocketFileName();
