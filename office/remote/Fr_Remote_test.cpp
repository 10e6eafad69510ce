/*
 * Drives TFRemote and its link against a RemoteTestServer on the local machine, so a test covers
 * the whole path from a line of the studio to a cell or caption, and from a control back to a
 * command line at the server. Nothing runs by itself here: Run() turns the frame's timer by hand
 * until a condition holds. Tests therefore queue studio lines or press keys first, then wait for
 * what should follow. Commands are read at the server, where items are numbered from 1, while the
 * frame's item indexes start at 0 and grid row 0 is the header.
 */
#include "office/remote/Fr_Remote.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "office/library/FR_Pocket.h"
#include "office/remote/RemoteTestServer.h"
#include "office/shell/OfficeEngine.h"
#include "office/shell/ShellTestStation.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "shared/ShippedLanguage.h"

namespace {

// Members are built in the order station, server, frame and destroyed in reverse, so the frame
// goes before the server it talks to and the station it reads its settings from.
class FRemoteTest : public ::testing::Test {
protected:
    FRemoteTest()
    {
        station.WriteProductIni("Demo=Demo.ini\n");
        // The server's port is known by now because the constructor's body runs after its members
        // are built. The password is stored scrambled, as the settings expect it, and Auto=1 lets
        // Init() connect without the connection dialog. The user and password have to match the
        // entry given to `server` below.
        station.WriteStationIni("Demo.ini", false,
                                "[Remote]\nIP=127.0.0.1\nPort=" + std::to_string(server.port) +
                                    "\nUser=editor\nAuto=1\nPass=" +
                                    ScrambleRemotePassword("secret2", RemoteKeyWord()) + "\n");
        SelectStation("Demo");
        frame.Link.Timeouts.ReadMs = 1000;
    }
    // The frame's timer until `done`; the limit only ends a test that would hang (the station's
    // clock stands still, so the link waits for the server however late a loaded machine runs it).
    bool Run(const std::function<bool()>& done)
    {
        // The limit is taken from the real steady clock: the station's clock does not advance, so
        // a limit measured on it would not end the loop.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            // One turn is a timer cycle followed by the pending window messages; the condition is
            // checked after both, so it sees captions and rows already updated.
            frame.TimerTimer();
            ProcessMessages();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    ShellTestStation station;
    RemoteTestServer server{{{"editor", "secret2", 2}}};
    TFRemote frame;
};

}  // namespace

TEST_F(FRemoteTest, ShowsTheStudioAndMovesAnItemOfItsHour)
{
    frame.Init();
    ASSERT_TRUE(Run([&] { return frame.Link.State == rlOnline; }));
    // Being logged in to the server does not mean that the studio is there: the link shows the
    // studio as off until a line sets the lowest bit of the studio's status.
    EXPECT_EQ(frame.LOffline->text().toStdString(), "Zelmora Studio offline");
    // The studio sends its lines in the 8-bit code page.
    server.server.FromStudio(
        Utf8ToCp1251("SS1\rHCУтро\rHS45\rFL200000\t0\t5000\rFP15\rFNПесня\tИсполнитель\r"
                     "P=3\rPF1\tM0\tTOne\tAFirst\rPF2\tM5\tTTwo\rPF3\tM0\tTThree\tt180000\rP-\r"));
    // Three items and the header make four rows. The last item's title is checked too, so the wait
    // ends on a filled list.
    ASSERT_TRUE(Run(
        [&] { return frame.SGPList->RowCount() == 4 && frame.SGPList->Cells(2, 3) == "Three"; }));
    EXPECT_EQ(frame.Pages->currentIndex(), 1);
    EXPECT_EQ(frame.LHourName->text().toStdString(), "Утро");
    EXPECT_EQ(frame.LCountdown->text().toStdString(), "00:45");
    EXPECT_EQ(frame.LTitle->text().toStdString(), "Песня");
    // The remaining time is shown, not the length: 200000 ms less 5000 ms less the 15 s played
    // leaves 180000 ms, which is 03:00.
    EXPECT_EQ(frame.LTime->text().toStdString(), "03:00");
    EXPECT_EQ(frame.SGPList->Cells(4, 3), "03:00.0");

    // Index 2 is the third item, "Three". Alt+Up moves it to index 1 and the selection goes with
    // it.
    frame.SelectItem(2);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier);
    QApplication::sendEvent(frame.SGPList, &up);
    EXPECT_EQ(frame.SelectedItem(), 1);
    ASSERT_TRUE(Run([&] { return !server.Commands().empty(); }));
    // The command counts from 1: item 3 goes to place 2. The item's kind and title follow the
    // numbers.
    EXPECT_EQ(server.Commands().front(), "PM3\t2\tM0\tTThree");

