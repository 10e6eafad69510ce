/*
 * Plays the user of the song card editor: test tones become files in the station's music folder,
 * cards for them enter a batch, and the outcome is read back from the tables, the disk and the log
 * of dialogs. Two tests without a fixture check the plain helpers; the rest share a station made
 * afresh for each test. Answers are queued before the call that opens a dialog, since a modal call
 * returns only after its answer. A form's handler acts inside the open window and returns its
 * modal result. The mix tools and the day part editor are global hooks, cleared again by the tests
 * that set them.
 */
#include "office/library/SongEdStyle.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "office/library/FrOrgCommands.h"
#include "office/library/Fr_Org_Delete.h"
#include "office/library/LibraryTestStation.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/db/sql/Query.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/ExtCtrls.h"
#include "shared/audio/ZMPlayer.h"

namespace fs = std::filesystem;

namespace {

using S = LibraryTestStation;

// Supplies what a card needs to become storable: one category (type 0) and two styles (type 1).
// The station is a member, so it is constructed before the constructor's body runs its inserts.
class SongEditorTest : public ::testing::Test {
protected:
    SongEditorTest()
    {
        S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (0, \"Хиты\")");
        S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (1, \"Рок\")");
        S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (1, \"Поп\")");
    }

    // A card as made for a file. The path is the library's form, with backslashes from the music
    // folder: Tone("A/ONE.MP3") makes the file of \A\ONE.MP3. No length is set here; a card whose
    // file is absent is therefore refused when stored.
    TSongCard Card(const std::string& relative, const std::string& title)
    {
        TSongCard card;
        card.Element.Path = relative;
        card.Element.Title = title;
        card.Element.Artist = "Исполнитель";
        card.DateAdded = 45000;
        card.ReleaseYear = 0;
        return card;
    }

    // Fills the three attributes that storing demands; artist and title come from the card itself.
    // It acts on the boxes, so the editor must already have filled them.
    static void ChooseRequired(TSongEdStyleForm& editor)
    {
        editor.AttributeBoxes[usCategory]->setCurrentRow(0);
        editor.AttributeBoxes[usStyle]->setCurrentRow(0);
        editor.AttributeBoxes[usDayPart]->setCurrentRow(0);
    }

    // The column name goes into the SQL as it is, so it must be a plain name; the path is bound as
    // a parameter and needs no escaping of its backslashes.
    std::string Stored(const std::string& column, const std::string& path)
    {
        TQuery query;
        query.SQL.Add("SELECT " + column + " FROM " + S::Table(kBaseSongTable) + " WHERE FPath = :P");
        query.ParamByName("P").SetAsString(path);
        query.Open();
        return query.Eof() ? "<none>" : query.Fields(0).AsString();
    }

