/*
 * Turns a drag source code and a drop position into changes of a day's shown hour, or into
 * elements for the live list. A move of the grid's own row stays inside TPListDay; otherwise the
 * code picks one callback of THourDropSources, whose result is written element by element. A
 * callback that is unset or reports nothing leaves the hour as it was. Elements also leave the
 * hour here, and the selected one is read before it is deleted.
 */
#include "office/dayedit/Fr_PlistDrop.h"

#include "office/dayedit/Fr_PlistCheck.h"
#include "office/library/DragSource.h"
#include "office/library/FOrgPlist.h"
#include "office/library/FR_Guide.h"
#include "office/library/FR_Pocket.h"
#include "office/library/F_SmallPlayer.h"
#include "office/rotation/Fr_ChartWindow.h"
#include "office/rotation/Fr_ClipHourWindow.h"
#include "office/shell/MediaElements.h"
#include "office/shell/OfficeSettings.h"

// RepeatCheck stays unset here, and HourGridDrop takes an unset check as consent.
THourDropSources LibraryDropSources()
{
    THourDropSources sources;
    sources.SelectedSongs = LibrarySelectedCards;
    sources.ExplorerFile = [](TMediaFileRec& element) {
        if (GuideSelectedItem.Path.empty())
            return false;
        element = GuideSelectedItem;
        return true;
    };
    sources.PresetPosition = [](TMediaFileRec& element) {
        TFClipHour* presets = ClipHourWindow();
        return presets && presets->GetSelectedPosition(element);
    };
    sources.LibraryElement = LibrarySelectedElement;
    return sources;
}

THourDropSources WorkbenchDropSources(const TPListDay& day)
{
    THourDropSources sources = LibraryDropSources();
    // The day is captured by reference, so each check sees the date and hour shown at the drop,
    // not those at this call. The day must therefore outlive the returned sources.
    sources.RepeatCheck = [&day](const TSongCard& song) { return CheckList(song, day.CurrentDate, day.ShownHour); };
    return sources;
}

bool HourGridAccepts(int code)
{
    return code == DragHourGrid || code == DragBrowserSongs || code == DragJingles ||
           code == DragBeds || code == DragVoiceTracks || code == DragPocket ||
           code == DragExplorerFiles || code == DragHourPresets;
}

TMediaFileRec ExplorerHourElement(TMediaFileRec element)
{
    // The kind is settled before the folder lookup, because the folder depends on it: an etCommand
    // file becomes etMusic and is then looked up below the music folder.
    switch (element.Kind) {
    case etMusic: case etVoiceTrack: case etJingle: case etEffect: case etUnderlay: break;
    default: element.Kind = etMusic;
    }
    std::string folder;
    GetMediaFolderByType(element.Kind, folder);
    const std::string relative = GuideRelativePath(element.Path.str(), folder);
    if (!relative.empty())
        element.Path = relative;
    return element;
}

void HourGridDrop(TPListDay& day, int code, int position, int dragStart, const THourDropSources& sources)
{
    TMediaFileRec element;
    switch (code) {
    case DragHourGrid:
        day.MoveItemSong(dragStart, position);
        break;
    case DragBrowserSongs: {
        const std::vector<TSongCard> songs = sources.SelectedSongs ? sources.SelectedSongs() : std::vector<TSongCard>{};
        // The offset counts refused songs too. With position 5 and the second of three songs
        // refused, the first is written at 5 and the third at 7.
        for (size_t k = 0; k < songs.size(); ++k)
            if (!sources.RepeatCheck || sources.RepeatCheck(songs[k]))
                day.WriteFileInList(position + static_cast<int>(k), songs[k].Element, false);
        break;
    }
    case DragExplorerFiles:
        if (sources.ExplorerFile && sources.ExplorerFile(element))
            day.WriteFileInList(position, ExplorerHourElement(element), false);
        break;
    case DragHourPresets:
        if (sources.PresetPosition && sources.PresetPosition(element))
            day.WriteFileInList(position, element, false);
        break;
    case DragJingles:
    case DragBeds:
        // The page hands out its element as stored; the grid sets the kind itself.
        if (sources.LibraryElement && sources.LibraryElement(code, element)) {
            // Set after the callback, which may overwrite the whole element, kind included.
            element.Kind = code == DragJingles ? etJingle : etUnderlay;
            day.WriteFileInList(position, element, false);
        }
        break;
    case DragVoiceTracks:
    case DragPocket:
        // A voice track comes with its kind and a pocket element keeps its own.
        if (sources.LibraryElement && sources.LibraryElement(code, element))
            day.WriteFileInList(position, element, false);
        break;
    default: break;
    }
}

std::vector<TMediaFileRec> RemoteDroppedItems(int code, const THourDropSources& sources)
{
    std::vector<TMediaFileRec> items;
    TMediaFileRec element;
    switch (code) {
        case DragBrowserSongs:
            if (sources.SelectedSongs)
                for (const TSongCard& song : sources.SelectedSongs()) {
                    items.push_back(song.Element);
                    items.back().Kind = etMusic;
                }
            break;
        case DragJingles:
        case DragBeds:
        case DragVoiceTracks:
            if (sources.LibraryElement && sources.LibraryElement(code, element)) {
                element.Kind = code == DragJingles ? etJingle
                               : code == DragBeds  ? etUnderlay
                                                   : etVoiceTrack;
                items.push_back(element);
            }
            break;
        case DragExplorerFiles:
            if (sources.ExplorerFile && sources.ExplorerFile(element)) {
                const std::string path = element.Path.str();
                // The jingle folder is tested first, so it wins if the voice track folder lies
                // inside it. The kind the explorer gave is ignored.
                element.Kind = !GuideRelativePath(path, OfficeSettings.Jingles).empty() ? etJingle
                               : !GuideRelativePath(path, OfficeSettings.VoiceTracks).empty()
                                   ? etVoiceTrack
                                   : etMusic;
                items.push_back(element);
            }
            break;
        case DragHourPresets:
            if (sources.PresetPosition && sources.PresetPosition(element))
                items.push_back(element);
            break;
        case DragPocket:
            if (sources.LibraryElement && sources.LibraryElement(code, element))
                items.push_back(element);
            break;
        default:
            break;
    }
    return items;
}

void PreListenElement(TMediaFileRec element)
{
    if (element.Kind == etCommand || element.Path.empty())
        return;
    // The parameter is a copy, so the full name never reaches the caller's stored path.
    element.Path = PocketFullFileName(element);
    PlaySmallPlayer(element);
}

bool TakeSelectedPosition(TPListDay& day, TMediaFileRec& element, bool move)
{
    // SelectionValid must come first: it guards the index, and a negative SelIndex cast to size_t
    // would become a huge number.
    if (!day.SelectionValid() || day.HourList[static_cast<size_t>(day.SelIndex)].Path.empty())
        return false;
    element = day.HourList[static_cast<size_t>(day.SelIndex)];
    if (move)
        day.DeleteSelected();
    return true;
}

bool HourToPocket(TPListDay& day, bool keep,
                  const std::function<void(const TMediaFileRec&)>& append)
{
    if (!day.SelectionValid())
        return false;
    // The callback gets a reference into HourList, so it has to copy what it keeps before the row
    // is deleted below. Unlike TakeSelectedPosition, this also hands over an element without a
    // path.
    append(day.HourList[static_cast<size_t>(day.SelIndex)]);
    if (!keep)
        day.DeleteSelected();
    return true;
}
