/*
 * Checks drops at two levels. The first fixture calls the drop functions on a bare TPListDay, with
 * lambdas standing in for the drag sources, and compares the list in memory and often the stored
 * rows as well. The second builds the workbench panel in a window and feeds it hand-made Qt mouse,
 * drag and drop events, so that source codes, grid rows and the Ctrl key are covered too. Both
 * fill an hour of the edit list table first. The panel tests also use program-wide variables,
 * which have to be reset after use.
 */
#include "office/dayedit/Fr_PlistDrop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabWidget>

#include <filesystem>

#include "office/dayedit/DayEditTestStation.h"
#include "office/dayedit/Fr_Plist.h"
#include "office/library/DragSource.h"
#include "office/library/FR_Guide.h"
#include "office/library/FR_Pocket.h"
#include "office/rotation/Fr_ClipHour.h"
#include "platform/ui/Grids.h"
#include "shared/ZMSetIni.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 4, 1);
using Paths = std::vector<std::string>;

// The station is declared before the day, so it is constructed first and destroyed last, and the
// day never outlives it.
class HourDropTest : public ::testing::Test {
protected:
    DayEditStation station;
    TPListDay day;

    // Writes the rows before the day turns to the hour. CurrentDate has to be set before
    // TabHourChange, which is given only the hour.
    void OpenHour(int hour, const std::vector<TTestElement>& elements)
    {
        DayEditStation::AddHour(kEditListTable, kDay, hour, elements);
        day.CurrentDate = kDay;
        day.TabHourChange(hour);
    }
    Paths Shown() const
    {
        Paths paths;
        for (const TMediaFileRec& e : day.HourList)
            paths.push_back(e.Path.str());
        return paths;
    }
    // The second text is derived from the path, so songs with different paths differ in both.
    static TSongCard Song(const std::string& path)
    {
        TSongCard card;
        card.Element = DayEditStation::Element({path, "Artist " + path});
        return card;
    }
};

// S1 goes to index 2 and pushes C to 3. S2 is refused but still uses up index 3, so S3 is written
// at 4, the end of the list by then, and C ends up between the two songs.
TEST_F(HourDropTest, ARefusedSongLeavesItsPlaceToTheNext)
{
    OpenHour(3, {{"\\A.MP3", "A"}, {"\\B.MP3", "B"}, {"\\C.MP3", "C"}});
    THourDropSources sources;
    sources.SelectedSongs = [] { return std::vector<TSongCard>{Song("\\S1.MP3"), Song("\\S2.MP3"), Song("\\S3.MP3")}; };
    std::vector<std::string> checked;
    sources.RepeatCheck = [&checked](const TSongCard& song) {
        checked.push_back(song.Element.Path.str());
        return song.Element.Path.view() != "\\S2.MP3";
    };
    HourGridDrop(day, DragBrowserSongs, 2, -1, sources);
    EXPECT_EQ(checked, (Paths{"\\S1.MP3", "\\S2.MP3", "\\S3.MP3"})) << "each song is checked on its own";
    EXPECT_EQ(Shown(), (Paths{"\\A.MP3", "\\B.MP3", "\\S1.MP3", "\\C.MP3", "\\S3.MP3"}));
    // Each string reads hour/position/path and comes from the table, so this proves that the drop
    // was stored and the positions renumbered, not just that the list in memory changed.
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay),
              (Paths{"3/0/\\A.MP3", "3/1/\\B.MP3", "3/2/\\S1.MP3", "3/3/\\C.MP3", "3/4/\\S3.MP3"}));
    EXPECT_TRUE(day.ChangedFlag);
}

