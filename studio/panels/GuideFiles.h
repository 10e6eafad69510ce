#pragma once

// The file guide without a window: the element kind of any file by the station's media
// folders, the mix styles a guide element can take, the element built from a file (from the
// music base when it is a known song, else from its tags) and the on-air block made of it.

#include <cstdint>
#include <functional>
#include <string>

#include "shared/media/MediaFileRec.h"
#include "studio/onair/AirBlocks.h"

// The kind of the file by the first media folder (music, jingles, voice tracks, effects,
// beds) that holds it, letters compared in upper case; etOutsideFolders for none.
uint16_t GuideFileKind(const std::string& path);

// The mix block of a guide element for mix style -1 (automix) to 3 (smooth mix); the
// length stays and every other value is zero.
void FillGuideFaders(TMixParams& mix, int mode);

// The song of the music base whose stored path is the file's path under the music folder;
// false when the file is not under it or no song has that path; a base that cannot be read
// throws.
bool FindGuideSongInBase(const std::string& path, TMediaFileRec& element);

// The element of a file with the given length in seconds: a known song as the base holds it,
// any other file as GuideTagElement makes it. An empty path gives an empty element; a music
// base that cannot be read throws.
TMediaFileRec GuideElement(const std::string& path, int mode, double length);
// The element of a file titled from its tags (the name when the tag has none), as of a file
// the music base does not hold.
TMediaFileRec GuideTagElement(const std::string& path, int mode, double length);

// The on-air block of a guide element; none without a path or a length. A file outside the
// media folders asks its kind first (`askKind` gets the kind to start from and returns false
// when the presenter cancels).
TAirBlockPtr GuideBlock(const TMediaFileRec& element,
                        const std::function<bool(uint16_t& kind)>& askKind);
