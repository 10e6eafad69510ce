/*
 * Checks the group sound settings at three depths: the arithmetic on a mix block, the writers that
 * store a block into a table row, and the settings window together with the level defaults it
 * reads and saves. The window tests are scripted: answers are queued first, then ShowGroupSetMix
 * opens the dialogs, and the handlers run in the order in which the dialogs appear.
 * GroupMixSettings is a global shared by the code and the tests, so the window and per-file tests
 * reset it on both sides, and the shift test resets it at its end. A second office is played by a
 * child process that loads and saves the same defaults while the window is open.
 */
#include "office/mixing/GroupSetMix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "office/mixing/DefaultMix.h"
#include "office/mixing/FSetAutoGlean.h"
#include "office/mixing/MixingTestStation.h"
#include "office/mixing/SetMix.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/ShellTestStation.h"
#include "platform/audio/ToneFiles.h"
#include "platform/db/sql/Table.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TempFolder.h"
#include "shared/Engine.h"
#include "shared/audio/FAutoAmplif.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/DataBase.h"
#include "shared/station/DataBaseCatalogue.h"

namespace {

// Finds the table by its name, so the tests do not depend on its position in the catalogue.
// Numbers without a descriptor are passed over; -1 means that no table has the name.
int BaseSongTableNumber()
{
    for (int number = 0; number < kTableCount; ++number)
        if (auto descriptor = GetTableDescriptor(number); descriptor && descriptor->name == "BaseSong")
            return number;
    return -1;
}

// A BaseSong table with one row of known values.
class MixWriterTest : public testing::Test {
protected:
    // Leaves the table open on its one posted row, because the writers store into the current row.
    // The stored volumes 40 and 60 and the start of 2 s differ from the neutral values 100 and 0,
    // so a column that was kept can be told from one that was overwritten.
    MixWriterTest()
    {
        path = folder.file("BaseSong.db").string();
        EXPECT_TRUE(CreateTable(path, BaseSongTableNumber()));
        table.TableName = path;
        table.Open();
        table.Append();
        table.FieldByName("FName").SetAsString("Song");
        table.FieldByName("FStartVol").SetAsInteger(40);
        table.FieldByName("FEndVol").SetAsInteger(60);
        table.FieldByName("FStartTime").SetAsDateTime(SecondsToDateTime(2));
        // The column holds hundredths of a dB, so this is -1.5 dB.
        table.FieldByName("FHAmplif").SetAsInteger(-150);
        table.Post();
        table.First();
    }
    // Time columns are stored as date-time values counted in days; the conversion back to seconds
    // is why the tests compare with a tolerance and not for equality.
    double Seconds(const char* column) { return DaysToSeconds(table.FieldByName(column).AsDateTime()); }

    // Declared before the table: members are destroyed in reverse order, so the table goes before
    // the folder that holds its file.
    TempFolder folder;
    std::string path;
    TTable table;
};

}  // namespace

// Runs without a fixture on the global settings, so it sets the change block itself before each
// use.
TEST(GroupSetMix, ShiftKeepsTimesAndVolumesInRange)
{
    ClearChangeBlock(GroupMixSettings.Change);
    EXPECT_EQ(GroupMixSettings.Change.StartVolume, 100);
    // In a shift the block is added to the mix, so the neutral volume of 100 from ClearChangeBlock
    // would count as a rise of 100. The differences therefore start from a plain block.
    GroupMixSettings.Change = TMixParams{};
    GroupMixSettings.Change.Start = -2.0f;
    GroupMixSettings.Change.StartVolume = 20;
    GroupMixSettings.Change.FadeIn = 0.0004f;  // rounds to no change
    TMixParams mix;
    mix.Start = 1.0f;
    mix.StartVolume = 90;
    mix.FadeIn = 1.0f;
    EXPECT_TRUE(ApplyGroupSetMix(mix));
    // 1.0 - 2.0 gives -1.0, which is held at 0; the volume below gives 90 + 20 = 110, held at 100.
    EXPECT_FLOAT_EQ(mix.Start, 0);
    EXPECT_EQ(mix.StartVolume, 100);
    EXPECT_FLOAT_EQ(mix.FadeIn, 1.0f);
    GroupMixSettings.Change = TMixParams{};
    // At three decimals 0.0004 becomes 0.000, so with nothing else to shift the call must report
    // no change. A caller that writes back changed items relies on this result.
    GroupMixSettings.Change.Outro = 0.0004f;
    EXPECT_FALSE(ApplyGroupSetMix(mix));
    // Puts the global back, since no fixture does it here and a later test would otherwise start
    // with this block.
    GroupMixSettings = TGroupMixSettings{};
}

