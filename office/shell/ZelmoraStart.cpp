/*
 * Computes what the launcher shows and allows at its start, and holds the process-wide state
 * behind it. The language build, the button states, the widths and the frame place depend on their
 * arguments alone. The failure flag is set by the default TerminateProgram and read by
 * ProgramFailed. The shared player and its pump timer live and die together: SharedPlayer returns
 * null until CreateSharedPlayer has run and again after FreeSharedPlayer.
 */
#include "office/shell/ZelmoraStart.h"

#include <algorithm>
#include <memory>

#include <QCoreApplication>
#include <QTimer>

#include "platform/rtl/Text.h"
#include "platform/ui/WindowPlace.h"
#include "shared/Engine.h"
#include "shared/audio/ZMPlayer.h"

std::string ApplicationTitle = "Zelmora Office";
namespace {

bool Failed = false;

constexpr int MinimumLanguageBuild = 134;
constexpr int PlayerPumpInterval = 30;   // ms

std::unique_ptr<TZMPlayer> Player;
std::unique_ptr<QTimer> PlayerTimer;

} // namespace

// Queued, so that a failure before the event loop runs still ends it as soon as it starts.
std::function<void()> TerminateProgram = [] {
    // Set before the application is looked up, so a failure with no QCoreApplication yet still
    // shows in ProgramFailed.
    Failed = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(ExitFailure); }, Qt::QueuedConnection);
};

bool ProgramFailed()
{
    return Failed;
}

int LanguageFileBuild(std::string_view versionList)
{
    int build = MinimumLanguageBuild;
    const int count = WordCount(versionList, ',');
    for (int n = 1; n <= count; ++n) {
        const std::string word = Trim(ExtractWord(versionList, n, ','));
        int value = 0;
        size_t i = 0;
        // A word without leading digits counts as 0 and cannot lower the result. The bound keeps
        // the value within int: the last step starts below 100,000,000 and ends at 999,999,999 at
        // most.
        while (i < word.size() && word[i] >= '0' && word[i] <= '9' && value < 100'000'000)
            value = value * 10 + (word[i++] - '0');
        build = std::max(build, value);
    }
    return build;
}

std::string LanguageBuildQuestion(int programBuild, std::string_view versionList, std::string_view languageFile)
{
    const int languageBuild = LanguageFileBuild(versionList);
    if (programBuild <= languageBuild)
        return {};
    return "A version of the language file build: " + std::to_string(languageBuild) + "\r" + std::string(languageFile) +
           "\r\rUpdate the language file to version build: " + std::to_string(programBuild) + "\rContinue execution?";
}

TButtonStates ActiveBroadStates(int accMode, bool modeAdsMiniList, bool modeAdsText)
{
    TButtonStates states{};
    // An accMode other than 1 or 2 leaves both sides on. With accMode 2 and modeAdsMiniList set,
    // lbBlock follows the advertising side and goes off.
    const bool music = accMode != 1;
    const bool ads = accMode != 2;
    for (TLauncherButton b : {lbOrg, lbEffects, lbChk, lbNet, lbExclusion})
        states[b] = music;
    states[lbAds] = ads;
    states[lbBlock] = modeAdsMiniList ? ads : music;
    states[lbText] = modeAdsText ? ads : music;
    for (TLauncherButton b : {lbReport, lbChange, lbArh, lbUpdateBase, lbCommon, lbAbout})
        states[b] = true;
    return states;
}

TButtonStates DisabledBroadStates(int accMode)
{
    TButtonStates states{};
    states[lbExclusion] = accMode != 1;
    for (TLauncherButton b : {lbReport, lbChange, lbArh, lbCommon, lbAbout})
        states[b] = true;
    return states;
}

int SlideOpenWidth(int fullWidth, int step)
{
    // Both divisions truncate: a width of 523 gives 87 at step 0 and 87 + 326 = 413 at step 10.
    return fullWidth / 6 + (fullWidth * step) / 16;
}

QPoint LauncherFramePlace(QPoint stored, QSize openClient, QMargins margins,
                          const QList<QRect>& freeAreas)
{
    return FitFrameOnScreen(QRect(stored, openClient.grownBy(margins)), freeAreas).topLeft();
}

TZMPlayer* SharedPlayer()
{
    return Player.get();
}

TZMPlayer& CreateSharedPlayer()
{
    if (!Player) {
        Player = std::make_unique<TZMPlayer>();
        PlayerTimer = std::make_unique<QTimer>();
        PlayerTimer->setInterval(PlayerPumpInterval);
        QObject::connect(PlayerTimer.get(), &QTimer::timeout, [] {
            if (Player)
                Player->TimerTick();
        });
        PlayerTimer->start();
    }
    return *Player;
}

void FreeSharedPlayer()
{
    // The timer goes first, so no tick can come while the player is being destroyed.
    PlayerTimer.reset();
    Player.reset();
}
