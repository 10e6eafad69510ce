/*
 * Tests the chooser first on its own and then through the window that uses it. The fixture owns
 * five spots whose orders by name, date, mode and announcer all differ, so a sort by the wrong
 * column shows up. Random choices come from a queue of prepared draws, which makes the shuffles
 * repeatable. The last test drives the dialog by clicks and checks what ChooseReplacementRolls
 * hands back.
 */
#include "office/advertising/ReplaceChooser.h"

#include <deque>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include "office/advertising/FSelect_ExecReplace.h"
#include "platform/ui/Dialogs.h"

namespace {

using Names = std::vector<std::string>;

// Five spots: name, arrival day, what it advertises, announcer.
class ReplaceChooserTest : public ::testing::Test {
protected:
    // The upper and lower case initials are mixed on purpose for the sorts: by character code
    // "альфа" would come after "Дельта", while a comparison without case puts it first.
    ReplaceChooserTest()
    {
        const std::tuple<const char*, int, const char*, const char*> rows[] = {
            {"Весна", 3, "обувь", "Петров"},
            {"альфа", 5, "Мебель", "Иванов"},
            {"Бета", 1, "авто", "сидоров"},
            {"Гамма", 4, "Банк", "Антонов"},
            {"Дельта", 2, "вода", "Борисов"}};
        for (const auto& [name, day, mode, announcer] : rows) {
            auto roll = std::make_unique<TAdvRollRec>();
            roll->Name = name;
            roll->Date = 46000 + day;
            roll->Mode = mode;
            roll->Announcer = announcer;
            // The chooser gets plain pointers while rolls owns the records, so moving the
            // unique_ptr afterwards leaves the pointers valid.
            candidates.push_back(roll.get());
            rolls.push_back(std::move(roll));
        }
        // The sort settings are static and outlive a test; without this reset a test would start
        // from the column, or the -1, that an earlier one left.
        TReplaceChooser::SortColumn = rcChosen;
        TReplaceChooser::Descending = false;
    }
    // A random source that draws the given values in turn.
    TReplaceChooser::TRandom Draws(std::deque<int> values)
    {
        // The queue belongs to the fixture, so a later call replaces the draws for sources made
        // before it too. Once it is empty each draw gives 0.
        draws = std::move(values);
        return [this](int bound) {
            const int value = draws.empty() ? 0 : draws.front();
            if (!draws.empty())
                draws.pop_front();
            EXPECT_LT(value, bound);
            return value;
        };
    }
    static Names NamesOf(const TReplaceChooser& chooser)
    {
        Names names;
        for (const TReplaceItem& item : chooser.Items)
            names.push_back(item.Roll->Name);
        return names;
    }

