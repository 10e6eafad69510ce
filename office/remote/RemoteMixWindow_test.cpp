#include "office/remote/RemoteMixWindow.h"

#include <gtest/gtest.h>

#include "office/shell/OfficeSettings.h"

namespace {

TMediaFileRec Item(const std::string& path, const std::string& title, uint16_t kind = etMusic)
{
    TMediaFileRec item;
    item.Path = path;
    item.Title = title;
    item.Kind = kind;
    item.Mix.Length = 180;
    return item;
}

std::string Folders(uint16_t kind)
{
    return kind == etJingle ? "/st/Jingles" : kind == etVoiceTrack ? "/st/Voice" : "";
}

// The window over a live list, with the change lines and the selections it made.
struct Window {
    explicit Window(std::vector<TMediaFileRec> items) : list(std::move(items)) {}

    std::vector<TMediaFileRec> list;
    std::vector<std::string> lines;
    std::vector<int> selected;
    TRemoteMixWindow window{list,
                            [](const TMediaFileRec& item) { return "/full" + item.Path.str(); },
                            Folders, [this](std::string line) { lines.push_back(std::move(line)); },
                            [this](int index) { selected.push_back(index); }};
};

std::vector<TMediaFileRec> FourItems()
{
    return {Item("\\A.MP3", "One"), Item("\\ID.WAV", "Two", etJingle), Item("\\C.MP3", "Three"),
            Item("\\D.MP3", "Four")};
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0;
}

std::string Titles(const std::vector<TMediaFileRec>& window)
{
    std::string titles;
    for (const TMediaFileRec& slot : window)
        titles += (titles.empty() ? "" : "|") + slot.Title.str();
    return titles;
}

}  // namespace

TEST(RemoteMixWindow, OpensOnTheSelectedItemAndItsNeighbours)
{
    struct Case {
        int first, n;
        std::string titles;
    };
    const Case cases[] = {
        {0, 1, "One|Two"},
        {0, 2, "One|Two|Three"},
        {1, 7, "Two|Three|Four"},  // more than three files are clamped to three
        {1, 0, "Two|Three"},       // fewer than two to two
        // The last item: the editor gets the placeholder after it.
        {3, 2, "Four|Следующий файл"},
        {3, 1, "Four|Следующий файл"},
    };
    for (const Case& c : cases) {
        Window w(FourItems());
        w.window.Open(c.first, c.n);
        EXPECT_EQ(Titles(w.window.Slots), c.titles) << c.first << " " << c.n;
    }
    Window w(FourItems());
    w.window.Open(1, 2);
    // The editor gets local full paths, the bare kind and no automatic mix.
    EXPECT_EQ(w.window.Slots[0].Path.str(), "/full\\ID.WAV");
    EXPECT_EQ(w.window.Slots[0].Kind, etJingle);
    EXPECT_TRUE(w.window.Slots[1].Mix.NoAutoMix);
    EXPECT_EQ(w.window.Slots[2].Title.str(), "Four");
}

TEST(RemoteMixWindow, AnItemWithoutAFileEndsTheWindow)
{
    std::vector<TMediaFileRec> items = FourItems();
    items[1] = Item("", "Block", etBeginBlock);
    Window w(items);
    w.window.Open(0, 2);
    EXPECT_EQ(Titles(w.window.Slots), "One|Следующий файл");
    // On the block itself only the placeholder: the editor does not open.
    w.window.Open(1, 2);
    EXPECT_EQ(w.window.Slots.size(), 1u);
    bool opened = false;
    EXPECT_FALSE(w.window.Edit([&](std::vector<TMediaFileRec>&, auto) { return opened = true; }));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(w.lines.empty());
}