    LibraryTestStation station;
};

TEST(SongEditorLogic, WhatIsMissingBeforeStoringIsNamed)
{
    TCardValues full;
    full.Artist = "Группа";
    full.Title = "Песня";
    full.Attributes[usCategory] = "Хиты";
    full.Attributes[usStyle] = "Рок";
    // "*" counts as a chosen day part, so nothing is missing here.
    full.Attributes[usDayPart] = "*";
    EXPECT_EQ(MissingForSave(full), "");
    TCardValues noStyle = full;
    noStyle.Attributes[usStyle].clear();
    EXPECT_EQ(MissingForSave(noStyle), "Чтобы сохранить, укажите стиль.");
    TCardValues bare;
    // A title of nothing but quotation marks counts as no title: the message below names it among
    // the missing values although the string is not empty.
    bare.Title = "\"\"";
    EXPECT_EQ(MissingForSave(bare),
              "Чтобы сохранить, укажите исполнителя, название, категорию, стиль, часы суток.");
}

TEST(SongEditorLogic, BatchOrdersAndTheSeekMarker)
{
    auto card = [](const char* path, double date) {
        TSongCard c;
        c.Element.Path = path;
        c.Element.FileDate = date;
        return c;
    };
    // Latin and Cyrillic names in mixed case, with one date used twice, so that each order gives a
    // different sequence and the equal dates show whether ties keep their places.
    const std::vector<TSongCard> batch = {card("\\Б\\A.MP3", 45001), card("\\а\\Я.MP3", 45003),
                                          card("\\В\\б.MP3", 45001), card("\\A\\Z.MP3", 45002)};
    // Sorts a new copy for each mode: with ties keeping their order, a batch left over from
    // another mode would bring that mode's order into the result.
    auto order = [&](TBatchSort mode) {
        std::vector<TSongCard> sorted = batch;
        SortBatch(sorted, mode);
        std::string paths;
        for (const TSongCard& c : sorted)
            paths += c.Element.Path.str() + " ";
        return paths;
    };
    // Ignoring case puts "а" before "Б"; by raw UTF-8 bytes the lower-case letter would come after
    // both "Б" and "В".
    EXPECT_EQ(order(bsPath), "\\A\\Z.MP3 \\а\\Я.MP3 \\Б\\A.MP3 \\В\\б.MP3 ");
    // Only the names count: A, Z, б, Я. The folders play no part, so \Б\A.MP3 comes first.
    EXPECT_EQ(order(bsFileName), "\\Б\\A.MP3 \\A\\Z.MP3 \\В\\б.MP3 \\а\\Я.MP3 ");
    // Newest first; the two of the same date keep their order.
    EXPECT_EQ(order(bsFileDate), "\\а\\Я.MP3 \\A\\Z.MP3 \\Б\\A.MP3 \\В\\б.MP3 ");

    // With 103 pixels and a length of 200, x runs over 0 to 100: at 50 the share is 50/100, giving
    // 100, and at 100 it is the whole length.
    EXPECT_DOUBLE_EQ(SeekMarkerAt(0, 103, 200, -1), 0);
    EXPECT_DOUBLE_EQ(SeekMarkerAt(50, 103, 200, -1), 100);
    EXPECT_DOUBLE_EQ(SeekMarkerAt(100, 103, 200, 7), 200);
    EXPECT_DOUBLE_EQ(SeekMarkerAt(101, 103, 200, 7), 7);  // the last two pixels keep the marker
}

TEST_F(SongEditorTest, PreListeningDrivesTheMeterThePositionBarAndThePlayStopButton)
{
    station.Tone("A/ONE.MP3", 3);
    TZMPlayer& player = CreateSharedPlayer();
    ASSERT_TRUE(player.SelectDevice("memory"));
    ASSERT_EQ(player.OpenOutput(), 0);
    int ownerStops = 0;
    // Set before the editor exists, so that the editor finds a handler of the owner to keep and
    // give back.
    player.OnStopChannel = [&](TMediaFileRec&) { ++ownerStops; };
    {
        // The scope ends the editor before the owner's handler is tried and before the shared
        // player is freed; its destructor is what returns the handlers.
        TSongEdStyleForm editor;
        editor.resize(900, 760);
        editor.show();
        AddSongToEditor(editor, Card("\\A\\ONE.MP3", "One"));
        editor.ShowList();
        editor.SBPlayStopClick();
        EXPECT_TRUE(editor.TimerPlay->isActive());
        // Moves the test clock in 40 steps of 10 and lets the player work after each, so playback
        // advances without waiting in real time.
        for (int i = 0; i < 40; ++i) {
            station.clock().Advance(10);
            player.Pump();
        }
        EXPECT_EQ(editor.SBPlayStop->text(), QString::fromUtf8("■"));
        // Called by hand rather than left to the timer, so the picture on the position bar can be
        // checked at once.
        editor.TimerPlayTick();
        ASSERT_TRUE(editor.PlayImg->HasPicture());
        EXPECT_NEAR(player.FirstLength(), 3, 0.1);
        editor.SBPlayStopClick();  // now it stops
        EXPECT_FALSE(editor.TimerPlay->isActive());
        EXPECT_EQ(editor.SBPlayStop->text(), QString::fromUtf8("▶"));
        EXPECT_EQ(ownerStops, 0);  // the editor's handlers stood in for the owner's
    }
    // Calling the handler directly takes the place of a real stop; the count going from 0 to 1
    // shows that the owner's handler is in force again.
    TMediaFileRec any;
    player.OnStopChannel(any);
    EXPECT_EQ(ownerStops, 1);  // given back when the editor closed
    FreeSharedPlayer();
}

TEST_F(SongEditorTest, OneCardIsStoredAndTheWindowClosesWithOk)
{
    station.Tone("A/ONE.MP3");
    station.dialogs.AnswerForm([](QDialog& dialog) {
        auto& editor = static_cast<TSongEdStyleForm&>(dialog);
        EXPECT_EQ(editor.EName->text().toStdString(), "Песня");  // cut at "~"
        // No release year given: the edit shows nothing rather than a year nobody chose.
        EXPECT_EQ(editor.EYRelease->findChild<QLineEdit*>()->text().trimmed().toStdString(), "");
        EXPECT_FALSE(editor.BtnSave->isEnabled());  // no category yet
        EXPECT_NE(editor.LabMissing->text().toStdString().find("категорию"), std::string::npos);
        EXPECT_EQ(editor.BtnSave->toolTip(), editor.LabMissing->text());
        // No slipping date yet: the edit shows nothing rather than day 0.
        EXPECT_EQ(editor.RxSlipDate->findChild<QLineEdit*>()->text().trimmed().toStdString(), "");
        ChooseRequired(editor);
        EXPECT_TRUE(editor.LabMissing->text().isEmpty());
        editor.BtnSaveClick();
        // Storing the only card empties the batch and closes the window with OK. Passing that
        // result on is what makes EditSongCard return true.
        return dialog.result();
    });
    // Two rules meet in this title: "~25" is cut off and the first letter is raised, so "песня~25"
    // is stored as "Песня".
    TSongCard card = Card("\\A\\ONE.MP3", "песня~25");
    EXPECT_TRUE(EditSongCard(nullptr, card, TSongOrigin::New));
    EXPECT_EQ(Stored("FName", "\\A\\ONE.MP3"), "Песня");
    EXPECT_EQ(Stored("FCategory", "\\A\\ONE.MP3"), "Хиты");
    EXPECT_EQ(Stored("FDayPart", "\\A\\ONE.MP3"), "*");
    EXPECT_EQ(Stored("FYoRelease", "\\A\\ONE.MP3"), "0");
    EXPECT_EQ(LastCard.Element.Path, "\\A\\ONE.MP3");
    EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
}

// A mouse click makes a row current before it selects it; a click on the row that is
// already current only selects it. Either way the clicked value is the card's.
TEST_F(SongEditorTest, ValuesClickedWithTheMouseAreTakenAndTheCardCanBeSaved)
{
    station.Tone("A/ONE.MP3");
    std::string clickedStyle;
    station.dialogs.AnswerForm([&clickedStyle](QDialog& dialog) {
        auto& editor = static_cast<TSongEdStyleForm&>(dialog);
        // The window is sized and shown first because the clicks below need rows laid out at real
        // positions.
        editor.resize(1000, 700);
        editor.show();
        // Item rectangles are in the viewport's coordinates, and the viewport is the widget that
        // takes a list's mouse clicks, so the click goes there and not to the box.
        const auto click = [&editor](int type, int row) {
            QListWidget& box = *editor.AttributeBoxes[static_cast<size_t>(type)];
            ClickAt(*box.viewport(), box.visualItemRect(box.item(row)).center());
        };
        // The style box's current row without a selection: what a card shown before leaves.
        editor.AttributeBoxes[usStyle]->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        EXPECT_FALSE(editor.AttributeBoxes[usStyle]->item(1)->isSelected());
        click(usCategory, 0);
        click(usDayPart, 0);
        EXPECT_EQ(editor.LabMissing->text().toStdString(), "Чтобы сохранить, укажите стиль.");
        click(usStyle, 1);  // already current
        EXPECT_TRUE(editor.LabMissing->text().isEmpty());
        EXPECT_TRUE(editor.BtnSave->isEnabled());
        click(usStyle, 0);  // another row
        EXPECT_TRUE(editor.BtnSave->isEnabled());
        // Read while the dialog is still open, then compared with the table after it has closed.
        clickedStyle = editor.AttributeBoxes[usStyle]->item(0)->text().toStdString();
        editor.BtnSaveClick();
        return dialog.result();
    });
    TSongCard card = Card("\\A\\ONE.MP3", "песня");
    EXPECT_TRUE(EditSongCard(nullptr, card, TSongOrigin::New));
    EXPECT_EQ(Stored("FCategory", "\\A\\ONE.MP3"), "Хиты");
    EXPECT_EQ(Stored("FStyle", "\\A\\ONE.MP3"), clickedStyle);
}

TEST_F(SongEditorTest, ADoubleClickOnADayPartOpensItsEditorButNotOnTheReservedOne)
{
    std::vector<std::string> opened;
    // The hook refers to a local vector, so it has to be cleared before this test returns.
    SetDayPartEditor([&](const std::string& name) { opened.push_back(name); });
    S::Exec("INSERT INTO " + S::Table(kDayPartTable) + " (FName) VALUES (\"*\")");
    S::Exec("INSERT INTO " + S::Table(kDayPartTable) + " (FName) VALUES (\"Утро\")");
    station.Tone("A/ONE.MP3");
    station.dialogs.AnswerForm([](QDialog& dialog) {
        QListWidget* box = static_cast<TSongEdStyleForm&>(dialog).AttributeBoxes[usDayPart];
        // Emits the signal for every row, which tests the editor's response without depending on
        // where the rows are drawn.
        for (int i = 0; i < box->count(); ++i)
            emit box->itemDoubleClicked(box->item(i));
        return dialog.result();
    });
    TSongCard card = Card("\\A\\ONE.MP3", "Песня");
    EditSongCard(nullptr, card, TSongOrigin::New);
    SetDayPartEditor(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"Утро"});
    // The log may hold other dialogs as well, so the refusal is searched for by part of its text
    // and not by position.
    bool refused = false;
    for (const auto& asked : station.dialogs.asked())
        refused = refused || asked.message.text.find("редактировать запрещено") != std::string::npos;
    EXPECT_TRUE(refused);
}

