#include "studio/shell/ColorThemes.h"

#include <algorithm>
#include <cstdlib>

#include <QAbstractButton>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QPalette>
#include <QWidget>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "shared/APHeadLabel.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"

namespace {

struct ThemeEntry {
    const char* key;
    uint32_t color;
    const char* caption;
};

constexpr std::array<ThemeEntry, ThemeColorCount> Entries = {{
    {"Back", 0x000000, "Общий фон"},          {"BtnTop", 0x808080, "Верх кнопки"},
    {"BtnBot", 0x000000, "Низ кнопки"},       {"PanHigh", 0x808080, "Панель информации"},
    {"Wng_1On", 0x00FF00, "Предупреждение 1 вкл"}, {"Wng_1Off", 0x008000, "Предупреждение 1 выкл"},
    {"Wng_2On", 0x00FFFF, "Предупреждение 2 вкл"}, {"Wng_2Off", 0x008080, "Предупреждение 2 выкл"},
    {"Wng_3On", 0x0000FF, "Предупреждение 3 вкл"}, {"Wng_3Off", 0x000080, "Предупреждение 3 выкл"},
    {"FindIn", 0x008000, "Поиск влёта"},      {"FindOut", 0x0000FF, "Поиск вылета"},
    {"Emulation", 0x00FFFF, "Эмуляция"},      {"Reduction", 0xC0C0C0, "Сведение"},
    {"Music", 0xE0E0E0, "Песни"},             {"Jingle", 0xC0A080, "Джинглы"},
    {"Guide", 0xFF0000, "Проводник"},         {"MList", 0x00A000, "Минилисты"},
    {"Under", 0x40C0C0, "Подложки"},          {"Effect", 0xFF0080, "Эффекты"},
    {"Voice", 0x808000, "VoiceTrack-и"},      {"Adv", 0x0000FF, "Инфо и реклама"},
    {"Texts", 0xC04040, "Тексты"},            {"Video", 0x006400, "Видео"},
    {"BlockAdd", 0x000080, "Добивки"},        {"HourAdd", 0x8040FF, "Добивка часа"},
    {"Hook", 0x0080FF, "Хуки"},               {"InOutro", 0xFF8000, "Intro-Outro"},
}};

constexpr const char* DefaultTheme = "Default";

std::array<uint32_t, ThemeColorCount> Defaults()
{
    std::array<uint32_t, ThemeColorCount> colors{};
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = Entries[i].color;
    return colors;
}

QColor ToQColor(uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

uint32_t ToThemeColor(const QColor& color)
{
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

// The theme's colours of a widget: its background when given (also its buttons' faces, unless
// only the window is asked for), and a text colour that reads on the background the text ends
// up drawn on. The widget's palette holds only these roles: every other one, and every one a
// previous theme set, comes from its parent anew.
void SetColors(QWidget& widget, uint32_t* background, uint32_t text, bool faces = true)
{
    QPalette own;
    if (background) {
        own.setColor(QPalette::Window, ToQColor(*background));
        if (faces)
            own.setColor(QPalette::Button, ToQColor(*background));
        widget.setAutoFillBackground(true);
    } else if (widget.autoFillBackground()) {
        // A widget that fills its own background keeps the colour its window gave it.
        own.setColor(QPalette::Window, widget.palette().color(QPalette::Window));
    }
    // Only with the palette set is it known what the text is drawn on.
    widget.setPalette(own);
    const QColor face = widget.palette().color(QPalette::Button);
    // Text on the widget's background; a button's text on its face. The face's text colour is
    // set only together with a face colour (a panel sets both, so the buttons and choices in
    // it that take their colours from it get a pair that reads): set alone on a container, it
    // would come under the light faces of the plain buttons inside it.
    const uint32_t onWindow = ReadableTextColor(text, DrawnBackground(widget));
    own.setColor(QPalette::WindowText, ToQColor(onWindow));
    const auto* tool = qobject_cast<const QToolButton*>(&widget);
    if (tool && tool->autoRaise())
        own.setColor(QPalette::ButtonText, ToQColor(onWindow));
    else if ((background && faces) || qobject_cast<const QAbstractButton*>(&widget))
        own.setColor(QPalette::ButtonText, ToQColor(ReadableTextColor(text, ToThemeColor(face))));
    widget.setPalette(own);
}

uint32_t Contrast(uint32_t color)
{
    return static_cast<uint32_t>(ContrastTextColor(static_cast<TColor>(color)));
}

// Perceived brightness (0.3 R + 0.59 G + 0.11 B) in hundredths.
int Brightness(uint32_t color)
{
    return 30 * int(color & 0xFF) + 59 * int((color >> 8) & 0xFF) + 11 * int((color >> 16) & 0xFF);
}

} // namespace

std::array<uint32_t, ThemeColorCount> ThemeColors = Defaults();

uint32_t ReadableTextColor(uint32_t wanted, uint32_t background)
{
    // The usual least brightness difference between legible text and its background (125 of
    // 255); below it the background's own contrast colour is taken.
    if (std::abs(Brightness(wanted) - Brightness(background)) >= 12500)
        return wanted & 0xFFFFFF;
    return static_cast<uint32_t>(ContrastTextColor(static_cast<TColor>(background & 0xFFFFFF)));
}

uint32_t DrawnBackground(const QWidget& widget)
{
    const auto* tool = qobject_cast<const QToolButton*>(&widget);
    if (qobject_cast<const QAbstractButton*>(&widget) && !(tool && tool->autoRaise()))
        return ToThemeColor(widget.palette().color(QPalette::Button));
    // Tabs are drawn on the style's button colour.
    if (qobject_cast<const QTabBar*>(&widget) || qobject_cast<const QTabWidget*>(&widget))
        return ToThemeColor(widget.palette().color(QPalette::Button));
    for (const QWidget* under = &widget; under; under = under->parentWidget())
        if (under->autoFillBackground() || under->isWindow())
            return ToThemeColor(under->palette().color(under->backgroundRole()));
    return ToThemeColor(widget.palette().color(widget.backgroundRole()));
}

const char* ThemeColorKey(int index) { return Entries.at(static_cast<size_t>(index)).key; }
uint32_t ThemeColorDefault(int index) { return Entries.at(static_cast<size_t>(index)).color; }
const char* ThemeColorCaption(int index) { return Entries.at(static_cast<size_t>(index)).caption; }

std::string ColorThemeFile()
{
    return (ProgramFolder() / (ProgramName() + ".colors")).string();
}

std::vector<std::string> ListColorThemes()
{
    TIniFile file(ColorThemeFile());
    std::vector<std::string> names = file.ReadSections();
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return AnsiCompareText(a, b) < 0;
    });
    if (names.empty())
        names.push_back(DefaultTheme);
    return names;
}

