/*
 * Tests the mix editor and the liner and muffle dialogs without a user. Where a dialog runs
 * modally, the test first queues a handler with AnswerForm and then opens the dialog; the scripted
 * service hands the form to that handler, which drives it and returns the modal result. The
 * TrackerTest fixture adds a memory output device, generated sound files and a clock advanced by
 * hand, so playback moves on tick by tick. Checks inside a handler look at the open form, those
 * after the call at what the caller gets back.
 */
#include "shared/editors/F_ZM3Tracker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/WindowPlace.h"
#include "shared/ShippedLanguage.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/MixShapesTestFolder.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/editors/LinerChooser.h"

namespace {

TEST(ProgramTransitionSettings, ASavedMuffleDefaultChangesTheProgramsValueAndItsIniSection)
{
    TempFolder home;
    // The variable has to point at the temporary folder before the ini path is set up and the
    // station selected, so that the two files written below serve as the program's settings.
    setenv("ZM_HOME", home.path().c_str(), 1);
    home.write("Zelmora.ini", "[RadioNames]\nRadio1=Station1.ini\n");
    home.write("Station1.ini", "[Office]\nMuffleLiner=20\n");
    CloseStationIni();
    InitProductIniPath();
    SelectStation("Radio1");
    int liner = 20;
    int voice = 30;
    const TTransitionSettings settings =
        ProgramTransitionSettings("/liners", liner, voice, "Office");
    EXPECT_EQ(settings.LinersFolder, "/liners");
    EXPECT_EQ(settings.MuffleLiner, 20);
    EXPECT_EQ(settings.MuffleVoice, 30);
    // The flag picks the target: true stores the voice value, false the liner value. Both ints
    // were passed to ProgramTransitionSettings by reference, so they change along with the ini
    // section.
    settings.StoreMuffleDefault(true, 45);
    settings.StoreMuffleDefault(false, 15);
    EXPECT_EQ(voice, 45);
    EXPECT_EQ(liner, 15);
    // Reading through a newly opened ini shows that the values reached the station's section. The
    // default 0 differs from both expected numbers, so a missing key can't pass.
    OpenStationIni();
    EXPECT_EQ(ZMIni.StationIni->ReadInteger("Office", "MuffleVoice", 0), 45);
    EXPECT_EQ(ZMIni.StationIni->ReadInteger("Office", "MuffleLiner", 0), 15);
    CloseStationIni();
    // The environment variable and ZMIni are shared by the whole process; left as they are, they
    // would leak this station into the tests that run later.
    unsetenv("ZM_HOME");
    ZMIni = TZMIni{};
}

constexpr int kRate = 44100;

// Common ground of the editor and chooser tests. Each test gets its own instance, so files, clock,
// player and queued answers aren't carried from one test to the next.
class TrackerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // player that has no output.
        ASSERT_TRUE(player.SelectDevice("memory"));
        ASSERT_EQ(player.OpenOutput(), 0);
    }

    // Writes a stereo file in which each sample has the same level, and returns its path. With 2
    // samples per frame, 12 seconds give 529200 frames and 1058400 samples. The check is an EXPECT
    // because a fatal ASSERT can't be used in a function that returns a value.
    std::string Tone(const std::string& name, double seconds, int16_t level = 8000)
    {
        const int64_t frames = int64_t(seconds * kRate);
        std::vector<int16_t> samples(size_t(frames) * 2, level);
        const std::string path = folder.file(name).string();
        EXPECT_EQ(WriteSndfile(path, kRate, 2, samples), "");
        return path;
    }

    // Builds an item with full volume at both ends. The mix-out is counted in seconds back from
    // the end of the track: 3 on a 12 second file puts the mix point at 9.
    TMediaFileRec Item(const std::string& path, const std::string& title, float mixOut, float mixIn)
    {
        TMediaFileRec item;
        item.Path = path;
        item.Title = title;
        item.Mix.Length = 1;  // replaced by the measured length
        item.Mix.MixOut = mixOut;
        item.Mix.MixIn = mixIn;
        item.Mix.StartVolume = 100;
        item.Mix.EndVolume = 100;
        return item;
    }

    // Stands in for the form's timer: the clock moves by one interval before each call, so the
    // handler sees the time a real timer would have let pass.
    void Tick(TFr_3Tracker& form, int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            clock.Advance(TFr_3Tracker::TimerInterval);
            form.TimerViewTimer();
        }
    }

    // Order matters here: scopedClock and scopedDialogs are built from the objects declared just
    // before them, and since members are destroyed in reverse, each is gone before the object it
    // was given.
    ManualClock clock;
    ScopedClock scopedClock{clock};
    TempFolder folder;
    TZMPlayer player;
    ScriptedDialogService dialogs;
    ScopedDialogService scopedDialogs{dialogs};
    TTransitionSettings settings;
};

}  // namespace

