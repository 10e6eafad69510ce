#pragma once

// The window of consecutive elements of the shown hour that the workbench hands to the
// transition editor, and the editor's next-element answer: every element the editor moves
// past is written back into the hour at once.

#include <functional>
#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"

class TMixWindow {
public:
    // The hour's elements; writes an element back at a position; the full file name of a
    // stored path; selects a row of the hour.
    TMixWindow(const std::vector<TMediaFileRec>& hour,
               std::function<void(int, const TMediaFileRec&)> write,
               std::function<std::string(const TMediaFileRec&)> fullName,
               std::function<void(int)> select);

    // Fills the slots from the position on: n + 1 elements at most (n: 1 or 2), up to the hour's
    // end or an element without a real path.
    void Open(int first, int n);
    // After the editor's OK: every slot back at its place with the block the editor returned.
    void StoreBack(const std::vector<TMediaFileRec>& edited);
    // The editor's callback: the first slot as the editor left it goes back into the hour; the
    // window moves one element on; the new last slot into r. 0 moved, 1 end of the hour, 2 the
    // next element has no file.
    int NextFile(TMediaFileRec& r);

    int First = 0;
    std::vector<TMediaFileRec> Slots;
    std::vector<std::string> OwnPaths;

private:
    void Take(size_t slot, const TMediaFileRec& element);
    void WriteSlot(int position, const TMediaFileRec& slot, const std::string& ownPath);

    const std::vector<TMediaFileRec>& hour_;
    std::function<void(int, const TMediaFileRec&)> write_;
    std::function<std::string(const TMediaFileRec&)> fullName_;
    std::function<void(int)> select_;
};