    // The first item cannot move up; a move onto itself sends nothing.
    frame.SelectItem(0);
    QApplication::sendEvent(frame.SGPList, &up);
    frame.MoveElement(1, 1);
    frame.TimerTimer();
    EXPECT_EQ(frame.Link.QueuedLines(), 0u);
    frame.Bye();
    EXPECT_FALSE(frame.Link.Connected());
}

TEST_F(FRemoteTest, ConnectModeAsksForMissingCredentialsAndWritesNothing)
{
    // Replaces the fixture's settings with ones that have neither a password nor Auto=1, so a
    // login has to ask.
    station.WriteStationIni(
        "Demo.ini", false,
        "[Remote]\nIP=127.0.0.1\nPort=" + std::to_string(server.port) + "\nUser=editor\n");
    // The answer is registered before the login starts, because the dialog opens inside a timer
    // cycle and needs its answer there. The connect button stays disabled until the password is
    // filled in.
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TF_RemoteSettings&>(form);
        EXPECT_EQ(dialog.SBSave->text().toStdString(), "Подключиться");
        EXPECT_FALSE(dialog.SBSave->isEnabled());
        dialog.EPass->setText("secret2");
        EXPECT_TRUE(dialog.SBSave->isEnabled());
        dialog.SBSave->click();
        return mrOk;
    });
    frame.Init();
    // Without Auto=1 the test asks for the connection itself; the next timer cycle finds this
    // state and starts the login.
    frame.Link.State = rlConnectWanted;
    ASSERT_TRUE(Run([&] { return frame.Link.State == rlOnline; })) << frame.Link.Status();
    // Reads the settings anew from the ini. The password typed in the dialog served the login just
    // made, so an empty one here shows that it was not written to the file.
    LoadRemoteSettings();
    EXPECT_TRUE(RemoteSettings.Pass.empty());
}

TEST_F(FRemoteTest, TheUserDialogReturnsOnlyAChangedCard)
{
    // Rights are a set of bits: 6 is 4 + 2, and the dialog shows it with the delete box ticked.
    TRemoteUserCard card{"ivan", "secret5", 6};
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TF_RemoteAdminUser&>(form);
        EXPECT_FALSE(dialog.EUser->isEnabled());
        EXPECT_TRUE(dialog.CBDelete->isChecked());
        dialog.SBSave->click();
        return TModalResult(dialog.result());
    });
    // Saved without a change, the dialog returns false, so the caller has nothing to send.
    EXPECT_FALSE(EditRemoteUser(card));
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TF_RemoteAdminUser&>(form);
        // Clearing the editor box has to take the delete right with it: from 6 the card ends at 1,
        // with neither 2 nor 4 left, though the delete box itself is not touched.
        dialog.CBEditor->setChecked(false);
        dialog.CBAdmin->setChecked(true);
        dialog.SBSave->click();
        return TModalResult(dialog.result());
    });
    EXPECT_TRUE(EditRemoteUser(card));
    EXPECT_EQ(card.Rights, 1);
}

TEST_F(FRemoteTest, DropsInsertBeforeTheRowAndTheSpecialModeShows)
{
    std::vector<int> asked;
    // Stands in for the office's list a drag came from; `asked` records each request, to show that
    // one drop asks for its items once, however many it brings.
    frame.DroppedItems = [&](int code) {
        asked.push_back(code);
        TMediaFileRec a, b;
        a.Title = "New";
        b.Title = "Next";
        b.Kind = 5;
        return std::vector<TMediaFileRec>{a, b};
    };
    std::vector<std::string> listened;
    frame.PreListen = [&](const TMediaFileRec& item) { listened.push_back(item.Title.str()); };
    frame.Init();
    ASSERT_TRUE(Run([&] { return frame.Link.State == rlOnline; }));
    // The mode's dates are built around today, from yesterday to tomorrow, so it is in force on
    // whatever day the test runs.
    const int64_t today = static_cast<int64_t>(Date());
    server.server.FromStudio(
        "P=2\rPF1\tM0\tTOne\tP\\ONE.MP3\rPF2\tM0\tTTwo\tP\\TWO.MP3\rP-\rSX1\t" +
        std::to_string(today - 1) + ".0\t" + std::to_string(today + 1) + ".0\t0\t" +
        std::to_string(today + 1) + ".0\r");
    ASSERT_TRUE(Run([&] { return frame.SGPList->RowCount() == 3; })) << frame.SGPList->RowCount();
    ASSERT_TRUE(Run([&] { return !frame.LSpecialMode->isHidden(); }));
    EXPECT_TRUE(frame.LSpecialMode->toolTip().startsWith("Текущий режим: Траурный."));

    // Dropping before index 1 puts the first item at place 2 and the second at place 3, so the
    // insert lines are PA2 and PA3. Counting the second from the same place would reverse the
    // pair.
    frame.DropItems(3, 1);
    ASSERT_TRUE(Run([&] { return server.Commands().size() >= 2; }));
    EXPECT_EQ(asked, std::vector<int>{3});
    EXPECT_TRUE(server.Commands()[0].starts_with("PA2\t")) << server.Commands()[0];
    EXPECT_NE(server.Commands()[0].find("TNew"), std::string::npos);
    EXPECT_TRUE(server.Commands()[1].starts_with("PA3\t")) << server.Commands()[1];
    // The selection is on the first inserted item, index 1.
    EXPECT_EQ(frame.SelectedItem(), 1);

    frame.SelectItem(0);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(frame.SGPList, &space);
    EXPECT_EQ(listened, std::vector<std::string>{"One"});
    frame.Bye();
}

