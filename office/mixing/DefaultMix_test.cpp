/*
 * Exercises the default fades kept per element type, from the stored rows through the global
 * DefaultFaders cache to the settings window and back. The fixture's tests write rows straight
 * into the table, run the code and read the table again, so they check what was stored and not
 * just what is cached. Windows and message boxes are answered by callbacks queued in
 * station.dialogs before the call that opens them. A direct save passes a snapshot taken before
 * the edits, against which another office's change can be noticed. That other office is played by
 * a child process with a cache of its own.
 */
#include "office/mixing/DefaultMix.h"

#include "office/library/SongDefaultMix.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>

#include "office/mixing/MixingTestStation.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/ChildProcess.h"
#include "shared/ShippedLanguage.h"
#include "shared/station/DataBase.h"

namespace {

// One DefaultFader row as the tests write and read it.
struct FaderRow {
    // Rows are written by position, so the member order matters: {0, "Default", 20, 30, 0.5, 1.5,
    // 2.5, 2, 1.2, true} fills type to noAutoMix and leaves hPeak, hRms and rms at 0, 0 and false.
    // Note that mixOut comes before fadeOut.
    int type = 0;
    std::string name;
    int startVol = 0;
    int endVol = 0;
    double start = 0;
    double fadeIn = 0;
    double mixOut = 0;
    double fadeOut = 0;
    double abort = 0;
    bool noAutoMix = false;
    int hPeak = 0;
    int hRms = 0;
    bool rms = false;
};

// Gives a test a station of its own and an empty cache. DefaultFaders and the editor hook are
// globals that outlive a test, so they are reset here; otherwise a loaded cache or an installed
// editor would leak into the next test and decide its outcome.
class DefaultMixTest : public testing::Test {
protected:
    DefaultMixTest() { DefaultFaders = TDefaultFaders{}; }
    ~DefaultMixTest() override
    {
        DefaultFaders = TDefaultFaders{};
        // The settings button is enabled by this hook, so a hook left behind would break the test
        // that expects the button to be disabled.
        SetDefaultMixEditor(nullptr);
    }

    // Makes the table hold exactly the given rows, in the given order. It can be called repeatedly
    // in one test: an existing table is emptied and refilled, and a table is created just when
    // there is none.
    void CreateFaderTable(const std::vector<FaderRow>& rows)
    {
        TTable table;
        table.TableName = DefaultFaderTablePath();
        if (table.Exists()) {
            table.Open();
            table.EmptyTable();
        } else {
            // A failed ASSERT returns from this helper, not from the test that called it.
            ASSERT_TRUE(CreateTable(DefaultFaderTablePath(), kDefaultFaderTable));
            table.Open();
        }
        for (const FaderRow& r : rows) {
            table.Append();
            table.FieldByName("FType").SetAsInteger(r.type);
            table.FieldByName("FName").SetAsString(r.name);
            table.FieldByName("FStartVol").SetAsInteger(r.startVol);
            table.FieldByName("FEndVol").SetAsInteger(r.endVol);
            table.FieldByName("FStartTime").SetAsFloat(r.start);
            table.FieldByName("FFadeInLen").SetAsFloat(r.fadeIn);
            table.FieldByName("FMixOut").SetAsFloat(r.mixOut);
            table.FieldByName("FFadeOutLen").SetAsFloat(r.fadeOut);
            table.FieldByName("FAbort").SetAsFloat(r.abort);
            table.FieldByName("FNoAutoMix").SetAsBoolean(r.noAutoMix);
            table.FieldByName("FHPeakLevel").SetAsInteger(r.hPeak);
            table.FieldByName("FHRMSLevel").SetAsInteger(r.hRms);
            table.FieldByName("FRMS").SetAsBoolean(r.rms);
            table.Post();
        }
    }

    // Reads the rows back in table order through a table object of its own, so the result does not
    // depend on DefaultFaders. Tests that index the result, such as ReadRows()[1], rely on that
    // order.
    std::vector<FaderRow> ReadRows()
    {
        std::vector<FaderRow> rows;
        TTable table;
        table.TableName = DefaultFaderTablePath();
        table.Open();
        for (table.First(); !table.Eof(); table.Next()) {
            FaderRow r;
            r.type = table.FieldByName("FType").AsInteger();
            r.name = table.FieldByName("FName").AsString();
            r.startVol = table.FieldByName("FStartVol").AsInteger();
            r.endVol = table.FieldByName("FEndVol").AsInteger();
            r.start = table.FieldByName("FStartTime").AsFloat();
            r.fadeIn = table.FieldByName("FFadeInLen").AsFloat();
            r.mixOut = table.FieldByName("FMixOut").AsFloat();
            r.fadeOut = table.FieldByName("FFadeOutLen").AsFloat();
            r.abort = table.FieldByName("FAbort").AsFloat();
            r.noAutoMix = table.FieldByName("FNoAutoMix").AsBoolean();
            r.hPeak = table.FieldByName("FHPeakLevel").AsInteger();
            r.hRms = table.FieldByName("FHRMSLevel").AsInteger();
            r.rms = table.FieldByName("FRMS").AsBoolean();
            rows.push_back(r);
        }
        return rows;
    }