TEST_F(MixWriterTest, WriteMixCutsTheFadeOutAndClampsNegativeTimes)
{
    TMixParams mix;
    mix.Length = 200;
    mix.Start = 1.5f;
    // The fade-out is longer than the mix-out on purpose: 6 s has to be cut to 4 s, both in the
    // row and in the caller's block.
    mix.FadeOut = 6;
    mix.MixOut = 4;
    mix.StartVolume = 120;
    mix.EndVolume = 30;
    mix.NoAutoMix = true;
    mix.Amplification = 2.5f;
    WriteMixToTable(table, mix);
    EXPECT_NEAR(Seconds("FTime"), 200, 1e-3);
    EXPECT_NEAR(Seconds("FStartTime"), 1.5, 1e-3);
    EXPECT_NEAR(Seconds("FFadeOutLen"), 4, 1e-3);
    EXPECT_FLOAT_EQ(mix.FadeOut, 4);
    EXPECT_EQ(table.FieldByName("FStartVol").AsInteger(), 100);
    // 2.5 dB is stored as 250 hundredths.
    EXPECT_EQ(table.FieldByName("FHAmplif").AsInteger(), 250);
    EXPECT_TRUE(table.FieldByName("FNoAutoMix").AsBoolean());
    // A mix-out of -1 writes 0 for both; an amplification beyond the hundredths' range keeps
    // the stored one.
    mix.MixOut = -1;
    // 400 dB would be 40000 hundredths. The expected 250 is the value of the first write, so such
    // an amplification is skipped, not cut to a limit.
    mix.Amplification = 400;
    WriteMixToTable(table, mix);
    EXPECT_NEAR(Seconds("FMixOut"), 0, 1e-3);
    // The block still holds a fade-out of 4 from the first write. The mix-out of -1 counts as 0,
    // and the fade-out is cut to that.
    EXPECT_NEAR(Seconds("FFadeOutLen"), 0, 1e-3);
    EXPECT_EQ(table.FieldByName("FHAmplif").AsInteger(), 250);
}

TEST_F(MixWriterTest, WriteMixChangeWritesOnlyWhatChanges)
{
    TMixParams change;
    ClearChangeBlock(change);
    change.Length = 180;
    change.FadeIn = 0.5f;
    // A volume of 0 is a real change, because the neutral volume is 100. For times 0 is the
    // neutral value, so a change block of this kind cannot set a time to 0.
    change.EndVolume = 0;
    WriteMixChangeToTable(table, change);
    EXPECT_NEAR(Seconds("FTime"), 180, 1e-3);
    EXPECT_NEAR(Seconds("FFadeInLen"), 0.5, 1e-3);
    EXPECT_NEAR(Seconds("FStartTime"), 2, 1e-3);  // 0 in the change: kept
    EXPECT_EQ(table.FieldByName("FStartVol").AsInteger(), 40);  // 100 in the change: kept
    EXPECT_EQ(table.FieldByName("FEndVol").AsInteger(), 0);
}

namespace {

// A station with its DefaultFader table, the music type's "Default" row at peak −3 dB and RMS
// −12 dB, and a two-second tone at a constant level.
class GroupSoundTest : public testing::Test {
protected:
    // The order matters: the station is listed before it is selected, its ini exists before
    // LoadSettings runs, and the table paths are built before the fader table is created at one of
    // them.
    GroupSoundTest()
    {
        station.WriteProductIni("Demo=Demo.ini\n");
        LoadStationList();
        SelectStation("Demo");
        station.WriteStationIni("Demo.ini", true, "RMSSize=40\n");
        LoadSettings();
        BuildTablePaths();
        EXPECT_TRUE(CreateTable(DefaultFaderTablePath(), kDefaultFaderTable));
        EXPECT_TRUE(StoreLevelDefaults(etMusic, {-300, -1200, false}));
        tone = station.Path("tone.wav").string();
        // Two seconds at 44100 frames with 2 channels make 176400 samples, all 8000, so the tone's
        // length and peak are known exactly.
        EXPECT_EQ(WriteSndfile(tone, 44100, 2, std::vector<int16_t>(2 * 44100 * 2, 8000)), "");
        GroupMixSettings = TGroupMixSettings{};
    }
    // Stops the settings of one test from reaching the next through the global.
    ~GroupSoundTest() override { GroupMixSettings = TGroupMixSettings{}; }

