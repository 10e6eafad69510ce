#pragma once

// Floating (FType 12) and combined (FType 11) categories: named groups of normal categories
// in UseStyle, their members in CatComby. The two editors share this logic; the kind tells
// them apart.

#include <cstdint>
#include <string>
#include <vector>

struct TGroupRec {
    std::string Name;
    int32_t Color = 0;
    int32_t Priority = 0;
};

struct TMemberRec {
    int32_t Number = 0;
    std::string Name;
    int32_t Priority = -1;  // combined members: the priority of the normal category, -1 none
};

// Groups of the kind and the normal categories (with their priorities), each in name order.
std::vector<TGroupRec> ReadGroups(int kind);
std::vector<TGroupRec> ReadNormalCategories();
// The members of a group: floating by position, combined by priority (highest first).
std::vector<TMemberRec> ReadMembers(const std::string& group, int kind);
bool CompareMemberPriority(const TMemberRec& a, const TMemberRec& b);

// Rewrites the group's member rows as the list says, positions 0, 1, 2 ... (one change).
bool WriteMembers(const std::string& group, int kind, const std::vector<TMemberRec>& members);
// Removes the member row of that position and name; the later positions move up by one.
bool RemoveMember(const std::string& group, int kind, const TMemberRec& member);
// List edits of the editor (in memory): insert before `at` (append past the end), move.
void InsertMember(std::vector<TMemberRec>& members, int at, const std::string& name);
bool MoveMember(std::vector<TMemberRec>& members, int from, int to);

// The editor's group changes; they tell the user why they refuse and return false then.
bool CreateGroup(const std::string& answer, int kind);
bool RenameGroup(const std::string& oldName, const std::string& answer, int kind);
bool DeleteGroup(const std::string& name, int kind);
bool SaveGroupColor(const std::string& name, int kind, int32_t color);
