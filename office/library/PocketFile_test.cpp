/*
 * Covers the pocket on two levels: the PocketLines tests check the text format in memory, and the
 * PocketTest tests work on a real file. The file tests read back through a second TPocket or
 * compare raw bytes, so they judge what reached the disk and not the list still in memory.
 */
#include "office/library/PocketFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

TMediaFileRec Element(const std::string& path, const std::string& title = "")
{
    TMediaFileRec e;
    e.Path = path;
    e.Title = title;
    // Keeps the "Amx" line out, so the expected lines hold just what a test sets itself.
    e.Mix.NoAutoMix = true;
    return e;
}

std::string FileBytes(const fs::path& file)
{
    // Binary mode and no conversion, so the code page and the CR LF pairs are compared as stored.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before a
    // test reads it.
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(PocketLines, WritesOnlyTheValuesThatAreSet)
{
    TMediaFileRec zero = Element("\\A.MP3");
    EXPECT_EQ(PocketLines({zero}), (std::vector<std::string>{">\\A.MP3"}));
    zero.Mix.NoAutoMix = false;
    EXPECT_EQ(PocketLines({zero}), (std::vector<std::string>{">\\A.MP3", "Amx=1"}));

    TMediaFileRec full = Element("\\ИД.WAV", "Утро");
    full.Artist = "Станция";
    full.Kind = etJingle;
    full.Style = "Поп";
    full.Mix.Length = 12.5f;
    full.Mix.FadeIn = 0.0004f;  // below a millisecond: written as 0
    full.Mix.FadeOut = 0.7f;    // a single just below 0.7: 699
    full.Mix.Liner = "L.WAV";
    full.Mix.StartVolume = 80;
    full.Mix.Amplification = -3.5f;
    // The order matters as well: "Typ" stands between the two groups of text keys, and "LnN"
    // between the times and the plain integers.
    EXPECT_EQ(PocketLines({full}),
              (std::vector<std::string>{">\\ИД.WAV", "Nam=Утро", "Art=Станция", "Typ=5", "Sty=Поп",
                                        "Tim=12500", "LIn=0", "LOu=699", "LnN=L.WAV", "VIn=80",
                                        "Amp=-350"}));
}

TEST(PocketLines, ReadsBackWhatWasWrittenAndSkipsWhatIsMalformed)
{
    TMediaFileRec e = Element("\\A.MP3", "A");
    e.Kind = etVoiceTrack;
    e.Mix.Length = 3.25f;
    e.Mix.FadeIn = 0.0004f;
    e.Mix.FadeOut = 0.7f;
    e.Mix.LinerMute = 20;
    e.Mix.Amplification = 1.5f;
    const std::vector<TMediaFileRec> back = ParsePocketLines(PocketLines({e, Element("\\B.MP3")}));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Path.str(), "\\A.MP3");
    EXPECT_EQ(back[0].Kind, etVoiceTrack);
    EXPECT_FLOAT_EQ(back[0].Mix.Length, 3.25f);
    // Written as "LIn=0", which the parser passes over, so the value comes back as exactly 0.
    EXPECT_EQ(back[0].Mix.FadeIn, 0.0f);
    EXPECT_FLOAT_EQ(back[0].Mix.FadeOut, 0.699f);
    EXPECT_EQ(back[0].Mix.LinerMute, 20);
    EXPECT_FLOAT_EQ(back[0].Mix.Amplification, 1.5f);
    EXPECT_TRUE(back[0].Mix.NoAutoMix);
    EXPECT_EQ(back[1].Path.str(), "\\B.MP3");

    // "x" and "Nam" are too short, "Nam:no equals" has no "=" in fourth place, and "nam" fails
    // because keys are compared with case. "VIn=abc" has no digits and so counts as 0.
    const std::vector<TMediaFileRec> odd = ParsePocketLines(
        {"Nam=before any element", ">\\C.MP3", "x", "Nam", "Nam:no equals", "nam=lower-case key",
         "Xyz=unknown", "Tim=  -1500ms", "Typ=70000", "Amx=0", "VIn=abc"});
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_TRUE(odd[0].Title.empty());
    EXPECT_FLOAT_EQ(odd[0].Mix.Length, -1.5f)
        << "a sign and leading blanks are read, the rest ignored";
    EXPECT_EQ(odd[0].Kind, 0) << "a kind beyond 16 bits is skipped";
    EXPECT_FALSE(odd[0].Mix.NoAutoMix) << "any Amx line allows automatic mixing";
    EXPECT_EQ(odd[0].Mix.StartVolume, 0);
}

class PocketTest : public ::testing::Test {
protected:
    fs::path File() const { return folder.path() / "ZMOffice.pocket"; }
    // Each test gets its own fixture object and with it its own TempFolder.
    TempFolder folder;
};