TEST_F(FRemoteTest, TheTransitionEditorsChangesGoBackToTheStudio)
{
    // Gives a folder for jingles and an empty string for other kinds, so the local path in the
    // editor can be told from the path on the link.
    frame.MediaFolder = [](uint16_t kind) {
        return kind == etJingle ? std::string("/st/Jingles") : std::string();
    };
    std::vector<std::string> opened;
    frame.OpenMixEditor = [&](std::vector<TMediaFileRec>& items, auto) {
        std::string shown;
        for (TMediaFileRec& item : items) {
            shown += (shown.empty() ? "" : "|") + item.Title.str() + " " + item.Path.str();
            // A mix value is held in seconds and travels in milliseconds: 2 here must come back as
            // x2000 in the change line.
            item.Mix.MixOut = 2;
        }
        opened.push_back(shown);
        return true;
    };
    frame.Init();
    ASSERT_TRUE(Run([&] { return frame.Link.State == rlOnline; }));
    server.server.FromStudio(
        "P=4\rPF1\tM0\tTOne\tP\\ONE.MP3\rPF2\tM5\tTTwo\tP\\ID.WAV\r"
        "PF3\tM0\tTThree\tP\\THREE.MP3\rPF4\tM1\tTBlock\rP-\r");
    ASSERT_TRUE(Run([&] { return frame.SGPList->RowCount() == 5; })) << frame.SGPList->RowCount();

    // Enter: the selected item and the one after it.
    frame.SelectItem(1);
    EXPECT_TRUE(frame.RT_Mix->isEnabled());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(frame.SGPList, &enter);
    ASSERT_EQ(opened.size(), 1u);
    // The editor gets the local path, with the jingle folder in place of the link's "P". The
    // change lines below must carry the link's path again, as the studio knows nothing of local
    // folders.
    EXPECT_TRUE(opened[0].starts_with("Two /st/Jingles\\ID.WAV|Three ")) << opened[0];
    ASSERT_TRUE(Run([&] { return server.Commands().size() >= 2; }));
    EXPECT_TRUE(server.Commands()[0].starts_with("PC2\tM5\tP\\ID.WAV\tTTwo\t"))
        << server.Commands()[0];
    EXPECT_NE(server.Commands()[0].find("\tx2000\t"), std::string::npos);
    EXPECT_TRUE(server.Commands()[1].starts_with("PC3\tM0\tP\\THREE.MP3\tTThree\t"))
        << server.Commands()[1];
    EXPECT_EQ(frame.SelectedItem(), 1);

    // The popup menu's three files on the last item with a file: the placeholder follows it.
    frame.SelectItem(2);
    frame.PMList->actions()[1]->trigger();
    ASSERT_EQ(opened.size(), 2u);
    // Exactly one placeholder follows, with an empty path after its title, although three files
    // were asked for.
    EXPECT_EQ(opened[1].substr(opened[1].find('|')), "|Следующий файл ");
    ASSERT_TRUE(Run([&] { return server.Commands().size() >= 3; }));
    EXPECT_TRUE(server.Commands()[2].starts_with("PC3\t")) << server.Commands()[2];

    // A block item has no mix: the editor does not open.
    frame.SelectItem(3);
    // The button is disabled for a block, and calling the editor directly must be refused as well:
    // the count of openings stays at 2.
    EXPECT_FALSE(frame.RT_Mix->isEnabled());
    frame.CallTracker(2);
    EXPECT_EQ(opened.size(), 2u);
    frame.Bye();
}

