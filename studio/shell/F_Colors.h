#pragma once

// The colour theme editor: the 28 colours of a theme with sliders, two palettes, automatic
// button colours and "Save as".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "studio/shell/ColorThemes.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTableWidget;

// The 8 greys (each component 32 × i) and the 24 colours made of 0, 128 and 255 that are not
// grey, red outermost; colours in the 0x00BBGGRR form.
std::vector<uint32_t> MainThemePalette();
// The other colours of the steps 0, 32, ..., 224, 255: neither grey nor in the main palette.
std::vector<uint32_t> MoreThemePalette();

class TF_Colors : public QDialog {
    Q_OBJECT
public:
    explicit TF_Colors(QWidget* parent = nullptr);

    std::string ThemeName;
    std::array<uint32_t, ThemeColorCount> Colors{};
    int Edited = 0;
    bool Saved = false;

    QLineEdit* EName;
    QTableWidget* ListGrid;
    std::array<QSlider*, 3> Sliders{};
    QFrame* Preview;
    QLabel* LabHex;
    QStackedWidget* Pages;
    QTableWidget* MainGrid;
    QTableWidget* MoreGrid;
    QPushButton* BSelect;

    // Loads the theme into the working copy and shows it.
    void Fill(const std::string& name);
    void SelectColor(int index);
    void SetEditedColor(uint32_t color);
    void AutoColorsClick();
    void SaveAsClick();

private:
    void ShowColor();
    bool syncing_ = false;
    uint32_t moreChosen_ = 0;
};

// Opens the editor on the theme; true when the user saved one.
bool EditColorTheme(const std::string& name);
