#pragma once

// The studio's colour themes: 28 named colours kept in "<program>.colors" beside the program,
// one section a theme ("Default" is the built-in one), applied to the windows' panels,
// header labels, buttons, labels, tabs, trees and grids.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

inline constexpr int ThemeColorCount = 28;
// Colours in the 0x00BBGGRR form.
extern std::array<uint32_t, ThemeColorCount> ThemeColors;

enum TThemeColor : int {
    tcBack = 0,
    tcBtnTop = 1,
    tcBtnBot = 2,
    tcPanHigh = 3,
    tcWng1On = 4,
    tcWng1Off = 5,
    tcWng2On = 6,
    tcWng2Off = 7,
    tcWng3On = 8,
    tcWng3Off = 9,
    tcGuide = 16,
    tcTexts = 22,
};

const char* ThemeColorKey(int index);
uint32_t ThemeColorDefault(int index);
const char* ThemeColorCaption(int index);

std::string ColorThemeFile();
std::vector<std::string> ListColorThemes();
// Loads the theme (an unknown or empty name: "Default") into `into`, or ThemeColors when
// null; a missing section is written with what was read. Gives the name that was loaded.
std::string LoadColorTheme(const std::string& name, std::array<uint32_t, ThemeColorCount>* into = nullptr);
// False after the error box when the file could not be written.
bool SaveColorTheme(const std::string& name, const std::array<uint32_t, ThemeColorCount>& colors);
uint32_t ParseThemeColor(const std::string& text, int index);
std::string ThemeColorText(uint32_t color);
// A text colour that reads on the background: the wanted colour when its brightness stands
// far enough from the background's, else the background's contrast colour (black or white).
// Colours in the 0x00BBGGRR form.
uint32_t ReadableTextColor(uint32_t wanted, uint32_t background);
// The colour a widget's text is drawn on: a button's face, else the background of the widget
// itself or of the nearest one under it that fills its background (a widget that fills none
// shows what lies beneath it).
uint32_t DrawnBackground(const QWidget& widget);
// Applies ThemeColors to every child of the window whose class (ComponentClassName) is one
// of the themed ones, matched exactly, not by inheritance; the "tag" property is the Tag.
// Every text colour it sets is made readable on what the text is drawn on, and tab pages fill
// their background, so that a style's light tab frame never lies under the theme's light text.
void ApplyColorTheme(QWidget& window);
// The same for one widget.
void ApplyColorThemeTo(QWidget& widget);
// After a widget's own style sheet was removed: its colours are taken anew from its parent and
// the theme, for the style puts back its own face colours under the theme's text colour.
void RestoreColorTheme(QWidget& widget);
// "Auto colors" of the editor: the button gradient from the background colour.
void AutoButtonColors(std::array<uint32_t, ThemeColorCount>& colors);
