/*
 * Supplies what the content editor can offer and applies its changes to one minilist. The free
 * functions turn an element type into a table and a group column, and read groups and elements
 * from there. TMinilistContentEditor keeps the list's elements in content_: Load fills it, and
 * each changing method alters it in memory and ends in Write, which stores it and reads it back.
 * ContentDrop turns a grid row under the mouse into a position for those methods.
 */
#include "office/minilists/F_EditList.h"

#include <algorithm>
#include <utility>

#include "office/minilists/MinilistModel.h"
#include "office/shell/MediaElements.h"
#include "platform/db/sql/Query.h"
#include "shared/Engine.h"
#include "shared/station/ZMCommands.h"

// The window uses a tab's number as an index into this vector, so the entries must stay in tab
// order and there must be at least one.
const std::vector<TEditorTab> EditorTabs = {
    {etInfoRoll, "Инфо"},
    {etJingle, "Джингл"},
    {etUnderlay, "Подложка"},
    {etCommand, "Команда"},
    {etAdvRoll, "Клиент (спонсор)"},
    {etBeginBlock, "Влеты"},
    {etFinishBlock, "Вылеты"},
    {etBaseMusic, "Песня"},
};

namespace {

// The table and the group column of an element type's elements; empty for a type without.
std::pair<std::string, std::string> GroupSource(int type)
{
    std::string path;
    switch (type) {
        case etMusic:
        case etBaseMusic:
            // Both song types read the base music table, so a group means the same category for
            // either.
            GetTablePathByType(etBaseMusic, path);
            return {path, "FCategory"};
        case etBeginBlock:
        case etFinishBlock:
        case etInfoRoll:
        case etJingle:
        case etUnderlay:
            GetTablePathByType(static_cast<uint16_t>(type), path);
            return {path, "FGroup"};
        case etAdvRoll:
            GetTablePathByType(etAdvRoll, path);
            return {path, "FClient"};
        // The empty pair tells callers that the type has no table to query; they return before
        // building any SQL.
        default:
            return {};
    }
}

}  // namespace

std::vector<std::string> EditorGroups(int type)
{
    // Commands come from the StudioCommands table in memory and have no groups of their own, so
    // one fixed group stands for them.
    if (type == etCommand)
        return {"Команды"};
    const auto [table, column] = GroupSource(type);
    if (table.empty())
        return {};
    if (type != etAdvRoll)
        return DistinctValues(table, column);
    TQuery q;
    q.SQL.Add("SELECT FClient FROM " + Quoted(table));
    q.Open();
    std::vector<std::string> clients;
    for (; !q.Eof(); q.Next()) {
        const std::string client = q.Fields(0).AsString();
        // Searching the clients found so far drops repeats and keeps the order of first
        // appearance: A, B, A gives A, B.
        if (!client.empty() && std::find(clients.begin(), clients.end(), client) == clients.end())
            clients.push_back(client);
    }
    return clients;
}

std::vector<TEditorElement> EditorElementRows(int type, const std::string& group)
{
    std::vector<TEditorElement> elements;
    if (type == etCommand) {
        // The group is ignored here. The colon stays part of the name, both in the list's content
        // and when the window looks the command up.
        for (const TStudioCommand& command : StudioCommands)
            elements.push_back({":" + std::string(command.Key), 0});
        return elements;
    }
    const auto [table, column] = GroupSource(type);
    if (table.empty())
        return elements;
    // Advertising rolls keep their length in FSize.
    const std::string length = type == etAdvRoll ? "FSize" : "FTime";
    TQuery q;
    // Table and column names have to be joined in as text, since an SQL parameter cannot stand for
    // them. The group's name is data and goes in as a parameter, so a quote in it does not break
    // the statement.
    q.SQL.Add("SELECT FName, " + length + ", FStartTime, FMixIn, FMixOut FROM " + Quoted(table) +
              " WHERE " + column + " = :group ORDER BY FName");
    q.ParamByName("group").SetAsString(group);
    q.Open();
    const auto seconds = [&q](const std::string& name) {
        return DateTimeToSeconds(q.FieldByName(name).AsDateTime());
    };
    // A roll of 30 s with start 2, mix-in 1 and mix-out 3 is listed with 24 s.
    for (; !q.Eof(); q.Next())
        elements.push_back(
            {q.FieldByName("FName").AsString(),
             seconds(length) - seconds("FStartTime") - seconds("FMixIn") - seconds("FMixOut")});
    return elements;
}

std::vector<std::string> EditorElements(int type, const std::string& group)
{
    std::vector<std::string> names;
    // The rows are a temporary that lives as long as the loop, so their names can be moved out
    // instead of copied.
    for (TEditorElement& element : EditorElementRows(type, group))
        names.push_back(std::move(element.Name));
    return names;
}

// Reads nothing yet. Load must come before any change, or Write would store a list made only of
// that change.
TMinilistContentEditor::TMinilistContentEditor(std::string name, int listType)
    : name_(std::move(name)), listType_(listType)
{}

void TMinilistContentEditor::Load()
{
    content_ = ReadMinilistContent(name_);
}

// Reading back replaces content_, so indexes and references taken before a change may not hold
// after it. Remove counts on this step, as it only empties an entry.
void TMinilistContentEditor::Write()
{
    WriteMinilistContent(name_, content_);
    Load();
}

