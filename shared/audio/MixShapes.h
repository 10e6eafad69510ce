#pragma once

// Mix shapes: the templates of the automatic mix-point finder, kept by name in "Mixes.Ini" in
// the program folder, with the shape each element type uses.

#include <cstdint>
#include <string>
#include <vector>

struct TMixShape {
    int8_t InCutLevel = 0;     // dB: quieter sound at the start is cut off
    int8_t InEndLevel = 0;     // dB: the fade-in ends where the level reaches this
    uint16_t InLength = 0;     // tenths of a second: longest fade-in
    bool InSetsMixIn = false;  // the mix-in goes to the end of the fade-in
    int8_t OutMixLevel = 0;    // dB: the mix-out is the last block at or above this
    int8_t OutStopLevel = 0;   // dB: the fade-out ends at the last block at or above this
    uint16_t OutLength = 0;    // tenths of a second: longest fade-out
    bool OutVolumeOnly = false;  // no beat search: the mix-out found by level stays
};

inline constexpr const char* DefaultMixShapeText = "-32 -24 1 0;-24 -32 20 0";

// "cut end length flag;mix stop length flag"; a missing fourth word reads as set.
TMixShape ParseMixShape(const std::string& text);
std::string MixShapeText(const TMixShape& shape);

// The names of section Settings, sorted; an empty section gets "Default" first.
std::vector<std::string> LoadMixShapeNames();
void LoadMixShape(const std::string& name, TMixShape& shape);
std::string GetTypeMixShapeName(int type);
void SetTypeMixShapeName(int type, const std::string& name);

// What the shape editor stores. Names compare without regard to letter case.
bool MixShapeExists(const std::string& name);
void SaveMixShape(const std::string& name, const TMixShape& shape);
// The shape under its new name; the element types that used it follow.
void RenameMixShape(const std::string& oldName, const std::string& newName, const TMixShape& shape);
// Deletes the shape; its types move to the first other shape of the sorted list. Gives the
// name of that replacement (empty when the shape was the only one; the list then gets
// "Default" again).
std::string DeleteMixShape(const std::string& name);
