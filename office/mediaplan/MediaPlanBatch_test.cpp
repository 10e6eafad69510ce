#include "office/mediaplan/MediaPlanBatch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QPushButton>
#include <QTableWidget>

#include "office/advertising/FSelect_ExecReplace.h"
#include "office/mediaplan/BatchRecord.h"
#include "office/mediaplan/MediaPlanTestStation.h"
#include "office/rotation/TableChanges.h"
#include "platform/rtl/Format.h"
#include "shared/station/DataBase.h"
#include "tablefix/TableRepair.h"

namespace {

constexpr const char* AllColumns = "FDate, FTime, FName, FNumber, FOrder, FYearOrder, FPlanPos";

// "Ролик А" of order 1 at 10:00 on the first four days of the plan (Tuesday to Friday), and
// "Ролик Б" second in Tuesday's block.
class MediaPlanBatchTest : public ::testing::Test {
protected:
    MediaPlanBatchTest()
    {
        for (int day = 1; day <= 4; ++day)
            AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + day, 1,
                                         2026, 1, MediaPlanTestStation::TenOClock);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик Б", s.station.Today() + 1, 1, 2026, 2,
                                     MediaPlanTestStation::TenOClock);
        s.Open(plan);
    }
    ScriptedDialogService& dialogs() { return s.station.dialogs; }
    // In one order: a roll-back puts rows back in other places of the table.
    static std::vector<std::vector<SqlValue>> TableRows()
    {
        return AdvTestStation::Rows(kAdvBlockTable, AllColumns, AllColumns);
    }
    static void Blocks(const std::string& statement, const std::string& rest)
    {
        AdvTestStation::Exec(statement + " " + AdvTable(kAdvBlockTable) + " " + rest);
    }
    static std::vector<std::vector<SqlValue>> Placed(const std::string& roll)
    {
        std::vector<std::vector<SqlValue>> placed;
        for (auto& row : AdvTestStation::Rows(kAdvBlockTable, AllColumns, "FDate, FName"))
            if (row[2] == SqlValue(roll))
                placed.push_back(row);
        return placed;
    }
    static int64_t Day(const std::vector<SqlValue>& row) { return std::get<int64_t>(row[0]); }
    void SelectRoll(const std::string& name)
    {
        for (size_t i = 0; i < plan.OrderRolls().size(); ++i)
            if (plan.OrderRolls()[i]->Name == name)
                plan.CurrentRoll = static_cast<int>(i);
    }
    // Rolls the batch back and checks that AdvBlock holds exactly the rows before it.
    void RollBackTo(const std::vector<std::vector<SqlValue>>& before)
    {
        ASSERT_TRUE(TMediaPlanBatch::HasBackup());
        dialogs().Answer(mrYes);
        ASSERT_TRUE(batch.RollBack());
        EXPECT_EQ(TableRows(), before);
        EXPECT_FALSE(TMediaPlanBatch::HasBackup());
        EXPECT_TRUE(batch.Marks.empty());
        EXPECT_EQ(plan.Plan.Rows[0].Blocks[0].Outputs[0].size(), 2u) << "the plan was reloaded";
    }

    // The (day, row) cells of the loaded plan that hold the spot.
    std::vector<std::pair<int, int>> Cells(const std::string& roll)
    {
        std::vector<std::pair<int, int>> cells;
        for (int day = 0; day < plan.Plan.Days(); ++day)
            for (int row = 0; row < static_cast<int>(plan.Plan.Rows.size()); ++row)
                for (const auto& list : plan.Block(row, day)->Outputs)
                    for (const TAdvOutput& output : list)
                        if (batch.RollName(output.Roll) == roll)
                            cells.emplace_back(day, row);
        return cells;
    }
    // A second block at noon on the weekdays given (Monday 0), the plan opened again.
    void AddNoonBlocks(const std::vector<int>& weekdays)
    {
        for (int weekday : weekdays)
            MediaPlanTestStation::AddBlock(weekday, 12.0 / 24);
        s.Load();
        s.Open(plan);
    }

    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    TMediaPlanBatch batch{plan};
};

