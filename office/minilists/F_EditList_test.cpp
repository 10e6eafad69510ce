/*
 * Runs the minilist content editor and its helper functions against a test station and compares
 * the results with the editor's content or the stored rows. Tests that touch tables build an
 * EditorStation first, which fills the elements, the list and the group catalogue; content added
 * by a test must be in place before Load. The keys in the expectations join a type with a mode: 4
 * alone is a strict element, 4 + 64 = 68 a random group, 4 + 128 = 132 a scheduled one. The mode
 * and drop tests are tables of cases and need no station.
 */
#include "office/minilists/F_EditList.h"

#include <gtest/gtest.h>

#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/MinilistTestStation.h"

namespace {

// The catalogue is built after the elements are in place, and the destructor frees it again, so a
// test does not leave its groups behind.
struct EditorStation : MinilistTestStation {
    EditorStation()
    {
        AddElement(kInfoRollsTable, "Weather", "Sun", 30);
        AddElement(kInfoRollsTable, "Weather", "Rain", 20);
        AddElement(kInfoRollsTable, "Sport", "Goal", 10);
        AddList("Morning", 0);
        BuildGroupCatalogue();
    }
    ~EditorStation() { FreeGroupCatalogue(); }

    std::vector<std::vector<SqlValue>> Stored()
    {
        return Rows(kSetBlockTable, "FNumber, FRoll, FKey", "FNumber");
    }
};

std::string Rolls(const TMinilistContentEditor& editor)
{
    std::string text;
    for (const TContentElement& e : editor.Content())
        text += e.Roll + "/" + std::to_string(e.Key) + " ";
    return text;
}

}  // namespace

TEST(MinilistContentEditor, AddingMovingAndRemovingRewritesInOrder)
{
    EditorStation station;
    station.AddContent("Morning", 5, "Sun", 4);  // numbers with gaps are renumbered
    TMinilistContentEditor editor("Morning", 0);
    editor.Load();
    // Position 0 puts Rain before the Sun that Load read.
    editor.InsertStrong(4, "Rain", 0);
    EXPECT_EQ(Rolls(editor), "Rain/4 Sun/4 ");
    // Position 99 is past the end, so the group lands last; mode 1 gives key 4 + 64 = 68.
    EXPECT_EQ(editor.InsertGroup(4, "Weather", 1, 99), "");
    EXPECT_EQ(editor.InsertGroup(4, "Weather", 1, 99), "") << "a group may be random twice";
    EXPECT_EQ(editor.InsertGroup(4, "Sport", 2, 1), "");
    EXPECT_EQ(editor.InsertGroup(4, "Sport", 2, 1),
              "В минилисте эта группа по расписанию уже используется.");
    EXPECT_EQ(Rolls(editor), "Rain/4 Sport/132 Sun/4 Weather/68 Weather/68 ");
    // Rain leaves index 0 and ends at index 4, so the other four move up one place.
    editor.MoveRoll(0, 4);
    EXPECT_EQ(Rolls(editor), "Sport/132 Sun/4 Weather/68 Weather/68 Rain/4 ");
    editor.MoveRoll(0, 0);  // rewrites unchanged
    const auto rows = station.Stored();
    ASSERT_EQ(rows.size(), 5u);
    // Sun was stored with number 5; after the rewrites the five rows run from 0 to 4 without a
    // gap.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(std::get<int64_t>(rows[i][0]), int64_t(i));
    editor.InsertStrong(4, "", 0);  // an empty group adds nothing
    EXPECT_EQ(editor.Content().size(), 5u);
    editor.SetDenied(1, 6);
    EXPECT_EQ(editor.Content()[1].Denied, 6);
}

