/*
 * Keeps a small window of consecutive live-list items in step with a transition editor. Open fills
 * two parallel arrays: Slots, which the editor sees, and saved_, which holds each item's list path
 * and full kind. Edit hands the editor a copy of Slots, and NextFile slides both arrays along the
 * list on the editor's request. Edits leave through SendBack, which puts the saved path and kind
 * back before queueing a change line.
 */
#include "office/remote/RemoteMixWindow.h"

#include <algorithm>

#include "office/shell/MediaElements.h"
#include "platform/rtl/Text.h"
#include "shared/editors/TransitionModel.h"

std::string RemoteFullFileName(const TMediaFileRec& item, const TMediaFolderOf& folderOf)
{
    // The low byte is the kind; the higher bits are flags and would defeat the comparisons below.
    const uint16_t kind = item.Kind & 0xFF;
    if (kind == etMusic)
        return ExpandMusicPath(item.Path.view());
    if (kind == etBeginBlock || kind == etFinishBlock)
        return {};
    return (folderOf ? folderOf(kind) : std::string()) + item.Path.str();
}

TRemoteMixWindow::TRemoteMixWindow(const std::vector<TMediaFileRec>& list,
                                   std::function<std::string(const TMediaFileRec&)> fullName,
                                   TMediaFolderOf folderOf, std::function<void(std::string)> queue,
                                   std::function<void(int)> select)
    : list_(list),
      fullName_(std::move(fullName)),
      folderOf_(std::move(folderOf)),
      queue_(std::move(queue)),
      select_(std::move(select))
{}

void TRemoteMixWindow::Take(size_t slot, const TMediaFileRec& item)
{
    Slots[slot] = item;
    Slots[slot].Kind = item.Kind & 0xFF;
    saved_[slot] = {item.Path.str(), item.Kind};
    if (!item.Path.empty())
        Slots[slot].Path = fullName_(item);
}

void TRemoteMixWindow::Open(int first, int n)
{
    n = std::clamp(n, 1, 2);
    First = first;
    Slots.clear();
    saved_.clear();
    for (int i = 0; i <= n; ++i) {
        Slots.push_back(NextFilePlaceholder());
        saved_.emplace_back();
        const int position = first + i;
        // A path under three characters counts as no file. With six items, first = 4 and n = 2,
        // positions 4 and 5 are taken and the third slot stays a placeholder.
        if (position < 0 || position >= int(list_.size()) ||
            CharCount(list_[size_t(position)].Path.view()) < 3)
            break;
        Take(Slots.size() - 1, list_[size_t(position)]);
        Slots.back().Mix.NoAutoMix = true;
    }
}

void TRemoteMixWindow::SendBack(int index, const TMediaFileRec& slot, const TSaved& saved)
{
    if (saved.Path.empty())
        return;
    TMediaFileRec item = slot;
    item.Path = saved.Path;
    item.Kind = saved.Kind;
    // Lines count positions from 1: First = 4 and index = 0 give 5.
    queue_(ChangeLine(First + index + 1, item, folderOf_));
}

int TRemoteMixWindow::NextFile(TMediaFileRec& item)
{
    if (Slots.empty())
        return 1;
    TMediaFileRec entering = NextFilePlaceholder();
    const int after = First + int(Slots.size());
    int code = 1;
    if (after >= 0 && after < int(list_.size())) {
        entering = list_[size_t(after)];
        code = 0;
    }
    // Must precede the rotation and ++First, since it relies on the old saved_[0] and First.
    SendBack(0, item, saved_[0]);
    std::rotate(Slots.begin(), Slots.begin() + 1, Slots.end());
    std::rotate(saved_.begin(), saved_.begin() + 1, saved_.end());
    Take(Slots.size() - 1, entering);
    ++First;
    if (select_)
        select_(First);
    item = Slots.back();
    if (code == 0 && entering.Path.empty())
        code = 2;
    return code;
}

void TRemoteMixWindow::StoreBack(const std::vector<TMediaFileRec>& edited)
{
    for (size_t i = 0; i < edited.size() && i < Slots.size(); ++i)
        SendBack(int(i), edited[i], saved_[i]);
}

bool TRemoteMixWindow::Edit(const TEditor& editor)
{
    if (Slots.size() < 2 || !editor)
        return false;
    std::vector<TMediaFileRec> tracks = Slots;
    const bool saved = editor(tracks, [this, &tracks](TMediaFileRec& item) {
        const int code = NextFile(item);
        // Realigns the copy with the moved window, so StoreBack pairs each index with the right
        // saved_ entry.
        tracks = Slots;
        return code;
    });
    if (saved)
        StoreBack(tracks);
    return saved;
}
