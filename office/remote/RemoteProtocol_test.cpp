/*
 * Checks the line framing, the login replies, the effect of received lines on the state and the
 * exact text of outgoing commands. The state tests feed literal protocol lines to a new or copied
 * state and then look at values, flags and returned events. The command tests compare whole
 * strings, so the order of the tags is fixed here as well as their values.
 */
#include "office/remote/RemoteProtocol.h"

#include <gtest/gtest.h>

namespace {

// Keeps the state together with the two output strings, so one call can be checked for all its
// effects.
struct TApplied {
    TRemoteState state;
    std::string status, data;
    TRemoteEvent event = TRemoteEvent::None;
};

// Starts from an empty state and applies the lines in order; event holds the result of the last
// line only. 46000 stands in as today's day number, which the hour lines fall back to.
TApplied ApplyAll(std::initializer_list<std::string_view> lines)
{
    TApplied result;
    for (std::string_view line : lines)
        result.event = result.state.Apply(line, 46000, result.status, result.data);
    return result;
}

// Length, mix and artist stay at their defaults, so each test sets just the fields it is about.
TMediaFileRec Item(std::string_view path, std::string_view title, uint16_t kind = etMusic)
{
    TMediaFileRec item;
    item.Path = path;
    item.Title = title;
    item.Kind = kind;
    return item;
}

// With an empty folder no path is shortened.
std::string NoFolder(uint16_t)
{
    return {};
}

}  // namespace

TEST(RemoteLineReader, CutsLinesAtLineFeedAndKeepsPartialOnes)
{
    TRemoteLineReader reader;
    std::vector<std::string> lines;
    // The last piece has no LF and must wait in the reader; the first line also loses its CR.
    EXPECT_EQ(reader.Feed("SS1\r\nHC Clock\nP=", lines), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"SS1", "HC Clock"}));
    EXPECT_TRUE(reader.HasPartialLine());
    // Completes "P=" to "P=3"; the second CR LF is an empty line, which is delivered as such.
    reader.Feed("3\r\n\r\n", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"SS1", "HC Clock", "P=3", ""}));
    EXPECT_FALSE(reader.HasPartialLine());
}

TEST(RemoteLineReader, DropsAnOverLongLineWholeAndKeepsTheNext)
{
    TRemoteLineReader reader;
    std::vector<std::string> lines;
    // 1 MiB is 64 times the limit, so most pieces arrive while the reader is already skipping.
    const std::string huge(1024 * 1024, 'x');
    int dropped = 0;
    // In pieces, as a socket hands it over.
    for (size_t at = 0; at < huge.size(); at += 4000)
        dropped += reader.Feed(std::string_view(huge).substr(at, 4000), lines);
    // The leading LF ends the skipped line, and "SS1" right behind it must come through. The total
    // of 1 shows that the line was counted once and not once per piece.
    dropped += reader.Feed("\nSS1\n", lines);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"SS1"}));
}

TEST(RemoteLogin, RepliesAreReadByTheirFirstCharacter)
{
    struct Case {
        std::string reply;
        bool accepted;
        int rights;
        std::string message;
    };
    // "07" shows that a leading zero settles the reply before any number is read, and 258 that
    // only the low byte becomes rights. "abc" is refused without a message.
    const Case cases[] = {
        {"0", true, 0, ""},
        {"07", true, 0, ""},
        {"15", true, 15, ""},
        {"258", true, 2, ""},
        {"abc", false, 0, ""},
        {"-", false, 0, "Неверное имя пользователя или пароль"},
        {"=office-2", false, 0, "Пользователь уже подключен с office-2"},
        {">", false, 0, "Максимальное кол-во пользователей"},
        {"", false, 0, "На 10.0.0.5:12345 работает не ZMRemote"},
    };
    for (const Case& c : cases) {
        const TRemoteLoginResult result = InterpretLoginReply(c.reply, "10.0.0.5", 12345);
        EXPECT_EQ(result.Accepted, c.accepted) << c.reply;
        EXPECT_EQ(result.Rights, c.rights) << c.reply;
        EXPECT_EQ(result.Message, c.message) << c.reply;
    }
    EXPECT_EQ(LoginLine("ivan", "0a0b", "office"), "ivan\t0a0b\toffice");
}

TEST(RemoteState, StatusAndUserLinesGiveTheirTexts)
{
    const std::pair<std::string, std::string> cases[] = {
        {"E", ""},  // one character: ignored
        {"EX", "Команда отвергнута"},
        {"UAivan", "Добавлен ivan"},
        {"UDivan", "Удален ivan"},
        {"UEivan", "ivan уже существует"},
        {"UNivan", "ivan остутствует"},
        {"URivan", "Изменен ivan"},
        {"US", "Нельзя изменить"},
        {"UTivan", "ivan отключен"},
        {"UW", "Пароль отвергнут: сильно короткий, менее 5 символов"},
        {"Q1", ""},
        {"ZZtext", ""},
    };
    // Each line gets its own state and an empty status, so an expected "" means that the line
    // wrote no text.
    for (const auto& [line, status] : cases)
        EXPECT_EQ(ApplyAll({line}).status, status) << line;
    EXPECT_EQ(ApplyAll({"UX"}).event, TRemoteEvent::EndedByAdmin);
    const TApplied card = ApplyAll({"UGivan\t0a0b\t3"});
    EXPECT_EQ(card.event, TRemoteEvent::OpenUserCard);
    EXPECT_EQ(card.data, "ivan\t0a0b\t3");
}

