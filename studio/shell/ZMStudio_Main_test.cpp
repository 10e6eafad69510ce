#include "studio/shell/ZMStudio_Main.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/db/sql/Query.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/ZMSetIni.h"
#include "studio/shell/F_Timers.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/WinMSG.h"

namespace {

// A station in ZM_HOME with its language file; devices are the memory device.
class StudioHome {
public:
    StudioHome()
    {
        setenv("ZM_HOME", folder.path().c_str(), 1);
        // The registry stand-in lives in the test's folder, never in the user's own.
        setenv("ZM_REGISTRY_DIR", folder.file("registry").c_str(), 1);
        setenv("ZM_IPC_DIR", folder.file("ipc").c_str(), 1);
        const std::string root = folder.path().string();
        for (const char* sub : {"Bases", "Report"})
            std::filesystem::create_directories(folder.file(sub));
        folder.write("Zelmora.ini", "[RadioNames]\nDemo=Demo.ini\n");
        folder.write("Demo.ini", "[Settings]\nBases=" + root + "/Bases\nReport=" + root +
                                     "/Report\nAir_Device=memory\nUse_Listen=0\nPlugins=" + root + "\n");
        folder.write(ProgramName() + ".Russian.lng",
                     "[Constants]\nLanguage=Русский\nVersion=134\n[ZMStudio_Main]\nDialog.Exit=Выйти?\n");
    }
    ~StudioHome()
    {
        unsetenv("ZM_HOME");
        unsetenv("ZM_REGISTRY_DIR");
        unsetenv("ZM_IPC_DIR");
        CloseStationIni();
        ZMIni = TZMIni{};
        StudioSettings = TStudioSettings{};
    }
    TempFolder folder;
};

// Runs the event loop until the condition holds or 20 s pass.
bool RunUntil(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition() && elapsed.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

int CountRows(const std::string& table, int type)
{
    TQuery query;
    query.SQL.Add("SELECT COUNT(*) AS N FROM \"" + table + "\" WHERE FType = :T");
    query.ParamByName("T").SetAsInteger(type);
    query.Open();
    return query.FieldByName("N").AsInteger();
}

} // namespace

TEST(ZMStudioMain, StartsIntoTheMainLoopAndShutsDownWhenTheExitIsConfirmed)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);  // the missing tables are created
    TZMStudio_Main window({});
    window.ScreenSize = [] { return QSize(1280, 1024); };
    bool ended = false;
    window.Terminate = [&] { ended = true; };
    ASSERT_TRUE(RunUntil([&] { return window.CurrentStage() == &TZMStudio_Main::MainTimer_Tick || ended; }));
    ASSERT_FALSE(ended);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.F_Timers1->LabTime->text().isEmpty());
    EXPECT_TRUE(std::filesystem::exists(home.folder.file("Bases/BaseSong.db")));
    EXPECT_FALSE(std::filesystem::exists(home.folder.file("Bases/EditList.db"))) << "the office's day table";
    const std::string report = ReportTableName(27, Date());
    ASSERT_TRUE(RunUntil([&] { return ReportQueue().empty(); }));
    EXPECT_EQ(CountRows(report, 0), 1);

    // No (or the 30 s running out) keeps the studio running unchanged.
    dialogs.Answer(mrNo);
    window.RequestClose();
    EXPECT_EQ(window.CurrentStage(), &TZMStudio_Main::MainTimer_Tick);
    dialogs.Answer(mrYes);
    window.RequestClose();
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    EXPECT_EQ(CountRows(report, 1), 1) << "the exit row";
}

TEST(ZMStudioMain, ASmallScreenEndsTheStart)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    TZMStudio_Main window({});
    window.ScreenSize = [] { return QSize(999, 800); };
    bool ended = false;
    window.Terminate = [&] { ended = true; };
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtError);
    EXPECT_FALSE(window.isVisible());
    Lang.reset();
}

