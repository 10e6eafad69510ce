/*
 * Exercises TGroupBase on real tables and tone files: the folder scan, group counts, unique names,
 * adding files, cell colours, progress, sound edits, use checks and deletion. Each test builds its
 * own BaseStation, puts rows or files into it, makes a base from a kind and then reads the outcome
 * through the base or straight from the tables. The base works on whatever its Group field names,
 * so the tests set Group before adding, reading or deleting elements, and change it to see the
 * same data from another group.
 */
#include "office/minilists/GroupBases.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>

#include "office/minilists/MinilistTestStation.h"
#include "platform/audio/ToneFiles.h"
#include "platform/testing/LockingChild.h"
#include "shared/Engine.h"
#include "shared/audio/MixShapes.h"
#include "shared/media/FileInfo.h"

namespace {

// Files and table rows are made separately, so a test can have a roll without its file or a file
// that belongs to no group.
struct BaseStation : MinilistTestStation {
    std::filesystem::path Tone(const std::string& relative, double seconds = 1.0)
    {
        // The relative name may hold subfolders such as "news/a.wav", which is why the parent
        // folder is created first.
        const std::filesystem::path file = home.path() / "info" / relative;
        std::filesystem::create_directories(file.parent_path());
        ToneParams tone;
        tone.seconds = seconds;
        // An empty string means the file was written. A fatal ASSERT cannot stand here, because it
        // returns void and this method returns a path.
        EXPECT_EQ(WriteToneFile(file, tone), "");
        return file;
    }
    static void AddInfo(const std::string& group, const std::string& name, const std::string& path)
    {
        AddElement(kInfoRollsTable, group, name, 30, 0, 0, path);
    }
};

// Keeps the order of the elements, so comparing the names also checks the sorting.
std::vector<std::string> Names(const std::vector<TBaseElement>& elements)
{
    std::vector<std::string> names;
    for (const TBaseElement& e : elements)
        names.push_back(e.Name);
    return names;
}

}  // namespace

// Three of the files written here are listed; the text file and the tone in the dot folder are
// not.
TEST(GroupBases, TheScanTellsEachFileItsGroupTheCurrentOneFirst)
{
    BaseStation station;
    station.Tone("news/a.wav");
    station.Tone("b.wav");
    station.Tone("c.wav");
    std::ofstream(station.home.path() / "info" / "notes.txt") << "not audio";
    station.Tone(".hidden/d.wav");
    // The same file belongs to two groups, Weather being written first. That makes the answer
    // depend on the current group, which is what the later checks compare.
    station.AddInfo("Weather", "A", "\\NEWS\\A.WAV");
    station.AddInfo("News", "A-1", "\\NEWS\\A.WAV");
    station.AddInfo("News", "B", "\\B.WAV");
    // A row whose file is not in the folder adds nothing to Files: the list comes from the disk
    // and the table only supplies the groups.
    station.AddInfo("News", "Gone", "\\ELSEWHERE\\GONE.WAV");
    TGroupBase base(InfoRollBaseKind);
    base.ScanFiles();
    ASSERT_EQ(base.Files.size(), 3u);
    // Paths come back sorted, in upper case and without a leading backslash, though the files were
    // written in lower case.
    EXPECT_EQ(base.Files[0].Path, "B.WAV");
    EXPECT_EQ(base.Files[0].Group, "News");
    EXPECT_EQ(base.Files[1].Path, "C.WAV");
    EXPECT_EQ(base.Files[1].Group, "");
    EXPECT_EQ(base.Files[2].Path, "NEWS\\A.WAV");
    EXPECT_EQ(base.Files[2].Group, "Weather") << "the first group read";
    // AssignGroups matches the files already listed against the new group; no second scan is
    // needed.
    base.Group = "News";
    base.AssignGroups();
    EXPECT_EQ(base.Files[2].Group, "News") << "the current group wins";

    // Below a subfolder only its files are listed, still with their groups.
    EXPECT_EQ(base.ChooseSubFolder((station.home.path() / "INFO" / "News").string()), "");
    // The folder was given as "INFO/News" while the disk has "info/news". The match ignores case,
    // and the result is kept in upper case with a backslash at both ends.
    EXPECT_EQ(base.SubFolder, "\\NEWS\\");
    ASSERT_EQ(base.Files.size(), 1u);
    EXPECT_EQ(base.Files[0].Path, "A.WAV");
    EXPECT_EQ(base.Files[0].Group, "News");
    // The subfolder "\NEWS\" and the listed "A.WAV" join into the form in which the rows keep
    // their paths.
    EXPECT_EQ(base.RelativePath(base.Files[0]), "\\NEWS\\A.WAV");
    // The station's home lies above the info folder, so it is refused with a message and the
    // earlier subfolder stays in force.
    const std::string refused = base.ChooseSubFolder(station.home.path().string());
    EXPECT_EQ(refused.rfind("Нельзя выбрать папку выше ", 0), 0u) << refused;
    EXPECT_EQ(base.SubFolder, "\\NEWS\\");
}

