// Long dates and weekday names, from the language file or the date formatting.

#include "office/shell/OfficeTDate.h"

#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "office/shell/OfficeEngine.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testing/TempFolder.h"
#include "shared/ZMLanguage.h"

namespace {

TEST(OfficeTDate, DateToLongText)
{
    EXPECT_EQ(DateToLongText(EncodeDate(2024, 3, 5)), "05 марта 2024");
    EXPECT_EQ(DateToLongText(EncodeDate(1999, 12, 1)), "01 декабря 1999");
    EXPECT_EQ(DateToLongText(EncodeDate(2001, 1, 31)), "31 января 2001");
}

TEST(OfficeTDate, DatesOutsideTheCalendarGiveTheZeroDate)
{
    // Two values before the year 1 and one after 9999. Day -693594 is the last one before 1
    // January of the year 1.
    for (const double value : {-700000.0, -693594.0, 3000000.0})
        EXPECT_EQ(DateToLongText(value), "00  0000") << value;
    // Values that cannot be a day number at all throw instead of giving zeros.
    EXPECT_THROW(DateToLongText(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(DateToLongText(1e300), EConvertError);
}

TEST(OfficeTDate, DayNamesWithoutALanguageFile)
{
    // The system's names are used only while no language is loaded, so one left by another test
    // would spoil the checks.
    ASSERT_FALSE(Lang);
    EXPECT_EQ(DayName(0), WeekdayText(EncodeDate(2024, 1, 1), false));  // a Monday
    EXPECT_EQ(DayShortName(6), WeekdayText(EncodeDate(2024, 1, 7), true));
    EXPECT_EQ(DayName(7), "");
    EXPECT_EQ(DayName(-1), "");
    EXPECT_EQ(DayShortName(7), "");
}

TEST(OfficeTDate, DayNamesFromTheLanguageFile)
{
    TempFolder home;
    // Set before LoadFile, which looks for the file in this folder.
    setenv("ZM_HOME", home.path().c_str(), 1);
    home.write("ZMOffice.Russian.lng", "[Constants]\nDay.1=Понедельничек\nDaySh.7=Вск\n");
    // The prefix and the name "Russian" together make the file name written above.
    Lang = std::make_unique<TLanguage>("ZMOffice.");
    Lang->LoadFile("Russian");
    EXPECT_EQ(DayName(0), "Понедельничек");
    EXPECT_EQ(DayShortName(6), "Вск");
    EXPECT_EQ(DayName(1), WeekdayText(EncodeDate(2024, 1, 2), false));  // key absent
    // Lang is global, so it is emptied for the tests that expect none.
    Lang.reset();
    unsetenv("ZM_HOME");
}

} // namespace