// List type 2 turns the requested modes 2 and 0 into 1, and so does element type 16. With list
// type 0 and element type 4 the requested 2 stays.
TEST(MinilistContentEditor, GroupModesOfManualListsAndSongs)
{
    struct Case {
        int requested;
        int listType;
        int type;
        int mode;
    };
    const Case cases[] = {{2, 2, 4, 1},  {0, 2, 4, 1}, {2, 0, 16, 1},
                          {0, 0, 16, 1}, {2, 0, 4, 2}, {1, 3, 10, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(TMinilistContentEditor::ResolveGroupMode(c.requested, c.listType, c.type),
                  c.mode);
}

// Key 132 is a scheduled group of type 4. Of the four schedule rows just the first matches in
// list, group and type, so three remain.
TEST(MinilistContentEditor, RemovingAScheduledGroupTakesOnlyItsRollsSchedule)
{
    EditorStation station;
    station.AddContent("Morning", 0, "Weather", 132);
    station.AddSchedule("Morning", 46100, 0.5, "Sun", 4);
    station.AddSchedule("Morning", 46101, 0.5, "Goal", 4);  // moved to another group
    station.AddSchedule("Other", 46100, 0.5, "Sun", 4);     // another list
    station.AddSchedule("Morning", 46102, 0.5, "Sun", 5);   // another type
    TMinilistContentEditor editor("Morning", 0);
    editor.Load();
    EXPECT_EQ(editor.RemoveQuestion(0),
              "Удалить расписание роликов и группу Weather из минилиста?");
    editor.Remove(0);
    EXPECT_TRUE(editor.Content().empty());
    EXPECT_EQ(station.Count(kBlockShedTable), 3u);
}

TEST(MinilistContentEditor, GroupsAndElementsOfATab)
{
    EditorStation station;
    // An element with an empty group must not add an empty name to the groups of tab 10.
    station.AddElement(kAdvRollTable, "", "Nobody", 5);
    station.AddElement(kAdvRollTable, "Shop", "Sale", 5);
    EXPECT_EQ(EditorGroups(4), (std::vector<std::string>{"Sport", "Weather"}));
    EXPECT_EQ(EditorGroups(10), (std::vector<std::string>{"Shop"}));
    EXPECT_EQ(EditorGroups(9), (std::vector<std::string>{"Команды"}));
    EXPECT_EQ(EditorElements(4, "Weather"), (std::vector<std::string>{"Rain", "Sun"}));
    EXPECT_EQ(EditorElements(9, "").size(), 22u);
    EXPECT_EQ(EditorElements(9, "").front().front(), ':');
    // The play length leaves out start, mix-in and mix-out; advertising rolls keep theirs in FSize.
    station.AddElement(kInfoRollsTable, "Talk", "Interview", 60, 5, 10);
    // 60 less 5 and 10 leaves 45.
    const std::vector<TEditorElement> talk = EditorElementRows(4, "Talk");
    ASSERT_EQ(talk.size(), 1u);
    EXPECT_NEAR(talk[0].PlayLength, 45, 0.001);
    const std::vector<TEditorElement> shop = EditorElementRows(10, "Shop");
    ASSERT_EQ(shop.size(), 1u);
    EXPECT_NEAR(shop[0].PlayLength, 5, 0.001);
}

// Row r stands for position r - 1, and row 0 for no element. On the total row an insertion appends
// at position 3, while a move does nothing.
TEST(MinilistContentEditor, ADropOnTheContentMovesOrInsertsAtTheRow)
{
    struct Case {
        TEditorDrag drag;
        int row;
        int what;
        int position;
    };
    // Three elements: rows 1 to 3, the total row 4.
    const Case cases[] = {
        {edMoveContent, 2, TContentDrop::Move, 1},
        {edMoveContent, 4, TContentDrop::Nothing, 0},
        {edMoveContent, 0, TContentDrop::Nothing, 0},
        {edStrictElement, 1, TContentDrop::InsertStrict, 0},
        {edStrictElement, 4, TContentDrop::InsertStrict, 3},
        {edGroup, 3, TContentDrop::InsertGroup, 2},
        {edGroup, 5, TContentDrop::Nothing, 0},
        {edNone, 2, TContentDrop::Nothing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag << " row " << c.row);
        const TContentDrop drop = ContentDrop(c.drag, c.row, 3);
        EXPECT_EQ(drop.What, c.what);
        // Position is compared just when the drop does something.
        if (c.what != TContentDrop::Nothing) {
            EXPECT_EQ(drop.Position, c.position);
        }
    }
}