// Compares the counts before and after the repair, then the two sort orders of a group's elements.
TEST(GroupBases, GroupsCountTheirElementsAndTheRepairGivesDefault)
{
    BaseStation station;
    station.AddElement(kInfoRollsTable, "News", "Rain", 30, 2, 3);
    station.AddElement(kInfoRollsTable, "News", "Fog", 10);
    station.AddElement(kInfoRollsTable, "", "Lost", 10);
    station.AddElement(kInfoRollsTable, "News", "", 10);
    TGroupBase base(InfoRollBaseKind);
    auto groups = base.Groups();
    ASSERT_EQ(groups.size(), 1u) << "an empty group name is counted nowhere";
    // Rain, Fog and the nameless row make 3. After the repair the nameless row no longer counts in
    // News, which leaves 2, while Lost appears under Default.
    EXPECT_EQ(groups[0].Count, 3);
    base.FixMissGroup();
    groups = base.Groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].Name, "Default");
    EXPECT_EQ(groups[1].Count, 2);
    base.Group = "News";
    EXPECT_EQ(Names(base.Elements(0, false)), (std::vector<std::string>{"Fog", "Rain"}));
    EXPECT_EQ(Names(base.Elements(1, true)), (std::vector<std::string>{"Rain", "Fog"}));
    // NetLength is in days, so it is multiplied by 86400 to get seconds. Rain was added with 30, 2
    // and 3, and 30 - 2 - 3 = 25.
    EXPECT_NEAR(base.Elements(1, true)[0].NetLength * 86400, 25, 1e-3);
}

// UniqueName changes the name in place and returns false when the current group already holds the
// file.
TEST(GroupBases, UniqueNamesFollowTheBase)
{
    BaseStation station;
    station.AddInfo("Weather", "Rain", "\\RAIN.WAV");
    station.AddInfo("Weather", "Rain-1", "\\OLD.WAV");
    TGroupBase info(InfoRollBaseKind);
    info.Group = "News";
    std::string name = "Rain";
    // The file is in Weather, not in News, so it may be added. "Rain" and "Rain-1" are taken,
    // which makes "Rain-2" the first free name.
    EXPECT_TRUE(info.UniqueName(name, "\\rain.wav"));
    EXPECT_EQ(name, "Rain-2") << "information roll names are unique in the whole table";
    info.Group = "Weather";
    name = "Rain";
    // Only the group differs from the first call. The path matches "\RAIN.WAV" in spite of its
    // case.
    EXPECT_FALSE(info.UniqueName(name, "\\rain.wav")) << "the file is in the group already";

    const std::string long64(64, 'x');
    info.Group = "News";
    name = long64;
    EXPECT_TRUE(info.UniqueName(name, "\\LONG.WAV"));
    // Names are cut to 63 characters: 64 go in and 63 come out.
    EXPECT_EQ(name, std::string(63, 'x'));

    TGroupBase sting(BeatBaseKinds[0]);
    station.AddElement(kAdvStartsTable, "Morning", "Gong", 3);
    sting.Group = "Evening";
    // The surrounding spaces must go, or " Gong " would pass as a different name from "Gong".
    name = " Gong ";
    EXPECT_TRUE(sting.UniqueName(name, "\\GONG.WAV"));
    EXPECT_EQ(name, "Gong") << "a sting name is unique within its group only";
    sting.Group = "Morning";
    name = "Gong";
    EXPECT_TRUE(sting.UniqueName(name, "\\GONG2.WAV"));
    EXPECT_EQ(name, "Gong-1");
}