TEST(AcceptSpot, RefusesOrLowersBySpotAndPlannedPosition)
{
    struct Case {
        std::vector<int8_t> held;  // planned positions of the list's other spots
        int8_t wanted;
        bool lower;
        int expected;  // the position given, -1 refused
    };
    const std::vector<Case> cases = {
        {{}, ppFirst, false, ppFirst},
        {{ppSecond}, ppFirst, false, ppFirst},
        {{ppFirst}, ppFirst, false, -1},
        {{ppFirst}, ppFirst, true, ppSecond},
        {{ppFirst, ppSecond}, ppFirst, true, ppThird},
        {{ppFirst, ppSecond, ppThird}, ppFirst, true, ppAny},
        {{ppSecond, ppThird}, ppSecond, true, ppAny},
        {{ppLast}, ppLast, true, ppAny},
        {{ppBeforeStart}, ppBeforeStart, true, -1},
        {{ppAfterEnd}, ppAfterEnd, true, -1},
        {{ppAny, ppAny}, ppAny, false, ppAny},
        {{9}, 9, false, ppAny},  // out of range counts as any place
    };
    for (const Case& c : cases) {
        std::vector<TAdvOutput> list;
        for (size_t i = 0; i < c.held.size(); ++i)
            list.push_back({static_cast<int32_t>(i + 1), 1, 2026, 1, c.held[i]});
        TAdvOutput output{0, 1, 2026, 1, c.wanted};
        const bool accepted = AcceptSpot(list, output, c.lower);
        EXPECT_EQ(accepted ? output.PlanPos : -1, c.expected)
            << "wanted " << int{c.wanted} << ", lower " << c.lower << ", held " << c.held.size();
    }
    std::vector<TAdvOutput> holding = {{0, 2, 2026, 1, ppAny}};
    TAdvOutput same{0, 1, 2026, 1, ppAny};
    EXPECT_FALSE(AcceptSpot(holding, same, true)) << "a block never takes a spot twice";
}

TEST_F(MediaPlanBatchTest, TogglingTwiceLeavesTheMarksAsTheyWere)
{
    batch.ClickInSelect(-1, 0);
    ASSERT_EQ(batch.Marks.size(), 4u) << "the current spot of the order in the whole row";
    EXPECT_TRUE(batch.IsMarked(0, 0));
    EXPECT_FALSE(batch.IsMarked(0, 5));
    batch.SetDeSet(0, 0, 1, 0, 6);
    EXPECT_EQ(batch.Marks.size(), 4u) << "marking again adds nothing";
    batch.ClickInSelect(0, 0);
    EXPECT_EQ(batch.Marks.size(), 3u);
    batch.ClickInSelect(0, 0);
    EXPECT_EQ(batch.Marks.size(), 4u);
    batch.View = mvAll;
    batch.ClickInSelect(0, 0);  // "Ролик А" unmarked, "Ролик Б" marked
    ASSERT_EQ(batch.Marks.size(), 4u);
    EXPECT_EQ(batch.Marks[0].Number, 2);
    plan.CurrentRoll = -1;
    batch.View = mvRollInOrder;
    EXPECT_TRUE(batch.BlockMarks(1, 0).empty()) << "no spot chosen";
}

TEST_F(MediaPlanBatchTest, AnEmptyMarkSetIsExplained)
{
    EXPECT_FALSE(batch.Run(boDelete, 0, 0));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_NE(dialogs().asked()[0].message.text.find("Нет отмеченных роликов"), std::string::npos);
    EXPECT_FALSE(TMediaPlanBatch::HasBackup());
}

TEST_F(MediaPlanBatchTest, DeletionRenumbersAndRollsBackToEveryRow)
{
    const auto before = TableRows();
    batch.ClickInSelect(-1, 0);
    dialogs().Answer(mrYes);  // delete?
    ASSERT_TRUE(batch.Run(boDelete, 0, 0));
    EXPECT_TRUE(Placed("Ролик А").empty());
    const auto left = Placed("Ролик Б");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0][3], SqlValue(int64_t{1})) << "renumbered in its block";
    EXPECT_TRUE(batch.Marks.empty()) << "executed marks leave the list";
    RollBackTo(before);
}