namespace {

// The middle of a row of the live list, in its viewport's coordinates.
QPointF RowCentre(TStringGrid& grid, int row)
{
    const TRect cell = grid.CellRect(1, row);
    return QPointF((cell.Left + cell.Right) / 2.0, (cell.Top + cell.Bottom) / 2.0);
}

void Press(TStringGrid& grid, int row, Qt::KeyboardModifiers modifiers)
{
    // The press goes to the viewport, which receives a grid's mouse events. The frame notes there
    // which item is pressed and whether Ctrl is held, and a later drop relies on that.
    const QPointF at = RowCentre(grid, row);
    QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QApplication::sendEvent(grid.viewport(), &press);
}

}  // namespace

TEST_F(FRemoteTest, ALiveListItemDraggedIntoThePocketGoesThereAndLeavesTheStudiosList)
{
    std::vector<std::string> pocketed;
    frame.AppendToPocket = [&](const TMediaFileRec& item) { pocketed.push_back(item.Title.str()); };
    frame.Init();
    ASSERT_TRUE(Run([&] { return frame.Link.State == rlOnline; }));
    server.server.FromStudio(
        "P=3\rPF1\tM0\tTOne\tP\\ONE.MP3\rPF2\tM0\tTTwo\tP\\TWO.MP3\rPF3\tM0\tTThree\tP\\THREE.MP3\rP-\r");
    ASSERT_TRUE(Run([&] { return frame.SGPList->RowCount() == 4; }));
    TPocket pocket("unused");
    ASSERT_TRUE(PocketAccepts(DragRemoteList));

    // Ctrl held at the drag's start: a copy, the studio's list stays as it is.
    Press(*frame.SGPList, 2, Qt::ControlModifier);
    // The drop carries just the source code, not the item: the item is the one noted at the press,
    // row 2 or "Two".
    PocketDrop(pocket, DragRemoteList, 0);
    EXPECT_EQ(pocketed, std::vector<std::string>{"Two"});
    frame.TimerTimer();
    EXPECT_EQ(frame.Link.QueuedLines(), 0u);
    EXPECT_TRUE(station.dialogs.asked().empty());

    // Without Ctrl the item leaves the list after the delete question.
    Press(*frame.SGPList, 3, Qt::NoModifier);
    // The answer has to be ready before the drop, because the delete question is asked during it.
    station.dialogs.Answer(mrYes);
    PocketDrop(pocket, DragRemoteList, 0);
    EXPECT_EQ(pocketed, (std::vector<std::string>{"Two", "Three"}));
    ASSERT_TRUE(Run([&] { return !server.Commands().empty(); }));
    EXPECT_EQ(server.Commands().front(), "PD3\tM0\tP\\THREE.MP3\tTThree");
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Удалить из плейлиста  - Three?");

    // Dropped onto another row of the list, the dragged item moves there.
    Press(*frame.SGPList, 3, Qt::NoModifier);
    // A real drag sets its source kind when it starts; here it is set by hand, and the filter must
    // reset it to 0 once the drop is handled.
    DragSourceKind = DragRemoteList;
    const std::unique_ptr<QMimeData> data = DragSourceData(DragRemoteList);
    QDropEvent drop(RowCentre(*frame.SGPList, 1), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The application delivers drops only while a real drag runs: the list's filter gets it here.
    static_cast<QObject&>(frame).eventFilter(frame.SGPList->viewport(), &drop);
    EXPECT_EQ(DragSourceKind, 0);
    ASSERT_TRUE(Run([&] { return server.Commands().size() >= 2; }));
    // The server sent no new list after the delete command, so row 3 is still item 3, and dropping
    // it on row 1 asks for place 1.
    EXPECT_TRUE(server.Commands()[1].starts_with("PM3\t1\t")) << server.Commands()[1];
    frame.Bye();
}

namespace {

// The remote studio's page with the language file the system ships, and with none.
class FRemoteLanguage : public FRemoteTest, public ::testing::WithParamInterface<bool> {
protected:
    // Built after the fixture's frame, as a derived member follows its base. A caption therefore
    // gets the language's text only if it is set after the frame's constructor.
    ShippedLanguage language{"ZMOffice", GetParam()};
};

}  // namespace

// With the parameter true the shipped language file supplies the caption; with false the text
// built into the program must appear.
TEST_P(FRemoteLanguage, AStudioOfflineIsToldInTheLanguage)
{
    frame.Init();
    ASSERT_TRUE(Run([&] { return frame.Link.State == rlOnline; }));
    EXPECT_EQ(frame.LOffline->text().toStdString(),
              GetParam() ? "Студия Zelmora не в сети" : "Zelmora Studio offline");
}

INSTANTIATE_TEST_SUITE_P(ShippedOrNone, FRemoteLanguage, ::testing::Bool());
