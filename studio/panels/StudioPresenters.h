#pragma once

// The presenter panels in the studio's main window: the page host with its pages, the
// sound-bite panel above it (shown by the hour clock's button) and the pre-listen panel below
// it, all in the main window's library place. It answers the hour playlist's drops for each
// drag source and puts blocks at the playlist's selected row.

#include <functional>

#include "studio/onair/AirBlocks.h"
#include "studio/shell/HotKeyActions.h"

class QFrame;
class TF_All;
class TF_BaseOrg;
class TF_Effect;
class TF_Jingles;
class TF_PlayBack;
class TF_Synhro;
class TF_Text;
class TFrGuide;
class TFrPListen;
class TFrVoice;
class TStudioPanels;

// The height the sound-bite panel shows of its full height at a step of its slide.
int SynhroSlideHeight(double slide, int fullHeight);

class TStudioPresenters {
public:
    TStudioPresenters(TStudioPanels& panels, QFrame& place);
    ~TStudioPresenters();
    TStudioPresenters(const TStudioPresenters&) = delete;
    TStudioPresenters& operator=(const TStudioPresenters&) = delete;

    TF_All* Host;
    TF_Synhro* Synhro;
    TFrPListen* Listen;
    TF_BaseOrg* Library;
    TF_Effect* Effects;
    TF_Jingles* Jingles;
    TF_PlayBack* Beds;
    TFrVoice* Voices;
    TF_Text* Texts;
    TFrGuide* Guide;

    // Puts a block into the hour playlist at its selected row (the program fills it in).
    std::function<void(TAirBlockPtr block)> InsertAtSelection;

    // The block of the panel a drag came from; none when it has nothing chosen.
    TAirBlockPtr PanelBlock(int source) const;
    // The song chosen in the music library, or the file guide's current element.
    TAirBlockPtr SelectedSong(bool fromGuide) const;
    // A step of the sound-bite panel's slide (0 gone .. 10 all there): it shows that many
    // tenths of its height; it runs once it is all there and stops once it is gone.
    void SlideSynhro(double slide, bool finished);

private:
    TStudioPanels& panels_;
    THotKeyBindings hotKeys_;
};