uint32_t ParseThemeColor(const std::string& text, int index)
{
    std::string value = Trim(text);
    if (!value.empty() && (value[0] == '$' || value[0] == '#'))
        value.erase(0, 1);
    if (value.size() != 6 && value.size() != 8)
        return ThemeColorDefault(index);
    uint32_t color = 0;
    for (char c : value)
        color = color * 16 + static_cast<uint32_t>(HexDigitValue(c));
    // A system colour number (high byte set) stands for a plain colour of its own here.
    if (color & 0xFF000000u)
        color = static_cast<uint32_t>(ColorToRGB(static_cast<TColor>(color)));
    return color & 0xFFFFFF;
}

std::string ThemeColorText(uint32_t color)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "#00";
    for (int shift : {16, 8, 0}) {
        const uint32_t part = (color >> shift) & 0xFF;
        text += digits[part >> 4];
        text += digits[part & 15];
    }
    return text;
}

std::string LoadColorTheme(const std::string& requested, std::array<uint32_t, ThemeColorCount>* into)
{
    TIniFile file(ColorThemeFile());
    std::string name = requested;
    if (name.empty() || !file.SectionExists(name))
        name = DefaultTheme;
    const bool existed = file.SectionExists(name);
    std::array<uint32_t, ThemeColorCount>& colors = into ? *into : ThemeColors;
    for (int i = 0; i < ThemeColorCount; ++i)
        colors[static_cast<size_t>(i)] = ParseThemeColor(file.ReadString(name, ThemeColorKey(i), ""), i);
    if (!existed)
        SaveColorTheme(name, colors);
    return name;
}

bool SaveColorTheme(const std::string& name, const std::array<uint32_t, ThemeColorCount>& colors)
{
    try {
        TIniFile file(ColorThemeFile());
        file.BeginUpdate();
        for (int i = 0; i < ThemeColorCount; ++i)
            file.WriteString(name, ThemeColorKey(i), ThemeColorText(colors[static_cast<size_t>(i)]));
        file.EndUpdate();
        return true;
    } catch (const std::exception&) {
        MessageDialogRequest request;
        request.text = LanguageText("Colors", "Dialog.ErrorWrite", "Error write color theme!");
        request.type = mtError;
        Dialogs().MessageDialog(request);
        return false;
    }
}

void ApplyColorThemeTo(QWidget& widget)
{
    uint32_t back = ThemeColors[tcBack];
    uint32_t high = ThemeColors[tcPanHigh];
    const std::string className = ComponentClassName(widget);
    const int tag = widget.property("tag").toInt();
    if (className == "TPanel") {
        uint32_t* colour = tag == 1 ? &high : &back;
        SetColors(widget, colour, Contrast(*colour));
    } else if (className == "TAPHeadLabel") {
        if (tag == 0) {
            auto* label = static_cast<TAPHeadLabel*>(&widget);
            label->Gradient().SetEndColor(static_cast<TColor>(ThemeColors[tcBtnTop]));
            label->Gradient().SetStartColor(static_cast<TColor>(ThemeColors[tcBtnBot]));
        }
    } else if (className == "TSpeedButton") {
        if (tag == 0)
            SetColors(widget, nullptr, Contrast(ThemeColors[tcBtnBot]));
    } else if (className == "TTabSheet") {
        // A page is filled with what lies under its page control, as a page takes its
        // parent's colour, rather than showing the style's light tab frame.
        uint32_t under = widget.parentWidget() ? DrawnBackground(*widget.parentWidget()) : back;
        SetColors(widget, &under, Contrast(back), false);
    } else if (className == "TLabel" || className == "TPageControl" || className == "TTabControl") {
        SetColors(widget, nullptr, Contrast(back));
    } else if (className == "TTreeView") {
        if (tag == 1)
            SetColors(widget, &back, Contrast(back));
    } else if (className == "TStringGrid") {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Button, ToQColor(back));
        widget.setPalette(palette);
    }
}

void ApplyColorTheme(QWidget& window)
{
    for (QWidget* widget : window.findChildren<QWidget*>())
        ApplyColorThemeTo(*widget);
}

void RestoreColorTheme(QWidget& widget)
{
    // A removed style sheet puts back the style's own face colours under the theme's text
    // colour: the widget takes its colours from its parent again, then the theme's.
    widget.setPalette(QPalette());
    ApplyColorThemeTo(widget);
}

void AutoButtonColors(std::array<uint32_t, ThemeColorCount>& colors)
{
    const uint32_t back = colors[tcBack];
    colors[tcBtnBot] = back;
    uint32_t top = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t c = (back >> shift) & 0xFF;
        top |= std::min<uint32_t>(255, c + (256 - c) / 3) << shift;
    }
    colors[tcBtnTop] = top;
}
