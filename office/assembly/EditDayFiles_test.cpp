/*
 * Checks the rules for assembly day files, from the shape and age of a file name to the captions
 * and notes shown for a day. The name tests convert between dates and names, and the list tests
 * take a real temporary folder through CreateListFiles, FilesBefore and DeleteDayFiles, each step
 * using the result of the one before. The moment is passed in as kToday, so nothing depends on the
 * real clock.
 */
#include "office/assembly/EditDayFiles.h"

#include <gtest/gtest.h>

#include "platform/testing/TempFolder.h"

namespace {

// The 0.4 sets the time to 09:36, so functions given this value must cope with a moment and not
// only with a whole day.
const TDateTime kToday = EncodeDate(2025, 2, 10) + 0.4;

TEST(EditDayFileNames, OnlyRealDatesInTheirShapeAreDayFiles)
{
    struct Case {
        const char* name;
        bool valid;
    };
    // 22-05-01 is a real date in the right shape and fails only by its age, nearly three years
    // before kToday. 25-02-30 and 25-13-01 have the right shape but are no dates, and the others
    // break the shape itself.
    const Case cases[] = {
        {"25-01-31.Air", true},  {"22-05-01.Air", false}, {"25-02-30.Air", false},
        {"25-1-31.Air", false},  {"25-13-01.Air", false}, {"25-01-31.txt", false},
        {"25_01_31.Air", false}, {"2x-01-31.Air", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDateFromName(c.name, kToday) != 0, c.valid) << c.name;
    EXPECT_EQ(GetDateFromName("25-01-31.Air", kToday),
              static_cast<int32_t>(EncodeDate(2025, 1, 31)));
    EXPECT_EQ(GetNameFromDate(EncodeDate(2024, 3, 5)), "24-03-05.Air");
}

TEST(EditDayFileNames, AtMostTwoYearsAhead)
{
    // The limit counts whole days from midnight: 10.02.2025 + 730 is 10.02.2027 and still
    // accepted, one day more is not.
    const TDateTime today = DateOf(kToday);
    EXPECT_NE(GetDateFromName(GetNameFromDate(today + 730), kToday), 0);
    EXPECT_EQ(GetDateFromName(GetNameFromDate(today + 731), kToday), 0);
}

TEST(EditDayFileList, NewestFirstWithoutFoldersAndStrangers)
{
    TempFolder folder;
    for (const char* name :
         {"25-01-31.Air", "25-02-11.Air", "22-05-01.Air", "notes.txt", "25-02-10.Air.tmp"})
        folder.write(name, "");
    // A folder with a valid day name must stay out of the list; were it taken, it would come first
    // as the newest.
    std::filesystem::create_directory(folder.file("25-02-12.Air"));
    const std::vector<TEditDayFileEntry> files = CreateListFiles(folder.path(), kToday);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].Name, "25-02-11");
    EXPECT_EQ(files[1].Name, "25-01-31");
    EXPECT_EQ(DayFileCaption(files[0].Date, kToday), "11.02.25 (Завтра)");
    EXPECT_EQ(DayFileCaption(files[1].Date, kToday), "31.01.25");

    // The limit of 1 February leaves just 31 January, so the delete must report one file and leave
    // 25-02-11 on disk.
    const std::vector<TEditDayFileEntry> old =
        FilesBefore(files, static_cast<int32_t>(EncodeDate(2025, 2, 1)));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(DeleteDayFiles(folder.path(), old), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.file("25-01-31.Air")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("25-02-11.Air")));
}

TEST(EditDayFileList, QuickDaysSkipTheDaysWithFiles)
{
    const int32_t today = static_cast<int32_t>(DateOf(kToday));
    // Today and tomorrow have files, so the first two of the four flags are false and the first
    // free day is today + 2.
    const std::vector<TEditDayFileEntry> files = {{today + 1, "b", "b"}, {today, "a", "a"}};
    const TQuickDays days = QuickCreationDays(files, kToday);
    EXPECT_EQ(days.Free, (std::array<bool, 4>{false, false, true, true}));
    EXPECT_EQ(days.FirstFree, today + 2);
    EXPECT_TRUE(days.AnyFree());
}

TEST(EditDayFileList, SpecialListsShowTheirNames)
{
    EXPECT_EQ(AcceptedDayCaption(73050), "Дежурный");
    EXPECT_EQ(AcceptedDayCaption(73045), "Религиозный");
    EXPECT_EQ(AcceptedDayCaption(static_cast<int32_t>(EncodeDate(2025, 2, 10))),
              DateToStr(EncodeDate(2025, 2, 10)));
}

TEST(EditDayImportMode, ReasonsAndNotes)
{
    struct Case {
        TShapeMode shape;
        bool templateChosen;
        TPlaylistMode playlist;
        bool playlistChosen;
        bool error;
        const char* text;
    };
    // The first three cases are errors that stop the import, each with one reason. The last is no
    // error, yet carries two notes joined by a line break, so text alone does not mean failure.
    const Case cases[] = {
        {TShapeMode::None, true, TPlaylistMode::Accepted, true, true,
         "Необходимо импортировать шаблон суток"},
        {TShapeMode::DateTemplate, false, TPlaylistMode::Accepted, true, true,
         "Выберите, какой шаблон суток надо импортировать"},
        {TShapeMode::DateTemplate, true, TPlaylistMode::DayFile, false, true,
         "Выберите какой плейлист надо импортировать"},
        {TShapeMode::DateTemplate, true, TPlaylistMode::Accepted, true, false, ""},
        {TShapeMode::FreeChoice, true, TPlaylistMode::None, false, false,
         "Импортировать шаблон другой даты\nБудет создан плейлист без импорта суток"},
    };
    for (const Case& c : cases) {
        const TImportModeCheck check =
            Create_CheckImportMode(c.shape, c.templateChosen, c.playlist, c.playlistChosen);
        EXPECT_EQ(check.Error, c.error) << c.text;
        EXPECT_EQ(check.Text, c.text);
    }
}

}  // namespace
