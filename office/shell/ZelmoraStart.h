#pragma once

// What the launcher's start sequence decides without a window: the program's title, the
// language-file build check, the buttons a device state enables and the sliding widths.

#include <array>
#include <functional>
#include <string>
#include <string_view>

// The application title ("Zelmora Office"); the launcher's caption once the start sequence
// has named the version and station.
extern std::string ApplicationTitle;

// Ends the program (the application's terminate); tests record it instead.
extern std::function<void()> TerminateProgram;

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

// The office program's shared player: created once (with its own 30 ms pump timer) by the
// launcher's start or by the settings window that lists its devices, freed at shut-down.
class TZMPlayer;
TZMPlayer* SharedPlayer();
TZMPlayer& CreateSharedPlayer();
void FreeSharedPlayer();
