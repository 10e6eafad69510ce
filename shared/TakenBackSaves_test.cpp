// A save a program was cut off in is taken back when its table is next opened, and the program
// that opens it says so: the error report shows the table and the station's error log keeps it.
#include "shared/TakenBackSaves.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/SaveJournal.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/GuardedApplication.h"

namespace {

// A table written by a save that could not end: the disk failed as it was taken back, so its
// journals stay as a killed office leaves them.
std::filesystem::path TableOfACutOffSave(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / "AdvClient.db";
    paradox::ParadoxTable::Create(file, {{"FShortName", paradox::FieldType::Alpha, 20}});
    auto save = std::make_unique<paradox::SaveJournal>();
    const std::vector<std::shared_ptr<paradox::ParadoxTable>> tables{
        paradox::ParadoxTable::Open(file)};
    save->Include(tables);
    paradox::WriteStatement statement(*tables[0]);
    statement.Append({paradox::Value::Text("Acme")});
    statement.Commit();
    paradox::testing::FailingFiles failing;
    failing.FailWith(EIO);
    save.reset();
    return file;
}

// The program's folder, where the error log lies, on a manual clock.
class TakenBackSaves : public ::testing::TestWithParam<const char*> {
protected:
    TakenBackSaves() : clock(EncodeDate(2026, 12, 17) + EncodeTime(10, 0, 0, 0)), clockScope(clock)
    {
        setenv("ZM_HOME", home.path().c_str(), 1);
    }
    ~TakenBackSaves() override { unsetenv("ZM_HOME"); }

    TempFolder home;
    ManualClock clock;
    ScopedClock clockScope;
};

TEST_P(TakenBackSaves, TheOpenThatTakesASaveBackIsToldInTheReportAndTheLog)
{
    TErrorReport report(GetParam(), TGuardedApplication::Instance());
    const TTakenBackSavesReport told;
    const std::filesystem::path file = TableOfACutOffSave(home.path());

    EXPECT_EQ(paradox::ParadoxTable::Open(file)->RecordCount(), 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    ASSERT_EQ(report.Errors().size(), 1u);
    EXPECT_EQ(report.Errors()[0].Kind, DatabaseErrorKind);
    EXPECT_EQ(report.Errors()[0].Subject, "AdvClient.db");
    EXPECT_EQ(report.Errors()[0].Source, TakenBackSaveSource);
    const std::string text =
        "Сохранение было прервано (программа остановлена во время записи) и "
        "отменено: таблица «AdvClient.db» возвращена к состоянию до него";
    EXPECT_NE(report.MessageText().find(text), std::string::npos) << report.MessageText();
    EXPECT_NE(ReadWholeFile(ErrorLogFile(Now())).find(text), std::string::npos);
}

// A table whose journal of the cut-off save cannot be read is left as the save left it, and the
// staff read so, never that it was restored.
TEST_P(TakenBackSaves, ATableLeftAsTheCutOffSaveLeftItIsToldSo)
{
    TErrorReport report(GetParam(), TGuardedApplication::Instance());
    const TTakenBackSavesReport told;
    const std::filesystem::path file = TableOfACutOffSave(home.path());
    std::filesystem::resize_file(paradox::JournalPath(file), 20);

    EXPECT_EQ(paradox::ParadoxTable::Open(file)->RecordCount(), 1u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    const std::string text =
        "Прерванное сохранение не удалось отменить: таблица «AdvClient.db» оставлена такой, "
        "какой её оставило прерванное сохранение (журнал сохранения повреждён); журнал "
        "сохранения отложен рядом с таблицей";
    EXPECT_NE(report.MessageText().find(text), std::string::npos) << report.MessageText();
    EXPECT_NE(ReadWholeFile(ErrorLogFile(Now())).find(text), std::string::npos);
}

// Either program may be the first to open a table of a save the other was cut off in.
INSTANTIATE_TEST_SUITE_P(BothPrograms, TakenBackSaves, ::testing::Values("ZMOffice", "ZMStudio"));

// The words the staff read of each end the table of a cut-off save can come to: restored, or
// left as the save left it and why.
TEST(TakenBackSaveWords, EachEndIsToldInItsOwnWords)
{
    const std::string left =
        "Прерванное сохранение не удалось отменить: таблица «AdvClient.db» "
        "оставлена такой, какой её оставило прерванное сохранение (";
    const std::string aside = "); журнал сохранения отложен рядом с таблицей";
    const std::pair<paradox::TakeBack, std::string> cases[] = {
        {paradox::TakeBack::Done,
         "Сохранение было прервано (программа остановлена во время записи) и отменено: таблица "
         "«AdvClient.db» возвращена к состоянию до него"},
        {paradox::TakeBack::NotItsFile,
         left + "файл таблицы не тот, в который писало сохранение" + aside},
        {paradox::TakeBack::JournalDamaged, left + "журнал сохранения повреждён" + aside},
        {paradox::TakeBack::EarlierVersion,
         left + "журнал записан прежней версией программы" + aside},
        {paradox::TakeBack::ForeignFile,
         left + "журнал ссылается на файл, который не является журналом сохранения" + aside},
        {paradox::TakeBack::OutcomeUnknown,
         left + "не удалось узнать, закончилось ли сохранение" + aside},
    };
    for (const auto& [result, text] : cases) {
        const TErrorKind error = TakenBackSaveError("/srv/zm/Bases/AdvClient.db", result);
        EXPECT_EQ(error.Text, text);
        EXPECT_EQ(error.Kind, DatabaseErrorKind);
        EXPECT_EQ(error.Subject, "AdvClient.db");
    }
}

}  // namespace