    // The "Default" rows of a type.
    std::vector<FaderRow> DefaultRows(int type)
    {
        // More than one row can be found, because the table itself accepts duplicates; tests check
        // the size where a save must have left a single one.
        std::vector<FaderRow> found;
        for (const FaderRow& r : ReadRows())
            if (r.type == type && r.name == "Default")
                found.push_back(r);
        return found;
    }

    // As a member it exists before the constructor's body runs and outlives the destructor's body,
    // so both resets happen while the station is still up.
    MixingTestStation station;
};

} // namespace

TEST(DefaultMixTypes, TabsFollowTheElementTypesThatHaveDefaultFades)
{
    // The position in this list is the tab index and the value is the element type. The two part
    // ways after the second entry: type 5 is tab 4, and the last two tabs are type 10 and then
    // type 8, so the order is not numeric.
    const int types[] = {0, 1, 3, 4, 5, 7, 10, 8};
    for (int index = 0; index < DefaultFadeTypeCount; ++index) {
        EXPECT_EQ(DefaultFadeIndex(types[index]), index);
        EXPECT_EQ(DefaultFadeTypes[static_cast<size_t>(index)].Type, types[index]);
    }
    // Types without a tab give -1, which callers must check before using the result as an index.
    // 1024 is among them, although LoadDefaultMix still finds defaults for it by using another
    // type's.
    for (int type : {2, 6, 9, 11, 1024, -1})
        EXPECT_EQ(DefaultFadeIndex(type), -1) << type;
    // The table paths name DefaultFader by its catalogue number.
    EXPECT_EQ(GetTableDescriptor(7)->name, "DefaultFader");
}

// StoreDefaultFadeTab applies two rules while copying a tab into the cache: the fade-out is cut to
// the mix-out, and the abort fade is kept just for the tabs that have one.
TEST(DefaultMixTabs, LeavingATabKeepsItsBlockWithTheFadeOutWithinTheMixOut)
{
    struct Case {
        int index;
        float fadeOut, mixOut, abort;
        float storedFadeOut, storedAbort;
    };
    // In the first case a fade-out of 5 against a mix-out of 3 is stored as 3, while in the second
    // 2 is below 4 and stays. In the third a mix-out of 0 forces the fade-out to 0 and the abort
    // of 0.7 is dropped. In the last, equal values pass unchanged.
    const Case cases[] = {
        {0, 5, 3, 1.5f, 3, 1.5f},   // music keeps its abort fade
        {7, 2, 4, 0.5f, 2, 0.5f},   // fill-ups too
        {4, 1, 0, 0.7f, 0, 0},      // jingles have none
        {6, 2.5f, 2.5f, 2, 2.5f, 0},
    };
    for (const Case& c : cases) {
        TDefaultFaders faders;
        TMixParams edited;
        edited.StartVolume = 40;
        edited.EndVolume = 10;
        edited.Start = 0.3f;
        edited.FadeIn = 0.8f;
        edited.FadeOut = c.fadeOut;
        edited.MixOut = c.mixOut;
        edited.Abort = c.abort;
        edited.NoAutoMix = true;
        edited.Intro = 9;  // not a default: never kept
        StoreDefaultFadeTab(faders, c.index, edited);
        const TMixParams& e = faders.Entries[static_cast<size_t>(c.index)];
        EXPECT_FLOAT_EQ(e.FadeOut, c.storedFadeOut) << c.index;
        EXPECT_FLOAT_EQ(e.MixOut, c.mixOut);
        EXPECT_FLOAT_EQ(e.Abort, c.storedAbort) << c.index;
        EXPECT_EQ(e.StartVolume, 40);
        EXPECT_EQ(e.EndVolume, 10);
        EXPECT_FLOAT_EQ(e.Start, 0.3f);
        EXPECT_FLOAT_EQ(e.FadeIn, 0.8f);
        EXPECT_TRUE(e.NoAutoMix);
        EXPECT_EQ(e.Intro, 0);
    }
}