TEST_F(PocketTest, RoundTripInCodePage1251WithCrLf)
{
    TPocket pocket(File());
    pocket.AppendFile(Element("\\Б.MP3", "Бэ"));
    pocket.Selected = 0;
    pocket.AppendFile(Element("\\А.MP3", "А"));  // before the selected one
    EXPECT_EQ(FileBytes(File()), Utf8ToCp1251(">\\А.MP3\r\nNam=А\r\n>\\Б.MP3\r\nNam=Бэ\r\n"));
    TPocket next(File());
    EXPECT_EQ(next.Read(), "");
    ASSERT_EQ(next.Items.size(), 2u);
    EXPECT_EQ(next.Items[1].Title.str(), "Бэ");
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
}

TEST_F(PocketTest, TakingMovingAndEmptying)
{
    TPocket pocket(File());
    for (const char* path : {"\\1.MP3", "\\2.MP3", "\\3.MP3"})
        pocket.AppendFile(Element(path));
    TMediaFileRec taken;
    EXPECT_FALSE(pocket.GetSelectFile(taken)) << "nothing selected";
    pocket.Selected = 0;
    // Moving to its own place does nothing; the next call turns the order into 2, 3, 1, and the
    // selection follows the element to index 2.
    pocket.MoveSelected(0);
    pocket.MoveSelected(2);
    EXPECT_EQ(ParsePocketLines({">\\2.MP3"}).size(), 1u);
    TPocket reread(File());
    reread.Read();
    EXPECT_EQ(reread.Items[2].Path.str(), "\\1.MP3");
    pocket.Selected = 2;
    pocket.CtrlCopy = true;
    ASSERT_TRUE(pocket.GetSelectFile(taken));
    EXPECT_EQ(pocket.Items.size(), 3u) << "Ctrl held: a copy";
    pocket.CtrlCopy = false;
    // This take removes the last element, leaving Selected at 2 with two elements, so a new
    // selection is made before deleting.
    ASSERT_TRUE(pocket.GetSelectFile(taken));
    EXPECT_EQ(taken.Path.str(), "\\1.MP3");
    EXPECT_EQ(pocket.Items.size(), 2u);
    pocket.Selected = 0;
    pocket.DeleteSelected();
    // Selected is still 0 after the first delete, so the second call removes the element that
    // moved up.
    pocket.DeleteSelected();
    EXPECT_TRUE(pocket.Items.empty());
    EXPECT_FALSE(fs::exists(File())) << "an empty pocket has no file";
    TPocket empty(File());
    EXPECT_EQ(empty.Read(), "");
    EXPECT_TRUE(empty.Items.empty());
}

TEST_F(PocketTest, ADamagedOrForeignFileIsReportedAndKept)
{
    struct Case {
        std::string bytes;
        size_t items;
        const char* word;
    };
    // The first file lacks only its final line end, so both elements are still read. The second
    // starts with a line without ">". The third is given with its length because the zero byte
    // would otherwise end the string.
    const Case cases[] = {
        {">\\A.MP3\r\nNam=A\r\n>\\B.MP3\r\nNam=B", 2, "оборван"},
        {"[Settings]\r\nMusic=C:\\\r\n", 0, "не является файлом кармана"},
        {std::string("PK\0\3binary", 10), 0, "не является файлом кармана"},
    };
    for (const Case& c : cases) {
        // Removes the copy kept by the previous case, so the comparison below can only match this
        // case's bytes.
        fs::remove(File().string() + ".damaged");
        WriteBytes(File(), c.bytes);
        TPocket pocket(File());
        const std::string message = pocket.Read();
        EXPECT_NE(message.find(c.word), std::string::npos) << message;
        EXPECT_EQ(pocket.Items.size(), c.items);
        EXPECT_EQ(FileBytes(File()), c.bytes) << "reading leaves the file as it is";
        // The first write after a damaged read: the old file is renamed, then the elements that
        // were read and the new one are saved.
        pocket.AppendFile(Element("\\NEW.MP3"));
        EXPECT_EQ(FileBytes(File().string() + ".damaged"), c.bytes) << "kept beside the new file";
        TPocket next(File());
        EXPECT_EQ(next.Read(), "");
        EXPECT_EQ(next.Items.size(), c.items + 1);
    }
}

TEST_F(PocketTest, AFileThatCannotBeWrittenKeepsTheListInMemory)
{
    // The folder does not exist, so the temporary file cannot be created and Write fails before
    // touching anything.
    TPocket pocket(folder.path() / "missing-folder" / "ZMOffice.pocket");
    pocket.Items.push_back(Element("\\A.MP3"));
    EXPECT_FALSE(pocket.Write());
    EXPECT_EQ(pocket.Items.size(), 1u);
}

}  // namespace
