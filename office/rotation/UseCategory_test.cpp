/*
 * Checks the rules for adding, renaming, deleting, repairing and sorting categories. Most tests
 * fill station tables through RuleStation, call the category functions directly and read the
 * columns back. Message boxes go to the scripted dialogs of the fixture's station, so their texts
 * can be compared. The slip chain and the comparison are tested on records built in memory.
 */
#include <gtest/gtest.h>

#include "office/rotation/RuleTestSupport.h"
#include "office/rotation/UseCategory.h"

namespace {

class Categories : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so rows and recorded dialogs do not carry
    // over from one test to the next.
    RuleStation station;
};

// The cases build on each other: ROCK is refused because the first case stored Rock, and pop
// because Pop was there from the start. Quotes and outer blanks are stripped from the answer, and
// a name of 41 characters is refused. With nothing selected the new category slips to itself, as
// Jazz does.
TEST_F(Categories, AddRefusesNamesTakenInAnyLetterCaseAndTakesTheSelectedTarget)
{
    RuleStation::Category("Pop");
    struct Case {
        std::string answer;
        std::string selected;
        bool added;
        std::string name;
        std::string slip;
    } cases[] = {
        {"  \"Rock\"  ", "Pop", true, "Rock", "Pop"},
        {"Jazz", "", true, "Jazz", "Jazz"},
        {"pop", "", false, "", ""},
        {"ROCK", "", false, "", ""},
        {"", "", false, "", ""},
        {std::string(41, 'x'), "", false, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddCategory(c.answer, c.selected), c.added) << c.answer;
        if (!c.added)
            continue;
        const auto all = LoadCategories();
        const auto it = std::find_if(all.begin(), all.end(), [&](const TCategoryRec& r) { return r.Name == c.name; });
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->Slip, c.slip);
        EXPECT_EQ(it->Protect, kCommonProtect);
        EXPECT_EQ(it->Slipping, 100);
        EXPECT_EQ(it->Priority, 10);
    }
    // The first recorded question belongs to the first refusal, pop. The bound is loose because
    // the test does not say whether an empty or overlong answer shows a box too.
    ASSERT_GE(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Категория pop уже существует!");
    // Pop, Rock and Jazz: no refused answer left a row behind.
    EXPECT_EQ(LoadCategories().size(), 3u);
}

TEST_F(Categories, RenameReachesEveryTableButJingleSlotsAndRefusesItselfInOtherCase)
{
    RuleStation::Category("Pop");
    RuleStation::Category("Gold", "Pop");
    RuleStation::AddRow(
        kCatCombyTable,
        {{"FName", std::string("U")}, {"FType", int64_t{11}}, {"FCategory", std::string("Pop")}});
    RuleStation::AddRow(kBaseSongTable,
                        {{"FName", std::string("a")}, {"FCategory", std::string("Pop")}});
    // Two slots of one hour, differing in number and type, show that a rename reaches the first
    // and leaves the second, which still reads Pop.
    RuleStation::Slot("H", 0, 0, "Pop");
    RuleStation::Slot("H", 1, 1, "Pop");
    RuleStation::AddRow(kPlayListTable, {{"FType", int64_t{0}}, {"FCategory", std::string("Pop")}});
    RuleStation::AddRow(kPlayListTable, {{"FType", int64_t{5}}, {"FCategory", std::string("Pop")}});

    // The name is taken by the category itself in another letter case, so this must fail and leave
    // the rows alone for the next call.
    EXPECT_FALSE(RenameCategory("Pop", "POP"));
    EXPECT_TRUE(RenameCategory("Pop", "Rock"));
    EXPECT_EQ(RuleStation::Column(kUseStyleTable, "FName", "FName"),
              (std::vector<std::string>{"Gold", "Rock"}));
    // Sorted by name, the rows are Gold and Rock. Gold's target follows the rename, and so does
    // the renamed category's own, which pointed to itself.
    EXPECT_EQ(RuleStation::Column(kUseStyleTable, "FCategorySlip", "FName"),
              (std::vector<std::string>{"Rock", "Rock"}));
    EXPECT_EQ(RuleStation::Column(kCatCombyTable, "FCategory"), (std::vector<std::string>{"Rock"}));
    EXPECT_EQ(RuleStation::Column(kBaseSongTable, "FCategory"), (std::vector<std::string>{"Rock"}));
    EXPECT_EQ(RuleStation::Column(kFormatHourTable, "FCategory", "FNumber"),
              (std::vector<std::string>{"Rock", "Pop"}));
    // The row of type 0 takes the new name, while the row of type 5 keeps the old one.
    EXPECT_EQ(RuleStation::Column(kPlayListTable, "FCategory", "FType"), (std::vector<std::string>{"Rock", "Pop"}));
}