// The kind of the unfilled position decides. The first jingle meets an empty jingle position at 1
// and fills it, so the hour keeps three elements; the second meets an empty song position at 2,
// goes in before it and makes the hour four long.
TEST_F(HourDropTest, AJingleFillsAnUnfilledJinglePositionAndIsInsertedBeforeAnUnfilledSong)
{
    OpenHour(4, {{"\\A.MP3", "A"}, {"", "", 0, etJingle}, {"", "", 0, etMusic}});
    TMediaFileRec jingle = DayEditStation::Element({"\\ID.WAV", "", 10, etJingle});
    THourDropSources sources;
    // The jingle is captured by reference, so changing its path further down changes what the
    // second drop delivers.
    sources.PresetPosition = [&jingle](TMediaFileRec& element) {
        element = jingle;
        return true;
    };
    HourGridDrop(day, DragHourPresets, 1, -1, sources);
    EXPECT_EQ(Shown(), (Paths{"\\A.MP3", "\\ID.WAV", ""}));
    jingle.Path = "\\ID2.WAV";
    HourGridDrop(day, DragHourPresets, 2, -1, sources);
    EXPECT_EQ(Shown(), (Paths{"\\A.MP3", "\\ID.WAV", "\\ID2.WAV", ""}));
    EXPECT_EQ(day.HourList[3].Kind, etMusic) << "the unfilled song position stays behind it";
}

// Position 40 is far past the three elements, so A goes last; moving index 2 to 0 then restores
// the first order. Empty sources are enough, since a move within the grid asks none of them.
TEST_F(HourDropTest, TheGridsOwnRowMovesAndAMovePastTheEndGoesLast)
{
    OpenHour(5, {{"\\A.MP3", "A"}, {"\\B.MP3", "B"}, {"\\C.MP3", "C"}});
    HourGridDrop(day, DragHourGrid, 40, 0, {});
    EXPECT_EQ(Shown(), (Paths{"\\B.MP3", "\\C.MP3", "\\A.MP3"}));
    HourGridDrop(day, DragHourGrid, 0, 2, {});
    EXPECT_EQ(Shown(), (Paths{"\\A.MP3", "\\B.MP3", "\\C.MP3"}));
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay),
              (Paths{"5/0/\\A.MP3", "5/1/\\B.MP3", "5/2/\\C.MP3"}));
}

// Covers both ways of giving nothing: callbacks that return false or an empty list, and callbacks
// that are not set. LibraryElement is left unset, so the jingle and pocket codes in the loop take
// the second way.
TEST_F(HourDropTest, SourcesWithNothingToGiveWriteNothing)
{
    OpenHour(6, {{"\\A.MP3", "A"}});
    THourDropSources sources;
    sources.SelectedSongs = [] { return std::vector<TSongCard>{}; };
    sources.ExplorerFile = [](TMediaFileRec&) { return false; };
    sources.PresetPosition = [](TMediaFileRec&) { return false; };
    for (int code : {DragBrowserSongs, DragExplorerFiles, DragHourPresets, DragJingles, DragPocket})
        HourGridDrop(day, code, 0, -1, sources);
    // A source that is not there at all, and a move of nothing.
    HourGridDrop(day, DragHourPresets, 0, -1, {});
    HourGridDrop(day, DragHourGrid, 0, -1, {});
    EXPECT_EQ(Shown(), (Paths{"\\A.MP3"}));
    EXPECT_FALSE(day.ChangedFlag);
}