TEST_F(MediaPlanBatchTest, MoveShiftsTheMarkedSpotsAndRollsBack)
{
    const auto before = TableRows();
    batch.SetDeSet(0, 0, 1, 0, 1);  // Tuesday and Wednesday
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boMove, 4, 0));  // to Saturday and Sunday
    std::vector<int64_t> days;
    for (const auto& row : Placed("Ролик А"))
        days.push_back(Day(row) - static_cast<int64_t>(s.station.Today()));
    EXPECT_EQ(days, (std::vector<int64_t>{3, 4, 5, 6}));
    RollBackTo(before);
}

TEST_F(MediaPlanBatchTest, CopyKeepsTheSourcesAndSkipsBlocksThatHoldTheSpot)
{
    batch.SetDeSet(0, 0, 1, 0, 1);
    dialogs().Answer(mrYes);
    EXPECT_FALSE(batch.Run(boCopy, 1, 0));  // Wednesday already holds it; Thursday too
    EXPECT_EQ(Placed("Ролик А").size(), 4u);
    EXPECT_EQ(batch.Marks.size(), 2u) << "both skipped, both still marked";
}

TEST_F(MediaPlanBatchTest, AShiftPastThePeriodIsRefusedWithTheReason)
{
    const auto before = TableRows();
    batch.ClickInSelect(-1, 0);
    EXPECT_FALSE(batch.Run(boCopy, 5, 0));  // Friday's spot would land two days past the end
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_NE(dialogs().asked()[0].message.text.find("за пределы загруженного периода"),
              std::string::npos);
    EXPECT_EQ(TableRows(), before);
    EXPECT_FALSE(TMediaPlanBatch::HasBackup());
}

TEST_F(MediaPlanBatchTest, ReplacementKeepsTheMarksWhoseBlockHoldsTheNewSpot)
{
    batch.ClickInSelect(-1, 0);
    SelectRoll("Ролик Б");
    dialogs().Answer(mrYes);  // replace?
    ASSERT_TRUE(batch.Run(boReplace, 0, 0, pmSkip, rmCurrent));
    EXPECT_EQ(Placed("Ролик А").size(), 1u) << "Tuesday already holds the new spot";
    EXPECT_EQ(Placed("Ролик Б").size(), 4u);
    ASSERT_EQ(batch.Marks.size(), 1u);
    EXPECT_EQ(dialogs().asked().back().message.type, mtInformation);
}

TEST_F(MediaPlanBatchTest, ChosenSpotsReplaceTheMarksInTheirTurnOrderAndRollBack)
{
    AdvTestStation::AddRoll("Клиент", "Ролик В");
    s.Load();
    s.Open(plan);
    const auto before = TableRows();
    batch.ClickInSelect(-1, 0);  // "Ролик А" from Tuesday to Friday
    dialogs().Answer(mrYes);     // replace?
    dialogs().AnswerForm([](QDialog& form) {
        auto& chooser = static_cast<TSelect_ExecReplace&>(form);
        EXPECT_EQ(chooser.SGRoll->rowCount(), 3) << "the order's spots of the type";
        chooser.CellClick(0, rcChosen);  // not "Ролик А"
        chooser.SBRotate->click();
        chooser.HighlightRows(1, 1);
        chooser.SBUp->click();  // "Ролик В" takes the first turn
        chooser.BtnSave->click();
        return static_cast<TModalResult>(form.result());
    });
    ASSERT_TRUE(batch.Run(boReplace, 0, 0, pmSkip, rmChoose));
    const auto days = [this](const std::string& roll) {
        std::vector<int64_t> found;
        for (const auto& row : Placed(roll))
            found.push_back(Day(row) - static_cast<int64_t>(s.station.Today()));
        return found;
    };
    EXPECT_TRUE(days("Ролик А").empty());
    EXPECT_EQ(days("Ролик В"), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(days("Ролик Б"), (std::vector<int64_t>{1, 2, 4}));
    EXPECT_TRUE(batch.Marks.empty());
    EXPECT_EQ(dialogs().unansweredCount(), 0u);
    RollBackTo(before);
}

TEST_F(MediaPlanBatchTest, ClosingTheChooserChangesNothingAndKeepsTheMarks)
{
    const auto before = TableRows();
    batch.ClickInSelect(-1, 0);
    dialogs().Answer(mrYes);
    dialogs().AnswerForm([](QDialog& form) {
        static_cast<TSelect_ExecReplace&>(form).BtnClose->click();
        return static_cast<TModalResult>(form.result());
    });
    EXPECT_FALSE(batch.Run(boReplace, 0, 0, pmSkip, rmChoose));
    EXPECT_EQ(TableRows(), before);
    EXPECT_EQ(batch.Marks.size(), 4u);
}

TEST_F(MediaPlanBatchTest, AMoveTowardsLaterEmptiesEachBlockBeforeFillingIt)
{
    batch.ClickInSelect(-1, 0);  // "Ролик А" from Tuesday to Friday
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boMove, 1, 0));
    EXPECT_EQ(Cells("Ролик А"), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_TRUE(batch.Marks.empty());
}

