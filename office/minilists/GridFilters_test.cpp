/*
 * Checks the grid filters from the bare object up to the panel that edits them. The first tests
 * work on the lists in memory, the next ones on templates in an ini file of a test station's home
 * folder, also with a second process writing to it. The later ones fill the station's tables to
 * see where colours come from and which rows a plan keeps, and click through the panel while
 * counting reloads and reading the dialogs it asked.
 */
#include "office/minilists/GridFilters.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "office/minilists/F_IMediaPlan.h"
#include "office/minilists/GridFilterPanel.h"
#include "office/minilists/MinilistTestStation.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/IniLockChild.h"

namespace {

// Filters made from the same station share one template file, which lets a test write a template
// with one object and use it with another.
TGridFilters Filters(const MinilistTestStation& station, std::vector<int32_t> colors)
{
    TGridFilters f;
    f.TemplateFile = station.home.path() / "Minilist.ini";
    f.LoadColors(std::move(colors));
    return f;
}

}  // namespace

TEST(GridFilters, ColoursAreDistinctFromHighToLowAndAllShown)
{
    TGridFilters f;
    f.LoadColors({0xFF, 0xFFFFFF, 0xFF, 0});
    EXPECT_EQ(f.Colors, (std::vector<int32_t>{0xFFFFFF, 0xFF, 0}));
    EXPECT_TRUE(f.CheckShowColor(0xFF));
    EXPECT_FALSE(f.CheckShowColor(0x123456)) << "a colour not in the list is hidden";
    EXPECT_FALSE(f.CheckFilters());
    // Position 1 is 0xFF in the sorted list 0xFFFFFF, 0xFF, 0.
    f.ColorShown[1] = false;
    f.HourShown[10] = false;
    EXPECT_FALSE(f.CheckShowColor(0xFF));
    // 10:30 falls in the hidden hour 10, while a time just short of ten still belongs to hour 9:
    // hours are cut down, not rounded.
    EXPECT_FALSE(f.CheckShowClock(10.5 / 24));
    EXPECT_TRUE(f.CheckShowClock(9.999 / 24));
    EXPECT_TRUE(f.CheckFilters());
    // A new colour list shows everything again.
    f.LoadColors({0xFF});
    EXPECT_FALSE(f.CheckFilters());
}

TEST(GridFilters, ApplyingNeedsAnHourAndAColour)
{
    TGridFilters f;
    f.LoadColors({1, 2});
    EXPECT_EQ(f.CheckFullBlock(), "");
    // "Все" with every hour shown hides them all.
    TGridFilters::SelectTotal(f.HourShown);
    EXPECT_EQ(f.CheckFullBlock(), "Выключено отображение всех часов.");
    // Now all hours are hidden, so the same call shows them all.
    TGridFilters::SelectTotal(f.HourShown);
    EXPECT_EQ(f.HourShown, std::vector<bool>(24, true));
    // The hours are all shown again at this point; otherwise their message would come first.
    f.ColorShown = {false, false};
    EXPECT_EQ(f.CheckFullBlock(), "Выключено отображение всех цветов.");
    EXPECT_TRUE(f.ShowAll());
    EXPECT_FALSE(f.ShowAll()) << "nothing was hidden the second time";
}

TEST(GridFilters, TemplatesKeepHoursAndHiddenColours)
{
    MinilistTestStation station;
    TGridFilters f = Filters(station, {0xFF0000, 0xFF});
    f.HourShown.assign(24, false);
    for (int h = 6; h <= 9; ++h)
        f.HourShown[size_t(h)] = true;
    // The list is already from high to low, so the second entry hides 0xFF, whose key in the file
    // is "255".
    f.ColorShown = {true, false};
    EXPECT_EQ(f.NewShapeFilter("Утро"), "");
    EXPECT_EQ(f.NewShapeFilter("Утро"), "Такой шаблон уже существует");
    TIniFile ini(f.TemplateFile);
    // Hour h is kept in bit 23 - h, so hours 6, 7, 8 and 9 are bits 17, 16, 15 and 14.
    EXPECT_EQ(ini.ReadInteger("Утро", "Hours", -1), (1 << 17) | (1 << 16) | (1 << 15) | (1 << 14));
    // The shown colour 0xFF0000 leaves no key.
    EXPECT_EQ(ini.ReadSection("Утро"), (std::vector<std::string>{"Hours", "255"}));

    // A template without hours shows all of them; colours it does not name are shown.
    ini.WriteString("Все", "16711680", "1");
    // The section just written by hand holds 16711680, which is 0xFF0000, and no "Hours".
    EXPECT_EQ(f.LoadShapeFilters(), (std::vector<std::string>{"Все", "Утро"}));
    f.UseShapeFilter("Все");
    EXPECT_EQ(f.HourShown, std::vector<bool>(24, true));
    EXPECT_EQ(f.ColorShown, (std::vector<bool>{false, true})) << "any value hides the colour";

    // Sorted, this list is 0xFF00, 0xFF, so the template's 255 must be found at position 1 by
    // value. Its other colour is unknown to the template and stays shown.
    TGridFilters other = Filters(station, {0xFF, 0x00FF00});
    other.UseShapeFilter("Утро");
    EXPECT_FALSE(other.CheckShowClock(5.0 / 24));
    EXPECT_TRUE(other.CheckShowClock(9.5 / 24));
    EXPECT_EQ(other.ColorShown, (std::vector<bool>{true, false}));

    f.DeleteShapeFilter("Утро");
    EXPECT_EQ(f.LoadShapeFilters(), (std::vector<std::string>{"Все"}));
}

