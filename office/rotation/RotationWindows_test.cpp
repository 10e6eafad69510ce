/*
 * Runs the rotation windows on a temporary station and checks what they show and store. Answers to
 * modal dialogs are queued before the call that opens them; a form answer is a function that runs
 * while its window is open, so it can read cells and press buttons there. The fixture gives each
 * test fresh tables and a fresh dialog queue, but global hooks and data such as
 * SlippingEditSongCard and PlayListerData outlive it and are put back by the tests that change
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "office/library/SongEdStyle.h"
#include "office/rotation/FCalcPatternWindow.h"
#include "office/rotation/F_EditRotateWindow.h"
#include "office/rotation/FrAnalyzeWindow.h"
#include "office/rotation/PlayListerWindow.h"
#include "office/rotation/RotationGrid.h"
#include "office/rotation/RotationTestSupport.h"
#include "platform/ui/Grids.h"

namespace {

// The day after the one on the station's fixed clock, so the playlist is made for tomorrow.
const double kDay = EncodeDate(2026, 3, 16);

class RotationWindows : public testing::Test {
protected:
    RotationStation station;
};

TEST_F(RotationWindows, UnfilledSlotsAreListedAndAFullDayShowsNoWindow)
{
    RotationStation::AddRow(
        kUseStyleTable,
        {{"FName", std::string("Pop")}, {"FType", int64_t{0}}, {"FProtectName", std::string("P")}});
    RotationStation::AddRow(
        kProtectTable,
        {{"FName", std::string("P")}, {"FType", int64_t{0}}, {"FValue", int64_t{1}}});
    RotationStation::AddRow(kBaseSongTable, {{"FName", std::string("a")},
                                             {"FCategory", std::string("Pop")},
                                             {"FPath", std::string("\\a")},
                                             {"FDayPart", std::string("*")}});
    RotationStation::AddRow(
        kPatternsTable,
        {{"FName", std::string("Day")}, {"FHour", int64_t{6}}, {"FNameHour", std::string("H")}});
    RotationStation::AddRow(kFormatHourTable, {{"FName", std::string("H")},
                                               {"FNumber", int64_t{0}},
                                               {"FType", int64_t{0}},
                                               {"FCategory", std::string("Pop")}});
    EXPECT_TRUE(MakeDayPlayList("Day", false, false, kDay));
    EXPECT_TRUE(station.dialogs.asked().empty());

    // The second pass starts from an empty edit list again, as the first did.
    RotationStation::Exec("DELETE FROM \"" + GetTablePath(kEditListTable) + "\"");
    // No style is named "Gone", so this slot cannot be filled. FNumber counts from 0 and the
    // window from 1, which is why the expected row below has hour 6 and position 2.
    RotationStation::AddRow(kFormatHourTable, {{"FName", std::string("H")},
                                               {"FNumber", int64_t{1}},
                                               {"FType", int64_t{0}},
                                               {"FCategory", std::string("Gone")}});
    std::vector<std::string> row;
    station.dialogs.AnswerForm([&row](QDialog& form) {
        auto* grid = form.findChild<TStringGrid*>("SGPList");
        for (int c = 0; c < 4; ++c)
            row.push_back(grid->Cells(c, 1));
        return mrOk;
    });
    EXPECT_FALSE(MakeDayPlayList("Day", false, false, kDay));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].formCaption, "Ошибки набора плейлиста на сутки");
    EXPECT_EQ(row, (std::vector<std::string>{"1", "6", "2", "Категория не найдена"}));
}

TEST_F(RotationWindows, SlippingWindowClosesWhenItsLastSongWasEdited)
{
    ShowSlippingResult({});
    EXPECT_TRUE(station.dialogs.asked().empty());
    RotationStation::AddRow(kBaseSongTable,
                            {{"FName", std::string("a")}, {"FPath", std::string("\\a")}});
    std::string edited;
    // Stands in for the song editor and reports a saved card. It holds a local variable by
    // reference, so the default must be restored before the test ends.
    SlippingEditSongCard = [&edited](TSongCard& card) {
        edited = card.Element.Title.str();
        return true;
    };
    bool closed = false;
    station.dialogs.AnswerForm([&closed](QDialog& form) {
        auto& window = static_cast<TFPlayLister_Slipping&>(form);
        EXPECT_EQ(window.SGPList->Cells(4, 1), "Gold");
        // Shown, every column is at least as wide as its caption.
        window.show();
        // Lets the pending show and resize events reach the grid, so the widths checked are those
        // of the visible window.
        QCoreApplication::processEvents();
        for (int col = 0; col < window.SGPList->ColCount(); ++col)
            EXPECT_GE(window.SGPList->ColWidths(col), CaptionWidth(*window.SGPList, col)) << col;
        window.BtnEdit->click();
        // Read here, right after the click, because the mrOk returned by this function would not
        // show whether the window had closed itself.
        closed = window.result() == mrOk;
        return mrOk;
    });
    ShowSlippingResult({{"\\a", "Ann", "a", "New", "Gold", 9}});
    SlippingEditSongCard = DefaultSlippingEditSongCard;
    EXPECT_EQ(edited, "a");
    EXPECT_TRUE(closed);
}

TEST_F(RotationWindows, SlippingWindowEditsTheSongInTheSongCardEditor)
{
    RotationStation::AddRow(kBaseSongTable,
                            {{"FName", std::string("a")}, {"FPath", std::string("\\a")}});
    bool editable = false;
    std::string editorTitle;
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& window = static_cast<TFPlayLister_Slipping&>(form);
        editable = window.BtnEdit->isEnabled();
        window.BtnEdit->click();
        return mrOk;
    });
    // Answers the editor, which opens inside the click above while the first function is still
    // running; the order of the two answers therefore matters.
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& editor = static_cast<TSongEdStyleForm&>(form);
        editorTitle = editor.EName->text().toStdString();
        return mrCancel;
    });
    ShowSlippingResult({{"\\a", "Ann", "a", "New", "Gold", 9}});
    EXPECT_TRUE(editable);
    EXPECT_EQ(editorTitle, "A");
    std::vector<std::string> captions;
    for (const auto& asked : station.dialogs.asked())
        captions.push_back(asked.formCaption);
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Редактирование карточек песен"), captions.end());
}

TEST_F(RotationWindows, AnalysisWindowShowsCandidatesAndFindsByName)
{
    TPlayListerData& data = PlayListerData;
    data.TitleArtists = {{"Ветер", "Ann"}, {"Вечер", "Bob"}};
    TSlotAnalysis record;
    record.Hour = 3;
    record.Position = 2;
    record.BestTotal = 0;
    record.AddCandidate(0).Total = 7;
    // The penalty goes to the candidate added last, so this call must stand between the two
    // AddCandidate calls. Row 1 then has a detail line and row 2 has none.
    record.AddPenalty(kPenaltyDayPart, 7);
    record.AddCandidate(1);
    data.Analysis = {record};
    ShowPlacementAnalysis(3, 1);
    EXPECT_TRUE(station.dialogs.asked().empty());
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFrAnalyze&>(form);
        EXPECT_EQ(window.SG->Cells(1, 1), "Ветер");
        EXPECT_EQ(window.SGDetails->Cells(0, 1), "Выход не разрешен");
        // Lower case still finds the second title; the first shares just two letters with it.
        // Moving the selection also refreshes the details, and with no further match the next
        // button ends up disabled.
        window.EFndName->setText("веч");
        EXPECT_EQ(window.SG->Row(), 2);
        EXPECT_EQ(window.SGDetails->Cells(0, 1), "");
        window.SBNext->click();
        EXPECT_FALSE(window.SBNext->isEnabled());
        return mrOk;
    });
    ShowPlacementAnalysis(3, 2);
    // The analysis is global, so it is emptied here for the tests that follow.
    FreePlayListerData();
    EXPECT_EQ(station.dialogs.asked().size(), 1u);
}

TEST_F(RotationWindows, EstimateWindowWarnsWithoutCategories)
{
    // Without categories the warning comes first and the window still opens after it, so two
    // answers are queued in that order.
    station.dialogs.Answer(mrOk);
    station.dialogs.AnswerForm([](QDialog&) { return mrOk; });
    ShowRotationEstimate("Day");
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Не определена ни одна категория.");
    // With a category present just the window is answered. No pattern row exists for "Day", so the
    // category is listed as unused.
    RotationStation::AddRow(kUseStyleTable, {{"FName", std::string("Pop")}, {"FType", int64_t{0}}});
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFCalcPatternForm&>(form);
        EXPECT_EQ(window.SGRes->Cells(1, 1), "Pop");
        EXPECT_EQ(window.SGRes->Cells(4, 1), "Не используется");
        return mrOk;
    });
    ShowRotationEstimate("Day");
}

}  // namespace

namespace {

TEST_F(RotationWindows, RotationPageReordersShufflesAndAsksFirst)
{
    for (int r : {3, 2, 1})
        RotationStation::AddRow(kBaseSongTable, {{"FName", "s" + std::to_string(r)},
                                                 {"FArtist", std::string("A")},
                                                 {"FCategory", std::string("Pop")},
                                                 {"FPath", "\\s" + std::to_string(r)},
                                                 {"FRotate", int64_t{r}}});
    TFr_EditRotate page;
    page.Random = [](int) { return 0; };
    page.Init();
    page.ListRoot->setCurrentRow(0);
    EXPECT_EQ(page.LabSlip->text().toStdString(), "КОРНЕВАЯ");
    EXPECT_EQ(page.ListSong->Cells(0, 1), "s3 - A");
    page.DropSong(1, 3);
    EXPECT_EQ(page.ListSong->Cells(0, 3), "s3 - A");
    // The top row has the highest FRotate. The list s3, s2, s1 becomes s2, s1, s3 after the drop,
    // stored as 3, 2, 1, so reading by ascending FRotate gives s3, s1, s2.
    EXPECT_EQ(RotationStation::Rows(kBaseSongTable, "FName, FRotate", "FRotate"),
              (std::vector<std::vector<SqlValue>>{
                  {"s3", int64_t{1}}, {"s1", int64_t{2}}, {"s2", int64_t{3}}}));
    // Refusing the rebuild must leave the dropped order, with s2 on top.
    station.dialogs.Answer(mrNo);
    page.SBRebuild->click();
    EXPECT_EQ(page.ListSong->Cells(0, 1), "s2 - A");
    station.dialogs.Answer(mrYes);
    page.SBClearMemory->click();
    EXPECT_EQ(page.ListSong->Cells(1, 1), "-");
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TF_SetMemorySong&>(form);
        dialog.RGCategory[1]->setChecked(true);
        EXPECT_EQ(dialog.Options().Category, "Pop");
        return mrCancel;
    });
    page.SBSetMemory->click();
    EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
}

}  // namespace
