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
// Applies ThemeColors to every child of the window whose class (ComponentClassName) is one
// of the themed ones, matched exactly, not by inheritance; the "tag" property is the Tag.
void ApplyColorTheme(QWidget& window);
// "Auto colors" of the editor: the button gradient from the background colour.
void AutoButtonColors(std::array<uint32_t, ThemeColorCount>& colors);