TEST_F(TrackerTest, SaveStoresTheEditedBlocksAndGivesThePlayerBack)
{
    std::vector<TMediaFileRec> items = {Item(Tone("a.wav", 12), "A", 3, 2),
                                        Item(Tone("b.wav", 8), "B", 1, 0.5f)};
    items[1].ElementId = 42;
    bool hooked = false;
    // The assignment doubles as the answer: the handler sets the flag and returns true. Calling it
    // after the editor has closed shows whether the player got the caller's handler back.
    player.OnCanStartChannel = [&](TMediaFileRec&) { return hooked = true; };
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFr_3Tracker&>(dialog);
        EXPECT_EQ(form.windowTitle().toStdString(), "Настройка звучания миксов");
        EXPECT_FLOAT_EQ(form.Model.Mix(0).Length, 12);  // measured by the renderer
        EXPECT_EQ(player.ChannelCount(), 2u);
        form.OnScisEClick(1,
                          false);  // at the play cursor 0: before the track, mix-out stays within
        // Dropping the mix-out at second 6 of the 8 second track leaves 2 seconds to its end,
        // which is the MixOut expected in the caller's item after saving.
        form.Model.Drag(1, thMixOut, 6, 0, 0, false, false);
        form.Model.EndDrag();
        form.BtnSave->click();
        // The click on the button has already set the dialog's result; passing it on makes the
        // scripted run end as a real one would.
        return TModalResult(form.result());
    });
    EXPECT_TRUE(ShowMixEditor(player, items, nullptr, settings));
    EXPECT_FLOAT_EQ(items[1].Mix.MixOut, 2);
    EXPECT_FLOAT_EQ(items[0].Mix.MixIn, 2);  // the caller's own
    EXPECT_TRUE(items[1].Mix.NoAutoMix);
    // The id was set only in the caller's item, so saving must write back the mix values without
    // losing the other fields.
    EXPECT_EQ(items[1].ElementId, 42);
    // No channels may stay behind in the player, which had 2 while the editor was open.
    EXPECT_EQ(player.ChannelCount(), 0u);
    TMediaFileRec probe;
    EXPECT_TRUE(player.OnCanStartChannel(probe));
    EXPECT_TRUE(hooked);
}

TEST_F(TrackerTest, CancelLeavesTheItemsAndASecondEditorIsRefused)
{
    std::vector<TMediaFileRec> items = {Item(Tone("a.wav", 5), "A", 1, 0),
                                        Item(Tone("b.wav", 5), "B", 1, 0)};
    const std::vector<TMediaFileRec> before = items;
    dialogs.AnswerForm([&](QDialog& dialog) {
        EXPECT_TRUE(MixEditorOpen());
        std::vector<TMediaFileRec> other = items;
        // No second form answer is queued for this nested call: it has to be turned down before a
        // dialog is run.
        EXPECT_FALSE(ShowMixEditor(player, other, nullptr, settings));
        auto& form = static_cast<TFr_3Tracker&>(dialog);
        // The edit goes straight into the model. As the item keeps its old start after Cancel, the
        // model must work on a copy and not on the caller's items.
        form.Model.Mix(1).Start = 2;
        form.BtnCancel->click();
        return TModalResult(form.result());
    });
    EXPECT_FALSE(ShowMixEditor(player, items, nullptr, settings));
    EXPECT_FALSE(MixEditorOpen());
    EXPECT_FLOAT_EQ(items[1].Mix.Start, before[1].Mix.Start);
}