TEST_F(MediaPlanBatchTest, TheNextBlockModesGiveARefusedSpotToTheBlockAfterTheTarget)
{
    AddNoonBlocks({0, 1, 2, 3, 4, 5, 6});
    struct Case {
        TPasteMode paste;
        std::vector<std::pair<int, int>> cells;
    };
    // Tuesday's spot copied to Wednesday 10:00, which holds it already.
    const std::vector<Case> cases = {
        {pmSkip, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {pmLower, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {pmNextSkip, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}},
        {pmNextLower, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        const auto before = TableRows();
        batch.ClickInSelect(0, 0);
        dialogs().Answer(mrYes);
        batch.Run(boCopy, 1, 0, c.paste);
        EXPECT_EQ(Cells("Ролик А"), c.cells) << "mode " << int{c.paste};
        EXPECT_EQ(batch.Marks.size(), c.cells.size() == 4 ? 1u : 0u) << "mode " << int{c.paste};
        RollBackTo(before);
        s.Open(plan);
    }
}

TEST_F(MediaPlanBatchTest, ATargetPastTheLastRowWrapsIntoTheNextDayAndStepsOverMissingBlocks)
{
    AddNoonBlocks({0, 1, 3, 4, 5, 6});  // none on Wednesday
    AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик Б", s.station.Today() + 1, 1, 2026, 1,
                                 12.0 / 24);
    s.Open(plan, "Ролик Б");
    batch.ClickInSelect(0, -1);  // Tuesday 10:00 and noon
    ASSERT_EQ(batch.Marks.size(), 2u);
    dialogs().Answer(mrYes);
    // One row later: the noon spot goes past Tuesday's last row, to Wednesday 10:00.
    ASSERT_TRUE(batch.Run(boMove, 0, 1));
    EXPECT_EQ(Cells("Ролик Б"), (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
    EXPECT_TRUE(batch.Marks.empty());
    batch.ClickInSelect(1, 0);
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boMove, 1, 1));  // Wednesday noon has no block: Thursday 10:00
    EXPECT_EQ(Cells("Ролик Б"), (std::vector<std::pair<int, int>>{{0, 1}, {2, 0}}));
}

TEST_F(MediaPlanBatchTest, AMoveCopiesASpotThatWentOnAir)
{
    AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today(), 1, 2026, 1,
                                 MediaPlanTestStation::TenOClock);  // this morning
    plan.SetPeriod(s.station.Today(), s.station.Today() + 7);
    batch.SetDeSet(0, 0, 1, 0, 1);  // Monday (on air already) and Tuesday
    ASSERT_EQ(batch.Marks.size(), 2u);
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boMove, 5, 0));  // to Saturday and Sunday
    EXPECT_NE(dialogs().asked().back().message.text.find("будут скопированы"), std::string::npos);
    std::vector<int64_t> days;
    for (const auto& row : Placed("Ролик А"))
        days.push_back(Day(row) - static_cast<int64_t>(s.station.Today()));
    EXPECT_EQ(days, (std::vector<int64_t>{0, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(batch.Marks.empty());
}

TEST_F(MediaPlanBatchTest, AConfirmedBatchCannotBeRolledBack)
{
    batch.ClickInSelect(-1, 0);
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boDelete, 0, 0));
    EXPECT_TRUE(batch.ConfirmBatch());
    EXPECT_FALSE(TMediaPlanBatch::HasBackup());
    EXPECT_FALSE(batch.RollBack());
    EXPECT_TRUE(Placed("Ролик А").empty());
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// "Вернуть" with a record that is not the batch's own whole record: refused with the record's
// own reason, AdvBlock left as the batch left it, and the backup kept, so that the batch's
// own record still takes it back.
TEST_F(MediaPlanBatchTest, ARecordNotTheBatchsOwnIsRefusedWithItsReasonAndTheBackupKept)
{
    namespace fs = std::filesystem;
    const fs::path record = BatchRecordPath();
    // Spots of another client on Sunday, which no batch here touches.
    for (int number = 1; number <= 4; ++number)
        AdvTestStation::AddPlacement(kAdvBlockTable, "Чужой", s.station.Today() + 6, 3, 2026,
                                     number, MediaPlanTestStation::TenOClock);
    // An earlier batch (Wednesday's "Ролик А" deleted), confirmed; its record kept aside.
    s.Open(plan);
    batch.ClickInSelect(1, 0);
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boDelete, 0, 0));
    const std::string earlier = FileBytes(record);
    ASSERT_TRUE(batch.ConfirmBatch());
    const auto others = Placed("Чужой");

    struct Case {
        const char* what;
        std::function<void(const std::string& own)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"the record of an earlier, confirmed batch",
         [&](const std::string&) { PutFile(record, earlier); }, "относится к другой операции"},
        {"a FIFO",
         [&](const std::string&) {
             fs::remove(record);
             ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
         },
         "не является обычным файлом"},
        {"cut in half",
         [&](const std::string& own) { PutFile(record, own.substr(0, own.size() / 2)); },
         "обрывается"},
        {"a damaged header",
         [&](const std::string& own) {
             std::string bytes = own;
             bytes[2] ^= 0x20;
             PutFile(record, bytes);
         },
         "повреждена"},
        {"a byte changed inside",
         [&](const std::string& own) {
             std::string bytes = own;
             bytes[bytes.size() / 2] ^= 0x5a;
             PutFile(record, bytes);
         },
         "контрольная сумма"},
        {"forged: the other client's rows as written by the batch",
         [&](const std::string&) {
             TTableChange table(AdvTablePath(kAdvBlockTable));
             TBlockWrite forged;
             forged.Fields = table.Snapshot().Fields();
             for (size_t id = 0; id < table.Snapshot().RecordCount(); ++id)
                 if (table.Snapshot().GetRecord(id)[table.Field("FName")].asText() == "Чужой")
                     forged.After.push_back(table.Snapshot().GetRecord(id));
             WriteBatchRecord(forged);
         },
         "не сходится с файлом возврата"},
        {"none", [&](const std::string&) { fs::remove(record); }, "нет записи"},
    };
    const auto before = TableRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.Open(plan);
        batch.ClickInSelect(0, 0);  // Tuesday's "Ролик А"
        dialogs().Answer(mrYes);
        ASSERT_TRUE(batch.Run(boDelete, 0, 0));
        const auto left = TableRows();
        const std::string own = FileBytes(record);
        c.spoil(own);
        dialogs().Answer(mrYes);
        EXPECT_FALSE(batch.RollBack());
        EXPECT_NE(dialogs().asked().back().message.text.find(c.reason), std::string::npos)
            << dialogs().asked().back().message.text;
        EXPECT_EQ(TableRows(), left);
        EXPECT_EQ(Placed("Чужой"), others);
        ASSERT_TRUE(TMediaPlanBatch::HasBackup());
        PutFile(record, own);
        RollBackTo(before);
    }
}

