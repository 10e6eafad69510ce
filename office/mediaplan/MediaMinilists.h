#pragma once

// What the media plan composes around the spots of a block: the mean play length of every
// sting and filler group its template names, and the minilists it plays before and after the
// spots with their elements and lengths. Elements chosen at random from a group count with
// the group's mean; elements played by schedule take the length of the file scheduled for
// that very block, so every block keeps its own copies of its template's minilists.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "office/advertising/AdvShapes.h"
#include "platform/rtl/DateTime.h"

inline constexpr int AdvTypeCount = 4;

// Length statistics of one element group, in days.
struct TAdvGroupMean {
    bool FromMinilist = false;  // only a minilist element names the group
    int16_t Kind = 0;           // element type: 1 start stings, 2 end stings, 15 fillers, ...
    std::string Name;
    int32_t Count = 0;
    TDateTime Mean = 0;
    TDateTime Max = 0;
    TDateTime Min = 0;
};

// Indexes into the group means of one template's groups and into the minilists, -1 for none.
struct TAdvShapeIndex {
    std::array<int, AdvTypeCount> Start{-1, -1, -1, -1};
    std::array<int, AdvTypeCount> End{-1, -1, -1, -1};
    int End2 = -1;
    int Free = -1;
    int Ann = -1;   // minilist before the spots
    int Ann2 = -1;  // minilist after the spots
};

struct TMediaMinilistItem {
    std::string Name;  // a file's name, or a group's
    int16_t Key = 0;   // element type in bits 0..5, mode in bits 6 and 7
    TDateTime Length = 0;
};

struct TMediaMinilist {
    std::string Name;
    bool ShowElements = false;  // the block content lists the elements
    TDateTime Total = 0;
    std::vector<TMediaMinilistItem> Items;
};

// A block's own copy of a minilist, copied whole with its block; empty for none. A month of
// blocks holds tens of thousands of these, mostly empty, so an empty one is one pointer.
class TMinilistCopy {
public:
    TMinilistCopy() = default;
    TMinilistCopy(const TMinilistCopy& other) { *this = other; }
    TMinilistCopy(TMinilistCopy&&) noexcept = default;
    TMinilistCopy& operator=(const TMinilistCopy& other)
    {
        if (this != &other)
            copy_ = other.copy_ ? std::make_unique<TMediaMinilist>(*other.copy_) : nullptr;
        return *this;
    }
    TMinilistCopy& operator=(TMinilistCopy&&) noexcept = default;
    TMinilistCopy& operator=(const TMediaMinilist& minilist)
    {
        copy_ = std::make_unique<TMediaMinilist>(minilist);
        return *this;
    }
    ~TMinilistCopy() = default;

    explicit operator bool() const { return copy_ != nullptr; }
    TMediaMinilist* operator->() { return copy_.get(); }
    const TMediaMinilist* operator->() const { return copy_.get(); }
    void reset() { copy_.reset(); }

private:
    std::unique_ptr<TMediaMinilist> copy_;
};

// Element modes in bits 6 and 7 of a key.
inline constexpr int16_t kmRandom = 64;
inline constexpr int16_t kmSchedule = 128;

struct TShapeConnections {
    std::vector<TAdvGroupMean> Means;       // by kind, then name without regard to case
    std::vector<TAdvShapeIndex> Index;      // one a template, in the templates' order
    std::vector<TMediaMinilist> Minilists;  // by name without regard to case
};

// The group means, minilists and indexes of the templates.
TShapeConnections LoadShapeConnections(const TAdvShapeList& shapes);

struct TAdvMPlan;
// Every existing block with a template gets its own copies of the template's minilists, and
// the elements played by schedule the names and lengths scheduled for its date and time.
void LoadMinilistsToPlan(TAdvMPlan& plan, const TAdvShapeList& shapes,
                         const std::vector<TAdvShapeIndex>& indexes,
                         const std::vector<TMediaMinilist>& minilists);
