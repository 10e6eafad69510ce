/*
 * Tests the page host with panels that write their calls into a shared list, and the intro bar's
 * state as a plain function of position, intro and mix point. The host tests add panels in a
 * different order from the call tables, so the recorded order shows that the tables decide. No
 * event loop runs: the timer slot is called directly.
 */
#include "studio/panels/Fr_All.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>

#include "studio/panels/IntroBar.h"
#include "studio/shell/StudioTestStation.h"

namespace {

class RecordingPanel : public TPresenterPanel {
public:
    // The list is held by reference, so several panels write into one sequence and their relative
    // order can be checked; it has to outlive them.
    RecordingPanel(std::string name, std::vector<std::string>& calls)
        : name_(std::move(name)), calls_(calls)
    {}
    void Init() override { calls_.push_back("Init " + name_); }
    void Run() override { calls_.push_back("Run " + name_); }
    void Stop() override { calls_.push_back("Stop " + name_); }
    void Bye() override { calls_.push_back("Bye " + name_); }
    void Tick(uint64_t now) override
    {
        calls_.push_back("Tick " + name_ + " " + std::to_string(now));
    }

private:
    std::string name_;
    std::vector<std::string>& calls_;
};

}  // namespace

TEST(PanelHost, PagesNamingMissingPanelsSayWhyAndTheOthersRunInTheirOrder)
{
    StudioTestStation station;
    std::vector<std::string> calls;
    RecordingPanel effects("TF_Effect", calls), jingles("TF_Jingles", calls),
        library("TF_BaseOrg", calls);
    TF_All host;
    // The page takes over the new widget through its layout; the panel objects stay the test's and
    // are declared before the host that points to them.
    host.AddPanel("TF_Effect", new QWidget, &effects);
    host.AddPanel("TF_Jingles", new QWidget, &jingles);
    host.AddPanel("TF_BaseOrg", new QWidget, &library);
    QWidget unknownPage;
    host.AddPanel("TF_Unknown", &unknownPage, &library);  // no page of that name: ignored
    host.Init();
    host.Run();
    host.Stop();
    host.Bye();
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "Init TF_BaseOrg", "Init TF_Jingles", "Init TF_Effect", "Run TF_BaseOrg",
                         "Run TF_Jingles", "Run TF_Effect", "Stop TF_BaseOrg", "Stop TF_Jingles",
                         "Stop TF_Effect", "Bye TF_BaseOrg", "Bye TF_Jingles", "Bye TF_Effect"}));
    // The video page is governed by its setting, every other page without a panel says so.
    EXPECT_EQ(host.MissingPanels(),
              (std::vector<std::string>{"TFrGuide", "TF_InfoBlk", "TF_PlayBack", "TFrVoice",
                                        "TF_Adv", "TF_Text"}));
    const QLabel* note =
        host.PCPages->widget(PanelPageIndex("TF_Adv"))->findChild<QLabel*>("LabMissing");
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->text().indexOf("TF_Adv"), -1);
    // Run reached ChangeVideo, which hides tab 9 while the video setting is off.
    EXPECT_FALSE(host.PCPages->isTabVisible(9));
}

TEST(PanelHost, EveryTickHandsOneTickValueToTheTickingPanelsInOrder)
{
    StudioTestStation station;
    std::vector<std::string> calls;
    RecordingPanel voice("TFrVoice", calls), library("TF_BaseOrg", calls),
        effects("TF_Effect", calls);
    TF_All host;
    host.AddPanel("TFrVoice", new QWidget, &voice);
    host.AddPanel("TF_BaseOrg", new QWidget, &library);
    host.AddPanel("TF_Effect", new QWidget, &effects);
    host.TimerAllTimer();
    // Two entries, not three: TF_Effect is hosted but absent from PanelTickOrder.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].substr(0, 15), "Tick TF_BaseOrg");
    EXPECT_EQ(calls[1].substr(0, 13), "Tick TFrVoice");
    // Cuts off the names: "Tick TF_BaseOrg " has 16 characters and "Tick TFrVoice " has 14; what
    // remains is the tick value.
    EXPECT_EQ(calls[0].substr(16), calls[1].substr(14));
}

TEST(IntroBar, ColoursAndBlinkingFollowTheSecondsLeft)
{
    std::vector<int> asked;
    const auto blink = [&](int frequency) {
        asked.push_back(frequency);
        return true;
    };
    struct Case {
        double position;
        uint32_t color;
        int frequency;  // 0 steady
    };
    const double intro = 20;
    // The seconds left are 20 minus the position: 12.5 is steady dark green, 9.5 steady bright
    // green, 4.5 yellow blinking at 1, 2.5 yellow at 2, and 0 red at 5.
    for (const Case& c : {Case{20, 0x0000FF, 5}, Case{7.5, 0x008000, 0}, Case{10.5, 0x00FF00, 0},
                          Case{15.5, 0x00FFFF, 1}, Case{17.5, 0x00FFFF, 2}}) {
        asked.clear();
        const TIntroBar bar = IntroBarState(c.position, intro, 100, 201, blink);
        EXPECT_TRUE(bar.Shown);
        EXPECT_EQ(bar.Color, c.color) << c.position;
        EXPECT_EQ(asked, c.frequency ? std::vector<int>{c.frequency} : std::vector<int>{})
            << c.position;
    }
    EXPECT_EQ(IntroBarState(20, intro, 100, 201, blink).Right, 200);
    EXPECT_EQ(IntroBarState(10, intro, 100, 201, blink).Right, 101);
    // The dim phase halves the colour.
    EXPECT_EQ(IntroBarState(20, intro, 100, 201, [](int) { return false; }).Color, 0x00007Fu);
}

TEST(IntroBar, NoIntroLeavesTheStripEmptyAndAfterTheIntroTheMixPointCountsDown)
{
    EXPECT_FALSE(IntroBarState(1, 0.05, 100, 201, nullptr).Shown);
    EXPECT_FALSE(IntroBarState(50, 20, 100, 201, nullptr).Shown);
    // The mix point is 100 - 95 = 5 seconds away, and Right is the same 101 as in the middle of
    // the intro.
    const TIntroBar last = IntroBarState(95, 20, 100, 201, nullptr);
    EXPECT_TRUE(last.Shown);
    EXPECT_EQ(last.Right, 101);
    EXPECT_EQ(last.Color, 0x00FF00u);
}
