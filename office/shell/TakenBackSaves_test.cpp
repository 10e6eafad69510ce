// A save the office was cut off in is taken back when its table is next opened, and the office
// says so: the error report shows the table and the station's error log keeps it.
#include "office/shell/TakenBackSaves.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "office/shell/ShellTestStation.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/SaveJournal.h"
#include "platform/testing/EventLoop.h"
#include "platform/ui/GuardedApplication.h"

namespace {

// A table written by a save that could not end: the disk failed as it was taken back, so its
// journals stay as a killed office leaves them.
std::filesystem::path TableOfACutOffSave(const ShellTestStation& station)
{
    const std::filesystem::path file = station.Path("AdvClient.db");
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

TEST(TakenBackSaves, TheOpenThatTakesASaveBackIsToldInTheReportAndTheLog)
{
    ShellTestStation station;
    TErrorReport report("ZMOffice", TGuardedApplication::Instance());
    const TTakenBackSavesReport told;
    const std::filesystem::path file = TableOfACutOffSave(station);

    EXPECT_EQ(paradox::ParadoxTable::Open(file)->RecordCount(), 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    ASSERT_EQ(report.Errors().size(), 1u);
    EXPECT_EQ(report.Errors()[0].Kind, DatabaseErrorKind);
    EXPECT_EQ(report.Errors()[0].Subject, "AdvClient.db");
    EXPECT_EQ(report.Errors()[0].Source, TakenBackSaveSource);
    const std::string text = TakenBackSaveError(file).Text;
    EXPECT_NE(report.MessageText().find(text), std::string::npos) << report.MessageText();
    EXPECT_NE(ReadWholeFile(ErrorLogFile(Now())).find(text), std::string::npos);
}

}  // namespace