TEST(RemoteState, StudioHourAndElementLinesStoreTheirValues)
{
    // One value from nearly every group in a single run, which also shows that the groups do not
    // disturb each other. HC comes before HU on purpose: the hour data must not wipe the name.
    const TApplied a =
        ApplyAll({"FL200000\t0\t5000", "FP15", "FNSong\tSinger", "FT300", "HCMorning",
                  "HU1\t45999\t7\t25200\t28800", "HE7", "HS-3", "SS8193", "SA-1", "RD9", "RR1280",
                  "RS2", "RTRelay info", "SX0\t1\t2\t3\t4"});
    // 200 s less a start of 0 and a mix-out of 5 s.
    EXPECT_DOUBLE_EQ(a.state.Current.Span, 195);
    EXPECT_DOUBLE_EQ(a.state.Current.Position, 15);
    EXPECT_EQ(a.state.Current.Title, "Song");
    EXPECT_EQ(a.state.Current.Artist, "Singer");
    // 300 does not fit the kind's byte and becomes 255.
    EXPECT_EQ(a.state.Current.Kind, 255);
    EXPECT_EQ(a.state.Hours[0].Name, "Morning");
    EXPECT_EQ(a.state.Hours[0].Letter, "B");
    EXPECT_EQ(a.state.Hours[0].Date, 45999);
    EXPECT_EQ(a.state.Hours[0].Hour, 7);
    EXPECT_EQ(a.state.Hours[0].MixIn, 25200);
    EXPECT_EQ(a.state.Hours[0].NextStart, 28800);
    // Only the type: date today, hour 0; an unknown type gives "X".
    EXPECT_EQ(a.state.Hours[1].Letter, "X");
    EXPECT_EQ(a.state.Hours[1].Date, 46000);
    EXPECT_EQ(a.state.Countdown, -3);
    EXPECT_EQ(a.state.Studio.Status, 8193);
    EXPECT_EQ(a.state.Studio.SA, -1);
    EXPECT_EQ(a.state.Retrans.State, 9);
    EXPECT_EQ(a.state.Retrans.Sources, 1280);
    EXPECT_EQ(a.state.Retrans.Source, 2);
    EXPECT_EQ(a.state.Retrans.Info, "Relay info");
    EXPECT_TRUE(a.state.Studio.SpecialModeWaiting);
    EXPECT_TRUE(a.state.HourChanged && a.state.CurrentChanged && a.state.StatusChanged &&
                a.state.StudioChanged && a.state.RetransChanged);
    EXPECT_DOUBLE_EQ(ApplyAll({"FP-5"}).state.Current.Position, 0);
    // Hour 24 is out of range and falls back to 0.
    EXPECT_EQ(ApplyAll({"HU1\t45999\t24"}).state.Hours[0].Hour, 0);
}

TEST(RemoteState, LiveListLines)
{
    // Counts are held between 0 and 512; a negative one empties the list.
    EXPECT_EQ(ApplyAll({"P=600"}).state.List.size(), 512u);
    EXPECT_EQ(ApplyAll({"P=3", "P=-2"}).state.List.size(), 0u);

    // The trailing "P-" is an unknown kind and must not disturb the item before it. "t12000" is
    // read as 12 s and "D1" as no automatic mix.
    TApplied a = ApplyAll({"P=3", "PF2\tM5\tP\\JINGLE.WAV\tTJingle\tAGroup\tt12000\tD1", "P-"});
    ASSERT_EQ(a.state.List.size(), 3u);
    const TMediaFileRec& item = a.state.List[1];
    EXPECT_EQ(item.Kind, 5);
    EXPECT_EQ(item.Path.view(), "\\JINGLE.WAV");
    EXPECT_EQ(item.Title.view(), "Jingle");
    EXPECT_EQ(item.Artist.view(), "Group");
    EXPECT_FLOAT_EQ(item.Mix.Length, 12);
    EXPECT_TRUE(item.Mix.NoAutoMix);

    // Out of the list: nothing.
    for (std::string_view line : {"PF0\tTX", "PF4\tTX", "PF\tTX", "PFx\tTX"}) {
        // Works on a copy because the filled item is needed again below. The flag is lowered
        // first, since the lines that built the list had already raised it.
        TRemoteState state = a.state;
        std::string s, d;
        state.ListChanged = false;
        state.Apply(line, 46000, s, d);
        EXPECT_FALSE(state.ListChanged) << line;
    }
    // A full line with nothing after its TAB clears the item.
    std::string s, d;
    a.state.Apply("PF2\t", 46000, s, d);
    EXPECT_TRUE(a.state.List[1].Title.empty());
    EXPECT_EQ(a.state.List[1].Kind, 0);
}