TEST_F(MediaPlanBatchTest, ARollBackKeepsWhatAnotherWorkplaceWroteMeanwhile)
{
    const auto before = TableRows();
    batch.ClickInSelect(-1, 0);  // "Ролик А" from Tuesday to Friday
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boDelete, 0, 0));
    // Another workplace places a spot of another order into a block the batch changed and
    // into one it did not.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Чужой", s.station.Today() + 2, 3, 2026, 1,
                                 MediaPlanTestStation::TenOClock);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Чужой", s.station.Today() + 6, 3, 2026, 1,
                                 MediaPlanTestStation::TenOClock);
    const auto others = Placed("Чужой");
    ASSERT_EQ(others.size(), 2u);
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.RollBack());
    EXPECT_EQ(Placed("Чужой"), others);
    std::vector<std::vector<SqlValue>> ours;
    for (auto& row : TableRows())
        if (row[2] != SqlValue(std::string("Чужой")))
            ours.push_back(row);
    EXPECT_EQ(ours, before);
    EXPECT_FALSE(TMediaPlanBatch::HasBackup());
}

TEST_F(MediaPlanBatchTest, ARollBackIsRefusedWhileASpotTheBatchChangedWasChangedAgain)
{
    struct Case {
        std::string spot;              // named in the refusal
        std::function<void()> change;  // another workplace's write after the batch
        std::function<void()> undo;    // the same workplace taking it back
    };
    const Case cases[] = {
        {"Ролик А",  // placed again where the batch took it away
         [this] {
             AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + 1, 1, 2026,
                                          9, MediaPlanTestStation::TenOClock);
         },
         [] { Blocks("DELETE FROM", "WHERE FNumber = 9"); }},
        {"Ролик Б",  // renumbered again after the batch renumbered it
         [] { Blocks("UPDATE", "SET FNumber = 5 WHERE FName = \"Ролик Б\""); },
         [] { Blocks("UPDATE", "SET FNumber = 1 WHERE FName = \"Ролик Б\""); }},
    };
    const auto before = TableRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spot);
        s.Open(plan);
        batch.ClickInSelect(0, 0);  // Tuesday's "Ролик А"; "Ролик Б" moves up to 1
        dialogs().Answer(mrYes);
        ASSERT_TRUE(batch.Run(boDelete, 0, 0));
        c.change();
        const auto changed = TableRows();
        dialogs().Answer(mrYes);
        EXPECT_FALSE(batch.RollBack());
        EXPECT_NE(
            dialogs().asked().back().message.text.find(
                "«" + c.spot + "» " + FormatDateTime("dd.mm.yy", s.station.Today() + 1) + " 10:00"),
            std::string::npos)
            << dialogs().asked().back().message.text;
        EXPECT_EQ(TableRows(), changed) << "nothing was taken back";
        EXPECT_TRUE(TMediaPlanBatch::HasBackup());
        c.undo();
        RollBackTo(before);
    }
}