TEST_F(TrackerTest, PlayingFollowsThePlayerAndStopsWhenItFallsSilent)
{
    // The first file mixes out 1 second before its end, at second 2, and the 2 second file then
    // runs to second 4. Starting from second 1, the play states are 1 while playing, 2 when paused
    // and 0 when stopped.
    std::vector<TMediaFileRec> items = {Item(Tone("a.wav", 3), "A", 1, 0),
                                        Item(Tone("b.wav", 2), "B", 0, 0)};
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFr_3Tracker&>(dialog);
        form.RunPlay(1.0);
        EXPECT_EQ(form.PlayState(), 1);
        Tick(form, 50);
        EXPECT_GT(form.CurrentPosition, 1.5);
        form.PressEnter();  // pause: the paused position becomes the play cursor
        EXPECT_EQ(form.PlayState(), 2);
        EXPECT_DOUBLE_EQ(form.PlayCursor, form.CurrentPosition);
        form.PressSpace();  // resumes without repositioning
        EXPECT_EQ(form.PlayState(), 1);
        // The 50 ticks above moved the position by more than half a second, so 400 ticks cover
        // more than 4 seconds, well beyond what is left of the mix.
        Tick(form, 400);  // both files are over
        EXPECT_EQ(form.PlayState(), 0);
        return mrCancel;
    });
    ShowMixEditor(player, items, nullptr, settings);
}

TEST_F(TrackerTest, NextShiftsTheTracksAndTellsTheEnd)
{
    std::vector<TMediaFileRec> list = {Item(Tone("a.wav", 4), "A", 1, 0),
                                       Item(Tone("b.wav", 4), "B", 1, 3),
                                       Item(Tone("c.wav", 4), "C", 1, 2)};
    std::vector<TMediaFileRec> items = {list[0], list[1]};
    std::vector<std::string> stored;
    size_t next = 2;
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFr_3Tracker&>(dialog);
        // The first click drops A, moves B to the front and takes C from the callback. The second
        // finds the list used up and has to switch the button off.
        form.BtnGetNextClick();
        EXPECT_EQ(form.Model.Tracks[0].Item.Title.str(), "B");
        EXPECT_EQ(form.Model.Tracks[1].Item.Title.str(), "C");
        // Nothing plays before the first track, so its mix-in is 0 in the model, while the 3
        // seconds that B came with are kept in FirstMixIn.
        EXPECT_FLOAT_EQ(form.Model.Mix(0).MixIn, 0);
        EXPECT_DOUBLE_EQ(form.Model.FirstMixIn, 3);
        EXPECT_TRUE(form.BtnGetNext->isEnabled());
        form.BtnGetNextClick();
        EXPECT_FALSE(form.BtnGetNext->isEnabled());
        return mrCancel;
    });
    // Queued after the form's answer because the message appears while the form is already open.
    dialogs.Answer(mrOk);  // "Достигнут конец часового плейлиста"
    // The callback gets the track that leaves the editor, notes its title and overwrites it with
    // the next file. It returns 0 when there was one and 1 at the end of the list, where the item
    // holds only a placeholder title. As next starts at 2, C is the only file handed out.
    ShowMixEditor(
        player, items,
        [&](TMediaFileRec& item) {
            stored.push_back(item.Title.str());
            if (next >= list.size()) {
                item = TMediaFileRec{};
                item.Title = "Следующий файл";
                return 1;
            }
            item = list[next++];
            return 0;
        },
        settings);
    EXPECT_EQ(stored, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].message.text, "Достигнут конец часового плейлиста");
}

