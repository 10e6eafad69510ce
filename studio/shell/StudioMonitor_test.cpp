#include "studio/shell/StudioMonitor.h"

#include <gtest/gtest.h>

#include "studio/shell/StudioTestStation.h"

TEST(StudioMonitor, JournalsKeepTheNewest128NewestFirst)
{
    StudioTestStation station;
    ClearStudioMonitor();
    for (int i = 0; i < 200; ++i)
        MonitorControlPoint("point " + std::to_string(i));
    ASSERT_EQ(StudioMonitor.ControlPoints.size(), 128u);
    EXPECT_EQ(StudioMonitor.ControlPoints.front().Text, "point 199");
    EXPECT_EQ(StudioMonitor.ControlPoints.back().Text, "point 72");
    EXPECT_EQ(StudioMonitor.CurrentControlPoint, "point 199");
    MonitorSystemMessage(std::string(200, 'x'), false);
    EXPECT_EQ(StudioMonitor.SystemMessages.front().Text.size(), 160u);
    EXPECT_FALSE(StudioMonitor.RedrawMark);
    MonitorSystemMessage("marked", true);
    EXPECT_TRUE(StudioMonitor.RedrawMark);
    EXPECT_EQ(NewestSystemMessage(), "14.12.25 10:00:00.000 : marked");
}

TEST(StudioMonitor, LogFilesSplitByMonth)
{
    StudioTestStation station;
    ClearStudioMonitor();
    StudioSettings.LogFile = true;
    station.clock().SetNow(EncodeDate(2026, 1, 31) + EncodeTime(23, 59, 59, 999));
    MonitorSystemMessage("January", false);
    station.clock().Advance(1);
    MonitorSystemMessage("February", false);
    StudioSettings.LogFile = false;
    MonitorSystemMessage("not logged", false);
    EXPECT_EQ(ReadWholeFile(station.folder().file("Report/Log_2601.log")), "31.01.26 23:59:59.999 January\r\n");
    EXPECT_EQ(ReadWholeFile(station.folder().file("Report/Log_2602.log")), "01.02.26 00:00:00.000 February\r\n");
}

// An entry is one line of the monitor's grid and of its log: a text of several lines (a message
// also shown in a window, its sentences on lines of their own) reads with a blank between them.
TEST(StudioMonitor, AnEntryOfSeveralLinesReadsAsOneLine)
{
    StudioTestStation station;
    ClearStudioMonitor();
    StudioSettings.LogFile = true;
    MonitorSystemMessage(
        "Строки сохранены рядом с ней.\rТаблица «Rep_2512.db»: занята.\r\n"
        "Строки (3) записаны в файл «Rep_2512.TXT».\n",
        true);
    MonitorControlPoint("WriteReport:\rзанята");
    StudioSettings.LogFile = false;
    const std::string line =
        "Строки сохранены рядом с ней. Таблица «Rep_2512.db»: занята. "
        "Строки (3) записаны в файл «Rep_2512.TXT».";
    EXPECT_EQ(StudioMonitor.SystemMessages.front().Text, line);
    EXPECT_EQ(StudioMonitor.ControlPoints.front().Text, "WriteReport: занята");
    EXPECT_EQ(ReadWholeFile(station.folder().file("Report/Log_2512.log")),
              "14.12.25 10:00:00.000 " + line + "\r\n");
}
