/*
 * Tests script reading, the checks of a sample and the stored tables against a test station with
 * its own home folder. Script files are written for real and read back through ScriptMethods or
 * SampleProblem, so the messages come from an actual load. The last test is one long sequence in
 * which each step relies on the rows left by the steps before it, so its order matters.
 */
#include "office/advertising/SampleSetup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "office/advertising/AdvShapes.h"
#include "office/advertising/AdvTestStation.h"

namespace {

class SampleSetupTest : public ::testing::Test {
protected:
    // The station is a member and is built before this body runs, so its home path is ready for
    // Folder().
    SampleSetupTest() { std::filesystem::create_directories(Folder()); }
    std::string Folder() const { return (station.home.path() / "Samples").string(); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = Folder() + "/" + name;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is returned. Writing the same name again replaces the old content.
        std::ofstream(path) << text;
        return path;
    }

    AdvTestStation station;
};

TEST_F(SampleSetupTest, ScriptsAreReadByTheDetectorsReader)
{
    struct Case {
        const char* what;
        const char* text;
        bool read;
        const char* problem;
        // Indexed by method number: both channels, antiphase, left, right. An empty initializer
        // means none is allowed, as expected of a script that fails to load.
        std::array<bool, 4> allowed;
    };
    const Case cases[] = {
        {"left only",
         "[METHODS]\nMETHOD=LEFT\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=T\n",
         true,
         "",
         {false, false, true, false}},
        {"mono and antiphase",
         "[METHODS]\nMETHOD=M\nMETHOD=D\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=T\n",
         true,
         "",
         {true, true, false, false}},
        {"method outside its section",
         "METHOD=L\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=T\n",
         false,
         "в разделе [METHODS] нет ни одного метода (METHOD=A, M, D, L или R)",
         {}},
        {"no samples",
         "[METHODS]\nMETHOD=A\n[COMMANDS]\nT=1000\n",
         false,
         "нет образцов в разделе [SAMPLES]",
         {}},
        {"unknown command",
         "[METHODS]\nMETHOD=A\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=X\n",
         false,
         "образец ссылается на неизвестную команду",
         {}},
    };
    for (const Case& c : cases) {
        const TScriptMethods methods = ScriptMethods(Write("case.dsf", c.text));
        EXPECT_EQ(methods.Read, c.read) << c.what;
        // Compared by beginning, because the message for an unknown command goes on with the
        // reader's own text in parentheses.
        EXPECT_TRUE(methods.Problem.starts_with(c.problem)) << c.what << ": " << methods.Problem;
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(methods.Allowed[m], c.allowed[static_cast<size_t>(m)])
                << c.what << " method " << m;
    }
}

TEST_F(SampleSetupTest, ASampleIsStoredOnlyWhenItsFileServes)
{
    Write("start.dsf", "[METHODS]\nMETHOD=L\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=T\n");
    // Has a method but neither commands nor samples; the case below expects the missing samples to
    // be what is reported.
    Write("broken.dsf", "[METHODS]\nMETHOD=L\n");
    // Not a playable recording: a .WAV file only has to exist, since its content is not opened by
    // the check.
    Write("tone.wav", "RIFF");
    EXPECT_EQ(SampleRelativePath(Folder(), Folder() + "/sub/Start.dsf"), "\\SUB\\START.DSF");
    EXPECT_EQ(SampleRelativePath(Folder(), station.home.path().string() + "/start.dsf"), "");
    EXPECT_EQ(SampleRelativePath(Folder(), Folder() + "x/start.dsf"), "")
        << "a folder of a longer name";
    // Covers trimming, the outer pair of quotes and the inner ones in a single value.
    EXPECT_EQ(TypedSampleText("  \"Влет \"главный\"\" "), "Влет 'главный'");

    struct Case {
        const char* what;
        const char* path;
        int method;
        const char* problem;
    };
    // The paths are in upper case, as they are stored, while the files were written in lower case,
    // so the lookup has to find them regardless of case.
    const Case cases[] = {
        {"script allowing the method", "\\START.DSF", 2, ""},
        {"script forbidding it", "\\START.DSF", 0,
         "В файле скрипта этот метод распознавания запрещен!"},
        {"script that does not read", "\\BROKEN.DSF", 2,
         "Скрипт \\BROKEN.DSF не читается: нет образцов"},
        {"recording", "\\TONE.WAV", 0, ""},
        {"missing file", "\\GONE.WAV", 0, "не существует. Сохранение невозможно"},
        {"no file", "\\", 0, "не существует. Сохранение невозможно"},
    };
    for (const Case& c : cases) {
        TSampleRec sample;
        sample.FName = "Влет";
        sample.FPath = c.path;
        sample.FMethod = c.method;
        const std::string problem = SampleProblem(Folder(), sample);
        // An empty expectation would be found in any message, so success is compared exactly and
        // failures by a part of the text.
        if (std::string(c.problem).empty())
            EXPECT_EQ(problem, "") << c.what;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
}

TEST_F(SampleSetupTest, SamplesAssignmentsAndSets)
{
    TSampleRec sample;
    sample.FName = "Влет";
    sample.FPath = "\\TONE.WAV";
    sample.FDelay = 1.5;
    sample.FFide = 80;
    // The recording does not exist in this test; SaveSample stores what it is given and leaves the
    // file check to SampleProblem. The .WAV ending matters, as FFide is written for that type
    // alone.
    SaveSample(sample, "");
    TSampleRec read;
    ASSERT_TRUE(LoadSample("Влет", 0, read));
    EXPECT_EQ(read.FDelay, 1.5);
    EXPECT_EQ(read.FFide, 80);
    EXPECT_EQ(SampleNames(0), std::vector<std::string>{"Влет"});
    EXPECT_TRUE(SampleNames(1).empty());

    // Fills clock page 0, kind 0 with S0 to S9, exactly the limit. Kind 1 is counted separately
    // and still has room.
    for (int i = 0; i < MaxAssignedSamples; ++i)
        AssignSample("Утро", "S" + std::to_string(i), 0, 0);
    EXPECT_FALSE(CanAssign("Утро", "Влет", 0, 0)) << "ten are the most";
    EXPECT_TRUE(CanAssign("Утро", "Влет", 1, 0));
    EXPECT_FALSE(CanAssign("Утро", "S1", 0, 0)) << "already there";
    // Nine remain after this, so the refused sample now fits.
    RemoveAssigned("Утро", "S1", 0);
    EXPECT_TRUE(CanAssign("Утро", "Влет", 0, 0));

    EXPECT_EQ(CreateSampleSet("Набор", "", 0), "Для создания шаблона надо выбрать любой образец");
    EXPECT_EQ(CreateSampleSet("Часовой шаблон", "Влет", 0),
              "Шаблон \"Часовой шаблон\" создать нельзя. Зарезервированное название.");
    EXPECT_EQ(CreateSampleSet("Набор", "Влет", 0), "");
    EXPECT_EQ(CreateSampleSet("Набор", "Влет", 0), "Шаблон Набор уже существует!");
    // "Утро" has nine rows in the same table, but on page 0, so it is not listed as a set.
    EXPECT_EQ(SampleSetNames(), std::vector<std::string>{"Набор"});
    TAdvShapeRec shape = NewAdvShape("Вечер");
    shape.FShape = "Набор";
    WriteAdvShape(shape);
    EXPECT_EQ(SampleSetUse("Набор"),
              "Шаблон используется в рекламном блоке: шаблон блока \"Вечер\"");
    // Clearing the name in the block template and writing it again releases the set for deletion.
    shape.FShape.clear();
    WriteAdvShape(shape);
    EXPECT_EQ(SampleSetUse("Набор"), "");
    DeleteSampleSet("Набор");
    EXPECT_TRUE(SampleSetNames().empty());

    // The same sample is assigned under two kinds, and deleting it as kind 0 must take away just
    // the second of these rows.
    AssignSample("Утро", "Влет", 1, 0);
    AssignSample("Утро", "Влет", 0, 0);
    DeleteSample("Влет", 0);
    EXPECT_FALSE(LoadSample("Влет", 0, read));
    EXPECT_EQ(AssignedSamples("Утро", 1, 0), std::vector<std::string>{"Влет"})
        << "another kind's assignment stays";
}

}  // namespace