TEST_F(TrackerTest, AMissingFileShowsItsPathAndNoEnvelope)
{
    // The second path is only named, never written, so the editor opens with a track it can't
    // measure or draw.
    std::vector<TMediaFileRec> items = {Item(Tone("a.wav", 4), "A", 1, 0),
                                        Item(folder.file("gone.wav").string(), "Gone", 1, 0)};
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFr_3Tracker&>(dialog);
        form.resize(800, 640);
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.HitTest(1, 10, 10, false), thEmpty);
        // The title line falls back to the path, although the item does have a title of its own.
        EXPECT_EQ(form.TrackTitle(1).toStdString(), "File: " + items[1].Path.str());
        return mrCancel;
    });
    EXPECT_FALSE(ShowMixEditor(player, items, nullptr, settings));
}

TEST_F(TrackerTest, ACyrillicTitleIsShownWholeUpToItsCharacters)
{
    std::string title;
    // Each of these letters takes two bytes in UTF-8. The expected line has 91 characters but 176
    // bytes, so a limit counted in bytes, or a cut inside a letter, would show up here.
    for (int i = 0; i < 60; ++i)
        title += "Ж";
    std::vector<TMediaFileRec> items = {Item(Tone("a.wav", 4), title, 1, 0),
                                        Item(Tone("b.wav", 4), "B", 1, 0)};
    items[0].Artist = "Исполнитель с длинным именем";
    dialogs.AnswerForm([&](QDialog& dialog) {
        const QString shown = static_cast<TFr_3Tracker&>(dialog).TrackTitle(0);
        EXPECT_EQ(shown.toStdString(), title + " - Исполнитель с длинным именем");
        return mrCancel;
    });
    EXPECT_FALSE(ShowMixEditor(player, items, nullptr, settings));
}

TEST(LinerChooser, AnswersThePathBelowTheLinersFolder)
{
    // The root may be given with or without a closing slash; the answer starts with one either
    // way.
    EXPECT_EQ(LinerAnswer("/st/liners/", "a.wav", "/st/liners/"), "/a.wav");
    EXPECT_EQ(LinerAnswer("/st/liners/sub/", "b.mp3", "/st/liners"), "/sub/b.mp3");
    TempFolder folder;
    folder.write("b.wav", "x");
    folder.write("a.mp3", "x");
    folder.write("notes.txt", "x");
    // The extension alone decides, as the contents aren't sound at all. The names come back
    // sorted, not in the order they were written.
    EXPECT_EQ(ListLinerFiles(folder.path().string()), (std::vector<std::string>{"a.mp3", "b.wav"}));
}

TEST_F(TrackerTest, ALinerFolderWithoutFilesOffersNothingToChoose)
{
    const std::filesystem::path empty = folder.file("empty");
    std::filesystem::create_directories(empty);
    TFrmSelLiner form(&player, empty.string());
    EXPECT_EQ(form.SGFiles->count(), 0);
    EXPECT_FALSE(form.BtnSave->isEnabled());
    // The key goes directly to the form, which is built here without a modal run. With the select
    // button disabled, Enter must neither close the form nor set an answer.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_EQ(form.result(), 0);  // still open
    EXPECT_EQ(form.Answer(), "");
    form.DoPlay();  // nothing chosen: nothing plays
    EXPECT_EQ(player.ChannelCount(), 0u);
}

