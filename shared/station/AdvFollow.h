#pragma once

// Spot types and the fill orders of advertising blocks. Both programs compose blocks with
// FollowCode and GetFollowType, so their results must not differ between the two.
//
// A fill order (FFollow of AdvShape, 0..23) is one of the 24 permutations of the four spot
// types in lexicographic order; its code is four decimal digits, the digit at turn n (from
// the left, from 0) being the type that fills the block in that turn: order 0 is 0123 (the
// number 123), order 9 is 1230, order 23 is 3210.

#include <cstdint>
#include <string>

#include "platform/ui/Graphics.h"

// FType of AdvRoll; the letters G, P, A, O of the sting fields of AdvShape.
enum TAdvRollType : uint8_t {
    artCommercial = 0,
    artPolitical = 1,
    artAnnouncement = 2,
    artOther = 3,
};
inline constexpr int AdvRollTypeCount = 4;
inline constexpr int AdvFollowCount = 24;

// The code of an order; an order outside 0..23 gives 123, the code of order 0.
int FollowCode(int order);
// The type in turn `position` (0..3) of the order; any other position gives 0.
TAdvRollType GetFollowType(int order, int position);
// The order whose code is `code`; -1 when no order has it.
int FollowOfCode(int code);
// The order that the order `order` becomes when the type in turn `from` is taken out and put
// in at turn `to` (both 0..3); the same order when from = to.
int MoveFollow(int order, int from, int to);

// The names of a type from the language file's sections "AdvTC" (captions, the shortest),
// "AdvTS" (short names) and "AdvTF" (full names), key type + 1; empty when missing.
std::string GetAdvTypeCaption(int type);
std::string GetAdvTypeShortName(int type);
std::string GetAdvTypeFullName(int type);
// The four names of the order's types in turn order joined by "-": captions or short names.
std::string FollowToText(int order, bool captions);

// The type's colour from the database folder's ZM.ini, section "AdvBlockColor", keys
// "Type0".."Type3", loaded on the first call of the process; clBtnFace for another type.
TColor GetAdvTypeColor(int type);
void LoadAdvTypeColors();
void SaveAdvTypeColors();
// The type's colour for every later GetAdvTypeColor of the process (the order picker's
// choice); SaveAdvTypeColors stores it.
void SetAdvTypeColor(int type, TColor color);
// Forgets the loaded colours, so that the next GetAdvTypeColor reads ZM.ini again. The
// programs never call it (a change by another program shows after a restart); a test that
// writes ZM.ini does.
void ForgetAdvTypeColors();
