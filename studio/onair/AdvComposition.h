#pragma once

// Composition of blocks ahead of their air time: the spots placed in an advertising block,
// kept when their order is marked for air and they are not denied in the special mode, grouped
// by spot type in the template's fill order, each type framed by its stings; and a minilist
// turned into an information block. What could not enter a block is listed with its reason.

#include <cstdint>
#include <string>
#include <vector>

#include "studio/onair/AirBlocks.h"

class TGroupQueues;
class TBlockFillUp;

// The AdvShape row of a block.
struct TAdvTemplate {
    std::string Name;
    double Size = 0;  // days
    double Preload = 0;
    double Wait = 0;
    int Follow = 0;
    std::string Ann, Ann2;
    bool Always = false, CommonOut = false, NoFree1 = false, NoFree2 = false, Clear1 = false,
         Clear2 = false;
    bool ControlTime = false, SRegion = false, SkipNotRec = false, StopAir = false;
    std::string Shape, StartG, EndG, StartP, EndP, StartA, EndA, StartO, EndO, End2G, FreeG,
        AddShape;
    int FreeOrder = 0;
    int Denied = 0;
};

// The template of the name, false when there is none.
bool ReadAdvTemplate(const std::string& name, TAdvTemplate& shape);

// Spots of one type in their air order by plan position (kept in the liner-time field):
// position 5 first, then 1, 2 and 3 mixed into the spots of any position, then 4, then 6.
void AdvOrderList(std::vector<TMediaFileRec>& spots);

// What the composition needs around it.
struct TCompositionContext {
    TGroupQueues& Groups;
    int SpecialMode = 0;
    std::vector<std::string>* Dropped = nullptr;  // why a spot or element was left out
};

// Places the spots and stings of the block at `blockTime` into the block (cleared first); true
// when a spot was kept. `commercial` tells whether commercial spots are in it.
bool GetListAds(const TAdvTemplate& shape, double blockTime, TCompositionContext& context,
                TAirBlock& block, bool& commercial);

// A minilist request: the minilist's parameters and the block it loads into.
struct TMinilistRequest {
    std::string Name;
    double BlockTime = 0;
    int Type = 0;
    double Length = 0;  // days
    double Wait = 0;
    std::string AddShape;
    std::string End2;
    int Denied = 0;
    bool ControlTime = false;
    TAirBlockPtr Block;
};

// Loads the minilist into the request's block. Content only leaves out the length, the fill-up
// and the second end sting. False for a missing, expired, not yet valid, denied or type 5+
// minilist. The end date counts as a whole day. `fill` may be none (content only).
bool LoadMinilist(TMinilistRequest& request, bool contentOnly, double today,
                  TCompositionContext& context, TBlockFillUp* fill);

// The advertising block composed whole: spots, minilists before and after, free filler, the
// second end sting, and the fill-up to the template's length.
void ComposeAdvBlock(const TAdvTemplate& shape, double blockTime, TCompositionContext& context,
                     TBlockFillUp& fill, TAirBlock& block, bool& commercial);