TEST(RemoteMixWindow, MovingOnSendsTheLeavingItemAndTakesTheNext)
{
    std::vector<TMediaFileRec> items = FourItems();
    items[0].Kind = etMusic | KeptForNextHour;
    items[3].Path = "";
    Window w(items);
    w.window.Open(0, 1);
    TMediaFileRec edited = w.window.Slots[0];
    edited.Mix.MixOut = 2.5f;
    EXPECT_EQ(w.window.NextFile(edited), 0);
    // The leaving item goes back with its own path and its kept mark.
    ASSERT_EQ(w.lines.size(), 1u);
    EXPECT_TRUE(StartsWith(w.lines[0], "PC1\tM256\tP\\A.MP3\tTOne\tr0\tf0\te0\tv0\tx2500\t"))
        << w.lines[0];
    EXPECT_EQ(edited.Title.str(), "Three");
    EXPECT_EQ(edited.Path.str(), "/full\\C.MP3");
    EXPECT_EQ(w.window.First, 1);
    EXPECT_EQ(w.selected, std::vector<int>{1});
    EXPECT_EQ(Titles(w.window.Slots), "Two|Three");

    // Onto an item without a file: 2; past the list's end: 1, with the placeholder.
    // The editor hands over its first track each time.
    edited = w.window.Slots[0];
    EXPECT_EQ(w.window.NextFile(edited), 2);
    EXPECT_EQ(edited.Title.str(), "Four");
    EXPECT_TRUE(StartsWith(w.lines.back(), "PC2\tM5\tP\\ID.WAV\tTTwo\t")) << w.lines.back();
    edited = w.window.Slots[0];
    EXPECT_EQ(w.window.NextFile(edited), 1);
    EXPECT_EQ(edited.Title.str(), "Следующий файл");
    EXPECT_TRUE(StartsWith(w.lines.back(), "PC3\tM0\tP\\C.MP3\tTThree\t")) << w.lines.back();
    // The item without a file and the placeholder send nothing when they leave.
    const size_t sent = w.lines.size();
    for (int i = 0; i < 2; ++i) {
        edited = w.window.Slots[0];
        EXPECT_EQ(w.window.NextFile(edited), 1);
    }
    EXPECT_EQ(w.lines.size(), sent);
}

TEST(RemoteMixWindow, ASavedEditorSendsEveryItemFromTheWindowsFirstRow)
{
    Window w(FourItems());
    w.window.Open(1, 2);
    const bool saved = w.window.Edit([](std::vector<TMediaFileRec>& tracks, auto next) {
        // The user moves on once, then sets a mix-out on each track and saves.
        TMediaFileRec first = tracks[0];
        EXPECT_EQ(next(first), 1);
        EXPECT_EQ(Titles(tracks), "Three|Four|Следующий файл");
        for (TMediaFileRec& track : tracks)
            track.Mix.MixOut = 1.5f;
        return true;
    });
    EXPECT_TRUE(saved);
    ASSERT_EQ(w.lines.size(), 3u);
    EXPECT_TRUE(StartsWith(w.lines[0], "PC2\tM5\tP\\ID.WAV\tTTwo\t")) << w.lines[0];
    EXPECT_NE(w.lines[1].find("PC3\tM0\tP\\C.MP3\tTThree\t"), std::string::npos);
    EXPECT_NE(w.lines[1].find("\tx1500\t"), std::string::npos);
    EXPECT_NE(w.lines[2].find("PC4\tM0\tP\\D.MP3\tTFour\t"), std::string::npos);

    // Cancelled: nothing more.
    w.window.Open(0, 2);
    EXPECT_FALSE(w.window.Edit([](std::vector<TMediaFileRec>&, auto) { return false; }));
    EXPECT_EQ(w.lines.size(), 3u);
}

TEST(RemoteMixWindow, LocalFullFileNames)
{
    OfficeSettings.Music = "/st/Music";
    const std::pair<TMediaFileRec, std::string> cases[] = {
        {Item("\\A.MP3", ""), "/st/Music\\A.MP3"},
        {Item("\\A.MP3", "", etMusic | KeptForNextHour), "/st/Music\\A.MP3"},
        {Item("\\ID.WAV", "", etJingle), "/st/Jingles\\ID.WAV"},
        {Item("\\V.WAV", "", etVoiceTrack | KeptForNextHour), "/st/Voice\\V.WAV"},
        {Item("Block", "", etBeginBlock), ""},
        {Item("Block", "", etFinishBlock), ""},
    };
    for (const auto& [item, path] : cases)
        EXPECT_EQ(RemoteFullFileName(item, Folders), path) << item.Path.str();
}
