/*
 * Carries mix blocks between the running broadcast and the transition editor. Elements are copied
 * from the model into Tracks, and only their Mix goes back, matched by ElementId, to the model or
 * an open channel. While the editor runs, it calls NextItem, which moves Tracks along, so the
 * bridge's list and the editor's own copy are paired by position at the end. The model's lists are
 * fetched anew in each call, and no pointer into them is kept between calls.
 */
#include "shared/editors/AirTransitions.h"

#include <QApplication>

#include "shared/audio/ZMPlayer.h"

// The channel id must be set before GetChannelItem, which uses it to find the channel. It is
// overwritten even when the answer is false.
bool TAirTransitions::PlayingItem(TMediaFileRec& item) const
{
    if (!air_.AirPlayer)
        return false;
    item.ChannelId = air_.AirPlayer->PlayingChannelId();
    return item.ChannelId > 0 && air_.AirPlayer->GetChannelItem(item);
}

// Collects the elements that meet at block borders: the last of the starting block, then the first
// of each later one. Since blocks[0] is on air, row 0 starts with the last element of blocks[1],
// followed by the first of blocks[2]. Tracks is emptied even when the result is false.
bool TAirTransitions::Fill(int row, int count)
{
    Tracks.clear();
    const std::vector<std::vector<TMediaFileRec>*> blocks = air_.Blocks();
    std::vector<const TMediaFileRec*> candidates;
    size_t nextBlock = 0;
    // Declared out here because `candidates` may point to it until the copying loop ends.
    TMediaFileRec playing;
    if (row < 0) {
        std::vector<TMediaFileRec>* onAir = blocks.empty() ? nullptr : blocks[0];
        if (onAir && !onAir->empty())
            candidates.push_back(&onAir->back());
        else if (PlayingItem(playing))
            candidates.push_back(&playing);
        nextBlock = 1;
    } else {
        const size_t index = size_t(row) + 1;
        if (index >= blocks.size() || !blocks[index] || blocks[index]->empty())
            return false;
        candidates.push_back(&blocks[index]->back());
        nextBlock = index + 1;
    }
    if (candidates.empty() || candidates.front()->Path.empty())
        return false;
    for (size_t b = nextBlock; b < blocks.size(); ++b)
        if (blocks[b] && !blocks[b]->empty())
            candidates.push_back(&blocks[b]->front());
    for (const TMediaFileRec* element : candidates) {
        // Compares tracks taken, not candidates seen, so skipped commands do not use up `count`.
        if (int(Tracks.size()) >= count)
            break;
        if (element->Kind != etCommand)
            Tracks.push_back(*element);
    }
    return !Tracks.empty();
}

void TAirTransitions::WriteBack(const TMediaFileRec& track)
{
    // Works on the channel's record as just read, so everything but Mix goes back unchanged. Both
    // callers have made sure that AirPlayer is set.
    const auto apply = [&](TMediaFileRec& channelItem) {
        channelItem.Mix = track.Mix;
        air_.AirPlayer->UpdateChannelItem(channelItem);
    };
    TMediaFileRec playing;
    if (PlayingItem(playing) && playing.ElementId == track.ElementId) {
        apply(playing);
        return;
    }
    for (std::vector<TMediaFileRec>* block : air_.Blocks()) {
        if (!block)
            continue;
        for (TMediaFileRec& element : *block) {
            if (element.ElementId != track.ElementId)
                continue;
            element.Mix = track.Mix;
            TMediaFileRec channelItem;
            channelItem.ChannelId = element.ChannelId;
            if (air_.AirPlayer && element.ChannelId > 0 &&
                air_.AirPlayer->GetChannelItem(channelItem))
                apply(channelItem);
            return;
        }
    }
}

int TAirTransitions::NextItem(TMediaFileRec& item)
{
    // Must come first: the list below is copied from the model and should already hold the edited
    // mix.
    WriteBack(item);
    std::vector<TMediaFileRec> list;
    TMediaFileRec playing;
    if (PlayingItem(playing))
        list.push_back(playing);
    for (std::vector<TMediaFileRec>* block : air_.Blocks())
        if (block)
            for (const TMediaFileRec& element : *block)
                list.push_back(element);
    // Without these entries, found + 1 is directly the next playable element.
    std::erase_if(list,
                  [](const TMediaFileRec& e) { return e.Kind == etCommand || e.Path.empty(); });
    // The list's size stands for "not found", which is also the outcome when Tracks is empty.
    size_t found = list.size();
    for (size_t i = 0; i < list.size() && !Tracks.empty(); ++i)
        if (list[i].ElementId == Tracks.back().ElementId) {
            found = i;
            break;
        }
    if (found == list.size()) {
        item = NextFilePlaceholder();
        return 3;
    }
    if (found + 1 == list.size()) {
        item = NextFilePlaceholder();
        return 1;
    }
    // The window keeps its length: A, B in a list of A, B, C becomes B, C. Both placeholder exits
    // above leave it unmoved.
    Tracks.erase(Tracks.begin());
    Tracks.push_back(list[found + 1]);
    item = Tracks.back();
    return 0;
}

bool OpenAirTransitionEditor(int row, int count, const TAirModelAccess& air, TZMPlayer& listen,
                             const TTransitionSettings& settings, const TListenHandover& handover)
{
    if (MixEditorOpen() || (handover.Busy && handover.Busy()))
        return false;
    // The editor never plays through the on-air player.
    if (&listen == air.AirPlayer)
        return false;
    if (handover.Take)
        handover.Take();
    // Given back however the editor ends.
    struct GiveBack {
        // Created only after Take, so the refusals above release nothing, while each later return
        // does, a failed Fill included.
        const TListenHandover& handover;
        ~GiveBack()
        {
            if (handover.Release)
                handover.Release();
        }
    } giveBack{handover};
    TAirTransitions bridge(air);
    if (!bridge.Fill(row, count))
        return false;
    // The editor gets a copy, because NextItem changes bridge.Tracks while the editor is open.
    std::vector<TMediaFileRec> tracks = bridge.Tracks;
    const bool saved = ShowMixEditor(
        listen, tracks, [&bridge](TMediaFileRec& item) { return bridge.NextItem(item); }, settings);
    if (!saved)
        return false;
    // The editor returns the blocks by track; the elements are the bridge's, which moved on.
    for (size_t i = 0; i < tracks.size() && i < bridge.Tracks.size(); ++i) {
        TMediaFileRec track = bridge.Tracks[i];
        track.Mix = tracks[i].Mix;
        bridge.WriteBack(track);
    }
    if (air.MarkViewChanged)
        air.MarkViewChanged();
    return true;
}

void CloseAirTransitionEditor()
{
    if (!MixEditorOpen())
        return;
    // Only the active modal window is tried; if that is another dialog, the cast gives null and
    // nothing is closed.
    if (auto* editor = dynamic_cast<TFr_3Tracker*>(QApplication::activeModalWidget()))
        editor->reject();
}