// The source sets no kind of its own, so the kinds expected in the hour are those the drop
// assigns.
TEST_F(HourDropTest, AJingleOrABedTakesItsKindFromTheDrag)
{
    OpenHour(4, {{"\\A.MP3", "A"}});
    THourDropSources sources;
    std::vector<int> asked;
    sources.LibraryElement = [&asked](int code, TMediaFileRec& element) {
        asked.push_back(code);
        element =
            DayEditStation::Element({code == DragJingles ? "\\ID.WAV" : "\\BED.WAV", "Element"});
        return true;
    };
    HourGridDrop(day, DragJingles, 0, -1, sources);
    // After the first drop the hour holds two elements, so position 2 is its end and the bed is
    // appended.
    HourGridDrop(day, DragBeds, 2, -1, sources);
    EXPECT_EQ(asked, (std::vector<int>{DragJingles, DragBeds}));
    EXPECT_EQ(Shown(), (Paths{"\\ID.WAV", "\\A.MP3", "\\BED.WAV"}));
    EXPECT_EQ(day.HourList[0].Kind, etJingle);
    EXPECT_EQ(day.HourList[2].Kind, etUnderlay);
    // Voice tracks and pocket elements come with their own kinds.
    sources.LibraryElement = [](int code, TMediaFileRec& element) {
        element = DayEditStation::Element(
            {code == DragPocket ? "\\POCKET.MP3" : "\\VOICE.WAV", "Element"});
        element.Kind = code == DragPocket ? etMusic : etVoiceTrack;
        return true;
    };
    // Both go to position 0, so the pocket element dropped second pushes the voice track to index
    // 1.
    HourGridDrop(day, DragVoiceTracks, 0, -1, sources);
    HourGridDrop(day, DragPocket, 0, -1, sources);
    EXPECT_EQ(day.HourList[0].Path.str(), "\\POCKET.MP3");
    EXPECT_EQ(day.HourList[0].Kind, etMusic);
    EXPECT_EQ(day.HourList[1].Kind, etVoiceTrack);
}

TEST_F(HourDropTest, TheLiveListTakesEachSourceWithItsKind)
{
    THourDropSources sources;
    sources.SelectedSongs = [] { return std::vector<TSongCard>{Song("\\A.MP3"), Song("\\B.MP3")}; };
    // Every code gets an etEffect element, so any other kind in a result must have been set by
    // RemoteDroppedItems. For beds the element is filled in but false is returned, which shows
    // that the return value alone decides.
    sources.LibraryElement = [](int code, TMediaFileRec& e) {
        e = DayEditStation::Element({"\\LIB.WAV", "Lib", 10, etEffect});
        return code != DragBeds;
    };
    // The element claims etMusic but lies in the station's voice folder; the expected etVoiceTrack
    // shows that the folder outweighs the kind.
    sources.ExplorerFile = [this](TMediaFileRec& e) {
        e = DayEditStation::Element(
            {(station.home.path() / "voice" / "V.WAV").string(), "Voice", 10, etMusic});
        return true;
    };
    const auto kinds = [&](int code) {
        std::vector<int> result;
        for (const TMediaFileRec& e : RemoteDroppedItems(code, sources))
            result.push_back(e.Kind);
        return result;
    };
    EXPECT_EQ(kinds(DragBrowserSongs), (std::vector<int>{etMusic, etMusic}));
    EXPECT_EQ(kinds(DragJingles), std::vector<int>{etJingle});
    EXPECT_EQ(kinds(DragVoiceTracks), std::vector<int>{etVoiceTrack});
    EXPECT_EQ(kinds(DragBeds), std::vector<int>{}) << "nothing selected";
    EXPECT_EQ(kinds(DragPocket), std::vector<int>{etEffect})
        << "the pocket's element keeps its kind";
    EXPECT_EQ(kinds(DragExplorerFiles), std::vector<int>{etVoiceTrack});
    EXPECT_EQ(kinds(DragHourPresets), std::vector<int>{}) << "no preset window";
    // Rows of the hour grid have no case in RemoteDroppedItems, so they bring nothing.
    EXPECT_EQ(kinds(DragHourGrid), std::vector<int>{});
}

TEST(HourGridAccepts, OnlyTheSourcesThatExist)
{
    for (int code : {DragHourGrid, DragBrowserSongs, DragJingles, DragBeds, DragVoiceTracks,
                     DragPocket, DragExplorerFiles, DragHourPresets})
        EXPECT_TRUE(HourGridAccepts(code)) << code;
    // DragChartRows is a code of another drag source that this grid refuses, and 0 is what
    // DragSourceOf returns for data it does not recognise.
    for (int code : {0, DragChartRows, 24})
        EXPECT_FALSE(HourGridAccepts(code)) << code;
}

