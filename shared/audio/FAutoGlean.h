#pragma once

// The automatic mix-point finder: from a mix shape it finds where an element's sound really
// begins and ends, on the block levels the waveform renderer collects.

#include "shared/audio/MixShapes.h"
#include "shared/media/MediaFileRec.h"
#include "shared/media/SongCard.h"

class TZMRender;
struct tRender_Sec;

class TAutoGlean {
public:
    TAutoGlean(TZMRender* renderer, const TMediaFileRec& item, const TMixShape& shape);

    // Start, then end; true when both were found (the item's no-automix flag is then set).
    bool Run();
    bool FindStart();
    bool FindEnd();
    const TMediaFileRec& Item() const { return item_; }

    // 100 % for quiet levels down to 0 % for loud ones: the volume a fade begins or ends at.
    static int LevelToVolume(double level);

private:
    // Renders the second when needed and waits for it; null when it cannot be had.
    const tRender_Sec* Second(int second);
    double BlockTime(int second, size_t block) const;

    TZMRender* renderer_;
    TMixShape shape_;
    TMediaFileRec item_;
};

// Runs the finder on the item with a renderer of its own; false when the file cannot be
// opened (the item then keeps its mix block, its channel id 0).
bool AutoMixFile(TMediaFileRec& item, const TMixShape& shape);
// The same for a song card; its mark date becomes today when the file could be opened.
bool AutoMixSong(TSongCard& song, const TMixShape& shape);
void RunAutoGlean(TZMRender& renderer, TMediaFileRec& item, const TMixShape& shape);
