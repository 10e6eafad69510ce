#pragma once

// What the launcher's start sequence decides without a window: the program's title, the
// language-file build check, the buttons a device state enables and the sliding widths.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// The application title ("Zelmora Office"); the launcher's caption once the start sequence
// has named the version and station.
extern std::string ApplicationTitle;

// The exit status of a program that ends after a failure (wrong or cancelled password, no
// language file, refused probe table, settings that cannot be loaded...); a normal close
// exits with 0, so that scripts can tell the two apart.
inline constexpr int ExitFailure = 1;
// Ends the program after a failure (the application's terminate), also before the event
// loop has started; tests record it instead.
extern std::function<void()> TerminateProgram;
// True once the default TerminateProgram has run: the program's exit status is ExitFailure.
bool ProgramFailed();

// The language file's build: the highest number of the [Constants] "Version" list (numbers
// separated by ","), but at least 134.
int LanguageFileBuild(std::string_view versionList);
// The question asked when the program's build is newer than the language file's; empty
// when the language file is recent enough.
std::string LanguageBuildQuestion(int programBuild, std::string_view versionList, std::string_view languageFile);

// The launcher's buttons, left to right.
enum TLauncherButton {
    lbOrg, lbAds, lbText, lbEffects, lbBlock, lbChk, lbNet, lbExclusion,
    lbReport, lbChange, lbArh, lbUpdateBase, lbCommon, lbAbout, lbButtonCount
};
using TButtonStates = std::array<bool, lbButtonCount>;

// AccMode 0 all work, 1 advertising only, 2 everything but advertising.
TButtonStates ActiveBroadStates(int accMode, bool modeAdsMiniList, bool modeAdsText);
TButtonStates DisabledBroadStates(int accMode);

// The client width at step i (0..10) of sliding the window open.
int SlideOpenWidth(int fullWidth, int step);

// Where the launcher's frame goes at a start: the stored frame place, moved so that the frame
// of the launcher slid all the way open (title bar and border included) lies wholly on a
// screen's free area, also when the place was stored on a screen of another size.
QPoint LauncherFramePlace(QPoint stored, QSize openClient, QMargins margins,
                          const QList<QRect>& freeAreas);

// The office program's shared player: created once (with its own 30 ms pump timer) by the
// launcher's start or by the settings window that lists its devices, freed at shut-down.
class TZMPlayer;
TZMPlayer* SharedPlayer();
TZMPlayer& CreateSharedPlayer();
void FreeSharedPlayer();