TEST_F(SongEditorTest, ACardWithoutLengthStaysWhileTheOthersAreStoredWithTheirOwnTitles)
{
    station.Tone("A/ONE.MP3");
    station.Tone("A/TWO.MP3");
    auto editor = CreateSongCardEditor(nullptr);
    AddSongToEditor(*editor, Card("\\A\\ONE.MP3", "Первая"));
    AddSongToEditor(*editor, Card("\\A\\TWO.MP3", "Вторая"));
    AddSongToEditor(*editor, Card("\\A\\MISSING.MP3", "Нет файла"));
    station.dialogs.AnswerForm([&](QDialog&) {
        // All three cards are stored in one go: the attributes chosen below go to each of them,
        // while each keeps its own title.
        editor->LbArray->selectAll();
        ChooseRequired(*editor);
        // Row 1 is expected to be "Рок", although it was inserted before "Поп".
        editor->AttributeBoxes[usStyle]->setCurrentRow(1);
        editor->BtnSaveClick();
        // The two stored cards have left the batch. The one whose file does not exist has no
        // length and stays, so the window remains open and the handler has to cancel it.
        EXPECT_EQ(editor->Batch.size(), 1u);
        EXPECT_EQ(editor->Batch[0].Element.Path, "\\A\\MISSING.MP3");
        return mrCancel;
    });
    // The question about fades comes once for the batch, ahead of the error about a single card;
    // the answers are queued in that order.
    station.dialogs.Answer(mrNo);  // no automatic fades
    station.dialogs.Answer(mrOk);  // the error about the missing length
    TSongCard last;
    EXPECT_FALSE(RunSongCardEditor(*editor, last));
    EXPECT_EQ(Stored("FName", "\\A\\ONE.MP3"), "Первая");
    EXPECT_EQ(Stored("FName", "\\A\\TWO.MP3"), "Вторая");
    EXPECT_EQ(Stored("FStyle", "\\A\\TWO.MP3"), "Рок");
    EXPECT_EQ(Stored("FName", "\\A\\MISSING.MP3"), "<none>");
    // Two messages and the form. The form is logged after the messages raised inside it, so index
    // 1 is the error about the length.
    ASSERT_EQ(station.dialogs.asked().size(), 3u);
    EXPECT_EQ(station.dialogs.asked()[1].message.text, "Продолжительность \\A\\MISSING.MP3 не определена! Сохранение невозможно");
}

