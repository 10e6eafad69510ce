/*
 * Reads the element tables and the song base once into one sorted vector, so that later questions
 * about lengths and group sizes become binary searches in memory. Build folds each run of rows
 * with the same group name into a group entry, moves groups to their own key range and sorts the
 * result, and the lookups depend on that order. The free functions at the end work on the shared
 * GroupCatalogue and return −1, 0 or false while it is null.
 */
#include "office/minilists/F_MinilistTime.h"

#include <algorithm>

#include "office/minilists/MinilistModel.h"
#include "office/shell/MediaElements.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"

std::unique_ptr<TGroupCatalogue> GroupCatalogue;

namespace {

// The one ordering for both the sort in Build and the binary search in FindExact; if the two
// differed, the search would miss entries. The key decides first, the name only between equal
// keys.
int CompareEntry(const TGroupCatalogueEntry& entry, int key, std::string_view name)
{
    if (entry.Key != key)
        return entry.Key < key ? -1 : 1;
    return AnsiCompareStr(entry.Name.view(), name);
}

// Walks the rows of one element table in group order, appending element entries to
// `elements` and merging each row into the group entry made just before when it has the
// same key and name.
void ReadGroups(TQuery& q, int type, std::string_view groupColumn,
                std::vector<TGroupCatalogueEntry>& groups,
                std::vector<TGroupCatalogueEntry>& elements)
{
    TGroupCatalogueEntry* last = groups.empty() ? nullptr : &groups.back();
    for (; !q.Eof(); q.Next()) {
        TGroupCatalogueEntry element;
        const std::string group = q.FieldByName(groupColumn).AsString();
        element.Group = group;
        element.ShortGroup = group;
        element.Name = q.FieldByName("FName").AsString();
        element.Key = static_cast<int16_t>(type);
        element.Count = 1;
        element.Path = q.FieldByName("FPath").AsString();
        ReadMixFromQuery(q, element.Mix);
        // Play length is what remains after the start offset and the mix-out: 30 s with start 2
        // and mix-out 3 gives 25 s, stored as a day fraction.
        element.Length =
            SecondsToDateTime(double(element.Mix.Length) - element.Mix.Start - element.Mix.MixOut);
        // Both names are cut to 64 characters here, so a longer group name still matches its own
        // entry.
        if (!last || last->Key != type || last->Name.view() != element.Group.view()) {
            TGroupCatalogueEntry entry;
            entry.Key = static_cast<int16_t>(type);
            entry.Count = 1;
            entry.Length = element.Length;
            entry.Name = group;
            entry.Group = group;
            entry.ShortGroup = group;
            groups.push_back(entry);
            // push_back may have moved the vector's storage, so the pointer is taken afresh.
            last = &groups.back();
        } else {
            ++last->Count;
            last->Length += element.Length;
        }
        elements.push_back(element);
    }
}

}  // namespace