TEST(DefaultMixDiagrams, FadesAreDrawnToScaleWithASecondTick)
{
    // With 101 x 51 pixels there are 100 steps across and 50 down. At 25 px a second the fade
    // starts at 1 s, x = 25, and ends at 1 + 2 = 3 s, x = 75. Height 0 is full volume, so the
    // start volume of 50 % lies at y = 25.
    TMixParams mix;
    mix.Start = 1;
    mix.FadeIn = 2;
    mix.StartVolume = 50;
    const TFadeDiagram in = FadeInDiagram(mix, 101, 51);  // 4 s of 25 px
    EXPECT_EQ(in.Handles, (std::vector<QPoint>{{25, 25}, {75, 0}}));
    EXPECT_EQ(in.Polygon.size(), 6u);
    EXPECT_EQ(in.Ticks, (std::vector<int>{25, 50, 75, 100}));

    mix.MixOut = 3;
    mix.FadeOut = 5;  // drawn as long as the mix-out
    mix.EndVolume = 0;
    // This side is measured from the right edge, which is why the ticks run from 75 down to 0. The
    // mix-out of 3 s begins at 100 - 3 * 25 = 25 at full volume, and the fade ends at x = 100, y =
    // 50 for an end volume of 0. Unlimited, 5 s would need 125 px and start outside the picture.
    const TFadeDiagram out = FadeOutDiagram(mix, 101, 51);
    EXPECT_EQ(out.Handles, (std::vector<QPoint>{{25, 0}, {100, 50}}));
    EXPECT_EQ(out.Ticks, (std::vector<int>{75, 50, 25, 0}));
}

// A row is taken when its type has a tab and its name is exactly "Default" or empty. The rejected
// rows carry 90 and 9, so a wrongly accepted one would show up in the expectations below.
TEST_F(DefaultMixTest, LoadingTakesTheDefaultRowsOfTheEightTypes)
{
    CreateFaderTable({
        {0, "Default", 20, 30, 0.5, 1.5, 2.5, 2, 1.2, true},
        {5, "", 60, 70, 0.1, 0.2, 0.4, 0.3, 0.9, false},   // named "Default" on the way
        {7, "default", 90, 90, 9, 9, 9, 9, 9, true},        // the name's case counts
        {2, "Default", 90, 90, 9, 9, 9, 9, 9, true},        // block end has no defaults
        {10, "Other", 90, 90, 9, 9, 9, 9, 9, true},
    });
    LoadDefaultFaders();
    ASSERT_TRUE(DefaultFaders.Loaded);
    const TMixParams& music = DefaultFaders.Entries[0];
    EXPECT_EQ(music.StartVolume, 20);
    EXPECT_EQ(music.EndVolume, 30);
    EXPECT_FLOAT_EQ(music.Start, 0.5f);
    EXPECT_FLOAT_EQ(music.FadeIn, 1.5f);
    EXPECT_FLOAT_EQ(music.MixOut, 2.5f);
    EXPECT_FLOAT_EQ(music.FadeOut, 2);
    EXPECT_FLOAT_EQ(music.Abort, 1.2f);
    EXPECT_TRUE(music.NoAutoMix);
    const TMixParams& jingle = DefaultFaders.Entries[static_cast<size_t>(DefaultFadeIndex(etJingle))];
    EXPECT_EQ(jingle.StartVolume, 60);
    EXPECT_FLOAT_EQ(jingle.Abort, 0.9f);
    // Types for which no row qualified stay at zeros; loading does not invent values, and the 1 s
    // abort fade for types without defaults comes from LoadDefaultMix instead.
    for (int type : {etUnderlay, etAdvRoll, etBeginBlock}) {
        const TMixParams& none = DefaultFaders.Entries[static_cast<size_t>(DefaultFadeIndex(type))];
        EXPECT_EQ(none.StartVolume, 0) << type;
        EXPECT_FLOAT_EQ(none.Abort, 0) << type;
    }
    // Loading also writes: the row with the empty name has been renamed in the table, at its old
    // position.
    EXPECT_EQ(ReadRows()[1].name, "Default");
}