TEST_F(HourDropTest, AnExplorerFileIsStoredBelowTheFolderOfItsKind)
{
    namespace fs = std::filesystem;
    const std::string jingles = OfficeSettings.Jingles;
    fs::create_directories(jingles + "/Ids");
    // The first file lies below the jingle folder and is stored relative to it, in capitals and
    // with backslashes. The others lie elsewhere and keep their whole path; of their kinds only
    // etVoiceTrack survives, the rest turn into etMusic. None of the files is created, so the
    // paths alone decide.
    struct Case {
        std::string path;
        uint16_t kind;
        std::string stored;
        uint16_t storedKind;
    } cases[] = {
        {jingles + "/Ids/station.wav", etJingle, "\\IDS\\STATION.WAV", etJingle},
        {"/elsewhere/x.wav", etVoiceTrack, "/elsewhere/x.wav", etVoiceTrack},
        {"/elsewhere/y.wav", etCommand, "/elsewhere/y.wav", etMusic},
        {"/elsewhere/z.wav", 32, "/elsewhere/z.wav", etMusic},
    };
    for (const Case& c : cases) {
        TMediaFileRec e;
        e.Path = c.path;
        e.Kind = c.kind;
        const TMediaFileRec stored = ExplorerHourElement(e);
        EXPECT_EQ(stored.Path.str(), c.stored) << c.path;
        EXPECT_EQ(stored.Kind, c.storedKind) << c.path;
    }
}

// A move is asked of the unfilled position first. It must fail without removing anything, which
// the later count of three confirms.
TEST_F(HourDropTest, TakingTheSelectedPositionCopiesOrMovesIt)
{
    OpenHour(7, {{"\\A.MP3", "A"}, {"", "", 0}, {"\\C.MP3", "C"}});
    TMediaFileRec e;
    day.SelIndex = 1;
    EXPECT_FALSE(TakeSelectedPosition(day, e, true)) << "an unfilled position gives nothing";
    day.SelIndex = 0;
    ASSERT_TRUE(TakeSelectedPosition(day, e, false));
    EXPECT_EQ(e.Path.str(), "\\A.MP3");
    EXPECT_EQ(Shown().size(), 3u);
    day.SelIndex = 2;
    ASSERT_TRUE(TakeSelectedPosition(day, e, true));
    EXPECT_EQ(e.Path.str(), "\\C.MP3");
    // The row 7/1/ is the unfilled position: it has no path but still holds its place in the hour.
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay), (Paths{"7/0/\\A.MP3", "7/1/"}));
}

TEST_F(HourDropTest, ThePocketGetsACopyAndTheRowLeavesUnlessKept)
{
    OpenHour(7, {{"\\A.MP3", "A"}, {"\\B.MP3", "B"}, {"\\C.MP3", "C"}});
    std::vector<std::string> pocket;
    const auto append = [&pocket](const TMediaFileRec& e) { pocket.push_back(e.Path.str()); };
    // Index 3 is one past the last of the three elements, so the selection is invalid and nothing
    // may reach the pocket.
    day.SelIndex = 3;
    EXPECT_FALSE(HourToPocket(day, false, append)) << "no element selected";
    day.SelIndex = 1;
    EXPECT_TRUE(HourToPocket(day, true, append));
    EXPECT_EQ(Shown().size(), 3u);
    // The same row is still selected after the kept copy, so B arrives in the pocket twice and
    // leaves the hour only now; C then moves up to position 1.
    EXPECT_TRUE(HourToPocket(day, false, append));
    EXPECT_EQ(pocket, (Paths{"\\B.MP3", "\\B.MP3"}));
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay), (Paths{"7/0/\\A.MP3", "7/1/\\C.MP3"}));
}

// Drops reach the window as drag data carrying the source code.
class GridDropTest : public ::testing::Test {
protected:
    DayEditStation station;
    QWidget window;
    // The fixture does not delete the panel itself; a test that does so sets the pointer to null.
    TPListFrame* frame = nullptr;