    // The template chooser that the window opens at once.
    void AnswerChooser(TModalResult result)
    {
        // This only queues the handler; it runs when the next form opens. The result is captured
        // by value because the handler outlives this call. The cast is unchecked, so the queue
        // must match the order in which the forms appear.
        station.dialogs.AnswerForm([result](QDialog& form) {
            auto& chooser = static_cast<TFr_SetAutoGlean&>(form);
            chooser.CBShape->setCurrentIndex(chooser.CBShape->findText("Default"));
            return result;
        });
    }

    ShellTestStation station;
    std::string tone;
};

// The button ids are the mode numbers of TGroupMixSettings, so Radio(window.RGLevel, 3) picks the
// RMS mode. QButtonGroup::button gives null for an id the group does not hold, and the callers
// click the result at once.
QAbstractButton* Radio(QButtonGroup* group, int id)
{
    return group->button(id);
}

}  // namespace

TEST_F(GroupSoundTest, LevelDefaultsComeFromTheTypesRowAndTheStationIni)
{
    TGroupMixSettings s;
    LoadGroupLevelDefaults(etMusic, s);
    EXPECT_EQ(s.RmsBlock, 40);
    EXPECT_FLOAT_EQ(s.PeakTarget, -3);
    EXPECT_FLOAT_EQ(s.RmsTarget, -12);

    TGroupMixSettings none;  // no row: the targets stay, an RMS target of 0 is too loud
    LoadGroupLevelDefaults(etJingle, none);
    EXPECT_FLOAT_EQ(none.PeakTarget, 0);
    EXPECT_FLOAT_EQ(none.RmsTarget, -9);

    // -450 is -4.5 dB, above the limit of -5 dB, so the target is replaced by -9. The -500 stored
    // further down is exactly -5 dB, which is not above the limit and is kept.
    ASSERT_TRUE(StoreLevelDefaults(etJingle, {-100, -450, false}));
    LoadGroupLevelDefaults(etJingle, none);
    EXPECT_FLOAT_EQ(none.PeakTarget, -1);
    EXPECT_FLOAT_EQ(none.RmsTarget, -9);
    ASSERT_TRUE(StoreLevelDefaults(etJingle, {-100, -500, false}));
    LoadGroupLevelDefaults(etJingle, none);
    EXPECT_FLOAT_EQ(none.RmsTarget, -5);
}

