/*
 * Checks the sorting, the loader and the column widths, both as plain calls and through the guide
 * panel with generated tones. The loader fills its results from another thread, so the panel test
 * polls ShowLoadedInfo up to a limit instead of expecting the cells at once.
 */
#include "studio/panels/GuideFileInfo.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

#include "shared/ElidedLabel.h"
#include "studio/panels/Fr_Guide.h"
#include "studio/panels/PanelsTestStation.h"

TEST(GuideSorting, NumbersCompareAsNumbersAndDatesGoNewestFirst)
{
    // As plain text "9" would come after "10", so this passes only by the number comparison.
    EXPECT_LT(CompareGuideValues("9", "10"), 0);
    EXPECT_GT(CompareGuideValues("b", "a"), 0);
    EXPECT_EQ(CompareGuideValues("00:01:00", "00:01:00"), 0);
    // B and C share a length but not a date, so one set of rows shows both the stable order and
    // the date order.
    std::vector<TGuideFileRow> rows = {{"B.WAV", "00:00:03", "2026-01-02 10:00"},
                                       {"A.WAV", "00:01:00", "2025-12-31 23:59"},
                                       {"C.WAV", "00:00:03", "2026-03-01 08:00"}};
    SortGuideRows(rows, gkLength);
    EXPECT_EQ(rows[0].Name, "B.WAV") << "equal lengths keep their order";
    EXPECT_EQ(rows[1].Name, "C.WAV");
    EXPECT_EQ(rows[2].Name, "A.WAV");
    SortGuideRows(rows, gkDate);
    EXPECT_EQ(rows[0].Name, "C.WAV");
    EXPECT_EQ(rows[2].Name, "A.WAV");
    SortGuideRows(rows, gkName);
    EXPECT_EQ(rows[0].Name, "A.WAV");
}

TEST(GuideLoader, LengthsAndDatesArriveFromTheLoaderAndFillTheGrid)
{
    PanelsTestStation station;
    station.Tone("Music", "LONG.WAV", 2);
    station.Tone("Music", "SHORT.WAV", 1);
    // Set before the panel starts, since the guide lists this folder, and emptied at the end
    // because the setting outlives the test.
    StudioSettings.DirGuide = station.Folder("Music");
    TFrGuide guide;
    guide.Init();
    guide.Run();
    ASSERT_EQ(guide.SGFiles->rowCount(), 2);
    EXPECT_TRUE(guide.Header->text().startsWith(QString::fromStdString(station.Folder("Music"))));
    // However late a loaded machine runs the loader (half a minute only ends a hang).
    for (int i = 0; i < 3000 && !guide.ShowLoadedInfo(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Row 0 is LONG.WAV and row 1 SHORT.WAV, the name order that holds until another sort button
    // is clicked.
    EXPECT_EQ(guide.SGFiles->item(0, 1)->text().toStdString(), "00:00:02");
    EXPECT_EQ(guide.SGFiles->item(1, 1)->text().toStdString(), "00:00:01");
    // Sixteen characters are a full "yyyy-mm-dd HH:MM".
    EXPECT_EQ(guide.SGFiles->item(0, 2)->text().size(), 16);
    // Button 1 sorts by length, which puts the one-second file on top and releases the name
    // button.
    guide.SBSort[1]->click();
    EXPECT_EQ(guide.SGFiles->item(0, 0)->text().toStdString(), "SHORT.WAV");
    EXPECT_FALSE(guide.SBSort[0]->isChecked());
    guide.Bye();
    StudioSettings.DirGuide.clear();
}

TEST(GuideLoader, AnUnreadableFileMeasuresZeroAndTheLoaderStopsWhenDropped)
{
    PanelsTestStation station;
    const std::string folder = station.Folder("Music");
    std::filesystem::create_directories(folder);
    // Plain text under an audio extension: the file exists, yet it cannot be decoded.
    std::ofstream(folder + "/BROKEN.MP3") << "not audio";
    EXPECT_EQ(GuideFileSeconds(folder + "/BROKEN.MP3"), 0);
    EXPECT_EQ(GuideDateText(folder + "/NONE.MP3"), "");
    // The loader does not weed out repeated names, so one broken file makes 200 pieces of work.
    std::vector<std::string> many(200, "BROKEN.MP3");
    auto loader = std::make_unique<TFileInfoLoader>(folder, many);
    loader.reset();  // joins without measuring the rest
}

TEST(GuideColumns, TheNameKeepsItsWidthUpToHalfThenTheLengthThenTheDate)
{
    struct Case {
        int width, name, length, date;
        std::array<int, 3> widths;
    };
    // In the row {195, 250, 63, 118} half the width is 97 in whole pixels, the length takes its 63
    // and the date gets the 35 left over.
    const Case cases[] = {
        {600, 250, 60, 110, {430, 60, 110}},  // wide: the texts whole
        {340, 250, 60, 110, {170, 60, 110}},  // a long name keeps exactly half
        {250, 250, 60, 110, {125, 60, 65}},   // the date gives way first
        {195, 83, 63, 118, {83, 63, 49}},     // short names in the list of a 1024-pixel screen
        {195, 250, 63, 118, {97, 63, 35}},    // long names there
        {60, 250, 60, 110, {30, 30, 0}},      // narrow: the length gives way only to the name
        {0, 250, 60, 110, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::array<int, 3> widths = GuideColumnWidths(c.width, c.name, c.length, c.date);
        EXPECT_EQ(widths, c.widths) << c.width;
        EXPECT_EQ(widths[0] + widths[1] + widths[2], c.width) << c.width;
    }
}
