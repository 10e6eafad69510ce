/*
 * Checks the colour themes from the file down to drawn pixels. The first tests work in a temporary
 * home folder: they save, load and list theme sections there and look at the file and at
 * ThemeColors. The later ones build small widget trees, apply the theme and compare palettes or
 * the pixels of a grabbed picture. ThemeColors is shared by the whole process, so the tests that
 * assign its entries by hand copy it first and put it back last. Their checks are EXPECT ones,
 * which go on after a failure and so still reach that last line.
 */
#include "studio/shell/ColorThemes.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "platform/rtl/IniFile.h"
#include "platform/ui/Forms.h"
#include "platform/testing/TempFolder.h"

namespace {

// Points ZM_HOME at a temporary folder for the life of one test. It must be declared before the
// first call that loads or saves a theme.
class ThemeFolder {
public:
    // The folder member is built before this body runs, so its path is ready here; setenv keeps
    // its own copy of the string.
    ThemeFolder() { setenv("ZM_HOME", folder.path().c_str(), 1); }
    // Runs before the folder member is destroyed, so the variable does not outlast the path it
    // names.
    ~ThemeFolder() { unsetenv("ZM_HOME"); }
    TempFolder folder;
};

} // namespace

// An unknown name falls back to "Default", and since that section is missing too, the load writes
// it. Entry 14 stands in the file under the key Music as eight digits, the first two of them 00.
// The separate TIniFile reads the file itself, not the array in memory.
TEST(ColorThemes, WithoutAFileLoadingCreatesTheDefaultSection)
{
    ThemeFolder home;
    EXPECT_EQ(LoadColorTheme("Ночь"), "Default");
    EXPECT_EQ(ThemeColors[14], 0xE0E0E0u);
    EXPECT_EQ(ListColorThemes(), std::vector<std::string>{"Default"});
    EXPECT_EQ(TIniFile(ColorThemeFile()).ReadString("Default", "Music", ""), "#00E0E0E0");
}

TEST(ColorThemes, ValuesParseOrFallBack)
{
    struct Case {
        const char* text;
        uint32_t expected;
    };
    // A "$", a "#" or no prefix gives the same colour, and so do six digits or eight with a
    // leading 00. Text that does not fit falls back to 0x808080, the default of index 1 passed
    // below. A bad pair inside a full-length value does not reject it: "zz" counts as 00, which
    // leaves 0x0000FF.
    for (const Case& c : std::vector<Case>{{"$0000FF", 0x0000FF}, {"#000000FF", 0x0000FF}, {"0000FF", 0x0000FF},
                                           {"#00FF", 0x808080}, {"", 0x808080}, {"garbage", 0x808080},
                                           {"#00zz00FF", 0x0000FF}})
        EXPECT_EQ(ParseThemeColor(c.text, 1), c.expected) << c.text;
}

// Saving into an empty home writes just the named section, so the list at the end holds no
// "Default".
TEST(ColorThemes, SavedThemesLoadBackAndBrokenLinesKeepTheirDefaults)
{
    ThemeFolder home;
    std::array<uint32_t, ThemeColorCount> colors{};
    colors.fill(0x123456);
    ASSERT_TRUE(SaveColorTheme("Ночь", colors));
    // Spoils one entry only: Jingle is index 15, which takes its own default 0xC0A080, while index
    // 0 keeps the saved 0x123456.
    TIniFile(ColorThemeFile()).WriteString("Ночь", "Jingle", "bad");
    EXPECT_EQ(LoadColorTheme("Ночь"), "Ночь");
    EXPECT_EQ(ThemeColors[0], 0x123456u);
    EXPECT_EQ(ThemeColors[15], 0xC0A080u);
    EXPECT_EQ(ListColorThemes(), std::vector<std::string>{"Ночь"});
}

// Black pins both ends of the gradient: the bottom equals the background and the top has 0x55 in
// each channel. White is the upper limit, where a channel must stay at 0xFF and not carry into its
// neighbour.
TEST(ColorThemes, AutoColorsLightenTheBackground)
{
    std::array<uint32_t, ThemeColorCount> colors{};
    colors[tcBack] = 0x000000;
    AutoButtonColors(colors);
    EXPECT_EQ(colors[tcBtnBot], 0u);
    EXPECT_EQ(colors[tcBtnTop], 0x555555u);
    colors[tcBack] = 0xFFFFFF;
    AutoButtonColors(colors);
    EXPECT_EQ(colors[tcBtnTop], 0xFFFFFFu);
}