// ONE has no side-car and has to be measured; TWO has one, whose mix values must reach the table.
TEST(GroupBases, AddingFilesMeasuresThemAndTakesTheirSideCars)
{
    BaseStation station;
    station.Tone("one.wav", 2.0);
    station.Tone("two.wav", 1.0);
    TMediaFileRec sidecar;
    sidecar.Path = "\\TWO.WAV";
    sidecar.Title = "Two";
    sidecar.Mix.Length = 1;
    sidecar.Mix.FadeOut = 0.5f;
    sidecar.Mix.MixOut = 0.5f;
    ASSERT_TRUE(SaveFileInfo(OfficeSettings.Blocks, sidecar));
    TGroupBase base(InfoRollBaseKind);
    base.Group = "News";
    // The null shape leaves out the automatic choice of mix points, so the values checked below
    // come from measuring or from the side-car.
    const TBaseAddResult added =
        base.AddFiles({"\\ONE.WAV", "\\TWO.WAV", "\\MISSING.WAV"}, nullptr);
    EXPECT_EQ(added.Added, 2) << "a missing file of several is skipped";
    EXPECT_EQ(added.Error, "");
    TMediaFileRec one;
    ASSERT_TRUE(base.ReadElement("ONE", one));
    EXPECT_NEAR(one.Mix.Length, 2.0, 0.05);
    // ReadElement gives the full path, not the relative one that was added. Both sides are put in
    // upper case because the file on disk is named in lower case.
    EXPECT_EQ(AnsiUpperCase(one.Path.str()),
              AnsiUpperCase((station.home.path() / "info" / "ONE.WAV").string()));
    TMediaFileRec two;
    ASSERT_TRUE(base.ReadElement("TWO", two));
    EXPECT_NEAR(two.Mix.MixOut, 0.5, 0.01) << "the side-car's sound";
    EXPECT_EQ(base.AddFiles({"\\ONE.WAV"}, nullptr).Added, 0) << "the same file twice";
    const TBaseAddResult missing = base.AddFiles({"\\MISSING.WAV"}, nullptr);
    EXPECT_NE(missing.Error, "") << "one file that cannot be measured says so";

    // A sting already in the group is named when it is the only file added.
    station.Tone("gong.wav", 1.0);
    TGroupBase sting(BeatBaseKinds[0]);
    // The sting base is pointed at the folder where Tone writes, so that it finds gong.wav.
    sting.Folder = OfficeSettings.Blocks;
    sting.Group = "Morning";
    EXPECT_EQ(sting.AddFiles({"\\GONG.WAV"}, nullptr).Added, 1);
    EXPECT_EQ(sting.AddFiles({"\\GONG.WAV"}, nullptr).Error,
              "Файл уже есть в группе под именем GONG");
    // With two files the one already present is passed over without a message, since the other can
    // still be added.
    EXPECT_EQ(sting.AddFiles({"\\GONG.WAV", "\\ONE.WAV"}, nullptr).Error, "");
}