TEST_F(TrackerTest, TheLinerChoosersPositionBarPlaysOnFromTheClickedPlace)
{
    const std::filesystem::path liners = folder.file("liners");
    std::filesystem::create_directories(liners);
    std::filesystem::rename(Tone("jingle.wav", 4), liners / "jingle.wav");
    TFrmSelLiner form(&player, liners.string());
    form.resize(700, 420);
    // The width of the bar is needed for the click below, and it is settled only once the form has
    // been laid out.
    form.grab();  // lays the form out
    form.DoPlay();
    // Ten steps of 20 ms let the player start and the form draw its bar before the mouse is used.
    for (int i = 0; i < 10; ++i) {
        clock.Advance(20);
        form.Tick();
    }
    ASSERT_TRUE(form.PlayImg->HasPicture());
    const int width = form.PlayImg->width();
    // The form maps the x range from 0 to width - 3 onto the file's length, so three quarters of
    // it in a 4 second file is second 3. The tolerance below covers the rounding to whole pixels
    // and the 20 ms played after the release.
    const QPointF at((width - 3) * 0.75, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, form.PlayImg->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, form.PlayImg->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The press only picks the target; the player is moved on release, so both events are needed.
    QApplication::sendEvent(form.PlayImg, &press);
    QApplication::sendEvent(form.PlayImg, &release);
    clock.Advance(20);
    form.Tick();
    EXPECT_NEAR(player.FirstPosition(), 3.0, 0.1);
    form.StopPlayer();
    EXPECT_EQ(player.PlayingChannelId(), 0) << player.ChannelCount();
}

TEST(LinerChooser, TheMuffleDialogKeepsTheValueWhenCancelled)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(dialogs);
    dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TTBMuffle&>(dialog);
        form.TB->setValue(60);
        EXPECT_EQ(form.LabPercent->text().toStdString(), "60%");
        return mrCancel;
    });
    int value = 20;
    // Starts as true to show that the dialog clears it even when cancelled, whereas value keeps
    // its 20 although the slider stood at 60.
    bool asDefault = true;
    EXPECT_FALSE(ShowMuffleDialog(value, asDefault));
    EXPECT_EQ(value, 20);
    EXPECT_FALSE(asDefault);
    dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TTBMuffle&>(dialog);
        form.TB->setValue(35);
        form.CBDefault->setChecked(true);
        return mrOk;
    });
    EXPECT_TRUE(ShowMuffleDialog(value, asDefault));
    EXPECT_EQ(value, 35);
    EXPECT_TRUE(asDefault);
}

TEST_F(TrackerTest, DraggingTheMixPointOnThePictureKeepsTheFadeEnd)
{
    std::vector<TMediaFileRec> items = {Item(Tone("a.wav", 10), "A", 2, 0),
                                        Item(Tone("b.wav", 10), "B", 1, 1)};
    // On the 10 second track the mix point lies at second 8 and the fade ends at second 9. Moved
    // to second 7, the point has a MixOut of 3, and FadeOut must grow to 2 for the fade to end at
    // 9 still.
    items[0].Mix.FadeOut = 1;
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFr_3Tracker&>(dialog);
        form.resize(800, 640);
        form.show();
        Tick(form, 1);
        form.View.ShowPreset(0);
        form.repaint();
        QApplication::processEvents();
        // The point is found by asking the view and the form for its coordinates, so the test
        // doesn't depend on a fixed layout or zoom.
        const int h = form.PictureHeight(0);
        const int x = form.View.XOf(form.Model.Tracks[0].At.MixOutAt);
        const int y = TFr_3Tracker::PosY(h, 100, false);
        EXPECT_EQ(form.HitTest(0, x, y, false), thMixOut);
        form.MouseMove(0, x, y, false, false);
        form.MouseDown(0, x, y, false, false);
        // Scale is the number of pixels per second. Cutting it to a whole number moves the point
        // by slightly less than a second at times, hence the tolerance of 0.1.
        const int to = x - int(form.View.Scale);  // one second earlier
        form.MouseMove(0, to, y, false, false);
        form.MouseUp();
        const TMixParams& m = form.Model.Mix(0);
        EXPECT_NEAR(m.MixOut, 3, 0.1);
        EXPECT_NEAR(m.FadeOut, 2, 0.1);
        return mrCancel;
    });
    ShowMixEditor(player, items, nullptr, settings);
}

namespace {

// The editor both programs open, with each program's language file as the system ships it, and
// with none: (program, shipped).
class TrackerLanguage : public TrackerTest,
                        public testing::WithParamInterface<std::pair<const char*, bool>> {
protected:
    MixShapesTestFolder home;  // the program folder, where the language file lies
    // Declared after home, so the program folder is already there when the language is set up, and
    // is removed only after it.
    ShippedLanguage language{GetParam().first, GetParam().second};
};

}  // namespace