TEST_F(SongEditorTest, RenameMovesTheFileAndEveryTableFollows)
{
    station.Tone("A/01.MP3");
    // A play list entry for the old path, there to show that a rename carries other tables along.
    S::InsertPath(kPlayListTable, "\\A\\01.MP3");
    auto editor = CreateSongCardEditor(nullptr);
    TSongCard card = Card("\\A\\01.MP3", "Кукушка");
    card.Element.Artist = "Кино";
    AddSongToEditor(*editor, card);
    editor->ShowList();
    editor->LbArray->selectAll();
    // True asks for the artist's folder. The new path is the artist's first letter, the artist and
    // the title in capitals: "Кино" and "Кукушка" give \К\КИНО\КУКУШКА.MP3.
    editor->MoveOrRename(true);
    EXPECT_EQ(editor->Batch[0].Element.Path, "\\К\\КИНО\\КУКУШКА.MP3");
    EXPECT_TRUE(fs::exists(station.music / "К/КИНО/КУКУШКА.MP3"));
    EXPECT_EQ(S::CountPath(kPlayListTable, "\\К\\КИНО\\КУКУШКА.MP3"), 1);

    // Deleting the file of a card the base holds is refused.
    S::InsertPath(kBaseSongTable, "\\К\\КИНО\\КУКУШКА.MP3");
    station.dialogs.Answer(mrYes);
    station.dialogs.Answer(mrOk);
    editor->SBDeleteClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Редактируемый файл удалять нельзя.");
    EXPECT_TRUE(fs::exists(station.music / "К/КИНО/КУКУШКА.MP3"));
}