// Runs one table of cases over both kinds of base. In the information-roll base the selection
// changes the colours; in the sting base it does not, and the current group is the same green
// darkened by 0.9.
TEST(GroupBases, TheGroupCellTellsTheFilesGroupByColour)
{
    BaseStation station;
    TGroupBase info(InfoRollBaseKind);
    info.Group = "News";
    TGroupBase sting(BeatBaseKinds[2]);
    sting.Group = "News";
    // A file of no group has an empty group name and -1 as its type; such a cell keeps the plain
    // paint.
    const TBaseFile none{"A.WAV", 0, "", -1};
    const TBaseFile current{"B.WAV", 0, "News", etAddition};
    const TBaseFile other{"C.WAV", 0, "Sport", etAddition};
    const TBaseCellPaint plain;
    const struct {
        const TGroupBase& base;
        const TBaseFile& file;
        bool selected;
        TBaseCellPaint paint;
    } cases[] = {
        {info, none, false, plain},
        {info, none, true, plain},
        {info, other, false, {false, 0xE0E0E0, clDefault, 0.9}},
        {info, current, false, {false, 0x80FFFF, clDefault, 0.9}},
        {info, other, true, {false, 0x808080, clWhite, 0}},
        {info, current, true, {false, 0x008080, clDefault, 0.9}},
        {sting, none, true, plain},
        {sting, other, false, {false, 0xC0FFC0, clDefault, 0.95}},
        {sting, other, true, {false, 0xC0FFC0, clDefault, 0.95}},
        {sting, current, false, {false, ScaleColor(0xC0FFC0, 0.9), clDefault, 0.95}},
        {sting, current, true, {false, ScaleColor(0xC0FFC0, 0.9), clDefault, 0.95}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.base.GroupCellPaint(c.file, c.selected), c.paint)
            << c.file.Path << (c.selected ? " selected" : "") << " in " << c.base.Kind().Caption;
}

TEST(GroupBases, BulkOperationsShowTheirProgressAndEndIt)
{
    BaseStation station;
    station.Tone("one.wav", 2.0);
    station.Tone("two.wav", 2.0);
    TGroupBase base(InfoRollBaseKind);
    base.Group = "News";
    std::vector<std::pair<std::string, int>> shown;
    // The percentage is cut to a whole number so that the recorded pairs can be compared exactly.
    base.OnProgress = [&shown](const std::string& text, float percent) {
        shown.emplace_back(text, static_cast<int>(percent));
    };
    // Passing a shape turns on the automatic choice, the slow step that reports progress. The
    // first of two files shows 0 and the second 50; the pair of empty text and -1 marks the end.
    const TMixShape shape = ParseMixShape(DefaultMixShapeText);
    EXPECT_EQ(base.AddFiles({"\\ONE.WAV", "\\TWO.WAV"}, &shape).Added, 2);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{{"ONE", 0}, {"TWO", 50}, {"", -1}}));

    // Without the automatic choice nothing is slow enough to show, but the end is still told.
    shown.clear();
    base.Group = "Sport";
    EXPECT_EQ(base.AddFiles({"\\ONE.WAV"}, nullptr).Added, 1);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{{"", -1}}));

    shown.clear();
    base.Group = "News";
    // The callback returns false, yet progress is still shown. ONE, first of three names, gives 0
    // and TWO, the last, gives 100.
    base.ApplySound({"ONE", "Gone", "TWO"}, [](TMediaFileRec&) { return false; });
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{{"ONE", 0}, {"TWO", 100}, {"", -1}}))
        << "an element not found shows nothing";
}