TEST_F(GroupSoundTest, AutomaticPickGreysTheLengthAndTheAutoMixAndStoresTheLevelDefaults)
{
    AnswerChooser(mrOk);  // opened at once
    // The handler stands in for the user while the window is open; what it returns becomes the
    // answer to the form.
    station.dialogs.AnswerForm([this](QDialog& form) {
        auto& window = static_cast<TFGroupSetMix&>(form);
        EXPECT_EQ(window.RGFades->checkedId(), 0);
        EXPECT_FALSE(window.BtnFadesSettings->isVisibleTo(&window));
        EXPECT_FALSE(window.PLevel->isVisibleTo(&window));
        // Must be queued before the click, because the click opens the chooser and does not return
        // until it is answered.
        AnswerChooser(mrOk);  // "Автоподбор" opens the chooser again
        Radio(window.RGFades, 1)->click();
        // The length box is greyed in the half-checked state, yet the confirmed settings must ask
        // for the length to be measured, as checked after the run.
        EXPECT_EQ(window.CBLength->checkState(), Qt::PartiallyChecked);
        EXPECT_FALSE(window.CBLength->isEnabled());
        EXPECT_FALSE(window.GBAutoMix->isEnabled());
        EXPECT_TRUE(window.BtnFadesSettings->isVisibleTo(&window));

        Radio(window.RGLevel, 3)->click();
        EXPECT_TRUE(window.PRmsBlock->isVisibleTo(&window));
        EXPECT_DOUBLE_EQ(window.SELevel->value(), -12);
        EXPECT_DOUBLE_EQ(window.SELevel->maximum(), -6);
        // Peak and RMS share this one spin box, but each mode keeps its own target and upper
        // limit. The value -14 has to survive the switch to peak and back.
        window.SELevel->setValue(-14);
        // Position 10 of the slider stands for 50 ms, so one position is 5 ms.
        window.TBRmsBlock->setValue(10);
        EXPECT_EQ(window.LRmsBlock->text().toStdString(), "50 мс");
        Radio(window.RGLevel, 2)->click();  // peak shows its own target
        EXPECT_DOUBLE_EQ(window.SELevel->value(), -3);
        EXPECT_DOUBLE_EQ(window.SELevel->maximum(), 0);
        // The peak target is edited although the run ends in RMS mode. Both changed targets must
        // be stored, as in a measuring mode the save compares each with what was read.
        window.SELevel->setValue(-1);
        Radio(window.RGLevel, 3)->click();
        window.BtnRun->click();
        return window.result();
    });
    ASSERT_TRUE(ShowGroupSetMix(etMusic));
    // Nothing left in the queue proves that the chooser opened twice, once with the window and
    // once on the click.
    EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
    const TGroupMixSettings& s = GroupMixSettings;
    EXPECT_EQ(s.FadesMode, 1);
    EXPECT_EQ(MixShapeText(s.Shape), DefaultMixShapeText);
    EXPECT_TRUE(s.RemeasureLength);
    EXPECT_EQ(s.LevelMode, 3);
    EXPECT_FLOAT_EQ(s.RmsTarget, -14);
    EXPECT_FLOAT_EQ(s.PeakTarget, -1);
    EXPECT_EQ(s.RmsBlock, 50);

    const std::optional<TLevelDefaults> stored = ReadLevelDefaults(etMusic);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->PeakLevel, -100);
    EXPECT_EQ(stored->RmsLevel, -1400);
    EXPECT_EQ(ReadRmsBlockSize(), 50);
}

// Office A has the group sound open when office B stores level defaults of the songs: B's
// peak target stays beside A's RMS target; an RMS target both set is told, naming both, and
// nothing is written: "Перечитать" shows B's target, which the next run keeps; "Записать"
// writes A's.
TEST_F(GroupSoundTest, LevelDefaultsAnotherOfficeStoredMeanwhileSurviveOrAreTold)
{
    struct Case {
        const char* name;
        int otherPeak, otherRms;  // B's, in hundredths
        TModalResult answer;      // mrNone: nothing asked
        int peak, rms;            // stored in the end
    };
    const Case cases[] = {{"peak", -500, -1200, mrNone, -500, -1400},
                          {"RMS, re-read", -300, -1000, mrNo, -300, -1000},
                          {"RMS, written", -300, -1000, mrYes, -300, -1400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same stored targets, as the one before it left its own result
        // in the table.
        ASSERT_TRUE(StoreLevelDefaults(etMusic, {-300, -1200, false}));
        GroupMixSettings = TGroupMixSettings{};
        // Drops the dialogs recorded by the previous case, so the counts and positions checked
        // below belong to this one.
        station.dialogs.clear();
        AnswerChooser(mrOk);
        station.dialogs.AnswerForm([&](QDialog& form) {
            auto& window = static_cast<TFGroupSetMix&>(form);
            // The handler runs with window A already open and its defaults read, so this store
            // falls between A's read and A's save. A separate process gives B its own
            // GroupMixSettings.
            EXPECT_TRUE(RunInChildProcess([&] {
                TGroupMixSettings other;
                const TLevelDefaults read = LoadGroupLevelDefaults(etMusic, other);
                // A measuring mode is needed for the targets to be stored at all. Both are
                // compared with `read`: in the first case the RMS target stays at -12 and is left
                // alone, while the peak goes from -3 to -5.
                other.LevelMode = 2;
                other.PeakTarget = static_cast<float>(c.otherPeak / 100.0);
                other.RmsTarget = static_cast<float>(c.otherRms / 100.0);
                return SaveGroupLevelDefaults(etMusic, read, other, TRowWrite::Check).written;
            }));
            Radio(window.RGLevel, 3)->click();
            window.SELevel->setValue(-14);
            // In the peak case A and B changed different targets, so no question is expected and
            // no answer may be left in the queue.
            if (c.answer != mrNone)
                station.dialogs.Answer(c.answer);
            window.BtnRun->click();
            // After the re-read the window has taken over B's -10 as the value it read. The second
            // run finds no difference to store, so it asks nothing and B's target stays.
            if (c.answer == mrNo) {
                EXPECT_EQ(window.result(), 0) << "the window stays open";
                EXPECT_DOUBLE_EQ(window.SELevel->value(), -10);
                EXPECT_EQ(ReadLevelDefaults(etMusic)->RmsLevel, -1000);
                window.BtnRun->click();
            }
            return window.result();
        });
        ASSERT_TRUE(ShowGroupSetMix(etMusic));
        const auto& asked = station.dialogs.asked();
        // A dialog opened from the window is recorded ahead of the window itself, which is why the
        // question is at index 1.
        ASSERT_EQ(asked.size(), c.answer == mrNone ? 2u : 3u) << "the chooser, the window";
        if (c.answer != mrNone) {
            EXPECT_NE(
                asked[1].message.text.find("Рассчет по RMS: сохранено «-1000», у вас «-1400»"),
                std::string::npos)
                << asked[1].message.text;
        }
        const std::optional<TLevelDefaults> stored = ReadLevelDefaults(etMusic);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->PeakLevel, c.peak);
        EXPECT_EQ(stored->RmsLevel, c.rms);
    }
}

