/*
 * Slides a short window over the elements of an hour while they are edited. Slots holds copies
 * with full file names for the editor, and the parallel OwnPaths keeps the stored path at the same
 * index, so that writing back can put it in place of the full name. Open fills both lists;
 * StoreBack and NextFile then rely on First as the hour position of slot 0.
 */
#include "office/dayedit/MixWindow.h"

#include <algorithm>

#include "shared/editors/TransitionModel.h"

TMixWindow::TMixWindow(const std::vector<TMediaFileRec>& hour,
                       std::function<void(int, const TMediaFileRec&)> write,
                       std::function<std::string(const TMediaFileRec&)> fullName,
                       std::function<void(int)> select)
    : hour_(hour),
      write_(std::move(write)),
      fullName_(std::move(fullName)),
      select_(std::move(select))
{}

void TMixWindow::Take(size_t slot, const TMediaFileRec& element)
{
    Slots[slot] = element;
    OwnPaths[slot] = element.Path.str();
    if (!element.Path.empty())
        Slots[slot].Path = fullName_(element);
    Slots[slot].Mix.NoAutoMix = true;
}

void TMixWindow::Open(int first, int n)
{
    n = std::clamp(n, 1, 2);
    First = first;
    Slots.clear();
    OwnPaths.clear();
    for (int i = 0; i <= n; ++i) {
        const int position = first + i;
        if (position < 0 || position >= int(hour_.size()) ||
            hour_[size_t(position)].Path.str().size() < 3)
            break;
        Slots.push_back(NextFilePlaceholder());
        OwnPaths.emplace_back();
        Take(Slots.size() - 1, hour_[size_t(position)]);
    }
}

void TMixWindow::WriteSlot(int position, const TMediaFileRec& slot, const std::string& ownPath)
{
    // An empty own path marks a slot without a file, which has nothing to write back.
    if (ownPath.empty())
        return;
    TMediaFileRec element = slot;
    element.Path = ownPath;
    write_(position, element);
}

void TMixWindow::StoreBack(const std::vector<TMediaFileRec>& edited)
{
    // The editor returns mix blocks; the elements themselves are the window's, which moved on
    // with every "next".
    for (size_t i = 0; i < edited.size() && i < Slots.size(); ++i) {
        TMediaFileRec element = Slots[i];
        element.Mix = edited[i].Mix;
        element.ElementId = edited[i].ElementId;
        WriteSlot(First + int(i), element, OwnPaths[i]);
    }
}

int TMixWindow::NextFile(TMediaFileRec& r)
{
    if (Slots.empty())
        return 1;
    TMediaFileRec next = NextFilePlaceholder();
    // With First 0 and two slots this is 2, the element just past the window.
    const int after = First + int(Slots.size());
    int code = 1;
    if (after >= 0 && after < int(hour_.size())) {
        code = 0;
        next = hour_[size_t(after)];
    }
    // This must precede the shift, which overwrites OwnPaths[0].
    WriteSlot(First, r, OwnPaths[0]);
    for (size_t i = 0; i + 1 < Slots.size(); ++i) {
        Slots[i] = Slots[i + 1];
        OwnPaths[i] = OwnPaths[i + 1];
    }
    // Past the end of the hour the placeholder enters the window, and First still advances.
    Take(Slots.size() - 1, next);
    ++First;
    select_(First);
    r = Slots.back();
    if (next.Path.empty() && code == 0)
        code = 2;
    return code;
}