TEST(GroupBases, WritingAnElementKeepsItsSound)
{
    BaseStation station;
    station.AddInfo("News", "Rain", "\\RAIN.WAV");
    TGroupBase base(InfoRollBaseKind);
    base.Group = "News";
    TMediaFileRec rain;
    ASSERT_TRUE(base.ReadElement("Rain", rain));
    rain.Mix.MixOut = 2;
    rain.Mix.FadeOut = 1;
    rain.Mix.Amplification = -1.5f;
    EXPECT_TRUE(base.WriteElement(rain));
    TMediaFileRec again;
    ASSERT_TRUE(base.ReadElement("Rain", again));
    EXPECT_NEAR(again.Mix.MixOut, 2, 0.01);
    EXPECT_NEAR(again.Mix.Amplification, -1.5, 0.01);
    // The result counts Rain alone. Snow is not in the group, and the read below proves that it
    // was not created.
    EXPECT_EQ(base.ApplySound({"Rain", "Snow"},
                              [](TMediaFileRec& e) {
                                  e.Mix.NoAutoMix = true;
                                  return true;
                              }),
              1);
    TMediaFileRec snow;
    EXPECT_FALSE(base.ReadElement("Snow", snow));
    // Rain's file was never there.
    EXPECT_NE(TGroupBase::MissingFile(again).find("Файл ролика Rain не найден"), std::string::npos);
    // The same record now gives no message: the disk is looked at on each call and nothing is
    // remembered.
    station.Tone("RAIN.WAV");
    EXPECT_EQ(TGroupBase::MissingFile(again), "");
}

TEST(GroupBases, UseChecksKeepRollsAndGroupsThatAreNamed)
{
    BaseStation station;
    const double today = EncodeDate(2026, 3, 16);
    // Rain is named by both the schedule and a minilist's content, Fog by content only, so the two
    // warnings can be told apart. The time 0.5 is half a day and prints as 12:00:00.
    station.AddSchedule("Morning", today, 0.5, "Rain", etInfoRoll);
    station.AddContent("Morning", 0, "Rain", etInfoRoll);
    station.AddContent("Evening", 0, "Fog", etInfoRoll);
    TGroupBase base(InfoRollBaseKind);
    EXPECT_EQ(base.RollUseWarning("Rain"),
              "Ролик Rain используется в минилисте Morning\rпо расписанию 16.03.2026 12:00:00")
        << "the schedule check comes first";
    EXPECT_EQ(base.RollUseWarning("Fog"), "Ролик Fog используется в минилисте Evening");
    EXPECT_EQ(base.RollUseWarning("Sun"), "");

    // The template names the group only in FEnd2G, and that alone must be enough for the warning.
    station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Day"))},
                                    {"FEnd2G", SqlValue(std::string("Bells"))}});
    TGroupBase ends(BeatBaseKinds[1]);
    ends.Group = "Bells";
    EXPECT_EQ(ends.GroupUseWarning(), "Группа используется в шаблоне рекламы \"Day\"");
    TGroupBase adds(BeatBaseKinds[2]);
    adds.Group = "Bells";
    EXPECT_EQ(adds.GroupUseWarning(), "") << "fill-ups are not checked";
}

// Gong exists in two groups, which shows that deletion goes by group and name together.
TEST(GroupBases, DeletingSeveralElementsIsAllOrNothing)
{
    ShortLockWait wait;
    BaseStation station;
    station.AddElement(kAdvStartsTable, "Morning", "Gong", 3);
    station.AddElement(kAdvStartsTable, "Morning", "Bell", 3);
    station.AddElement(kAdvStartsTable, "Evening", "Gong", 3);
    TGroupBase base(BeatBaseKinds[0]);
    base.Group = "Morning";
    {
        // A read lock lets others read but stops writers. Locks taken through fcntl do not
        // conflict within one process, so a child has to hold it.
        LockingChild reader(station.Path(kAdvStartsTable), F_RDLCK);
        ASSERT_TRUE(reader.locked());
        EXPECT_ANY_THROW(base.DeleteElements({"Gong", "Bell"}));
    }
    EXPECT_EQ(station.Count(kAdvStartsTable), 3u);
    // The same call succeeds once the child is gone, and Evening keeps its own Gong.
    base.DeleteElements({"Gong", "Bell"});
    EXPECT_EQ(station.Rows(kAdvStartsTable, "FGroup, FName"),
              (std::vector<std::vector<SqlValue>>{
                  {SqlValue(std::string("Evening")), SqlValue(std::string("Gong"))}}));
    base.Group = "Evening";
    base.DeleteGroup();
    EXPECT_EQ(station.Count(kAdvStartsTable), 0u);
}