TEST(RemoteState, ChangedItemLinesApplyOnlyWhenTheyNameTheItem)
{
    TRemoteState state;
    // Filled directly, without list lines, so ListChanged starts out false and shows whether a
    // case was applied.
    state.List = {Item("\\A.MP3", "One"), Item("\\Songs\\B.mp3", "Two", etJingle)};
    struct Case {
        std::string line;
        bool applied;
    };
    const Case cases[] = {
        {"P*2\tM5\tLliner.wav", false},              // a kind alone does not name it
        {"P*2\tM5\tTTwo\tLliner.wav", true},         // with an equal title it does
        {"P*2\tM0\tTTwo\tLliner.wav", false},        // another kind
        {"P*2\tP\\SONGS\\b.MP3\tLliner.wav", true},  // path in another letter case
        {"P*2\tTtwo\tLliner.wav", false},            // title in another case
        {"P*2\tTTwo\tAOther\tLliner.wav", false},    // an artist that differs
    };
    for (const Case& c : cases) {
        // Every case starts from the same item, so a liner set by one cannot make the next pass.
        TRemoteState copy = state;
        std::string s, d;
        copy.Apply(c.line, 46000, s, d);
        EXPECT_EQ(copy.List[1].Mix.Liner.view() == "liner.wav", c.applied) << c.line;
        EXPECT_EQ(copy.ListChanged, c.applied) << c.line;
    }
}

TEST(RemoteState, UserList)
{
    // Position 0 fills the first entry, while position 3 lies beyond the announced two and is
    // dropped.
    const TApplied a =
        ApplyAll({"UC2", "UU0\tivan\t3\toffice-1", "UU2\tolga\t0", "UU3\tnobody\t1"});
    ASSERT_EQ(a.state.Users.size(), 2u);
    EXPECT_EQ(a.state.Users[0].Name, "ivan");
    EXPECT_EQ(a.state.Users[0].Rights, 3);
    EXPECT_EQ(a.state.Users[0].ConnectedFrom, "office-1");
    EXPECT_EQ(a.state.Users[1].Name, "olga");
    EXPECT_TRUE(a.state.Users[1].ConnectedFrom.empty());
    EXPECT_EQ(ApplyAll({"UC999"}).state.Users.size(), 255u);
}

TEST(RemoteCommands, IdentificationInsertAndChangeOrders)
{
    // Only jingles have a folder here; items of other kinds keep their path whole.
    const TMediaFolderOf folders = [](uint16_t kind) {
        return kind == etJingle ? std::string("/st/Jingles") : std::string();
    };
    // The folder is in another letter case than the function returns, and the prefix must still be
    // removed.
    TMediaFileRec jingle = Item("/ST/JINGLES\\ID.WAV", "Ident", etJingle);
    jingle.Artist = "Station";
    jingle.Mix.Length = 12.5f;
    jingle.Mix.MixOut = 0.5f;
    jingle.Category = "Id";
    EXPECT_EQ(RemoveRoot(jingle, folders), "\\ID.WAV");
    EXPECT_EQ(CreateMPAT(jingle, folders), "M5\tP\\ID.WAV\tAStation\tTIdent");
    // The zero values are absent here, while the change line for the same item below spells them
    // out and omits the length and category.
    EXPECT_EQ(InsertLine(4, jingle, folders),
              "PA4\tM5\tP\\ID.WAV\tAStation\tTIdent\tt12500\tx500\tCId\tD0");
    EXPECT_EQ(ChangeLine(4, jingle, folders),
              "PC4\tM5\tP\\ID."
              "WAV\tAStation\tTIdent\tr0\tf0\te0\tv0\tx500\tb0\ti0\to0\ts0\tq0\ta0\tL\tD0");
    // With a liner set, its time and mute join the line after the name, the mute even at 0.
    jingle.Mix.Liner = "liner.wav";
    jingle.Mix.LinerTime = 2;
    EXPECT_EQ(ChangeLine(1, jingle, folders),
              "PC1\tM5\tP\\ID."
              "WAV\tAStation\tTIdent\tr0\tf0\te0\tv0\tx500\tb0\ti0\to0\ts0\tq0\ta0\tLliner."
              "wav\tl2000\tm0\tD0");
    // An empty path leaves no P field behind, so the title alone identifies the item.
    EXPECT_EQ(MoveLine(3, 1, Item("", "Only title"), NoFolder), "PM3\t1\tM0\tTOnly title");
    EXPECT_EQ(ItemLine("PD", 2, Item("\\A.MP3", ""), NoFolder), "PD2\tM0\tP\\A.MP3");
    EXPECT_EQ(UserLine("UA", "ivan", "0a0b", 6), "UAivan\t0a0b\t6");
    EXPECT_EQ(UserLine("UT", "ivan", "", 0), "UTivan");
}