TEST_F(SongEditorTest, DeleteDialogAnswers)
{
    TMediaFileRec element;
    element.Artist = "Кино";
    int mode = 0;
    std::string folder = "/old";
    station.dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TF_Org_Delete&>(dialog);
        EXPECT_EQ(form.LEArt->text().toStdString(), "Кино");
        // Mode 2 needs a target folder. With the field emptied, Yes only warns, and the result
        // stays 0 because the dialog has not closed.
        form.Modes[2]->setChecked(true);
        form.DE->clear();
        form.Btn_YesClick(mrYes);  // no folder: warned, stays open
        EXPECT_EQ(form.result(), 0);
        // Mode 1 does without a folder, so the same empty field is accepted now.
        form.Modes[1]->setChecked(true);
        form.Btn_YesToAll->click();
        return dialog.result();
    });
    station.dialogs.Answer(mrOk);
    // Mode and folder are also outputs: 0 becomes 1, and "/old" gives way to the emptied field.
    EXPECT_EQ(ShowOrgDeleteDialog(element, mode, folder), mrYesToAll);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Укажите папку назначения");
}

TEST_F(SongEditorTest, AutomaticFadesOnlyAfterYesAndAChosenShape)
{
    // Fades need both a Yes and a chosen shape. The third case offers a shape behind a No, to show
    // that it is not even asked for.
    struct Case {
        TModalResult answer;
        bool shapeChosen;
        bool fadesMade;
    };
    for (const Case c : {Case{mrYes, true, true}, Case{mrYes, false, false}, Case{mrNo, true, false}}) {
        // The three rounds share one station; without this, later rounds would meet the rows of
        // the round before instead of adding new songs.
        S::Exec("DELETE FROM " + S::Table(kBaseSongTable));
        station.Tone("A/ONE.WAV");
        station.Tone("A/TWO.WAV");
        int shapeAsked = 0;
        TLibraryMixTools tools;
        // Holds references to this round's locals, so the tools are cleared before the round ends.
        tools.ChooseAutoMixShape = [&](int kind, TMixShape& shape) {
            EXPECT_EQ(kind, 0);
            ++shapeAsked;
            shape = ParseMixShape(DefaultMixShapeText);
            return c.shapeChosen;
        };
        SetLibraryMixTools(tools);
        auto editor = CreateSongCardEditor(nullptr);
        AddSongToEditor(*editor, Card("\\A\\ONE.WAV", "Первая"));
        AddSongToEditor(*editor, Card("\\A\\TWO.WAV", "Вторая"));
        station.dialogs.AnswerForm([&](QDialog&) {
            editor->LbArray->selectAll();
            ChooseRequired(*editor);
            editor->BtnSaveClick();
            return editor->result();
        });
        station.dialogs.Answer(c.answer);
        TSongCard last;
        // True in all three cases: giving up the fades or the shape does not stop the songs from
        // being stored.
        EXPECT_TRUE(RunSongCardEditor(*editor, last));
        SetLibraryMixTools({});
        // One choice of shape serves both cards, hence 1 and not 2.
        EXPECT_EQ(shapeAsked, c.answer == mrYes ? 1 : 0);
        for (const char* path : {"\\A\\ONE.WAV", "\\A\\TWO.WAV"}) {
            // The finder found the tone's start and end: the song is marked as mixed today.
            EXPECT_EQ(Stored("FNoAutoMix", path) == "True", c.fadesMade) << path << " " << c.answer;
            EXPECT_EQ(Stored("FDateMark", path) == FormatDateTime("dd.mm.yyyy", Date()), c.fadesMade)
                << Stored("FDateMark", path);
        }
    }
}

