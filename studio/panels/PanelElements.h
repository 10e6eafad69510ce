#pragma once

// What every presenter panel does with an element: its file on disk, its path under a media
// folder, the air block that carries it into the hour playlist, and the panel's texts from
// the language file (the built-in text when there is no language file).

#include <string>
#include <string_view>

#include "shared/media/MediaFileRec.h"
#include "studio/onair/AirBlocks.h"

// The media folder without its trailing backslash followed by the stored path.
std::string MediaFilePath(const std::string& folder, std::string_view stored);
// The element's file exists on disk.
bool ElementFileExists(const TMediaFileRec& element);
// A block of the kind named by the element's title with its artist as second name, holding
// a copy of the element whose mix points are kept within its length.
TAirBlockPtr PanelElementBlock(uint16_t kind, const TMediaFileRec& element);
// The text of the key in the language section, else the fallback.
std::string PanelText(std::string_view section, std::string_view key, std::string_view fallback);