// Office B stores the songs' RMS target -10 after office A opened the group sound; A sets -14
// and runs; while A's question is up, B stores -8. "Записать" writes nothing over B's new
// target, which A was never shown: A is asked again, shown it, and only that answer writes A's.
TEST_F(GroupSoundTest, ALevelStoredAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    ASSERT_TRUE(StoreLevelDefaults(etMusic, {-300, -1200, false}));
    GroupMixSettings = TGroupMixSettings{};
    // The peak of -3 equals the stored one, so this store touches the RMS target alone.
    const auto otherOfficeStores = [](int rms) {
        return RunInChildProcess([rms] {
            TGroupMixSettings other;
            const TLevelDefaults read = LoadGroupLevelDefaults(etMusic, other);
            other.LevelMode = 2;
            other.PeakTarget = -3;
            other.RmsTarget = static_cast<float>(rms / 100.0);
            return SaveGroupLevelDefaults(etMusic, read, other, TRowWrite::Check).written;
        });
    };
    station.dialogs.clear();
    AnswerChooser(mrOk);
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& window = static_cast<TFGroupSetMix&>(form);
        EXPECT_TRUE(otherOfficeStores(-1000));
        Radio(window.RGLevel, 3)->click();
        window.SELevel->setValue(-14);
        // The callback runs while the question is up, before the answer takes effect. A's answer
        // was given to -10, but by then the row holds -8, so the write has to be refused and the
        // question put again.
        station.dialogs.Answer(mrYes, [&] { EXPECT_TRUE(otherOfficeStores(-800)); });
        // Finding -800 here shows that the first answer wrote nothing: had A's target been forced
        // in, the row would already hold -1400.
        station.dialogs.Answer(mrYes, [&] {
            EXPECT_EQ(ReadLevelDefaults(etMusic)->RmsLevel, -800) << "nothing written meanwhile";
        });
        window.BtnRun->click();
        return window.result();
    });
    ASSERT_TRUE(ShowGroupSetMix(etMusic));
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 4u) << "the chooser, two questions, the window";
    // Each question must name the value stored when it was asked: first -1000, then -800, both
    // against A's -1400.
    for (const auto& [i, stored] : {std::pair{1, "-1000"}, std::pair{2, "-800"}})
        EXPECT_NE(asked[static_cast<size_t>(i)].message.text.find(
                      "Рассчет по RMS: сохранено «" + std::string(stored) + "», у вас «-1400»"),
                  std::string::npos)
            << asked[static_cast<size_t>(i)].message.text;
    EXPECT_EQ(ReadLevelDefaults(etMusic)->RmsLevel, -1400);
}

