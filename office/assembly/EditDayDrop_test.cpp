/*
 * Checks drops into an assembly hour on the global day buffer, with stub sources for the library
 * and scripted answers for the question. The tests share a fixture that prepares the hours afresh,
 * drops on hour 10 and compares the resulting block names and types. EditDayDrop rebuilds the rows
 * on every call, so row numbers in a later drop refer to the list as the earlier ones left it.
 */
#include "office/assembly/EditDayDrop.h"

#include <gtest/gtest.h>

#include "office/assembly/EditDayTiming.h"
#include "office/library/DragSource.h"
#include "platform/ui/Dialogs.h"

namespace {

TMediaFileRec Element(uint16_t kind, const std::string& title, const std::string& artist = "Artist")
{
    TMediaFileRec e;
    e.Kind = kind;
    e.Title = title;
    e.Artist = artist;
    e.Path = "\\" + title + ".MP3";
    e.Mix.Length = 120;
    return e;
}

class EditDayDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Prepare_DayBuffer();
        // Hour 10: two songs; hour 9: a song of the artist "Solo".
        Hour(10).Blocks = {DroppedBlock(Element(etMusic, "One")),
                           DroppedBlock(Element(etMusic, "Two"))};
        Hour(9).Blocks = {DroppedBlock(Element(etMusic, "Hit", "Solo"))};
        CalcAllDay();
        sources.LibraryElement = [this](int code, TMediaFileRec& e) {
            codes.push_back(code);
            e = Element(etMusic, "Lib");
            return true;
        };
        sources.SelectedSongs = [this] { return songs; };
    }
    // The hours are global, so they are emptied here to keep one test's blocks from reaching the
    // next.
    void TearDown() override { EditDay_Close(true); }

    static TEditDayHour& Hour(int h) { return EditDayHours[static_cast<size_t>(h)]; }
    static std::vector<std::string> Titles(int h)
    {
        std::vector<std::string> titles;
        for (const TEditDayBlock& b : Hour(h).Blocks)
            titles.push_back(b.Name.str() + "/" + std::to_string(b.Type));
        return titles;
    }
    // The target row comes before the dragged row `start`. With `now` left at 0 no row counts as
    // past.
    bool Drop(int code, int row, int start = -1, bool copy = false, double now = 0)
    {
        return EditDayDrop(code, EditDayHours, 10, row, start, copy, now, sources,
                           [this](const std::string& q) {
                               asked.push_back(q);
                               // When the script runs out the answer is No, so an unexpected
                               // question keeps its song out and still shows up in `asked`.
                               const int answer = answers.empty() ? mrNo : answers.front();
                               if (!answers.empty())
                                   answers.erase(answers.begin());
                               return answer;
                           });
    }

    THourDropSources sources;
    std::vector<int> codes;
    std::vector<TSongCard> songs;
    std::vector<std::string> asked;
    std::vector<int> answers;
};

TEST_F(EditDayDropTest, ElementsGoBeforeTheRowsBlockAndTakeTheirPanelsKind)
{
    // Rows: 0 start marker, 1 One, 2 Two, 3 stop marker.
    EXPECT_TRUE(Drop(DragJingles, 2));
    EXPECT_EQ(Titles(10), (std::vector<std::string>{"One/0", "Lib/5", "Two/0"}));
    EXPECT_TRUE(Drop(DragVoiceTracks, 0));  // the start marker: before the first block
    EXPECT_EQ(Titles(10).front(), "Lib/3");
    CalcAllDay();
    const size_t count = Hour(10).Blocks.size();
    // No block follows the last row, so the drop index falls back to the end of the hour.
    EXPECT_TRUE(Drop(
        DragBeds, static_cast<int>(EditDayHourRows(Hour(10), 0).size()) - 1));  // the stop marker
    EXPECT_EQ(Titles(10).back(), "Lib/7");
    EXPECT_EQ(Hour(10).Blocks.size(), count + 1);
    EXPECT_TRUE(Drop(DragPocket, 1));  // the pocket's element keeps its kind
    EXPECT_EQ(Titles(10)[0], "Lib/0");
    EXPECT_EQ(Hour(10).Blocks[0].Text.str(), "Artist");
    // EditDayDrop has no case for this code and refuses it before asking a source, which is why
    // `codes` holds just four entries.
    EXPECT_FALSE(Drop(DragChartRows, 1));
    EXPECT_EQ(codes, (std::vector<int>{DragJingles, DragVoiceTracks, DragBeds, DragPocket}));
}

TEST_F(EditDayDropTest, SongsAskAboutAnArtistOfTheHourBeforeAndCancelStops)
{
    TSongCard repeat, fresh, later;
    repeat.Element = Element(etMusic, "Hit", "solo");
    fresh.Element = Element(etMusic, "New", "Other");
    later.Element = Element(etMusic, "Later", "Solo");
    songs = {fresh, repeat, later};
    answers = {mrNo, mrCancel};
    // "New" meets no block of its artist and goes in unasked at index 0. "Hit" matches hour 9
    // despite the lower-case artist and is refused; "Later" is cancelled. The result is still true
    // because of "New".
    EXPECT_TRUE(Drop(DragBrowserSongs, 1));
    EXPECT_EQ(Titles(10), (std::vector<std::string>{"New/0", "One/0", "Two/0"}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0],
              "Композиция Hit исполнителя solo уже есть в 9 часе, позиция 1\rПоставить всё равно?");
    EXPECT_EQ(asked[1], "Исполнитель Solo уже есть в 9 часе, позиция 1\rПоставить всё равно?");
}

TEST_F(EditDayDropTest, OwnRowsMoveAndPastRowsAreCopiedAndRefuseDrops)
{
    // Row 2 is dragged onto row 1: Two leaves index 1 and goes in at index 0.
    EXPECT_TRUE(Drop(DragEditDayRows, 1, 2));
    EXPECT_EQ(Titles(10), (std::vector<std::string>{"Two/0", "One/0"}));
    EXPECT_FALSE(Drop(DragEditDayRows, 1, 1));
    EXPECT_FALSE(Drop(DragEditDayRows, 0, 1)) << "a marker is no block";
    CalcAllDay();
    const std::vector<TEditDayRow> rows = EditDayHourRows(Hour(10), 0);
    // One second after the first block's start: that row is past, the second is not yet.
    const double afterFirst = rows[1].Time + 1;
    EXPECT_FALSE(EditDayAcceptsDrop(rows, 1, afterFirst, false)) << "its time has passed";
    EXPECT_TRUE(EditDayAcceptsDrop(rows, 2, afterFirst, false));
    EXPECT_FALSE(EditDayAcceptsDrop(rows, 9, afterFirst, false));
    // A block that already started is copied, not moved.
    EXPECT_TRUE(Drop(DragEditDayRows, 2, 1, false, afterFirst));
    EXPECT_EQ(Titles(10), (std::vector<std::string>{"Two/0", "Two/0", "One/0"}));
}

}  // namespace