TEST_F(SongEditorTest, SoundSettingsEditTheCurrentCardOnItsFileOnDisk)
{
    station.Tone("A/ONE.WAV");
    std::string editedPath;
    TLibraryMixTools tools;
    // Plays the mix editor: it notes the path it was given, changes one fade and accepts.
    tools.EditMixModal = [&](TMediaFileRec& item, bool waveform, bool autoMixPanel) {
        EXPECT_TRUE(waveform && autoMixPanel);
        editedPath = item.Path.str();
        item.Mix.FadeIn = 2.5f;
        return true;
    };
    // Set before the editor is created, because an editor created with no mix tools has this
    // button off, as the end of the test shows.
    SetLibraryMixTools(tools);
    auto editor = CreateSongCardEditor(nullptr);
    AddSongToEditor(*editor, Card("\\A\\ONE.WAV", "Первая"));
    editor->ShowList();
    ASSERT_TRUE(editor->SBSetMix->isEnabled());
    editor->SBSetMixClick();
    SetLibraryMixTools({});
    // The mix editor gets the full path on disk, while the card in the batch keeps its library
    // path and takes over only the changed sound settings and today's mark date.
    EXPECT_EQ(fs::path(editedPath), station.music / "A" / "ONE.WAV");
    const TSongCard& card = editor->Batch[0];
    EXPECT_EQ(card.Element.Path, "\\A\\ONE.WAV");
    EXPECT_FLOAT_EQ(card.Element.Mix.FadeIn, 2.5f);
    EXPECT_EQ(card.DateMark, Date());

    // Without the mix editor in the program the button is off.
    auto bare = CreateSongCardEditor(nullptr);
    EXPECT_FALSE(bare->SBSetMix->isEnabled());
}

} // namespace