TEST_F(GroupSoundTest, ManualValuesAndShiftsComeFromTheirEditorsAndClosingStoresNothing)
{
    // Cancelling the chooser does not cancel the window, which still opens after it.
    AnswerChooser(mrCancel);
    station.dialogs.AnswerForm([this](QDialog& form) {
        auto& window = static_cast<TFGroupSetMix&>(form);
        // One click opens two dialogs in turn, the hint and then the editor, so both answers are
        // queued in that order before it.
        station.dialogs.Answer(mrOk);  // the hint
        station.dialogs.AnswerForm([](QDialog& editor) {
            auto& values = static_cast<TFSetMix&>(editor);
            // The editor starts from the cleared change block, where 100 means that the volume is
            // kept.
            EXPECT_EQ(values.SEStartVol->value(), 100);
            values.SEMixOut->setValue(4);
            values.BtnSave->click();
            return values.result();
        });
        Radio(window.RGFades, 2)->click();
        // The saved editor writes into the global settings at once, while the window is still open
        // and nothing has been confirmed.
        EXPECT_FLOAT_EQ(GroupMixSettings.Change.MixOut, 4);
        EXPECT_TRUE(window.CBLength->isEnabled());

        station.dialogs.Answer(mrOk);  // the shift hint
        station.dialogs.AnswerForm([](QDialog& editor) {
            auto& values = static_cast<TFSetMix&>(editor);
            values.SEStart->setValue(-0.5);
            values.BtnSave->click();
            return values.result();
        });
        Radio(window.RGFades, 3)->click();
        EXPECT_FLOAT_EQ(GroupMixSettings.Change.Start, -0.5f);
        EXPECT_FLOAT_EQ(GroupMixSettings.Change.MixOut, 0);  // a fresh block of differences

        station.dialogs.AnswerForm([](QDialog& editor) {  // reopened: no hint, same block
            auto& values = static_cast<TFSetMix&>(editor);
            EXPECT_DOUBLE_EQ(values.SEStart->value(), -0.5);
            values.BtnCancel->click();
            return values.result();
        });
        window.BtnFadesSettings->click();
        // A measuring mode is chosen before closing, so the unchanged defaults below come from the
        // closing and not from a mode that stores nothing.
        Radio(window.RGLevel, 2)->click();
        window.BtnClose->click();
        return window.result();
    });
    EXPECT_FALSE(ShowGroupSetMix(etMusic));
    EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
    EXPECT_EQ(ReadLevelDefaults(etMusic)->PeakLevel, -300);
    EXPECT_EQ(ReadRmsBlockSize(), 40);
}

