#pragma once

// The items of the studio's live list that the transition editor works on: two or three
// consecutive items from the selected one (the placeholder "Следующий файл" where the list
// ends), and the change lines that carry the edited mix values back to the studio. The editor
// gets local full paths; the lines carry the paths as they stand in the live list.

#include <functional>
#include <string>
#include <vector>

#include "office/remote/RemoteProtocol.h"

// The local file of a live-list item: a song's library path made whole, nothing for a block
// start or end, else the kind's media folder followed by the path.
std::string RemoteFullFileName(const TMediaFileRec& item, const TMediaFolderOf& folderOf);

class TRemoteMixWindow {
public:
    // The live list (read at every step: the studio may renew it while the editor is open);
    // the local full path of an item; the media folder of a kind for the lines; where the
    // change lines go; selects a list item (index from 0).
    TRemoteMixWindow(const std::vector<TMediaFileRec>& list,
                     std::function<std::string(const TMediaFileRec&)> fullName,
                     TMediaFolderOf folderOf, std::function<void(std::string)> queue,
                     std::function<void(int)> select);

    // Fills the slots from the item `first` on: n + 1 slots at most (n: 1 for two files, 2 for
    // three; other values are clamped). A slot past the list's end or on an item without a
    // file keeps the placeholder and ends the window.
    void Open(int first, int n);
    // The editor's callback: its first item goes back to the studio, the window moves one item
    // on and the entering item is handed back in `item`. 0 moved, 1 the end of the list, 2 the
    // next item has no file.
    int NextFile(TMediaFileRec& item);
    // After the editor saved: every slot that holds an item of the list goes back to the studio
    // with the mix block the editor returned.
    void StoreBack(const std::vector<TMediaFileRec>& edited);

    // The editor: given the slots and the next-item callback, true when the user saved (the
    // slots then carry the edited mix blocks).
    using TEditor =
        std::function<bool(std::vector<TMediaFileRec>&, std::function<int(TMediaFileRec&)>)>;
    // Opens the editor on two or more slots; when saved, the edited items go back. The slots
    // handed over follow the window as it moves on, so an item the editor could not load goes
    // back as the list had it.
    bool Edit(const TEditor& editor);

    int First = 0;
    std::vector<TMediaFileRec> Slots;

private:
    // A slot remembers its item as the list had it: the path (empty for the placeholder) and
    // the kind with its flags, which the editor does not see.
    struct TSaved {
        std::string Path;
        uint16_t Kind = 0;
    };

    void Take(size_t slot, const TMediaFileRec& item);
    void SendBack(int index, const TMediaFileRec& slot, const TSaved& saved);

    std::vector<TSaved> saved_;
    const std::vector<TMediaFileRec>& list_;
    std::function<std::string(const TMediaFileRec&)> fullName_;
    TMediaFolderOf folderOf_;
    std::function<void(std::string)> queue_;
    std::function<void(int)> select_;
};
