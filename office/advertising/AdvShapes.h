#pragma once

// Advertising block templates: the rows of AdvShape in memory, their loading, finding by name,
// storing and deleting, and the checks a template must pass before it is stored.
//
// Times are held as whole milliseconds, the value the TIME columns keep, so a template read
// and written back is unchanged to the millisecond.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TAdvShapeRec {
    std::string FName;
    int32_t FPreload = 0;  // ms
    uint8_t FFollow = 0;
    int32_t FSize = 0;       // ms
    int32_t FWaitTime = 0;   // ms
    int32_t FAddReserv = 0;  // ms
    std::string FAnn;
    std::string FAnn2;
    bool FAlways = false;
    bool FNoFree1 = false;
    bool FNoFree2 = false;
    bool FClear1 = false;
    bool FClear2 = false;
    bool FControlTime = false;
    bool FSRegion = false;
    bool FSkipNotRec = false;
    bool FStopAir = false;
    bool FCommonOut = false;
    std::string FShape;
    // Start and end sting of each spot type, in type order (G, P, A, O).
    std::array<std::string, 4> FStart;
    std::array<std::string, 4> FEnd;
    std::string FEnd2G;
    uint8_t FFreeOrder = 0;
    std::string FFreeG;
    std::string FAddShape;
    uint8_t FDenied = 0;

    bool operator==(const TAdvShapeRec&) const = default;
};

// Sorted by name, letter case ignored (the comparison every search by name uses).
using TAdvShapeList = std::vector<TAdvShapeRec>;

inline constexpr int32_t AdvShapeMaxTime = 30 * 60 * 1000;
inline constexpr size_t AdvShapeNameLength = 64;
// The sample set a template names when it has none of its own.
inline constexpr const char* HourSampleSet = "Часовой шаблон";

// Every AdvShape row, sorted by name.
void LoadAdvShapes(TAdvShapeList& list);
// Index of the template of that name (any letter case), -1 when absent.
int FindAdvShape(const TAdvShapeList& list, const std::string& name);
// A new template: preload 02:00, length 03:00, wait 05:00, everything else empty.
TAdvShapeRec NewAdvShape(const std::string& name);
// Empty when the template may be stored; else the message that refuses it: no name, a name
// too long, a time beyond 30 minutes, a fill order or filler position out of range, or a
// length its spots cannot reach (no length, or a fill-up reserve that takes all of it).
std::string AdvShapeProblem(const TAdvShapeRec& shape);
// The rules between fields the editor keeps: without "always" an empty block keeps its
// stings; a minilist that is not there is not dropped.
void ApplyShapeRules(TAdvShapeRec& shape);
// Stores the template (the row of its exact name edited, else appended) in one statement.
// Throws EDatabaseError when the table refuses.
void WriteAdvShape(const TAdvShapeRec& shape);
// Empty when no grid block uses the template as its normal-mode template; else the message
// that refuses its deletion, naming the first such block's weekday and time.
std::string AdvShapeUse(const std::string& name);
// Deletes the row of that exact name; false when there is none.
bool DeleteAdvShape(const std::string& name);

// "mm:ss" of a duration in ms (total minutes, two digits each).
std::string ShapeTimeText(int32_t ms);