TEST_F(Categories, DeleteRefusesTargetsFilledAndUsedCategoriesButNotMembers)
{
    RuleStation::Category("Pop");
    RuleStation::Category("Gold", "Pop");
    RuleStation::Category("Full");
    RuleStation::Category("Used");
    RuleStation::Category("Member");
    RuleStation::AddRow(kBaseSongTable,
                        {{"FName", std::string("a")}, {"FCategory", std::string("Full")}});
    RuleStation::Slot("H", 0, 0, "Used");
    RuleStation::AddRow(kCatCombyTable, {{"FName", std::string("F")},
                                         {"FType", int64_t{12}},
                                         {"FCategory", std::string("Member")}});
    struct Case {
        const char* name;
        bool deleted;
        const char* message;
    } cases[] = {
        {"Pop", false, "Удаляемая категория является сходящей для Gold\rУдаление возможно только для категорий не являющихся сходящими"},
        {"Full", false, "У категории Full есть песни\rУдаление возможно только для пустых категорий"},
        {"Used", false, "Формат часа H содержит обращение к удаляемой категории\rУдаление возможно только для не используемых категорий"},
        {"Member", true, "Вы действительно хотите удалить категорию Member ?"},
    };
    for (const Case& c : cases) {
        // Clearing first makes the first recorded question belong to this case; the queued Yes
        // serves the confirmation that Member reaches.
        station.dialogs.clear();
        station.dialogs.Answer(mrYes);
        EXPECT_EQ(DeleteCategory(c.name), c.deleted) << c.name;
        ASSERT_FALSE(station.dialogs.asked().empty());
        EXPECT_EQ(station.dialogs.asked()[0].message.text, c.message);
    }
    // Membership in a combined category does not block deletion, and the member row stays as it
    // was.
    EXPECT_EQ(RuleStation::Column(kCatCombyTable, "FCategory"),
              (std::vector<std::string>{"Member"}));
}

TEST_F(Categories, SlipChainStopsAtRootsCyclesAndMissingCategories)
{
    // The first two texts of each record are its name and its slip target: A and B point at each
    // other, C at a name not in the list, and E at nothing.
    const std::vector<TCategoryRec> cats = {
        {"A", "B", "", 0, 0, 0, 0, false, 1}, {"B", "A", "", 0, 0, 0, 0, false, 2}, {"C", "Gone", "", 0, 0, 0, 0, false, 3},
        {"D", "E", "", 0, 0, 0, 0, false, 4}, {"E", "", "", 0, 0, 0, 0, false, 5}};
    struct Case {
        const char* start;
        std::vector<std::string> names;
        std::string message;
    } cases[] = {
        {"A", {"A", "B", "A"}, "Встречено циклическое назначение. Категория A. Откорректируйте назначения!"},
        {"C", {"C", "Gone"}, "Нарушение в структуре схождения. Категория Gone не существует!"},
        {"D", {"D", "E"}, ""},
    };
    for (const Case& c : cases) {
        const TSlipChain chain = BuildSlipChain(cats, c.start);
        EXPECT_EQ(chain.Names, c.names) << c.start;
        EXPECT_EQ(chain.Message, c.message) << c.start;
    }
}

TEST_F(Categories, EmptyTemplatesBecomeDefaultAndSortingByPlaysIgnoresDays)
{
    RuleStation::Category("Pop", "", "");
    RepairCategoryProtect();
    EXPECT_EQ(LoadCategories()[0].Protect, kDefaultProtect);
    // Plays and days pull in opposite directions here: 5 plays against 50, but 90 days against 1.
    // A sorts first when ascending, so the plays decide.
    TCategoryRec a{"A", "X", "", 0, 5, 0, 90, false, 0}, b{"B", "X", "", 0, 50, 0, 1, false, 0};
    EXPECT_LT(CompareCategories(a, b, 3, false), 0);
    EXPECT_GT(CompareCategories(a, b, 3, true), 0);
    EXPECT_EQ(SlippingText(a), "5/90");
    // A category that slips to itself has no slip text, even with 5 plays set.
    EXPECT_EQ(SlippingText({"R", "R", "", 0, 5, 0, 0, false, 0}), "");
}

}  // namespace