TEST_F(DefaultMixTest, ANewElementTakesItsTypesDefaultsAndKeepsItsLength)
{
    CreateFaderTable({
        {10, "Default", 80, 20, 0.2, 0.4, 1.5, 1.0, 0.7, true},
    });
    // These fields are filled beforehand to show that the mix is replaced and not merged: Length
    // survives, while MixIn, Amplification and Liner have no default and must come back empty.
    TMixParams mix;
    mix.Length = 33;
    mix.MixIn = 4;
    mix.Amplification = 3;
    mix.Liner = "L";
    // LoadDefaultMix gets its values through this source. StoredDefaultMix reads the table when
    // the cache is not loaded yet, so no LoadDefaultFaders call is needed first.
    SetDefaultMixSource(StoredDefaultMix);
    LoadDefaultMix(1024, mix);  // the advertising catalogue's spot: the spot's defaults
    EXPECT_TRUE(DefaultFaders.Loaded);
    EXPECT_FLOAT_EQ(mix.Length, 33);
    EXPECT_EQ(mix.StartVolume, 80);
    EXPECT_EQ(mix.EndVolume, 20);
    EXPECT_FLOAT_EQ(mix.Start, 0.2f);
    EXPECT_FLOAT_EQ(mix.FadeIn, 0.4f);
    EXPECT_FLOAT_EQ(mix.MixOut, 1.5f);
    EXPECT_FLOAT_EQ(mix.FadeOut, 1.0f);
    EXPECT_FLOAT_EQ(mix.Abort, 0.7f);
    EXPECT_TRUE(mix.NoAutoMix);
    EXPECT_FLOAT_EQ(mix.MixIn, 0);
    EXPECT_FLOAT_EQ(mix.Amplification, 0);
    EXPECT_TRUE(mix.Liner.empty());
    // A block end has no defaults: zeros with an abort fade of 1 s.
    LoadDefaultMix(etFinishBlock, mix);
    EXPECT_FLOAT_EQ(mix.Length, 33);
    EXPECT_EQ(mix.StartVolume, 0);
    EXPECT_FLOAT_EQ(mix.MixOut, 0);
    EXPECT_FLOAT_EQ(mix.Abort, 1.0f);
}

// With no table, creating an element must still work. LoadDefaultFaders throws in that state, but
// here nothing escapes: the mix gets zeros, keeps its length, and the cache stays marked as not
// loaded.
TEST_F(DefaultMixTest, WithoutATableNewElementsGetZeros)
{
    TMixParams mix;
    mix.Length = 12;
    mix.StartVolume = 50;
    SetDefaultMixSource(StoredDefaultMix);
    LoadDefaultMix(etMusic, mix);
    EXPECT_FALSE(DefaultFaders.Loaded);
    EXPECT_FLOAT_EQ(mix.Length, 12);
    EXPECT_EQ(mix.StartVolume, 0);
}

TEST_F(DefaultMixTest, AMissingTableIsAnErrorAndLeavesTheCacheUnloaded)
{
    // The flag is set first so that the test proves the failed load clears it. If it stayed true,
    // later callers would take the old entries for freshly read ones.
    DefaultFaders.Loaded = true;
    EXPECT_THROW(LoadDefaultFaders(), std::exception);
    EXPECT_FALSE(DefaultFaders.Loaded);

    // From the settings window the editor is not opened: the error is shown instead.
    station.dialogs.clear();
    // The hook is set before the form is built, and the button is then enabled. The click
    // therefore reaches ShowDefaultMixSettings, which finds no table and shows one error box.
    SetDefaultMixEditor(ShowDefaultMixSettings);
    TSetForm form;
    ASSERT_TRUE(form.SBSetDefFader->isEnabled());
    form.SBSetDefFader->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtError);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Базы еще не созданы"), std::string::npos);
}

TEST_F(DefaultMixTest, WithoutAnEditorTheSettingsButtonIsDisabled)
{
    TSetForm form;
    EXPECT_FALSE(form.SBSetDefFader->isEnabled());
}