    // The order matters: settings and the hour's rows come before the panel, and the dialog answer
    // is ready before anything can ask for it. The window is shown and pending events are
    // processed at the end, so that the grid has its layout before tests compute cell positions.
    GridDropTest()
    {
        ZMIni.IniFileName = station.home.file("station.ini").string();
        ZMIni.SettingsSection = "Settings";
        OfficeSettings.Bases = station.home.path().string();
        DayEditStation::AddHour(kEditListTable, kDay, 9,
                                {{"\\A.MP3", "A"}, {"\\B.MP3", "B"}, {"\\C.MP3", "C"}});
        station.dialogs.Answer(mrYes);  // continue the working day
        window.resize(1200, 800);
        frame = CreateWorkbenchPanel(&window);
        frame->resize(1200, 800);
        frame->PCLFr->setTabVisible(1, true);
        frame->PCLFr->setCurrentIndex(1);
        window.show();
        frame->TabHourChange(9);
        QApplication::processEvents();
    }
    ~GridDropTest() override
    {
        // These variables outlive the fixture, so whatever stayed in them would leak into the next
        // test.
        GuideSelectedItem = TMediaFileRec{};
        ZMIni.IniFileName.clear();
        ZMIni.SettingsSection.clear();
        OfficeSettings.Bases.clear();
    }

