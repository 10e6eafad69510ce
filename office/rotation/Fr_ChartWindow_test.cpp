/*
 * Tests the chart frame, the preset window and the name dialog against a test station with
 * scripted dialog answers. The fixture plays the day playlist: its link callbacks read and write a
 * map of hours and note which hour was shown and how often the day changed. Drag and drop is
 * simulated by handing built mouse and drop events straight to a grid's drag handler, in the order
 * press, move, drop. Dialog answers must be queued before the click that needs them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <QDropEvent>
#include <QMouseEvent>
#include <QMimeData>

#include <map>

#include "office/library/FR_Guide.h"
#include "office/shell/OfficeSettings.h"

#include "office/rotation/Fr_ChartWindow.h"
#include "office/rotation/Fr_ClipHourWindow.h"
#include "office/rotation/Fr_OpenSaveChart.h"
#include "office/rotation/RotationTestSupport.h"
#include "platform/ui/Grids.h"
#include "shared/ZMSetIni.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 3, 16);

// The category is filled in because placement refuses a song with an empty one; title and path are
// equal, so either identifies the song in a grid.
TMediaFileRec Song(const std::string& path)
{
    TMediaFileRec e;
    e.Path = path;
    e.Title = path;
    e.Category = "Pop";
    e.Mix.Length = 180;
    return e;
}
TMediaFileRec HourBreak()
{
    TMediaFileRec e;
    e.Kind = kHourBreak;
    return e;
}

// Gives each test an empty chart table and a day that exists only in memory. The link and the
// settings are global, so the destructor resets them for the tests that follow.
class ChartWindows : public testing::Test {
protected:
    ChartWindows()
    {
        ZMIni.IniFileName = station.home.file("station.ini").string();
        ZMIni.SettingsSection = "Settings";
        CreateTable(GetTablePath(kChartsTable), kChartsTable);
        RotationStation::Exec("DELETE FROM \"" + GetTablePath(kChartsTable) + "\"");
        TWorkbenchLink& link = WorkbenchLink();
        link.CurrentDate = [] { return kDay; };
        link.ShownHour = [this] { return shown; };
        // Indexing the map creates a missing hour as an empty list, so `hours` stays empty only if
        // no hour was even loaded.
        link.Hours.LoadHour = [this](int hour) { return hours[hour]; };
        link.Hours.RecordHour = [this](int hour, const std::vector<TMediaFileRec>& list) { hours[hour] = list; };
        link.ShowHour = [this](int hour) { shown = hour; };
        link.DayChanged = [this] { ++changes; };
    }
    ~ChartWindows() override
    {
        // The callbacks hold `this`, so they must be gone before the fixture is.
        WorkbenchLink() = {};
        ZMIni.IniFileName.clear();
        ZMIni.SettingsSection.clear();
    }

    RotationStation station;
    std::map<int, std::vector<TMediaFileRec>> hours;
    int shown = 0;
    int changes = 0;
};

TEST_F(ChartWindows, AChartIsPlacedFromItsStartHourAndRefusedPastTheDay)
{
    TF_Chart chart;
    chart.Init();
    chart.ChartSetCurrentDate(kDay);
    chart.Name = "Top";
    chart.Items = {Song("\\A.MP3"), HourBreak(), Song("\\B.MP3")};
    // One break from hour 23 leads to hour 24: the grid shows that number, and the placement must
    // be refused.
    chart.SEClock->setValue(23);
    chart.Show_Chart();
    EXPECT_EQ(chart.SGChart->Cells(1, 2), "Разрыв часа");
    EXPECT_EQ(chart.SGChart->Cells(5, 2), "24");
    chart.TB_ExecuteClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Невозможно расставить плейлист: выход за пределы суток");
    // Neither loading nor recording took place, since both would have left an entry in the map.
    EXPECT_TRUE(hours.empty());

    // Clears the recorded dialogs of the refused attempt before the second run from hour 22, which
    // ends exactly in hour 23.
    station.dialogs.clear();
    chart.SEClock->setValue(22);
    // The first answer confirms the placement, the second closes the closing message.
    station.dialogs.Answer(mrYes);
    station.dialogs.Answer(mrOk);
    chart.TB_ExecuteClick();
    // The default mode replaces the hour, so hour 22 holds the one song of its segment.
    EXPECT_EQ(hours[22].size(), 1u);
    EXPECT_EQ(hours[23][0].Path.str(), "\\B.MP3");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shown, 22);
    // Placing saved the chart under its name.
    EXPECT_EQ(ReadChartItems("Top", kChartGroupType).size(), 3u);
}

TEST_F(ChartWindows, SavingUnderTheNameOfAnotherSetAsksFirst)
{
    WriteChartItems("Morning", kPresetGroupType, {Song("\\A.MP3")});
    std::string name = "Evening";
    // Runs in place of the user while the form is open; the value returned at its end is the
    // form's result.
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TF_OpenSaveChart&>(form);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Сохранить заготовку часа");
        EXPECT_EQ(dialog.SGPreview->Cells(1, 1), "\\A.MP3");
        // Differs from the stored name only in case, and must still count as the same set.
        dialog.EName->setText("MORNING");
        dialog.SBSaveClick();  // asked, answered no: the dialog stays
        // A result of 0 shows that the declined question did not close the form.
        EXPECT_EQ(dialog.result(), 0);
        // The surrounding blanks must be gone from the name that SaveChartDialog hands back.
        dialog.EName->setText("  Night ");
        dialog.SBSaveClick();
        return static_cast<TModalResult>(dialog.result());
    });
    // Answers the replace question raised inside the form, so it has to be queued before the
    // dialog is opened.
    station.dialogs.Answer(mrNo);
    EXPECT_TRUE(SaveChartDialog(name, kPresetGroupType));
    EXPECT_EQ(name, "Night");
    bool asked = false;
    for (const auto& dialog : station.dialogs.asked())
        asked = asked || dialog.message.text == "Такой набор уже существует. Заменить его текущим?";
    EXPECT_TRUE(asked);
}

TEST_F(ChartWindows, APresetIsExportedIntoTheShownHourAndOn)
{
    WriteClipHour(kClipboardPreset, {Song("\\A.MP3"), HourBreak(), Song("\\B.MP3")});
    RotationStation::AddRow(kBaseSongTable, {{"FName", std::string("A")},
                                             {"FPath", std::string("\\A.MP3")},
                                             {"FCategory", std::string("Pop")}});
    RotationStation::AddRow(kBaseSongTable, {{"FName", std::string("B")},
                                             {"FPath", std::string("\\B.MP3")},
                                             {"FCategory", std::string("Pop")}});
    // An item already in the hour makes it visible whether the export keeps it and on which side
    // the new songs go.
    hours[5] = {Song("\\OLD.MP3")};
    shown = 5;
    TFClipHour window;
    EXPECT_EQ(window.windowTitle().toStdString(), kClipboardPreset);
    // Row 3 is the song after the break; it is numbered 1 although another song stands before it.
    EXPECT_EQ(window.SGView->Cells(0, 3), "1");
    EXPECT_TRUE(window.TB_Execute->isEnabled());
    station.dialogs.Answer(mrYes);  // export from hour 5 to 6
    station.dialogs.Answer(mrNo);   // the hours are not emptied
    window.TB_ExecuteClick();
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Вы действительно хотите экспортировать заготовку c 5 до 6 часов текущего плейлиста?");
    // The old song stays first and the preset's song follows it, unlike a chart in add mode, whose
    // segment goes in front.
    ASSERT_EQ(hours[5].size(), 2u);
    EXPECT_EQ(hours[5][1].Path.str(), "\\A.MP3");
    EXPECT_EQ(hours[6][0].Path.str(), "\\B.MP3");
    EXPECT_EQ(shown, 5);
    TMediaFileRec taken;
    // No drag with Ctrl is running, so this only copies the item out.
    window.SelIndex = 0;
    EXPECT_TRUE(window.GetSelectedPosition(taken));
    EXPECT_EQ(taken.Path.str(), "\\A.MP3");
}

// Hands a grid's drag handler a drag move and a drop of the code on an item row (the
// application delivers drag events only while a real drag runs); whether the move was accepted.
bool DropOnRow(TGridDrag& drag, int code, int row)
{
    const TRect r = drag.Grid->CellRect(1, row);
    // The middle of the cell, so rounding cannot put the point on a neighbouring row.
    const QPointF at((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
    const std::unique_ptr<QMimeData> data = DragSourceData(code);
    DragSourceKind = code;  // the drag runs in this program
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Starts from refused, so acceptance at the end can only come from the handler.
    move.ignore();
    drag.Event(&move);
    // The drop is sent even after a refused move, so a test can also see that the list stays as it
    // was.
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    drag.Event(&drop);
    // The kind is global; leaving it set would make later events look like part of this drag.
    DragSourceKind = 0;
    return move.isAccepted();
}
// A left press on an item row, with or without Ctrl.
void PressRow(TGridDrag& drag, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const TRect r = drag.Grid->CellRect(1, row);
    const QPointF at((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
    // Sent to the handler directly, which records the row and the Ctrl state that a following drop
    // relies on.
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    drag.Event(&press);
}
std::vector<std::string> PathsOf(const std::vector<TMediaFileRec>& items)
{
    std::vector<std::string> paths;
    for (const TMediaFileRec& e : items)
        paths.push_back(e.Path.str());
    return paths;
}

// Covers a move inside the chart and both ways of dragging a row into the presets. Init matters
// here beyond the settings: it makes this chart the one ChartFrame returns.
TEST_F(ChartWindows, ChartRowsMoveWithinTheChartAndCtrlMovesThemIntoThePresets)
{
    TF_Chart chart;
    chart.resize(600, 600);
    chart.Init();
    chart.Items = {Song("\\A.MP3"), Song("\\B.MP3"), Song("\\C.MP3")};
    chart.Show_Chart();
    chart.show();
    PressRow(chart.Drag, 1);
    EXPECT_EQ(chart.SelIndex, 0);
    // Item 0 dropped on row 3 goes to index 2, so A, B, C becomes B, C, A.
    EXPECT_TRUE(DropOnRow(chart.Drag, DragChartRows, 3));
    EXPECT_EQ(PathsOf(chart.Items), (std::vector<std::string>{"\\B.MP3", "\\C.MP3", "\\A.MP3"}));
    EXPECT_TRUE(chart.Changed);
    EXPECT_FALSE(DropOnRow(chart.Drag, DragExplorerFiles, 1)) << "the chart takes no explorer files";
    EXPECT_FALSE(DropOnRow(chart.Drag, DragHourPresets, 1));

    WriteClipHour(kClipboardPreset, {});
    TFClipHour presets;
    presets.resize(600, 500);
    presets.show();
    // Without Ctrl the preset takes a copy; with it the row leaves the chart.
    PressRow(chart.Drag, 1);
    // The chart now starts with B, so B is copied into the empty preset and the chart keeps its
    // three items.
    EXPECT_TRUE(DropOnRow(presets.Drag, DragChartRows, 1));
    EXPECT_EQ(chart.Items.size(), 3u);
    // Row 3 is A. It leaves the chart and is dropped on row 1 of the preset, in front of B, which
    // gives A, B there.
    PressRow(chart.Drag, 3, Qt::ControlModifier);
    EXPECT_TRUE(DropOnRow(presets.Drag, DragChartRows, 1));
    EXPECT_EQ(PathsOf(chart.Items), (std::vector<std::string>{"\\B.MP3", "\\C.MP3"}));
    EXPECT_EQ(PathsOf(presets.Items), (std::vector<std::string>{"\\A.MP3", "\\B.MP3"}));
    EXPECT_TRUE(presets.Changed);
}

// Uses one preset of three rows, A, a break and B, for a drop on the same row, a real move, and
// the two ways of taking a row out.
TEST_F(ChartWindows, PresetRowsMoveWithinAndCtrlTakesThemOutForTheWorkbench)
{
    WriteClipHour(kClipboardPreset, {Song("\\A.MP3"), HourBreak(), Song("\\B.MP3")});
    TFClipHour presets;
    presets.resize(600, 500);
    presets.show();
    PressRow(presets.Drag, 3);
    // Dropped on its own row: nothing moves and the preset stays unchanged.
    EXPECT_TRUE(DropOnRow(presets.Drag, DragHourPresets, 3));
    EXPECT_FALSE(presets.Changed);
    // B goes from row 3 to row 1 and so stands first, ahead of A and the break.
    EXPECT_TRUE(DropOnRow(presets.Drag, DragHourPresets, 1));
    EXPECT_EQ(presets.Items[0].Path.str(), "\\B.MP3");
    EXPECT_TRUE(presets.Changed);

    TMediaFileRec taken;
    PressRow(presets.Drag, 1);
    ASSERT_TRUE(presets.GetSelectedPosition(taken));
    EXPECT_EQ(presets.Items.size(), 3u) << "without Ctrl the row stays";
    // The same row pressed with Ctrl: now taking it also removes it, which leaves two items.
    PressRow(presets.Drag, 1, Qt::ControlModifier);
    ASSERT_TRUE(presets.GetSelectedPosition(taken));
    EXPECT_EQ(taken.Path.str(), "\\B.MP3");
    EXPECT_EQ(presets.Items.size(), 2u);
}

TEST_F(ChartWindows, APresetTakesTheWorkbenchRowAndExplorerFilesByTheirFolder)
{
    OfficeSettings.Jingles = "/media/Jingles";
    // The voice folder lies inside the jingle folder, so a file in it matches both and must be
    // taken as a voice track.
    OfficeSettings.VoiceTracks = "/media/Jingles/Voice";
    TMediaFileRec fromHour = Song("\\HOUR.MP3");
    WorkbenchLink().GetSelectedPosition = [&fromHour](TMediaFileRec& element) {
        element = fromHour;
        return true;
    };
    WriteClipHour(kClipboardPreset, {Song("\\A.MP3")});
    TFClipHour presets;
    presets.resize(600, 500);
    presets.show();
    EXPECT_TRUE(DropOnRow(presets.Drag, DragHourGrid, 1));
    // The third path differs from the jingle folder only in case and counts as music, so the
    // folder comparison heeds case here.
    const std::pair<std::string, uint16_t> files[] = {
        {"/media/Jingles/Voice/v.wav", etVoiceTrack}, {"/media/Jingles/id.wav", etJingle},
        {"/media/jingles/other.wav", etMusic}, {"/music/song.mp3", etMusic}};
    for (const auto& [path, kind] : files) {
        GuideSelectedItem = Song(path);
        EXPECT_TRUE(DropOnRow(presets.Drag, DragExplorerFiles, 1));
        EXPECT_EQ(presets.Items[0].Kind, kind) << path;
    }
    // An empty item stands for no file selected in the explorer: the drop is accepted but must
    // insert nothing.
    GuideSelectedItem = TMediaFileRec{};
    EXPECT_TRUE(DropOnRow(presets.Drag, DragExplorerFiles, 1)) << "taken, but nothing to give";
    // One stored song, one workbench row and four files make six. Each file went in at index 0 and
    // pushed the workbench row on by one, from 0 to 4.
    EXPECT_EQ(presets.Items.size(), 6u);
    EXPECT_EQ(presets.Items[4].Path.str(), "\\HOUR.MP3");
    OfficeSettings.Jingles.clear();
    OfficeSettings.VoiceTracks.clear();
}

TEST_F(ChartWindows, ChartsTakeJinglesAndVoiceTracksPresetsBedsToo)
{
    // Without the library window the pages have nothing to give: taken, nothing inserted.
    TF_Chart chart;
    chart.resize(600, 600);
    chart.Init();
    chart.Items = {Song("\\A.MP3")};
    chart.Show_Chart();
    chart.show();
    // Acceptance depends on the code alone, so the move is accepted although no page can supply an
    // item.
    EXPECT_TRUE(DropOnRow(chart.Drag, DragJingles, 1));
    EXPECT_TRUE(DropOnRow(chart.Drag, DragVoiceTracks, 1));
    EXPECT_FALSE(DropOnRow(chart.Drag, DragBeds, 1)) << "a chart holds no beds";
    EXPECT_EQ(chart.Items.size(), 1u);
    WriteClipHour(kClipboardPreset, {Song("\\A.MP3")});
    TFClipHour presets;
    presets.resize(600, 500);
    presets.show();
    // The preset takes the bed code that the chart has just refused, and it too stays at one item.
    for (int code : {DragJingles, DragBeds, DragVoiceTracks})
        EXPECT_TRUE(DropOnRow(presets.Drag, code, 1)) << code;
    EXPECT_EQ(presets.Items.size(), 1u);
}

TEST_F(ChartWindows, AVoiceTrackKeepsItsPathBelowTheVoiceFolderAndShowsItsArtist)
{
    const std::filesystem::path voice = station.home.path() / "Voice";
    std::filesystem::create_directories(voice);
    OfficeSettings.VoiceTracks = voice.string();
    TMediaFileRec track = Song((voice / "Morning" / "hello.wav").string());
    // Two characters longer than what the category keeps, so the cut to 48 shows.
    track.Artist = std::string(50, 'v');
    const TMediaFileRec item = ChartVoiceItem(track);
    EXPECT_EQ(item.Kind, etVoiceTrack);
    // The folder part is gone, and the rest appears in capitals with backslashes.
    EXPECT_EQ(item.Path.str(), "\\MORNING\\HELLO.WAV");
    EXPECT_EQ(item.Category.str(), std::string(48, 'v'));
    track.Path = "/elsewhere/hello.wav";
    EXPECT_EQ(ChartVoiceItem(track).Path.str(), "/elsewhere/hello.wav")
        << "outside the folder: whole";
    OfficeSettings.VoiceTracks.clear();
}

TEST_F(ChartWindows, ASongOfAColouredCategoryShowsItsSquare)
{
    // Must be in the table before Init, which reads the category colours once.
    RotationStation::AddRow(
        kUseStyleTable,
        {{"FName", std::string("Pop")}, {"FType", int64_t{0}}, {"FColor", int64_t{0x00FF00}}});
    TF_Chart chart;
    chart.resize(600, 600);
    chart.Init();
    chart.Items = {Song("\\A.MP3")};
    chart.Items[0].Category = "Pop";
    chart.SelIndex = -1;
    chart.Show_Chart();
    chart.show();
    // Lets the pending show and layout events run before the grid is captured.
    QApplication::processEvents();
    const QImage shot = chart.SGChart->viewport()->grab().toImage();
    const TRect cell = chart.SGChart->CellRect(3, 1);
    // The square spans Right - 12 to Right - 3, so Right - 7 lies within it and Right - 20 to its
    // left.
    const QColor inside = shot.pixelColor(cell.Right - 7, (cell.Top + cell.Bottom) / 2);
    const QColor beside = shot.pixelColor(cell.Right - 20, (cell.Top + cell.Bottom) / 2);
    EXPECT_EQ(inside, QColor(0, 255, 0)) << "Windows colour $00FF00 is green";
    EXPECT_NE(beside, QColor(0, 255, 0));
}

}  // namespace