// Covers the whole cycle of load, edit, save and reload. The level columns share the row with the
// fades but are not part of DefaultFaders, so a save must update the rows in place to keep them.
TEST_F(DefaultMixTest, SavingWritesOneDefaultRowPerTypeAndKeepsTheLevelColumns)
{
    CreateFaderTable({
        {0, "Default", 20, 30, 0.5, 1.5, 2.5, 2, 1.2, true, -300, -1200, true},
        {5, "Other", 1, 2, 3, 4, 5, 6, 7, true, -5, -6, false},
        {0, "Default", 99, 99, 9, 9, 9, 9, 9, false, -1, -1, false},  // a second one goes
    });
    LoadDefaultFaders();
    // This copy is the state as read and must be taken before the edits. WriteDefaultFaders
    // compares the edited cache with it to find out what changed here and what another office
    // changed.
    const TDefaultFaders read = DefaultFaders;
    // The values differ per tab, so rows stored under the wrong type would be noticed. The
    // fade-out of 1.5 stays below the smallest mix-out of 2.5, so the limit plays no part.
    for (size_t i = 0; i < DefaultFaders.Entries.size(); ++i) {
        TMixParams& e = DefaultFaders.Entries[i];
        e.StartVolume = static_cast<int>(i) * 10;
        e.EndVolume = 100 - static_cast<int>(i) * 10;
        e.Start = 0.1f * static_cast<float>(i);
        e.FadeIn = 0.5f;
        e.MixOut = 2.5f + static_cast<float>(i);
        e.FadeOut = 1.5f;
        e.Abort = 0.25f;
        e.NoAutoMix = i % 2 == 1;
    }
    const TDefaultFaders saved = DefaultFaders;
    EXPECT_TRUE(WriteDefaultFaders(read, TRowWrite::Check).saved);
    // A successful save drops the cache, so the next use reads the table again and sees what is
    // really stored.
    EXPECT_FALSE(DefaultFaders.Loaded);

    for (const TDefaultFadeType& type : DefaultFadeTypes)
        EXPECT_EQ(DefaultRows(type.Type).size(), 1u) << type.Type;
    const FaderRow music = DefaultRows(0).at(0);
    EXPECT_EQ(music.hPeak, -300);
    EXPECT_EQ(music.hRms, -1200);
    EXPECT_TRUE(music.rms);
    EXPECT_EQ(DefaultRows(etAdvRoll).at(0).hRms, -800);  // a new row gets the catalogue default
    const std::vector<FaderRow> rows = ReadRows();
    // Of the three rows at the start the second "Default" of type 0 goes, and the seven types
    // without a "Default" row get one: 3 - 1 + 7 = 9. The row named "Other" is left as it was,
    // even though its type has defaults.
    EXPECT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[1].name, "Other");
    EXPECT_EQ(rows[1].startVol, 1);

    // Reloading compares the table with the edited values. The abort of 0.25 comes back for each
    // tab, jingles included: dropping it is the work of StoreDefaultFadeTab, not of the write.
    LoadDefaultFaders();
    for (size_t i = 0; i < DefaultFaders.Entries.size(); ++i) {
        const TMixParams& a = DefaultFaders.Entries[i];
        const TMixParams& b = saved.Entries[i];
        EXPECT_EQ(a.StartVolume, b.StartVolume) << i;
        EXPECT_EQ(a.EndVolume, b.EndVolume) << i;
        EXPECT_FLOAT_EQ(a.Start, b.Start) << i;
        EXPECT_FLOAT_EQ(a.FadeIn, b.FadeIn) << i;
        EXPECT_FLOAT_EQ(a.MixOut, b.MixOut) << i;
        EXPECT_FLOAT_EQ(a.FadeOut, b.FadeOut) << i;
        EXPECT_FLOAT_EQ(a.Abort, b.Abort) << i;
        EXPECT_EQ(a.NoAutoMix, b.NoAutoMix) << i;
    }
}

TEST_F(DefaultMixTest, TheSettingsWindowOpensTheEditorWhichSavesTheEdits)
{
    CreateFaderTable({{0, "Default", 20, 30, 0.5, 1.5, 2.5, 2, 1.2, false, -300, -1200, true}});
    SetDefaultMixEditor(ShowDefaultMixSettings);
    TSetForm settings;
    station.dialogs.clear();
    // The callback runs inside the window's modal loop, in place of a user. Its return value is
    // the form's own result, so mrOk below shows that the save closed the window and was not made
    // up by the test.
    station.dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = dynamic_cast<TFr_DefaultMix&>(dialog);
        EXPECT_EQ(form.windowTitle().toStdString(), "Настройки фейдов по умолчанию");
        EXPECT_EQ(form.SEStartVol->value(), 20);
        EXPECT_FALSE(form.GBAbort->isHidden());
        form.SEStartVol->setValue(35);
        // The fade-out is still 2 from the row, so this mix-out of 1.0 makes it too long; leaving
        // the tab must cut it to 1.0.
        form.SEMixOut->setValue(1.0);

        form.TC->setCurrentIndex(DefaultFadeIndex(etJingle));  // the music tab is kept
        EXPECT_TRUE(form.GBAbort->isHidden());
        EXPECT_EQ(form.SEStartVol->value(), 0);
        form.SEEndVol->setValue(55);
        // The mix-out goes first because the fade-out box is held to it: 3.0 entered against 2.0
        // ends as 2.0.
        form.SEMixOut->setValue(2.0);
        form.SEFadeOut->setValue(3.0);  // lowered to the mix-out
        EXPECT_DOUBLE_EQ(form.SEFadeOut->value(), 2.0);
        EXPECT_EQ(form.SBAutoMix->text().toStdString(), "Автомикс включен");
        form.SBAutoMix->click();
        EXPECT_EQ(form.SBAutoMix->text().toStdString(), "Автомикс выключен");
        EXPECT_FALSE(form.grab().isNull());  // the owner-drawn tabs and the diagrams paint
        form.BtnSave->click();
        return static_cast<TModalResult>(form.result());
    });
    settings.SBSetDefFader->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].answer, mrOk);

    const FaderRow music = DefaultRows(etMusic).at(0);
    EXPECT_EQ(music.startVol, 35);
    EXPECT_DOUBLE_EQ(music.mixOut, 1.0);
    EXPECT_DOUBLE_EQ(music.fadeOut, 1.0);  // kept within the mix-out on leaving the tab
    // The value passed through a float on its way from the table and back, and 1.2f is not equal
    // to the double 1.2, so it is compared as a float.
    EXPECT_FLOAT_EQ(static_cast<float>(music.abort), 1.2f);
    EXPECT_EQ(music.hRms, -1200);
    const FaderRow jingle = DefaultRows(etJingle).at(0);
    EXPECT_EQ(jingle.endVol, 55);
    EXPECT_DOUBLE_EQ(jingle.fadeOut, 2.0);
    EXPECT_TRUE(jingle.noAutoMix);
    EXPECT_FALSE(DefaultFaders.Loaded);
}

