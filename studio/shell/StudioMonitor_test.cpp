#include "studio/shell/StudioMonitor.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include "platform/rtl/Text.h"
#include "studio/shell/F_Monitor.h"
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
    EXPECT_EQ(StudioMonitor.SystemMessages.front().Text, std::string(159, 'x') + "…");
    EXPECT_FALSE(StudioMonitor.RedrawMark);
    MonitorSystemMessage("marked", true);
    EXPECT_TRUE(StudioMonitor.RedrawMark);
    EXPECT_EQ(NewestSystemMessage(), "14.12.25 10:00:00.000 : marked");
    // A message carrying an error's own text of several lines is still one line of the journal.
    MonitorSystemMessage("Ошибка:\r\nдиск полон", false);
    EXPECT_EQ(StudioMonitor.SystemMessages.front().Text, "Ошибка: диск полон");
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

// A text of several lines (a message also shown in a window, its sentences on lines of their
// own) made one line of the monitor reads with a blank between them.
TEST(StudioMonitor, ATextOfSeveralLinesMadeOneLineReadsWithBlanks)
{
    EXPECT_EQ(MonitorLine("Строки сохранены рядом с ней.\rТаблица «Rep_2512.db»: занята.\r\n"
                          "Строки (3) записаны в файл «Rep_2512.TXT».\n"),
              "Строки сохранены рядом с ней. Таблица «Rep_2512.db»: занята. "
              "Строки (3) записаны в файл «Rep_2512.TXT».");
    EXPECT_EQ(MonitorLine("WriteReport:\rзанята"), "WriteReport: занята");
    EXPECT_EQ(MonitorLine("one \r\n two"), "one  two");
}

// An entry holds a text of up to 160 characters whole, however many bytes they take; a longer
// one is cut at a word, "…" ending it in the 160th place (within a word only where one word
// fills the line). The log gets the entry as the monitor shows it.
TEST(StudioMonitor, ATextLongerThanAnEntryIsCutAtAWord)
{
    StudioTestStation station;
    StudioSettings.LogFile = true;
    std::string words;  // "слово1 слово2 …": 7 to 9 characters a word with its blank
    for (int i = 1; words.size() < 1000; ++i)
        words += "слово" + std::to_string(i) + " ";
    const std::string fits = CharLeft(words, 160);
    // The 159 characters that take a "…" end inside a word: the line ends before it.
    const std::string cut = CharLeft(words, 159);
    const std::string atWord = cut.substr(0, cut.rfind(' ')) + "…";
    const struct {
        std::string text;
        std::string entry;
    } cases[] = {
        {fits, fits},
        {words, atWord},
        {std::string(300, 'x'), std::string(159, 'x') + "…"},
        {std::string(158, 'x') + " yy", std::string(158, 'x') + "…"},
    };
    for (const auto& c : cases) {
        ClearStudioMonitor();
        MonitorSystemMessage(c.text, false);
        MonitorControlPoint(c.text);
        EXPECT_EQ(StudioMonitor.SystemMessages.front().Text, c.entry);
        EXPECT_EQ(StudioMonitor.ControlPoints.front().Text, c.entry);
        EXPECT_LE(CharCount(c.entry), MonitorEntryChars);
    }
    StudioSettings.LogFile = false;
    const std::string log = ReadWholeFile(station.folder().file("Report/Log_2512.log"));
    EXPECT_NE(log.find(" " + atWord + "\r\n"), std::string::npos) << log;
}

// A text may carry names of unbounded length (a file's, a table's): its entry keeps the rest
// whole, what the staff act on, and shortens the names in their middle, counted in characters
// and never inside one, the longer name giving more; only a rest still too long is cut at a word.
TEST(StudioMonitor, ANameIsShortenedInItsMiddleSoThatTheRestOfTheEntryStaysWhole)
{
    const auto times = [](const std::string& text, int count) {
        std::string repeated;
        for (int i = 0; i < count; ++i)
            repeated += text;
        return repeated;
    };
    const std::string refused =
        "» не воспроизводится: в нём нет звука, который может играть студия; он перенесён в "
        "папку Canceled под именем «261218-040606.wav»";
    const std::string table = "Отчёт эфира за декабрь 2026 года по всем программам станции.db";
    const std::string cause = times(" очень длинная причина", 10);
    const struct {
        const char* what;
        TMonitorText text;
        std::string entry;
    } cases[] = {
        {"a name that fits", "Файл «" + MonitorName("Сбой связи.wav") + "» не найден",
         "Файл «Сбой связи.wav» не найден"},
        {"a name with a line break", "Файл «" + MonitorName("Сбой\nсвязи.wav") + "» не найден",
         "Файл «Сбой связи.wav» не найден"},
        {"a line break between a text and a name", "Не найден файл:\n" + MonitorName("Сбой.wav"),
         "Не найден файл: Сбой.wav"},
        {"a long name before its cause and the new name",
         "Оповещение о ЧП: файл «" + MonitorName(LongFileName) + refused,
         "Оповещение о ЧП: файл «Сроч….wav" + refused},
        {"two names, each shortened as far as the other",
         "Отчет эфира: строки файла «" + MonitorName(LongFileName) + "» ждут таблицу «" +
             MonitorName(table) + "»: таблица занята другим рабочим местом",
         "Отчет эфира: строки файла «Срочное оповещение …у моста, объезд.wav» ждут таблицу "
         "«Отчёт эфира за дека…ограммам станции.db»: таблица занята другим рабочим местом"},
        {"characters of four bytes", "Файл «" + MonitorName(times("🎵", 150)) + "» не найден",
         "Файл «" + times("🎵", 71) + "…" + times("🎵", 71) + "» не найден"},
        {"a rest too long even for the name's first and last character",
         "Файл «" + MonitorName(LongFileName) + "» не воспроизводится:" + cause,
         "Файл «С…v» не воспроизводится:" + times(" очень длинная причина", 5) + " очень длинная…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MonitorEntry(c.text), c.entry);
        EXPECT_LE(CharCount(MonitorEntry(c.text)), MonitorEntryChars);
        EXPECT_TRUE(IsValidUtf8(MonitorEntry(c.text)));
        ClearStudioMonitor();
        MonitorSystemMessage(c.text, false);
        EXPECT_EQ(StudioMonitor.SystemMessages.front().Text, c.entry);
    }
    EXPECT_EQ(("Файл «" + MonitorName(LongFileName) + refused).Whole(),
              "Файл «" + LongFileName + refused);
}

// The monitor window's buttons speak Russian, the pause button's as it is pressed too.
TEST(StudioMonitor, TheMonitorWindowsButtonsAreInRussian)
{
    StudioTestStation station;
    TF_Monitor window;
    EXPECT_EQ(window.SBCopy->text(), "Копировать");
    EXPECT_EQ(window.SBEnable->text(), "Пауза");
    window.SBEnable->click();
    EXPECT_EQ(window.SBEnable->text(), "Продолжить");
    window.SBEnable->click();
    EXPECT_EQ(window.SBEnable->text(), "Пауза");
}