// Another office, a real second process, creates a template "Утро" while this one's creation of
// a template of that name waits for the file's lock: this one is told the name is taken, and the
// other office's template stays as it wrote it.
TEST(GridFilters, ATemplateAnotherOfficeCreatesMeanwhileIsToldTakenNotOverwritten)
{
    MinilistTestStation station;
    TGridFilters f = Filters(station, {0xFF0000, 0xFF});
    f.ColorShown = {true, false};
    IniLockChild other(f.TemplateFile, [](TIniFile& ini) { ini.WriteInteger("Утро", "Hours", 7); });
    std::string told;
    EXPECT_EQ(other.LetGoWhileWaiting([&] { told = f.NewShapeFilter("Утро"); }), "changed");
    EXPECT_EQ(told, "Такой шаблон уже существует");
    // The refused template would have had another "Hours" value and the key "255", so this single
    // entry proves that nothing of it was written.
    EXPECT_EQ(TIniFile(f.TemplateFile).ReadSectionValues("Утро"),
              (std::vector<std::string>{"Hours=7"}));
}

TEST(GridFilters, ColoursComeFromTheTimeGridOrTheAdvertisingGrid)
{
    MinilistTestStation station;
    // The repeated 0xFF must come back once, and the higher colour first.
    for (int32_t c : {0xFF, 0xFF0000, 0xFF})
        station.AddRow(kBlocksTimeTable, {{"FColor", SqlValue(int64_t(c))}});
    EXPECT_EQ(BlocksTimeColors(), (std::vector<int32_t>{0xFF0000, 0xFF}));

    // "Day" names the minilist in FAnn2 alone, so that column has to be searched too; "Night"
    // names no minilist, which must keep 0x20 out of the result.
    station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Day"))},
                                    {"FAnn2", SqlValue(std::string("Ads"))}});
    station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Night"))}});
    for (const auto& [shape, color] : std::vector<std::pair<std::string, int>>{
             {"Day", 0x10}, {"Night", 0x20}, {"Day", 0x30}, {"Day", 0x10}})
        station.AddRow(kAdvNetTable,
                       {{"FAdvShape", SqlValue(shape)}, {"FColor", SqlValue(int64_t(color))}});
    TGridFilters f;
    f.LoadColors(AdvertMinilistColors("Ads"));
    // 0x10 was added twice for "Day"; LoadColors reduces it to one.
    EXPECT_EQ(f.Colors, (std::vector<int32_t>{0x30, 0x10}));
}

TEST(GridFilters, HiddenRowsAreLeftOutOfThePlan)
{
    MinilistTestStation station;
    station.AddRow(kBlocksTimeTable,
                   {{"FTime", SqlValue(10.0 / 24)}, {"FColor", SqlValue(int64_t(0xFF))}});
    station.AddRow(kBlocksTimeTable,
                   {{"FTime", SqlValue(18.0 / 24)}, {"FColor", SqlValue(int64_t(0xFF00))}});
    station.AddList("Weekly", mtRegular);
    TGridFilters f = Filters(station, BlocksTimeColors());
    // Hides the 18:00 row by its hour; its colour 0xFF00 is still shown.
    f.HourShown[18] = false;
    TMediaPlan plan;
    plan.Current = "Weekly";
    // The callback holds a reference to the filters, so they must outlive the plan's use of it.
    plan.Shown = [&f](const TMediaTime& row) {
        return f.CheckShowClock(row.Time) && f.CheckShowColor(row.Color);
    };
    const double today = EncodeDate(2026, 3, 15);
    plan.Load(today, today + 6, [](const std::string&) { return true; });
    // An assertion that stops the test, since the next line reads the first row.
    ASSERT_EQ(plan.Rows.size(), 1u);
    EXPECT_EQ(plan.Rows[0].Color, 0xFF);
}

TEST(GridFilterPanel, HidingThePanelWithAFilterShowsEverythingAgainAndSaysSo)
{
    MinilistTestStation station;
    QWidget window;
    // Counts the calls of the panel's callback, which in a window would reload the grid.
    int applied = 0;
    TGridFilterPanel panel(&window, [&applied] { ++applied; });
    panel.Filters.TemplateFile = station.home.path() / "Minilist.ini";
    panel.LoadColors({0xFF, 0xFF00});
    ASSERT_TRUE(panel.SBShowFilters->isEnabled());
    panel.SBShowFiltersClick();
    EXPECT_EQ(panel.SBShowFilters->text(), "<<");
    // Item 3 of the list is hour 3, as the check with 3.5 / 24 after "OK" confirms.
    panel.RXFClock->item(3)->setCheckState(Qt::Unchecked);
    panel.SBFilterSetClick();
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(panel.Filters.CheckShowClock(3.5 / 24));

    panel.SBShowFiltersClick();
    EXPECT_EQ(panel.SBShowFilters->text(), ">>");
    EXPECT_EQ(applied, 2) << "reloaded with everything shown";
    // The dialog is read by index next, so the test stops here if none was asked.
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Фильтры отключены. Полный просмотр!");
    // Nothing filtered: hiding says nothing.
    panel.SBShowFiltersClick();
    // The second of two clicks closes the panel that the first one opened.
    panel.SBShowFiltersClick();
    EXPECT_EQ(station.dialogs.asked().size(), 1u);

    // "Все" with every hour shown hides them all, and "OK" refuses.
    panel.SBAllClock->click();
    panel.SBFilterSetClick();
    // Still 2: a refused "OK" shows the error and does not reload the grid.
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Выключено отображение всех часов.");

    // Without time rows the panel cannot be opened.
    panel.LoadColors({});
    EXPECT_FALSE(panel.SBShowFilters->isEnabled());
}