// Office A has the default fades open when office B saves them: B's change to the jingles'
// row stays beside A's change to the songs' row; a value both changed is told, naming the tab
// and both values, and nothing is written: "Перечитать" shows B's value in the window, which
// the next save keeps, "Записать" writes A's.
TEST_F(DefaultMixTest, AnotherOfficesDefaultFadesSurviveOrAreTold)
{
    struct Case {
        const char* name;
        int otherType;
        TModalResult answer;  // mrNone: nothing asked
        int musicStartVol;    // stored in the end
    };
    // In the first case the offices changed different rows, so both changes are merged without a
    // question. In the others B stored 50 where A typed 35: mrNo ends with 50, mrYes with 35.
    const Case cases[] = {{"jingles", etJingle, mrNone, 35},
                          {"songs, re-read", etMusic, mrNo, 50},
                          {"songs, written", etMusic, mrYes, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateFaderTable({{0, "Default", 20, 30, 0.5, 1.5, 2.5, 2, 1.2, false, -300, -1200, true},
                          {etJingle, "Default", 10, 90, 0, 0, 1, 0.5, 0, false}});
        // Without this reset and the clear() below it, the window could start from the previous
        // pass's values and the counts of asked questions would add up over the cases.
        DefaultFaders = TDefaultFaders{};
        station.dialogs.clear();
        station.dialogs.AnswerForm([&](QDialog& dialog) {
            auto& form = dynamic_cast<TFr_DefaultMix&>(dialog);
            // B needs a process of its own, because within this one it would share DefaultFaders
            // with the open window. It saves after the window has read its values, which is what
            // makes A's copy stale.
            EXPECT_TRUE(RunInChildProcess([&] {
                LoadDefaultFaders();
                const TDefaultFaders read = DefaultFaders;
                DefaultFaders.Entries[static_cast<size_t>(DefaultFadeIndex(c.otherType))]
                    .StartVolume = c.otherType == etJingle ? 40 : 50;
                return WriteDefaultFaders(read, TRowWrite::Check).saved;
            }));
            form.SEStartVol->setValue(35);
            // The answer is queued before the click, since the question comes up and must be
            // answered while click() is still running.
            if (c.answer != mrNone)
                station.dialogs.Answer(c.answer);
            form.BtnSave->click();
            if (c.answer == mrNo) {
                EXPECT_EQ(form.result(), 0) << "the window stays open";
                EXPECT_EQ(form.SEStartVol->value(), 50);
                EXPECT_EQ(DefaultRows(etMusic).at(0).startVol, 50);
                // No second answer is queued: after the re-read, B's 50 is both the value shown
                // and the state compared with, so this save has nothing to ask.
                form.BtnSave->click();
            }
            return static_cast<TModalResult>(form.result());
        });
        ShowDefaultMixSettings();
        const auto& asked = station.dialogs.asked();
        // The window counts as one entry, and a question as another. Entries are added when they
        // are answered, so the question is at 0 and the window that asked it comes last.
        ASSERT_EQ(asked.size(), c.answer == mrNone ? 1u : 2u);
        EXPECT_EQ(asked.back().answer, mrOk);
        if (c.answer != mrNone) {
            EXPECT_NE(asked[0].message.text.find("Песни, Фейд начала, Громкость (%): сохранено "
                                                 "«50», у вас «35»"),
                      std::string::npos)
                << asked[0].message.text;
        }
        EXPECT_EQ(DefaultRows(etMusic).at(0).startVol, c.musicStartVol);
        // A's window still held the jingles' old 10. That B's 40 is kept shows that a save does
        // not write back values A never changed.
        EXPECT_EQ(DefaultRows(etJingle).at(0).startVol, c.otherType == etJingle ? 40 : 10);
        EXPECT_EQ(DefaultRows(etMusic).at(0).endVol, 30);
    }
}

// Office B saves the songs' start volume 50 after office A opened the default fades; A types 35
// and saves; while A's question is up, B saves 60. "Записать" writes nothing over B's new value,
// which A was never shown: A is asked again, shown it, and only that answer writes A's.
TEST_F(DefaultMixTest, AFadeSavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    CreateFaderTable({{0, "Default", 20, 30, 0.5, 1.5, 2.5, 2, 1.2, false, -300, -1200, true}});
    DefaultFaders = TDefaultFaders{};
    // Saves as B would, reading the table afresh each time. The second call therefore starts from
    // 50, sees no conflict of its own and stores 60.
    const auto otherOfficeSaves = [](int startVolume) {
        return RunInChildProcess([startVolume] {
            LoadDefaultFaders();
            const TDefaultFaders read = DefaultFaders;
            DefaultFaders.Entries[static_cast<size_t>(DefaultFadeIndex(etMusic))].StartVolume =
                startVolume;
            return WriteDefaultFaders(read, TRowWrite::Check).saved;
        });
    };
    station.dialogs.clear();
    station.dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = dynamic_cast<TFr_DefaultMix&>(dialog);
        EXPECT_TRUE(otherOfficeSaves(50));
        form.SEStartVol->setValue(35);
        // The callback runs while the question is up, before mrYes takes effect. That answer
        // agreed to replace 50, and the table holds 60 by then, so it no longer counts and the
        // second queued answer is used.
        station.dialogs.Answer(mrYes, [&] { EXPECT_TRUE(otherOfficeSaves(60)); });
        station.dialogs.Answer(mrYes, [&] {
            EXPECT_EQ(DefaultRows(etMusic).at(0).startVol, 60) << "nothing written meanwhile";
        });
        form.BtnSave->click();
        return static_cast<TModalResult>(form.result());
    });
    ShowDefaultMixSettings();
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 3u) << "two questions, and the window";
    EXPECT_EQ(asked.back().answer, mrOk);
    for (const auto& [i, stored] : {std::pair{0, "50"}, std::pair{1, "60"}})
        EXPECT_NE(asked[static_cast<size_t>(i)].message.text.find(
                      "Песни, Фейд начала, Громкость (%): сохранено «" + std::string(stored) +
                      "», у вас «35»"),
                  std::string::npos)
            << asked[static_cast<size_t>(i)].message.text;
    EXPECT_EQ(DefaultRows(etMusic).at(0).startVol, 35);
}

