/*
 * Checks the fill-up template rules twice over: in memory, by comparing normalized templates with
 * expected ones, and in the station's tables, by writing, reading, refusing and deleting them. The
 * second test is one continuous story in which each step builds on the rows left by the steps
 * before it, so their order matters.
 */
#include "office/advertising/AddShapes.h"

#include <gtest/gtest.h>

#include "office/advertising/AdvShapes.h"
#include "office/advertising/AdvTestStation.h"

namespace {

class AddShapesTest : public ::testing::Test {
protected:
    AdvTestStation station;
};

TEST_F(AddShapesTest, UnusedValuesAreNotStored)
{
    // Each case changes a fresh template and states the result as changes to another fresh one.
    // The lambdas capture nothing, which is what lets them be held as plain function pointers.
    struct Case {
        const char* what;
        void (*change)(TAddShapeRec&);
        void (*expect)(TAddShapeRec&);
    };
    const Case cases[] = {
        {"no mix time: no mix source",
         [](TAddShapeRec& s) {
             // FMixSec stays 0, so both the kind and the name of the mix source must return to
             // their defaults.
             s.FMixT = 1;
             s.FMixC = "Миксы";
         },
         [](TAddShapeRec&) {}},
        {"a fill-up group: no artist ban",
         [](TAddShapeRec& s) {
             s.FMainT = AddSourceGroup;
             s.FProtectArt = 5;
         },
         [](TAddShapeRec& s) { s.FMainT = AddSourceGroup; }},
        {"songs keep the artist ban",
         [](TAddShapeRec& s) {
             // The counterpart of the case before: with songs as the main source the same ban of 5
             // hours must survive.
             s.FMainT = AddSourceSong;
             s.FProtectArt = 5;
         },
         [](TAddShapeRec& s) {
             s.FMainT = AddSourceSong;
             s.FProtectArt = 5;
         }},
        {"no shift: no shift name, place or fidelity",
         [](TAddShapeRec& s) {
             // FShiftT is left at none, so everything that depends on it is expected to be
             // cleared.
             s.FShiftC = "Шифты";
             s.FShiftIn = 3;
             s.FFidelity = true;
         },
         [](TAddShapeRec&) {}},
        {"shift first only when both share a place",
         [](TAddShapeRec& s) {
             // Both elements exist but stand at places 1 and 2, so only the flag is lost; the
             // places themselves stay.
             s.FShiftT = 0;
             s.FPromoT = 0;
             s.FShiftIn = 1;
             s.FPromoIn = 2;
             s.FShiftPr = true;
         },
         [](TAddShapeRec& s) {
             s.FShiftT = 0;
             s.FPromoT = 0;
             s.FShiftIn = 1;
             s.FPromoIn = 2;
         }},
        {"shift first kept at one place",
         [](TAddShapeRec& s) {
             s.FShiftT = 0;
             s.FPromoT = 1;
             s.FShiftIn = 2;
             s.FPromoIn = 2;
             s.FShiftPr = true;
         },
         [](TAddShapeRec& s) {
             s.FShiftT = 0;
             s.FPromoT = 1;
             s.FShiftIn = 2;
             s.FPromoIn = 2;
             s.FShiftPr = true;
         }},
        {"precision 0 and 25", [](TAddShapeRec& s) { s.FPrecision = 25; },
         [](TAddShapeRec& s) { s.FPrecision = 20; }},
    };
    for (const Case& c : cases) {
        TAddShapeRec shape = NewAddShape("Добивка");
        c.change(shape);
        NormalizeAddShape(shape);
        TAddShapeRec expected = NewAddShape("Добивка");
        c.expect(expected);
        // Equality covers every field, so a value changed by mistake elsewhere in the template
        // fails the case too.
        EXPECT_EQ(shape, expected) << c.what;
    }
}

TEST_F(AddShapesTest, StoredReadAndGuarded)
{
    TAddShapeRec shape = NewAddShape("Вечер");
    shape.FMainT = AddSourceSong;
    shape.FMainC = "Поп";
    shape.FMixSec = 40;
    shape.FMixT = AddSourceGroup;
    shape.FOverTime = 12;
    shape.FPrecision = 3;
    shape.FIgnMxIn = true;
    EXPECT_EQ(AddShapeProblem(shape), "");
    WriteAddShape(shape);
    // Writes a raw row past the checks, as a table filled by other means might hold. Precision 0
    // lies within the column's range and is lifted to 1 by the clamp, while kind 300 is out of
    // range.
    AdvTestStation::AddRow(kAdvAddShapeTable, {{"FName", SqlValue(std::string("Альфа"))},
                                               {"FPrecision", SqlValue(int64_t{0})},
                                               {"FMainT", SqlValue(int64_t{300})}});
    std::vector<TAddShapeRec> list = LoadAddShapes();
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0].FPrecision, 1) << "kept within 1..20";
    EXPECT_EQ(list[0].FMainT, 1) << "a kind out of range takes its fall-back";
    // "Альфа" sorts before "Вечер", so the second entry is the template written first, and it must
    // return with every field intact.
    EXPECT_EQ(list[1], shape);
    // Only the letter case of the name changes; a count of 3 would mean that a second row had been
    // appended.
    shape.FName = "ВЕЧЕР";
    shape.FOverTime = 30;
    WriteAddShape(shape);
    EXPECT_EQ(LoadAddShapes().size(), 2U) << "the name is found in any letter case";

    shape.FProtectElm = 25;
    EXPECT_EQ(AddShapeProblem(shape), "Запрет повтора: от 0 до 24 часов");
    // Reset first because the repeat ban is checked before the mix time, and its message would
    // hide the next one.
    shape.FProtectElm = 0;
    shape.FMixSec = 301;
    EXPECT_EQ(AddShapeProblem(shape), "Время выбора миксов: от 0 до 300 секунд");

    // The use is found by the name a block template holds; the fill-up table itself is not
    // consulted, so its row now being spelled "ВЕЧЕР" makes no difference here.
    TAdvShapeRec block = NewAdvShape("Утро");
    block.FAddShape = "Вечер";
    WriteAdvShape(block);
    EXPECT_EQ(AddShapeUse("Вечер"), "Шаблон используется в шаблоне рекламы \"Утро\"");
    EXPECT_EQ(AddShapeUse("Альфа"), "");
    DeleteAddShape("Альфа");
    EXPECT_EQ(LoadAddShapes().size(), 1U);
    EXPECT_EQ(AddSourceText(AddSourceNone, "x"), "");
    EXPECT_EQ(AddSourceText(AddSourceGroup, ""), "* (ВСЕ) *");
}

}  // namespace