void TGroupCatalogue::Build()
{
    std::vector<TGroupCatalogueEntry> groups;
    std::vector<TGroupCatalogueEntry> elements;
    for (const int type : {etBeginBlock, etFinishBlock, etFreeBlock, etInfoRoll, etJingle, etEffect,
                           etUnderlay, etAddition}) {
        std::string path;
        GetTablePathByType(static_cast<uint16_t>(type), path);
        TQuery q;
        // The order brings the rows of a group together; scattered rows would make several entries
        // of one name, and a lookup returns just the first.
        q.SQL.Add("SELECT * FROM " + Quoted(path) + " ORDER BY FGroup");
        q.Open();
        ReadGroups(q, type, "FGroup", groups, elements);
    }
    {
        std::string path;
        GetTablePathByType(etAdvRoll, path);
        TQuery q;
        q.SQL.Add("SELECT * FROM " + Quoted(path) + " ORDER BY FClient, FName");
        q.Open();
        ReadGroups(q, etAdvRoll, "FClient", groups, elements);
    }
    {
        std::string path;
        GetTablePathByType(etBaseMusic, path);
        TQuery q;
        q.SQL.Add("SELECT FCategory, FTime, FStartTime, FMixOut FROM " + Quoted(path) +
                  " ORDER BY FCategory");
        q.Open();
        bool started = false;
        for (; !q.Eof(); q.Next()) {
            const std::string category = q.FieldByName("FCategory").AsString();
            // Before the first category is added, back() may be an advertising group or not exist
            // at all; started covers both cases.
            if (!started || groups.back().Name.view() != category) {
                TGroupCatalogueEntry entry;
                entry.Key = etBaseMusic;
                entry.Name = category;
                entry.Group = category;
                entry.ShortGroup = category;
                groups.push_back(entry);
                started = true;
            }
            ++groups.back().Count;
            groups.back().Length += q.FieldByName("FTime").AsFloat() -
                                    q.FieldByName("FStartTime").AsFloat() -
                                    q.FieldByName("FMixOut").AsFloat();
        }
    }
    // Done after all reading, because ReadGroups compares the plain type with the key of the last
    // group. Type 4 becomes 68, which keeps a group apart from an element of the same name.
    for (TGroupCatalogueEntry& group : groups)
        group.Key = static_cast<int16_t>(group.Key + kKeyRandom);
    groups.insert(groups.end(), elements.begin(), elements.end());
    // Entries equal in key and name keep their reading order, and FindExact returns the first of
    // them.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TGroupCatalogueEntry& a, const TGroupCatalogueEntry& b) {
                         return CompareEntry(a, b.Key, b.Name.view()) < 0;
                     });
    entries_ = std::move(groups);
}

int TGroupCatalogue::FindExact(int key, std::string_view name) const
{
    const FixedString<64> cut(name);
    // The 0 is a placeholder: the comparison ignores it and uses the captured key and name.
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), 0,
        [&](const TGroupCatalogueEntry& e, int) { return CompareEntry(e, key, cut.view()) < 0; });
    if (it == entries_.end() || CompareEntry(*it, key, cut.view()) != 0)
        return -1;
    return static_cast<int>(it - entries_.begin());
}

int TGroupCatalogue::Find(int key, std::string_view name) const
{
    // 132 and 196 both become 4 | 64 = 68; keys below 128 pass unchanged.
    if (key >= kKeySchedule)
        key = KeyElementType(key) | kKeyRandom;
    return FindExact(key, name);
}

double TGroupCatalogue::MeanLength(int key, std::string_view name) const
{
    const int index = Find(key, name);
    if (index < 0)
        return 0;
    const TGroupCatalogueEntry& e = entries_[static_cast<size_t>(index)];
    return e.Count > 0 ? e.Length / e.Count : 0;
}

// Goes through FindExact, not Find, so a schedule key such as 132 is not folded to its group.
bool TGroupCatalogue::FillItem(int key, std::string_view name, TMediaFileRec& item) const
{
    const int index = FindExact(key, name);
    if (index < 0)
        return false;
    const TGroupCatalogueEntry& e = entries_[static_cast<size_t>(index)];
    item.Path = e.Path.view();
    item.Title = e.Name.view();
    item.Category = e.ShortGroup.view();
    item.Artist = e.ShortGroup.view();
    item.Mix = e.Mix;
    return true;
}

// Builds into a local object first: if Build throws, the shared catalogue stays as it was. Success
// destroys the former catalogue, so references into its entries must not be kept across this call.
void BuildGroupCatalogue()
{
    auto catalogue = std::make_unique<TGroupCatalogue>();
    catalogue->Build();
    GroupCatalogue = std::move(catalogue);
}

void FreeGroupCatalogue()
{
    GroupCatalogue.reset();
}

int FindGroupEntry(int key, std::string_view name)
{
    return GroupCatalogue ? GroupCatalogue->Find(key, name) : -1;
}

double GetGroupMeanLength(int key, std::string_view name)
{
    return GroupCatalogue ? GroupCatalogue->MeanLength(key, name) : 0;
}

bool FillItemFromCatalogue(int key, std::string_view name, TMediaFileRec& item)
{
    return GroupCatalogue && GroupCatalogue->FillItem(key, name, item);
}