void TMinilistContentEditor::InsertStrong(int type, const std::string& element, int position)
{
    // With 3 elements a position of 9 becomes 3. The new element lands at index 3, and MoveRoll(3,
    // 3) then moves nothing but still writes.
    position = std::clamp(position, 0, static_cast<int>(content_.size()));
    content_.push_back({element, type, 0, false});
    MoveRoll(static_cast<int>(content_.size()) - 1, position);
}

int TMinilistContentEditor::ResolveGroupMode(int requested, int listType, int type)
{
    if (listType == mtManual || type == etMusic || type == etBaseMusic)
        return 1;
    return requested;
}

std::string TMinilistContentEditor::InsertGroup(int type, const std::string& group, int mode,
                                                int position)
{
    if (group.empty())
        return {};
    // Applied again although the window does it too, so that no caller can put a scheduled group
    // into a manual list.
    mode = ResolveGroupMode(mode, listType_, type);
    // One number holds both the element type and the mode, and KeyElementType and KeyMode take it
    // apart again. A mode other than 2 is stored as random, so mode 0 has to be settled before
    // this call.
    const int key = type + (mode == 2 ? kKeySchedule : kKeyRandom);
    // Schedule rows are found by list, type and roll, not by position. Two entries of one
    // scheduled group would share their rows, and removing one would strip the other. Random
    // groups may repeat.
    if (mode == 2 && std::any_of(content_.begin(), content_.end(), [&](const TContentElement& e) {
            return e.Roll == group && e.Key == key;
        }))
        return "В минилисте эта группа по расписанию уже используется.";
    position = std::clamp(position, 0, static_cast<int>(content_.size()));
    content_.push_back({group, key, 0, false});
    MoveRoll(static_cast<int>(content_.size()) - 1, position);
    return {};
}

// The target is the index the element has afterwards: in A B C D a move from 0 to 2 gives B C A D.
// An index out of range moves nothing, but the content is written all the same, which the insert
// methods rely on.
void TMinilistContentEditor::MoveRoll(int from, int to)
{
    const int count = static_cast<int>(content_.size());
    if (from != to && from >= 0 && to >= 0 && from < count && to < count) {
        TContentElement moved = content_[static_cast<size_t>(from)];
        content_.erase(content_.begin() + from);
        content_.insert(content_.begin() + to, moved);
    }
    Write();
}

std::string TMinilistContentEditor::RemoveQuestion(int index) const
{
    // Unlike Remove, which ignores a wrong index, at() throws, so callers must pass the index of
    // an existing element.
    const TContentElement& e = content_.at(static_cast<size_t>(index));
    const int mode = KeyMode(e.Key);
    const char* part = mode == 1   ? "случайный ролик из группы "
                       : mode == 2 ? "расписание роликов и группу "
                                   : "ролик ";
    return "Удалить " + std::string(part) + ContentElementCaption(e) + " из минилиста?";
}

void TMinilistContentEditor::Remove(int index)
{
    if (index < 0 || index >= static_cast<int>(content_.size()))
        return;
    TContentElement& e = content_[static_cast<size_t>(index)];
    // Must come before Roll is cleared, because the group's name is needed to find its schedule
    // rows.
    if (KeyMode(e.Key) == 2)
        DeleteGroupSchedule(name_, e.Roll, KeyElementType(e.Key));
    e.Roll.clear();
    Write();
}

void TMinilistContentEditor::SetDenied(int index, int denied)
{
    if (index < 0 || index >= static_cast<int>(content_.size()))
        return;
    content_[static_cast<size_t>(index)].Denied = denied;
    Write();
}

void DeleteGroupSchedule(const std::string& list, const std::string& group, int type)
{
    // Songs are never added by schedule (see ResolveGroupMode), so they have no rows to delete.
    if (type == etMusic || type == etBaseMusic)
        return;
    const auto [table, column] = GroupSource(type);
    if (table.empty())
        return;
    // One statement: the rows of the group's elements go together or not at all.
    TQuery q;
    // Schedule rows name single rolls and not the group, so the group's members are looked up in
    // the element table.
    q.SQL.Add("DELETE FROM " + Quoted(BlockShedTable()) +
              " WHERE FName = :list AND FKey = :type AND FRoll IN (SELECT FName FROM " +
              Quoted(table) + " WHERE " + column + " = :group)");
    q.ParamByName("list").SetAsString(list);
    q.ParamByName("type").SetAsInteger(type);
    q.ParamByName("group").SetAsString(group);
    q.ExecSQL();
}

TContentDrop ContentDrop(TEditorDrag drag, int row, int count)
{
    if (row < 1 || row > count + 1 || drag == edNone)
        return {};
    // With 3 elements, rows 1 to 3 give positions 0 to 2, and the total in row 4 gives 3, which is
    // valid for an insertion but not for a move.
    const int position = row - 1;
    switch (drag) {
        case edMoveContent:
            return position < count ? TContentDrop{TContentDrop::Move, position} : TContentDrop{};
        case edStrictElement:
            return {TContentDrop::InsertStrict, position};
        case edGroup:
            return {TContentDrop::InsertGroup, position};
        default:
            return {};
    }
}