// The office killed (SIGKILL) in the middle of its writes to AdvBlock. A child process writes
// over and over, telling the parent after each write; the parent kills it some way into a
// later one. Then the start's check of the table and Tablefix find it whole, and it holds
// what one of the writes left, never part of one.
class KilledOfficeTest : public MediaPlanBatchTest {
protected:
    void KillWhileWriting(const std::function<void()>& write, int writes, int extraMicros)
    {
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            try {
                for (;;) {
                    write();
                    if (::write(done[1], "w", 1) != 1)
                        break;
                }
            } catch (...) {}
            _exit(1);
        }
        close(done[1]);
        char got = 0;
        for (int i = 0; i < writes; ++i)
            ASSERT_EQ(read(done[0], &got, 1), 1) << "the child stopped writing";
        usleep(static_cast<useconds_t>(extraMicros));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(done[0]);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    // The start's check of AdvBlock, then Tablefix's analysis of its file.
    static void ExpectAdvBlockWhole()
    {
        const std::string path = AdvTablePath(kAdvBlockTable);
        EXPECT_EQ(CheckTableStructure(path, kAdvBlockTable), 0);
        {
            TTable table;
            table.TableName = path;
            table.Open();
            EXPECT_EQ(table.Damage(), "");
        }
        ExpectWhole(path);
    }
    // Tablefix's analysis of a table file.
    static void ExpectWhole(const std::filesystem::path& file)
    {
        class TLines : public TRepairLog {
        public:
            void Out(const std::string& line) override { text += line + "\n"; }
            void Clear() override { text.clear(); }
            std::string text;
        } log;
        TTableRepair repair(log);
        repair.SetFileName(file);
        repair.ReadData(true);
        EXPECT_EQ(repair.Analysed(), repair.AsRead()) << log.text;
        EXPECT_NE(log.text.find("целый."), std::string::npos) << log.text;
    }
    // The days of the plan that hold the spot.
    std::vector<int64_t> DaysOf(const std::string& roll = "Ролик А") const
    {
        std::vector<int64_t> days;
        for (const auto& row : Placed(roll))
            days.push_back(Day(row) - static_cast<int64_t>(s.station.Today()) - 1);
        return days;
    }
};