// One item is taken through several settings in a row, so each step starts from the values the
// previous one left.
TEST_F(GroupSoundTest, EachFileGetsTheSettingsByTheirModes)
{
    TMediaFileRec item;
    item.Path = tone;
    item.Mix.Start = 1;
    item.Mix.MixOut = 3;
    item.Mix.StartVolume = 50;
    item.Mix.Amplification = 1;

    TGroupMixSettings& s = GroupMixSettings;
    s.FadesMode = 2;  // set the values that are not 0 (volumes not 100)
    ClearChangeBlock(s.Change);
    s.Change.MixOut = 5;
    s.RemeasureLength = true;
    s.AutoMixMode = 1;
    s.LevelMode = 1;
    // In the manual level mode the peak target is the amplification itself, and nothing is
    // measured; that is why the null measurer is allowed in the call.
    s.PeakTarget = -2;
    TGroupMixChange change = ApplyGroupMixSettings(item, nullptr);
    EXPECT_TRUE(change.Mix);
    EXPECT_TRUE(change.Level);
    EXPECT_FLOAT_EQ(item.Mix.Start, 1);
    EXPECT_FLOAT_EQ(item.Mix.MixOut, 5);
    // The change block holds 100 here, which in the set mode means keep, so the item's 50 remains.
    EXPECT_EQ(item.Mix.StartVolume, 50);
    EXPECT_NEAR(item.Mix.Length, 2.0, 0.01);
    EXPECT_TRUE(item.Mix.NoAutoMix);
    EXPECT_FLOAT_EQ(item.Mix.Amplification, -2);

    // The same again changes nothing.
    change = ApplyGroupMixSettings(item, nullptr);
    // Values equal to those the item already holds do not count as a change, even when the length
    // is measured again, so the caller has nothing to write back.
    EXPECT_FALSE(change.Any());

    s.FadesMode = 3;  // shift
    s.Change = TMixParams{};
    // The start is 1 at this point: 1 - 2 gives -1, which is held at 0.
    s.Change.Start = -2;
    s.RemeasureLength = false;
    s.AutoMixMode = 2;
    s.LevelMode = 2;  // measured: peak 8000 brought to −1 dB
    // One measurer serves all the calls that follow, as a caller does for a whole group.
    TAutoAmplif amplif(44100);
    change = ApplyGroupMixSettings(item, &amplif);
    EXPECT_TRUE(change.Mix);
    EXPECT_FLOAT_EQ(item.Mix.Start, 0);
    EXPECT_FALSE(item.Mix.NoAutoMix);
    s.PeakTarget = -1;
    ApplyGroupMixSettings(item, &amplif);
    // The amplification is the target less the file's own peak level. It does not build on the
    // amplification set by the earlier calls.
    EXPECT_NEAR(item.Mix.Amplification, -1 - LevelToDb(8001, false), 0.01);

    // A file that cannot be read keeps its length and amplification.
    TMediaFileRec missing = item;
    missing.Path = station.Path("missing.wav").string();
    s.FadesMode = 0;
    s.RemeasureLength = true;
    s.AutoMixMode = 0;
    // With the fades and the no-automix flag on keep, the length and the level are the only things
    // that could change, and both need the file to be read.
    change = ApplyGroupMixSettings(missing, &amplif);
    EXPECT_FALSE(change.Any());
    EXPECT_FLOAT_EQ(missing.Mix.Amplification, item.Mix.Amplification);
}

TEST_F(GroupSoundTest, AnAutomaticPickLeavesTheAutoMixFlagToThePick)
{
    TMediaFileRec item;
    item.Path = tone;
    // The level mode stays at its default of keep, so the pick runs without a measurer.
    GroupMixSettings.FadesMode = 1;
    GroupMixSettings.Shape = ParseMixShape(DefaultMixShapeText);
    GroupMixSettings.AutoMixMode = 2;  // "turn on" does not undo what the pick set
    // The tone is loud from its first block to its last: both ends are found.
    const TGroupMixChange change = ApplyGroupMixSettings(item, nullptr);
    EXPECT_TRUE(change.Mix);
    EXPECT_TRUE(item.Mix.NoAutoMix);
    EXPECT_NEAR(item.Mix.MixOut, 0, 0.01);  // the last block is the mix point
}

TEST_F(GroupSoundTest, TheConfirmedSettingsApplyFileByFileAndAClosedWindowConfirmsNothing)
{
    // The second path names no existing file, to show that one unreadable file neither stops the
    // group nor is reported as changed.
    std::vector<TMediaFileRec> items(2);
    items[0].Path = tone;
    items[1].Path = station.Path("missing.wav").string();
    AnswerChooser(mrCancel);
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFGroupSetMix&>(form);
        window.BtnClose->click();
        return window.result();
    });
    EXPECT_FALSE(ShowGroupSetMix(etMusic));

    // The first call used up its two answers, so the chooser and the window are queued again for
    // the second.
    AnswerChooser(mrCancel);
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFGroupSetMix&>(form);
        Radio(window.RGLevel, 2)->click();
        // The window starts with the type's stored peak target of -3 dB; the new value must reach
        // the files through the confirmed settings.
        window.SELevel->setValue(-1);
        window.BtnRun->click();
        return window.result();
    });
    ASSERT_TRUE(ShowGroupSetMix(etMusic));
    std::vector<TGroupMixChange> changes;
    // The settings are not passed: the call takes what the window left in GroupMixSettings, so it
    // belongs after a ShowGroupSetMix that returned true.
    for (TMediaFileRec& item : items)
        changes.push_back(ApplyGroupMixToFile(item));
    EXPECT_TRUE(changes[0].Level);
    EXPECT_NEAR(items[0].Mix.Amplification, -1 - LevelToDb(8001, false), 0.01);
    EXPECT_FALSE(changes[1].Any());
}