TEST_F(DefaultMixTest, CancelWritesNothing)
{
    CreateFaderTable({{0, "Default", 20, 30, 0.5, 1.5, 2.5, 2, 1.2, false}});
    station.dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = dynamic_cast<TFr_DefaultMix&>(dialog);
        form.SEStartVol->setValue(35);
        form.TC->setCurrentIndex(1);  // the edit reaches the cache
        EXPECT_EQ(DefaultFaders.Entries[0].StartVolume, 35);
        form.BtnCancel->click();
        return static_cast<TModalResult>(form.result());
    });
    // The cache starts empty, so opening the window loads it. After cancelling there is still one
    // row, though the window has a tab for each of the eight types.
    ShowDefaultMixSettings();
    EXPECT_EQ(ReadRows().size(), 1u);
    EXPECT_EQ(DefaultRows(etMusic).at(0).startVol, 20);
    EXPECT_TRUE(DefaultFaders.Loaded);
    EXPECT_EQ(DefaultFaders.Entries[0].StartVolume, 20);  // cancelled edits do not go on working
}

TEST_F(DefaultMixTest, ASaveThatFailsIsReportedAndKeepsTheWindowOpen)
{
    CreateFaderTable({{0, "Default", 20, 30, 0.5, 1.5, 2.5, 2, 1.2, false}});
    // The table path is in the program's stored form and has to be resolved before the file can be
    // deleted from disk.
    const std::filesystem::path file = ResolveStoredPath(DefaultFaderTablePath());
    bool stayedOpen = false;
    station.dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = dynamic_cast<TFr_DefaultMix&>(dialog);
        // The file goes only once the window is open. Removed earlier, it would make the load fail
        // and the window would not appear at all.
        std::filesystem::remove(file);
        station.dialogs.Answer(mrOk);  // the error box
        form.BtnSave->click();
        // mrNone means the window was not closed by the failed save, so the edits are still there
        // to be tried again. Cancel then ends the window.
        stayedOpen = form.result() == mrNone;
        form.BtnCancel->click();
        return static_cast<TModalResult>(form.result());
    });
    ShowDefaultMixSettings();
    EXPECT_TRUE(stayedOpen);
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 2u);  // the error box, recorded before the form that asked it
    EXPECT_EQ(asked[0].message.type, mtError);
    EXPECT_NE(asked[0].message.text.find("не сохранены"), std::string::npos);
}

