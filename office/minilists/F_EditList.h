#pragma once

// The content editor's logic: one minilist's elements, added strictly, randomly from a group
// or by schedule, moved, removed and given their special-mode masks. Every change is written
// at once and the content read back.

#include <string>
#include <vector>

#include "office/minilists/InfoBlocks.h"

// The element types of the editor's tabs, in tab order, with their captions.
struct TEditorTab {
    int Type;
    const char* Caption;
};
extern const std::vector<TEditorTab> EditorTabs;

// The groups offered for a type: song categories, the groups of an element table, the
// clients of advertising rolls (non-empty, in table order), "Команды" for commands.
std::vector<std::string> EditorGroups(int type);
// An element of a group as the editor lists it: its name and its play length in seconds
// (length less start, mix-in and mix-out; 0 for a command).
struct TEditorElement {
    std::string Name;
    double PlayLength = 0;
};
// The group's elements, by name; for commands ":" + key of every command.
std::vector<TEditorElement> EditorElementRows(int type, const std::string& group);
// Their names alone.
std::vector<std::string> EditorElements(int type, const std::string& group);

class TMinilistContentEditor {
public:
    TMinilistContentEditor(std::string name, int listType);

    const std::string& Name() const { return name_; }
    const std::vector<TContentElement>& Content() const { return content_; }
    void Load();

    // A strict element of the tab's type at position p (clamped to the end).
    void InsertStrong(int type, const std::string& element, int position);
    // What a group element asked with mode 1 or 2 (0: the user is asked) becomes: a manual
    // list takes only random elements, songs only random ones.
    static int ResolveGroupMode(int requested, int listType, int type);
    // Adds a group element in mode 1 or 2; the error text when a by-schedule element of that
    // group is in the list already, else empty.
    std::string InsertGroup(int type, const std::string& group, int mode, int position);
    void MoveRoll(int from, int to);
    // Removes the element; a by-schedule element takes its schedule rows with it.
    void Remove(int index);
    void SetDenied(int index, int denied);
    // The question asked before removing the element.
    std::string RemoveQuestion(int index) const;

private:
    void Write();
    std::string name_;
    int listType_;
    std::vector<TContentElement> content_;
};

// What is being dragged in the editor: an element of the content, a strict element from the
// element grid, a group from the group grid.
enum TEditorDrag { edNone, edMoveContent, edStrictElement, edGroup };

// A drop on the content grid, whose row 0 is the header, rows 1..count the elements and the
// row below them the total.
struct TContentDrop {
    enum { Nothing, Move, InsertStrict, InsertGroup } What = Nothing;
    int Position = 0;  // the content index moved to or inserted at
};
// The header takes nothing; a move onto the total row changes nothing, an insertion there
// goes to the end.
TContentDrop ContentDrop(TEditorDrag drag, int row, int count);

// Deletes the list's schedule rows of the element type whose roll is an element of the group.
void DeleteGroupSchedule(const std::string& list, const std::string& group, int type);