// The two panels differ only in their tag: without one the background is tcBack, with 1 it is
// tcPanHigh. Each gets the text that contrasts with its own background, not one colour for the
// whole window.
TEST(ColorThemes, ApplyingSetsPanelsByTagAndLeavesSubclassesAlone)
{
    const auto saved = ThemeColors;
    ThemeColors[tcBack] = 0x000000;
    ThemeColors[tcPanHigh] = 0xFFFFFF;
    QWidget window;
    auto* plain = new QFrame(&window);
    SetComponentClass(*plain, "TPanel");
    auto* high = new QFrame(&window);
    SetComponentClass(*high, "TPanel");
    high->setProperty("tag", 1);
    auto* label = new QLabel(&window);
    ApplyColorTheme(window);
    EXPECT_EQ(plain->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(high->palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(high->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // The label lies on the window's own light background: the dark theme's white would not read.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    ThemeColors = saved;
}

TEST(ColorThemes, ATextColourIsKeptWhereItReadsAndTurnedWhereItWouldNot)
{
    const struct {
        uint32_t wanted, background, readable;
    } cases[] = {
        {0xFFFFFF, 0x000000, 0xFFFFFF},  // white on black
        {0x00FFFF, 0x000000, 0x00FFFF},  // yellow on black stays yellow
        {0xFFFFFF, 0xFFFFFF, 0x000000},  // white on white
        {0xFFFFFF, 0xEFEFEF, 0x000000},  // white on a style's light button face
        {0x000000, 0x000000, 0xFFFFFF},  // black on black
        {0x000000, 0x800000, 0xFFFFFF},  // black on navy
        {0xFFFFFF, 0x808080, 0xFFFFFF},  // white on middle grey still reads
        {0xFFFFFF, 0xC0C0C0, 0x000000},  // white on silver does not
    };
    // The two grey rows bracket the turning point: white is 255 - 128 = 127 away from 0x808080 and
    // is kept, but 255 - 192 = 63 away from 0xC0C0C0 and is turned to black.
    for (const auto& c : cases)
        EXPECT_EQ(ReadableTextColor(c.wanted, c.background), c.readable)
            << std::hex << c.wanted << " on " << c.background;
}

namespace {

// The weights add up to 100, so the result runs from 0 for black to 255 for white. Yellow gives
// (30 * 255 + 59 * 255) / 100 = 226.
int Brightness(const QColor& color)
{
    return (30 * color.red() + 59 * color.green() + 11 * color.blue()) / 100;
}

}  // namespace

// Compares text with pixels and not with palettes alone, because a widget that fills no background
// shows what lies beneath it, and a button's face is drawn by the style.
TEST(ColorThemes, EveryThemedTextReadsOnWhatItIsDrawnOnAlsoWhenAppliedAgain)
{
    const auto saved = ThemeColors;
    ThemeColors[tcBack] = 0x000000;
    ThemeColors[tcBtnBot] = 0x000000;
    // A dark panel holding a page control, as the presenter pages stand; a tool button, a
    // push button that stands for a speed button, and labels on the page and on the window.
    QWidget window;
    window.resize(400, 300);
    auto* panel = new QFrame(&window);
    SetComponentClass(*panel, "TPanel");
    panel->setGeometry(0, 0, 400, 250);
    // The page host paints its own background in the theme's colour, set before the theme is
    // applied to the window.
    auto* host = new QFrame(panel);
    host->setGeometry(0, 0, 400, 200);
    host->setAutoFillBackground(true);
    QPalette hostColours = host->palette();
    hostColours.setColor(QPalette::Window, Qt::black);
    host->setPalette(hostColours);
    auto* pages = new QTabWidget(host);
    pages->setGeometry(0, 0, 400, 200);
    pages->tabBar()->setStyleSheet("QTabBar::tab { background: black; color: white; }");
    // Made without a parent; addTab puts it into the page control, which then owns it.
    auto* page = new QWidget;
    pages->addTab(page, "Тексты");
    auto* onPage = new QLabel("Текущий блок", page);
    onPage->setGeometry(10, 10, 150, 20);
    auto* tool = new QToolButton(page);
    tool->setText("Сохр.");
    tool->setGeometry(10, 40, 120, 24);
    // A plain button on the page takes its colours from the page.
    auto* plain = new QPushButton("Раздельно", page);
    plain->setGeometry(10, 70, 120, 24);
    auto* push = new QPushButton("Реклама", panel);
    SetComponentClass(*push, "TSpeedButton");
    push->setGeometry(10, 210, 120, 30);
    auto* onWindow = new QLabel("Песен: 15", &window);
    onWindow->setGeometry(10, 260, 150, 20);
    window.show();
    // The second round themes widgets whose palettes the first has already changed, so a result
    // that depends on the earlier colours shows up here.
    for (int round = 1; round <= 2; ++round) {
        ApplyColorTheme(window);
        const QImage picture = window.grab().toImage();
        // Takes the background from the picture but the text colour from the palette, so the point
        // must miss the letters. With white text a background of brightness 155 just passes (255 -
        // 155 = 100) and 156 fails.
        const auto readsOn = [&](QWidget* widget, QPalette::ColorRole role, QPoint inside) {
            const QColor drawn = picture.pixelColor(widget->mapTo(&window, inside));
            const QColor text = widget->palette().color(role);
            EXPECT_GE(std::abs(Brightness(text) - Brightness(drawn)), 100)
                << widget->metaObject()->className() << " " << text.name().toStdString()
                << " on " << drawn.name().toStdString() << ", round " << round;
        };
        // The page keeps the colour of the host under it, applied once or twice.
        EXPECT_EQ(picture.pixelColor(page->mapTo(&window, QPoint(300, 120))), QColor(Qt::black))
            << "round " << round;
        // A corner of each widget shows its background, not its text.
        readsOn(onPage, QPalette::WindowText, QPoint(148, 18));
        // Six pixels from the left edge at half height lies on the face, beside the centred
        // caption.
        readsOn(tool, QPalette::ButtonText, QPoint(6, 12));
        readsOn(plain, QPalette::ButtonText, QPoint(6, 12));
        readsOn(push, QPalette::ButtonText, QPoint(6, 15));
        readsOn(onWindow, QPalette::WindowText, QPoint(148, 18));
    }
    ThemeColors = saved;
}


TEST(ColorThemes, AButtonWhoseStateColoursAreRemovedReadsAgain)
{
    const auto saved = ThemeColors;
    ThemeColors[tcBack] = 0x000000;
    ThemeColors[tcBtnBot] = 0x000000;
    QWidget window;
    window.resize(300, 100);
    auto* panel = new QFrame(&window);
    SetComponentClass(*panel, "TPanel");
    panel->setGeometry(0, 0, 300, 100);
    auto* button = new QPushButton("Реклама", panel);
    SetComponentClass(*button, "TSpeedButton");
    button->setGeometry(10, 10, 120, 30);
    window.show();
    ApplyColorTheme(window);
    // The second pass starts from the colours RestoreColorTheme set in the first, so switching a
    // state on and off repeatedly must not wear the contrast down.
    for (int round = 1; round <= 2; ++round) {
        // The state on, then off again.
        button->setStyleSheet("background: #c08030; color: white;");
        button->setStyleSheet("");
        // Has to follow the clearing of the style sheet: only then are the colours taken from the
        // panel and the theme, with no sheet overriding them.
        RestoreColorTheme(*button);
        const QImage picture = window.grab().toImage();
        const QColor face = picture.pixelColor(button->mapTo(&window, QPoint(6, 15)));
        const QColor text = button->palette().color(QPalette::ButtonText);
        EXPECT_GE(std::abs(Brightness(text) - Brightness(face)), 100)
            << text.name().toStdString() << " on " << face.name().toStdString();
    }
    ThemeColors = saved;
}

// The label's own fill counts as its background, not the black panel under it. White would stand
// only 255 - 226 = 29 from yellow, so the text must be black, and a second application must leave
// both colours as they are.
TEST(ColorThemes, ALabelThatFillsItsOwnBackgroundKeepsItsColourAndGetsTextThatReadsOnIt)
{
    const auto saved = ThemeColors;
    ThemeColors[tcBack] = 0x000000;
    QWidget window;
    auto* panel = new QFrame(&window);
    SetComponentClass(*panel, "TPanel");
    auto* status = new QLabel("Эфир", panel);
    status->setAutoFillBackground(true);
    QPalette yellow = status->palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    status->setPalette(yellow);
    ApplyColorTheme(window);
    ApplyColorTheme(window);
    EXPECT_EQ(status->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(Qt::black));
    ThemeColors = saved;
}