TEST_F(KilledOfficeTest, AKilledBatchMoveLosesNothingAndLeavesNoHalfOfIt)
{
    const std::vector<int64_t> there = {0, 1, 2, 3};
    const std::vector<int64_t> moved = {2, 3, 4, 5};
    const std::vector<int64_t> others = {0};  // "Ролик Б" on Tuesday, numbered as written
    // Tuesday and Wednesday to Saturday and Sunday, and back.
    const auto moveOut = [this] {
        s.Open(plan);
        batch.SetDeSet(0, 0, 1, 0, 1);
        dialogs().Answer(mrYes);
        batch.Run(boMove, 4, 0);
    };
    const auto moveBack = [this] {
        batch.SetDeSet(4, 0, 1, 0, 5);
        dialogs().Answer(mrYes);
        batch.Run(boMove, 0, 0);
    };
    moveOut();
    ASSERT_EQ(DaysOf(), moved);
    moveBack();
    ASSERT_EQ(DaysOf(), there);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        KillWhileWriting(
            [&] {
                moveOut();
                moveBack();
            },
            1 + round % 2, round * 23000);
        ExpectAdvBlockWhole();
        const auto days = DaysOf();
        EXPECT_TRUE(days == there || days == moved) << testing::PrintToString(days);
        EXPECT_EQ(DaysOf("Ролик Б"), others);
        // The last batch is taken back, or refused with its reason: either way whole.
        if (TMediaPlanBatch::HasBackup()) {
            ExpectWhole(TMediaPlanBatch::BackupPath());
            dialogs().Answer(mrYes);
            batch.RollBack();
            // A record the kill left is whole or absent, never read as damaged.
            for (const char* damage : {"обрывается", "повреждена", "контрольная сумма"})
                EXPECT_EQ(dialogs().asked().back().message.text.find(damage), std::string::npos)
                    << dialogs().asked().back().message.text;
            const auto after = DaysOf();
            EXPECT_TRUE(after == there || after == moved) << testing::PrintToString(after);
            EXPECT_EQ(DaysOf("Ролик Б"), others);
        }
    }
}

TEST_F(KilledOfficeTest, AKilledMediaPlanWriteLosesNothingAndLeavesNoHalfOfIt)
{
    const std::vector<int64_t> others = {0};  // "Ролик Б" on Tuesday, numbered as written
    const std::vector<int64_t> before = {0, 1, 2, 3};
    const std::vector<int64_t> placed = {0, 1, 2, 3, 4, 5, 6};
    // The double click on Saturday's block with "every day": the spot placed from Saturday to
    // Monday as one write, then taken off again.
    const auto write = [this] {
        s.Open(plan);
        plan.SetDeSetRun({0, 4, true, 1, false});
    };
    write();
    ASSERT_EQ(DaysOf(), placed);
    write();
    ASSERT_EQ(DaysOf(), before);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        KillWhileWriting(write, 1 + round % 3, round * 3000);
        ExpectAdvBlockWhole();
        const auto days = DaysOf();
        EXPECT_TRUE(days == before || days == placed) << testing::PrintToString(days);
        EXPECT_EQ(DaysOf("Ролик Б"), others);
    }
}

}  // namespace