    QPointF RowCentre(int row) const
    {
        // Row 0 is the header, so grid row n shows element n - 1 of the hour.
        const TRect r = frame->SGPList->CellRect(1, row);
        return QPointF((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
    }
    // Hands the grid a drag move and a drop of the code at the point (the application delivers
    // drag events only while a real drag runs); whether the move was accepted.
    bool Drop(int code, QPointF at)
    {
        // Qt events keep only a pointer to the data, so it has to live until both events have been
        // handled.
        const std::unique_ptr<QMimeData> data = DragSourceData(code);
        DragSourceKind = code;  // the drag runs in this program
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // Starts the move as refused, so an accepted move at the end is the panel's own doing.
        move.ignore();
        frame->Drag.Event(&move);
        // The drop is sent even after a refused move, so the tests also show that a refused source
        // writes nothing.
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        frame->Drag.Event(&drop);
        DragSourceKind = 0;
        return move.isAccepted();
    }
    void Press(int row, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at = RowCentre(row);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        frame->Drag.Event(&press);
    }
    Paths Shown() const
    {
        Paths paths;
        for (const TMediaFileRec& e : frame->Day.HourList)
            paths.push_back(e.Path.str());
        return paths;
    }
};

TEST_F(GridDropTest, TheDragDataTellsTheSourceOfThisProgramsDrag)
{
    const std::unique_ptr<QMimeData> data = DragSourceData(DragHourPresets);
    EXPECT_EQ(DragSourceOf(data.get()), 0) << "data of a drag another program runs";
    // The variable stays set for the checks that follow, so those fail because of their data:
    // plain text, an unreadable value or no data at all.
    DragSourceKind = DragHourPresets;
    EXPECT_EQ(DragSourceOf(data.get()), DragHourPresets);
    QMimeData foreign;
    foreign.setText("22");
    EXPECT_EQ(DragSourceOf(&foreign), 0);
    foreign.setData(kDragSourceMimeType, "x");
    EXPECT_EQ(DragSourceOf(&foreign), 0);
    EXPECT_EQ(DragSourceOf(nullptr), 0);
    // The fixture's destructor does not reset this one, so the test does.
    DragSourceKind = 0;
}

TEST_F(GridDropTest, AnExplorerFileDroppedOnARowIsInsertedThere)
{
    // The header, three elements and one further row below them.
    ASSERT_EQ(frame->SGPList->RowCount(), 5);
    GuideSelectedItem = DayEditStation::Element({"\\NEW.MP3", "N"});
    // The same data while no drag of this program runs is refused.
    const std::unique_ptr<QMimeData> data = DragSourceData(DragExplorerFiles);
    QDropEvent foreign(RowCentre(2), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(frame->Drag.Event(&foreign));
    EXPECT_EQ(Shown(), (Paths{"\\A.MP3", "\\B.MP3", "\\C.MP3"}));
    EXPECT_TRUE(Drop(DragExplorerFiles, RowCentre(2)));
    // Row 2 showed B at index 1. The new file takes that index, and the selection goes to it in
    // the grid and in the day alike.
    EXPECT_EQ(Shown(), (Paths{"\\A.MP3", "\\NEW.MP3", "\\B.MP3", "\\C.MP3"}));
    EXPECT_EQ(frame->SGPList->Row(), 2);
    EXPECT_EQ(frame->Day.SelIndex, 1);
}

TEST_F(GridDropTest, TheGridsOwnRowMovesToTheRowBelowTheLast)
{
    // A press on the first row arms the drag of that row.
    Press(1, Qt::NoModifier);
    // DragStartRow counts grid rows, so 1 stands for the hour's first element, A.
    EXPECT_EQ(frame->DragStartRow, 1);
    EXPECT_FALSE(frame->CtrlAtMouseDown);
    // A point 40 pixels below the last row hits no row at all, and the drop still counts as one at
    // the end.
    const TRect last = frame->SGPList->CellRect(1, frame->SGPList->RowCount() - 1);
    EXPECT_TRUE(Drop(DragHourGrid, QPointF(20, last.Bottom + 40)));
    EXPECT_EQ(Shown(), (Paths{"\\B.MP3", "\\C.MP3", "\\A.MP3"}));
    EXPECT_TRUE(frame->Day.ChangedFlag);
}

TEST_F(GridDropTest, SourcesWithoutAPanelAndTheHeaderAreRefused)
{
    // The explorer has a file to give, so a refusal cannot come from an empty source.
    GuideSelectedItem = DayEditStation::Element({"\\NEW.MP3", "N"});
    for (int code : {DragChartRows, 0})
        EXPECT_FALSE(Drop(code, RowCentre(1))) << code;
    EXPECT_FALSE(Drop(DragExplorerFiles, RowCentre(0))) << "the header row";
    EXPECT_EQ(Shown(), (Paths{"\\A.MP3", "\\B.MP3", "\\C.MP3"}));
}

TEST_F(GridDropTest, ThePocketTakesTheGridsRowsWhileTheWorkbenchLives)
{
    EXPECT_TRUE(PocketAccepts(DragHourGrid));
    Press(2, Qt::NoModifier);
    EXPECT_FALSE(frame->fPocket_Copy(false)) << "no library window, no pocket";
    // The copy was asked for without keeping the row, yet a failed hand-over must leave the hour
    // complete.
    EXPECT_EQ(Shown().size(), 3u);
    delete frame;
    frame = nullptr;
    EXPECT_FALSE(PocketAccepts(DragHourGrid));
}

// The modifier at the press decides, not the later request: the same GetSelectedPosition call
// copies B after a plain press and removes it after a press with Ctrl.
TEST_F(GridDropTest, CtrlAtTheMouseDownMakesTheHourPresetsMoveTheRow)
{
    TMediaFileRec e;
    Press(2, Qt::NoModifier);
    ASSERT_TRUE(WorkbenchLink().GetSelectedPosition(e));
    EXPECT_EQ(e.Path.str(), "\\B.MP3");
    EXPECT_EQ(Shown().size(), 3u) << "without Ctrl the presets take a copy";
    Press(2, Qt::ControlModifier);
    ASSERT_TRUE(WorkbenchLink().GetSelectedPosition(e));
    EXPECT_EQ(Shown(), (Paths{"\\A.MP3", "\\C.MP3"}));
    EXPECT_EQ(frame->SGPList->RowCount(), 4) << "the grid shows the hour without it";
}

}  // namespace