// The play and memory point buttons' hints were built in English.
TEST_P(TrackerLanguage, ThePlayButtonsHintsSpeakTheLanguage)
{
    std::vector<TMediaFileRec> items = {Item(Tone("a.wav", 3), "A", 1, 0),
                                        Item(Tone("b.wav", 2), "B", 0, 0)};
    // Texts are collected in the order they are read, and the comparison at the end depends on
    // that order: play, the two buttons labelled M, then pause.
    std::vector<std::pair<std::string, std::string>> shown;
    dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFr_3Tracker&>(dialog);
        shown.emplace_back("play", form.SBPlay->toolTip().toStdString());
        for (const QToolButton* button : form.findChildren<QToolButton*>())
            if (button->text() == "M")
                shown.emplace_back("memory point", button->toolTip().toStdString());
        // The play button changes its hint once playback runs, so it is read a second time after a
        // few ticks.
        form.RunPlay(1.0);
        Tick(form, 5);
        shown.emplace_back("pause", form.SBPlay->toolTip().toStdString());
        return mrCancel;
    });
    ShowMixEditor(player, items, nullptr, settings);
    const std::vector<std::pair<std::string, std::string>> russian = {
        {"play", "Воспроизвести (пробел)"},
        {"memory point", "Воспроизвести с запомненной точки (,)"},
        {"memory point", "Запомнить точку (M)"},
        {"pause", "Пауза (пробел)"}};
    const std::vector<std::pair<std::string, std::string>> builtIn = {
        {"play", "Play (Space)"},
        {"memory point", "Point Play (,)"},
        {"memory point", "Memory Point (M)"},
        {"pause", "Pause (Space)"}};
    EXPECT_EQ(shown, GetParam().second ? russian : builtIn);
}

// One program runs with and without its language file, the other only with it. Without the file
// the texts built into the code are expected.
INSTANTIATE_TEST_SUITE_P(ShippedOrNone, TrackerLanguage,
                         testing::Values(std::pair{"ZMOffice", true}, std::pair{"ZMStudio", true},
                                         std::pair{"ZMOffice", false}));

// A place stored at a workplace with another screen is fitted on this one before the editor is
// shown: its whole frame, title bar included, lies on the screen's free area.
TEST_F(TrackerTest, APlaceStoredOffThisScreenIsFittedOnIt)
{
    const TWindowSystem saved = WindowSystem();
    // WindowSystem and ZMIni are global. The guard puts them back however the test ends, so later
    // windows aren't placed by the fake screen.
    const auto restore = qScopeGuard([&] {
        WindowSystem() = saved;
        ZMIni.IniFileName.clear();
    });
    // A panel takes the bottom of this screen; the window manager's frame is not there yet.
    const QRect freeArea = QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, 0, -40);
    WindowSystem().FreeAreas = [freeArea] { return QList<QRect>{freeArea}; };
    // With no frame reported by the next function, the frame has to be worked out from these
    // margins: 20 pixels for the title bar and 1 on each other side.
    WindowSystem().FrameMargins = [](const QWidget&) { return QMargins(1, 20, 1, 1); };
    WindowSystem().Frame = [](const QWidget&) -> std::optional<QRect> { return std::nullopt; };
    ZMIni.IniFileName = folder.file("station.ini").string();
    // The corner itself leaves no room for the title bar, the second place lies above the top
    // edge, and the third is left of the screen and far down.
    for (const QPoint stored : {QPoint(0, 0), QPoint(900, -40), QPoint(-300, 2000)}) {
        OpenStationIni();
        ZMIni.StationIni->WriteInteger("Tracker", "Left", stored.x());
        ZMIni.StationIni->WriteInteger("Tracker", "Top", stored.y());
        ZMIni.StationIni->WriteInteger("Tracker", "Width", 1342);
        ZMIni.StationIni->WriteInteger("Tracker", "Height", 740);
        CloseStationIni();
        // Built after the ini is closed and never shown, so the stored place must be read and
        // fitted by the constructor itself.
        TFr_3Tracker form(player, settings);
        const QRect frame = WindowFrameRect(form);
        EXPECT_TRUE(freeArea.contains(frame))
            << "stored at " << stored.x() << "," << stored.y() << ": frame at " << frame.x() << ","
            << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}