TEST(ZMStudioMain, LanguageBuildIsTheLargestListedAndAtLeast134)
{
    EXPECT_EQ(LanguageFileBuild("120, 140"), 140);
    EXPECT_EQ(LanguageFileBuild(""), 134);
    EXPECT_EQ(LanguageFileBuild("141"), 141);
    EXPECT_EQ(LanguageFileBuild("x,100"), 134);
}

namespace {

// A panel that writes down each hook it is asked for.
class RecordingPanel : public TStudioPanel {
public:
    RecordingPanel(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void Init() override { log_.push_back("Init " + name_); }
    void Run() override { log_.push_back("Run " + name_); }
    void Stop() override { log_.push_back("Stop " + name_); }
    void Bye() override { log_.push_back("Bye " + name_); }
    bool Tick() override
    {
        ++ticks;
        return name_ == "Broad";
    }
    int ticks = 0;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& step)
{
    std::vector<std::string> names;
    for (const std::string& entry : log)
        if (entry.rfind(step + " ", 0) == 0)
            names.push_back(entry.substr(step.size() + 1));
    return names;
}

} // namespace

TEST(ZMStudioMain, PanelsAreBroughtUpAndDownInTheirOrder)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);
    std::vector<std::string> log;
    const std::vector<std::pair<TStudioPanelId, const char*>> ids = {
        {TStudioPanelId::Broad, "Broad"},     {TStudioPanelId::Playlist, "Playlist"},
        {TStudioPanelId::Aphir, "Aphir"},     {TStudioPanelId::Retrans, "Retrans"},
        {TStudioPanelId::PListen, "PListen"}, {TStudioPanelId::Synhro, "Synhro"},
        {TStudioPanelId::All, "All"}};
    std::vector<std::unique_ptr<RecordingPanel>> panels;
    TZMStudio_Main window({});
    for (const auto& [id, name] : ids) {
        panels.push_back(std::make_unique<RecordingPanel>(name, log));
        window.Panels.Set(id, panels.back().get());
    }
    window.ScreenSize = [] { return QSize(1280, 1024); };
    bool ended = false;
    window.Terminate = [&] { ended = true; };
    ASSERT_TRUE(RunUntil([&] { return panels[1]->ticks >= 2 || ended; }));
    ASSERT_FALSE(ended);
    EXPECT_EQ(Only(log, "Init"),
              (std::vector<std::string>{"All", "Retrans", "Aphir", "PListen", "Broad", "Playlist", "Synhro"}));
    EXPECT_EQ(Only(log, "Run"),
              (std::vector<std::string>{"PListen", "Broad", "Playlist", "Aphir", "All", "Retrans"}));
    EXPECT_GE(panels[4]->ticks, 2) << "the pre-listen panel ticks with the main loop";
    EXPECT_EQ(panels[2]->ticks, 0) << "the on-air panel keeps its own timer";
    dialogs.Answer(mrYes);
    window.RequestClose();
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    EXPECT_EQ(Only(log, "Stop"),
              (std::vector<std::string>{"PListen", "Broad", "Playlist", "Aphir", "All", "Retrans"}));
    EXPECT_EQ(Only(log, "Bye"),
              (std::vector<std::string>{"Aphir", "Playlist", "Retrans", "PListen", "Broad", "All"}));
}

TEST(ZMStudioMain, PeerMonitorLines)
{
    TPeerRecord peer{1, 0, 4097, 3, OutputModuleKey, "TZM_REMOTE"};
    EXPECT_EQ(PeerMonitorLine("Подключен", peer), "Подключен. Вывод > REMOTE: pID:3 wID=4097");
    peer.Key = 1;
    EXPECT_EQ(PeerMonitorLine("Завершение", peer), "Завершение. Источник 2 > REMOTE: pID:3 wID=4097");
    peer.Key = MicrophoneKey;
    peer.ClassName = "TZM";
    EXPECT_EQ(PeerMonitorLine("Подключен", peer), "Подключен. Микфн > : pID:3 wID=4097");
}