    std::vector<std::unique_ptr<TAdvRollRec>> rolls;
    std::vector<const TAdvRollRec*> candidates;
    std::deque<int> draws;
};

TEST_F(ReplaceChooserTest, HeaderClicksSortByEachColumnAndFlipTheDirection)
{
    TReplaceChooser chooser(candidates);
    EXPECT_EQ(NamesOf(chooser), (Names{"Весна", "альфа", "Бета", "Гамма", "Дельта"}))
        << "all chosen: the first sort keeps the list's order";
    const std::pair<int, Names> cases[] = {
        {rcName, {"альфа", "Бета", "Весна", "Гамма", "Дельта"}},
        {rcDate, {"альфа", "Гамма", "Весна", "Дельта", "Бета"}},  // newest first
        {rcMode, {"Бета", "Гамма", "Дельта", "альфа", "Весна"}},
        {rcAnnouncer, {"Гамма", "Дельта", "альфа", "Весна", "Бета"}},
    };
    // The clicks add up on one chooser. Each column differs from the one before, so the direction
    // stays ascending throughout.
    for (const auto& [column, expected] : cases) {
        chooser.HeaderClick(column);
        EXPECT_EQ(NamesOf(chooser), expected) << "column " << column;
    }
    // The column is still rcAnnouncer from the last case, so this click flips the direction
    // instead of choosing a column.
    chooser.HeaderClick(rcAnnouncer);
    EXPECT_TRUE(TReplaceChooser::Descending);
    EXPECT_EQ(NamesOf(chooser), (Names{"Бета", "Весна", "альфа", "Дельта", "Гамма"}));
    chooser.HeaderClick(rcName);
    EXPECT_TRUE(TReplaceChooser::Descending) << "another column keeps the direction";
    EXPECT_EQ(NamesOf(chooser).front(), "Дельта");
    // The second click on the name column returns to ascending, which puts "Весна" at index 2 for
    // the toggle below.
    chooser.HeaderClick(rcName);
    chooser.Toggle(2);  // "Весна" not chosen
    chooser.HeaderClick(rcChosen);
    EXPECT_EQ(NamesOf(chooser).front(), "Весна") << "not chosen first";
}

TEST_F(ReplaceChooserTest, AllAndSomeChooseWhenAnyIsOffElseClear)
{
    TReplaceChooser chooser(candidates);
    chooser.ToggleAll();
    EXPECT_FALSE(chooser.AnyChosen());
    chooser.ToggleSome({1, 3});
    EXPECT_EQ(chooser.Names(), (Names{"альфа", "Гамма"}));
    chooser.ToggleSome({1, 3});
    EXPECT_TRUE(chooser.Names().empty());
    // One item is ticked and four are not, so ToggleAll() ticks the rest instead of clearing the
    // one.
    chooser.Toggle(4);
    chooser.ToggleAll();
    EXPECT_EQ(chooser.Names().size(), 5u);
}

TEST_F(ReplaceChooserTest, RotationRowsMoveAsABlockAndMarkTheListUnsorted)
{
    TReplaceChooser chooser(candidates);
    // Unticking index 1 makes row and item numbers differ: row 1 is now item 2. A move that
    // confused the two would disturb "альфа".
    chooser.Toggle(1);  // rows: Весна, Бета, Гамма, Дельта
    EXPECT_FALSE(chooser.MoveUp(0, 1)) << "already at the top";
    ASSERT_TRUE(chooser.MoveUp(2, 3));
    EXPECT_EQ(chooser.Names(), (Names{"Весна", "Гамма", "Дельта", "Бета"}));
    EXPECT_EQ(TReplaceChooser::SortColumn, -1);
    EXPECT_FALSE(chooser.MoveDown(2, 3)) << "already at the bottom";
    // The order before is Весна, Гамма, Дельта, Бета. "Дельта" passes up over "Гамма" and then
    // "Весна", so the block keeps its inner order.
    ASSERT_TRUE(chooser.MoveDown(0, 1));
    EXPECT_EQ(chooser.Names(), (Names{"Дельта", "Весна", "Гамма", "Бета"}));
    EXPECT_FALSE(chooser.Items[1].Chosen) << "the unchosen item keeps its place";
}

TEST_F(ReplaceChooserTest, ShufflesExchangeByTheDraws)
{
    TReplaceChooser some(candidates, Draws({1, 0, 1}));
    // Rows 0..3: "Весна" changes places with row 1 and is carried there; row 2 is left; the
    // carried "Весна" then changes places with row 3.
    some.ShuffleRows(0, 3);
    EXPECT_EQ(some.Names(), (Names{"альфа", "Гамма", "Бета", "Весна", "Дельта"}));

    // Row 0 trades with 4, row 1 with 0, rows 2 and 3 draw themselves and stay, and row 4 trades
    // with 1.
    TReplaceChooser all(candidates, Draws({4, 0, 2, 3, 1}));
    all.ShuffleAll();
    EXPECT_EQ(all.Names(), (Names{"альфа", "Весна", "Бета", "Гамма", "Дельта"}));

    Names names{"A", "B", "C"};
    // "A" trades with "B", then from its new place with "C", and ends last.
    const auto draw = Draws({1, 1});
    ShuffleNeighbours(names, draw);
    EXPECT_EQ(names, (Names{"B", "C", "A"}));
}

TEST_F(ReplaceChooserTest, TheWindowReturnsTheChosenSpotsInTheirRotationOrder)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(dialogs);
    dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TSelect_ExecReplace&>(form);
        EXPECT_EQ(window.windowTitle().toStdString(),
                  "На какие ролики заменять в отмеченных  (Карусель)");
        window.SBAll->click();  // none chosen
        EXPECT_FALSE(window.BtnSave->isEnabled());
        EXPECT_FALSE(window.SBRotate->isEnabled());
        // The ticks were all cleared above, so these two clicks leave exactly "альфа" and "Гамма"
        // as rotation rows 0 and 1.
        window.CellClick(1, rcChosen);  // альфа
        window.CellClick(3, rcChosen);  // Гамма
        EXPECT_TRUE(window.BtnSave->isEnabled());
        window.SBRotate->click();
        EXPECT_EQ(window.SGRoll->rowCount(), 2);
        EXPECT_TRUE(window.SGRoll->isColumnHidden(rcChosen));
        EXPECT_FALSE(window.SBUp->isEnabled()) << "the first row is highlighted";
        // Row 1 is "Гамма"; moving it up must reverse the two names in the result as well as in
        // the grid.
        window.HighlightRows(1, 1);
        window.SBUp->click();
        EXPECT_EQ(window.SGRoll->item(0, rcName)->text().toStdString(), "Гамма");
        window.SBShuffle->click();
        window.BtnSave->click();
        return static_cast<TModalResult>(form.result());
    });
    Names names;
    bool shuffle = false;
    ASSERT_TRUE(ChooseReplacementRolls(candidates, names, shuffle));
    EXPECT_EQ(names, (Names{"Гамма", "альфа"}));
    EXPECT_TRUE(shuffle);

    // Closing without saving must make the call return false.
    dialogs.AnswerForm([](QDialog& form) {
        static_cast<TSelect_ExecReplace&>(form).BtnClose->click();
        return static_cast<TModalResult>(form.result());
    });
    EXPECT_FALSE(ChooseReplacementRolls(candidates, names, shuffle));
}

}  // namespace
