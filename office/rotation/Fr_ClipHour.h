#pragma once

// Hour presets: named lists of items cut into hour segments by hour breaks, kept in the
// table Charts with group type 1, and exported into the hours of the open day playlist from
// the hour the workbench shows. The preset window itself is not built yet; this is what it
// stores and what its export does.

#include <functional>
#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"

// The kind of an hour break item.
inline constexpr uint16_t kHourBreak = 32767;
inline constexpr const char* kClipboardPreset = "-=Clipboard=-";

std::vector<TMediaFileRec> ReadClipHour(const std::string& name);
// Replaces the preset's rows (an empty list deletes the name).
void WriteClipHour(const std::string& name, const std::vector<TMediaFileRec>& items);

// The hour breaks of a preset.
int CountHourBreaks(const std::vector<TMediaFileRec>& items);
// The question before an export that would run past hour 23 (empty when it would not), and
// the confirmation of the export for the hours it reaches.
std::string ClipHourOverflowQuestion(int startHour, int breaks);
std::string ClipHourExportQuestion(int startHour, int breaks);

// Where an export writes: the items of an hour of the open day, and writing them back.
struct TClipHourTarget {
    std::function<std::vector<TMediaFileRec>(int hour)> LoadHour;
    std::function<void(int hour, const std::vector<TMediaFileRec>&)> RecordHour;
};
// Appends each segment of the preset to the end of its hour (the hours emptied first when
// `clear`), from `startHour` on; segments past hour 23 are dropped. Returns the hours written.
std::vector<int> ExportClipHour(const std::vector<TMediaFileRec>& items, int startHour, bool clear,
                                const TClipHourTarget& target);
