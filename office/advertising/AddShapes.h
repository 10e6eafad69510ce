#pragma once

// Fill-up templates (AdvAddShape): where the fill-ups of a block, minilist or hour come from
// (a group of the fill-up base or a music category), the mixes below a remaining time, the
// aligning fill-up, bridge and additional element with their places, the overflow allowed
// and the repeat bans. The rules between the fields are kept here, so a stored row never
// holds a value its switches say is unused.

#include <cstdint>
#include <string>
#include <vector>

// Source kinds: -1 none, 0 a fill-up group (AdvAdds), 1 a music category.
inline constexpr int AddSourceNone = -1;
inline constexpr int AddSourceGroup = 0;
inline constexpr int AddSourceSong = 1;
inline constexpr size_t AddShapeNameLength = 40;
inline constexpr const char* AnySource = "* (ВСЕ) *";

struct TAddShapeRec {
    std::string FName;
    std::string FMainC;
    std::string FMixC;
    std::string FShiftC;
    std::string FInterC;
    std::string FPromoC;
    int FMixSec = 0;    // seconds, 0..300
    int FOverTime = 0;  // seconds
    int FPrecision = 10;
    int FMainT = 0;
    int FMixT = 0;
    int FInterT = AddSourceNone;
    int FPromoT = AddSourceNone;
    int FShiftT = AddSourceNone;
    int FShiftIn = 0;
    int FPromoIn = 0;
    int FProtectElm = 0;  // hours
    int FProtectArt = 0;  // hours
    bool FIgnMxIn = false;
    bool FSort = false;
    bool FFidelity = false;
    bool FShiftPr = false;

    bool operator==(const TAddShapeRec&) const = default;
};

// The six places of an aligning fill-up or additional element.
extern const char* const AddPositionNames[6];
extern const int32_t AddPositionColors[6];  // RGB

// Every row sorted by name; a value out of its field's range takes the field's fall-back,
// and the precision is kept within 1..20.
std::vector<TAddShapeRec> LoadAddShapes();
// Sources of kind 0 (fill-up groups) and kind 1 (categories), each after "* (ВСЕ) *".
std::vector<std::string> AddSources(int kind);
// A new template: precision 10, no bridge, shift or additional element.
TAddShapeRec NewAddShape(const std::string& name);
// The template as the editor stores it: unused names and switches cleared.
void NormalizeAddShape(TAddShapeRec& shape);
// Empty when the template may be stored, else the message.
std::string AddShapeProblem(const TAddShapeRec& shape);
// Stores the template: the row of that name (any letter case) edited, else appended.
void WriteAddShape(const TAddShapeRec& shape);
// Empty when no block template or minilist names it, else the message refusing its deletion.
std::string AddShapeUse(const std::string& name);
void DeleteAddShape(const std::string& name);
// The text of a source as the list shows it: empty for none, "* (ВСЕ) *" for any.
std::string AddSourceText(int kind, const std::string& name);
