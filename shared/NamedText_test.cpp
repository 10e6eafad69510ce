#include "shared/NamedText.h"

#include <gtest/gtest.h>

#include "platform/db/sql/DB.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Text.h"
#include "shared/ErrorReport.h"

namespace {

std::string Times(const std::string& text, int count)
{
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

}  // namespace

// A line of a message built of what failed, why and what the program does about it: the names
// give up room first (down to a few characters that still tell them), then the cause at its end,
// then the names down to their first and last character; the message's own words, what the
// program does, stay whole in every case. Names are named in the cause too.
TEST(NamedText, NamesAndCausesGiveUpRoomWhileTheMessagesOwnWordsStayWhole)
{
    const std::string longTable =
        "Рекламные блоки всех программ станции за весь декабрь две тысячи двадцать шестого года.db";
    const std::string goesOn = "; студия работает без неё";
    const struct {
        const char* what;
        TNamedText text;
        size_t chars;
        std::string line;
    } cases[] = {
        {"everything fits",
         "Таблица «" + NamedPart("База подложек") + "» не открывается: " +
             FailureCauseWords(TFailureCause::Locked, "Underlays.db", true) + goesOn,
         160,
         "Таблица «База подложек» не открывается: таблица «Underlays.db» занята другим рабочим "
         "местом" +
             goesOn},
        {"short names stay whole, the cause gives up its end",
         "Таблица «" + NamedPart("База подложек") + "» не открывается: " +
             FailureCauseWords(TFailureCause::NotAFile, "Underlays.db", true) + goesOn,
         160,
         "Таблица «База подложек» не открывается: таблица «Underlays.db» — не обычный файл "
         "(ссылка, канал, сокет, папка или устройство)…" +
             goesOn},
        {"a long name in the cause gives up room before the cause",
         "Особые режимы: " + FailureCauseWords(TFailureCause::Locked, longTable, true) +
             "; режим в силе остаётся, таблица читается снова",
         130,
         "Особые режимы: таблица «Рекламные блок…естого года.db» занята другим рабочим местом; "
         "режим в силе остаётся, таблица читается снова"},
        {"a name down to its fair share, then the cause to its least, then the name",
         "Файл «" + NamedPart(Times("а", 100)) +
             "» не читается: " + CausePart(Times("причина ", 20)) + "; попытка повторяется",
         80, "Файл «а…а» не читается: причина причина причина причина…; попытка повторяется"},
        {"an error's own text of several lines",
         "Отчет эфира: " + CausePart("cannot write:\nthe disk\r\nis full") + "; строки ждут", 160,
         "Отчет эфира: cannot write: the disk is full; строки ждут"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = c.text.Fitted(c.chars);
        EXPECT_EQ(line, c.line);
        EXPECT_LE(CharCount(line), c.chars);
        EXPECT_TRUE(IsValidUtf8(line));
    }
}

// The error's own text, where the program has no words for its cause, is a cause: it gives up
// room at its end, and what the program does stays whole.
TEST(NamedText, AnErrorsOwnTextIsACause)
{
    const EDatabaseError error("REP_2612.DB: " + Times("something odd happened ", 20));
    const std::string line =
        ("Отчет эфира: " + FailureWords(error) + "; его строки уже в таблицах отчёта").Fitted(100);
    EXPECT_TRUE(line.starts_with("Отчет эфира: REP_2612.DB: something odd")) << line;
    EXPECT_TRUE(line.ends_with("…; его строки уже в таблицах отчёта")) << line;
    EXPECT_LE(CharCount(line), 100u);
}