TEST_F(DefaultMixTest, LevelDefaultsLiveInTheTypesDefaultRowBesideItsFades)
{
    // Unlike LoadDefaultFaders, these two do not throw without a table: reading gives an empty
    // optional and storing returns false.
    EXPECT_FALSE(ReadLevelDefaults(0));  // no table yet
    EXPECT_FALSE(StoreLevelDefaults(0, {-100, -900, true}));

    // The "Other" row comes first on purpose: a search by type alone would stop there and return
    // -50 instead of -300.
    CreateFaderTable({{0, "Other", 10, 10, 0, 0, 0, 0, 0, false, -50, -50, false},
                      {0, "Default", 80, 70, 1, 2, 3, 1.5, 0.5, true, -300, -1200, true}});
    const std::optional<TLevelDefaults> read = ReadLevelDefaults(0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->PeakLevel, -300);
    EXPECT_EQ(read->RmsLevel, -1200);
    EXPECT_TRUE(read->RmsMode);
    EXPECT_FALSE(ReadLevelDefaults(5));

    // Without the mode the RMS flag stays; the fades of the row stay in every case.
    ASSERT_TRUE(StoreLevelDefaults(0, {-150, -1000, false}, false));
    std::vector<FaderRow> rows = DefaultRows(0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].hPeak, -150);
    EXPECT_EQ(rows[0].hRms, -1000);
    EXPECT_TRUE(rows[0].rms);
    EXPECT_EQ(rows[0].startVol, 80);
    EXPECT_DOUBLE_EQ(rows[0].mixOut, 3);
    EXPECT_EQ(ReadRows()[0].hPeak, -50);  // another name is not the type's default

    // A type without a "Default" row gets one.
    ASSERT_TRUE(StoreLevelDefaults(5, {-200, -700, true}));
    rows = DefaultRows(5);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].hPeak, -200);
    EXPECT_EQ(rows[0].hRms, -700);
    EXPECT_TRUE(rows[0].rms);

    // Saving the default fades afterwards keeps the levels.
    LoadDefaultFaders();
    // The snapshot is taken after both level writes, and only the start volume is changed, so a
    // level that differs afterwards can only have been touched by the save of the fades.
    const TDefaultFaders asRead = DefaultFaders;
    DefaultFaders.Entries[0].StartVolume = 70;
    EXPECT_TRUE(WriteDefaultFaders(asRead, TRowWrite::Check).saved);
    EXPECT_EQ(DefaultRows(0).at(0).startVol, 70);
    EXPECT_EQ(DefaultRows(5).at(0).hPeak, -200);
    EXPECT_EQ(DefaultRows(0).at(0).hRms, -1000);
}

TEST_F(DefaultMixTest, RmsBlockSizeIsAMultipleOfFiveWithinItsRange)
{
    EXPECT_EQ(ReadRmsBlockSize(), 30);
    // The first number is written, the second read back: 47 becomes 45, 3 and -10 are raised to
    // the minimum of 5, and 500 is lowered to the maximum of 150.
    const std::pair<int, int> cases[] = {{45, 45}, {47, 45}, {3, 5}, {-10, 5}, {500, 150}};
    for (const auto& [written, read] : cases) {
        WriteRmsBlockSize(written);
        EXPECT_EQ(ReadRmsBlockSize(), read) << written;
    }
    // This goes round WriteRmsBlockSize and puts 72 into the ini file directly, so reading has to
    // bring a value to a multiple of five as well. The first read, with nothing written, gives 30.
    station.WriteStationIni("Demo.ini", false, "RMSSize=72\n");
    EXPECT_EQ(ReadRmsBlockSize(), 70);
}

namespace {

// The default fades' editor with the language file the system ships, and with none.
class DefaultMixLanguage : public DefaultMixTest, public testing::WithParamInterface<bool> {
protected:
    // As a member of the derived class it is set up after the station and before the test body, so
    // the language is in place when the window builds its tabs.
    ShippedLanguage language{"ZMOffice", GetParam()};
};

}  // namespace

TEST_P(DefaultMixLanguage, TheVoiceTrackTabSpeaksTheLanguage)
{
    // The table may be empty but must exist, because without one an error box would appear instead
    // of the window.
    CreateFaderTable({});
    std::string shown;
    station.dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = dynamic_cast<TFr_DefaultMix&>(dialog);
        shown = form.TC->tabText(DefaultFadeIndex(etVoiceTrack)).toStdString();
        return mrCancel;
    });
    ShowDefaultMixSettings();
    // Without a language file the tab falls back to the built-in text "VoiceTrack".
    EXPECT_EQ(shown, GetParam() ? "Войс-треки" : "VoiceTrack");
}

INSTANTIATE_TEST_SUITE_P(ShippedOrNone, DefaultMixLanguage, testing::Bool());
