/*
 * Turns times, numbers and colours into texts, keeps window places in an ini, checks folders and
 * fills the table paths of the office settings. Both time text routines bring their value to whole
 * milliseconds, split it into parts and hand those to one formatter, differing in how they treat
 * sign, rounding and mode 7. The window routines that take an ini and a screen hold the rules, and
 * the shorter pair supplies the product ini and the current screen. BuildTablePaths works on the
 * shared OfficeSettings, so the folders there must be filled in before it runs.
 */
#include "office/shell/OfficeTypes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/APHeadLabel.h"
#include "shared/PlainFileName.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"

const std::array<std::string_view, 9> WindowSectionNames = {
    "MainForm", "BaseSong", "Clocks", "MediaPlan", "Jingles", "Minilist", "Adv", "Texts", "Detector"};

TMainVersion MainVersion;

namespace {

// SecondsToText gives this for mode 7, which TimeToText does support.
const std::string kFormatError = "!FORMAT!";

// The limit itself passes: 65535 days are accepted, 65536 throw. Callers pass the days of a value
// already made non-negative.
void CheckDays(int64_t days)
{
    if (days > 65535)
        throw ERangeError("Range check error: more than 65535 days");
}

// Folder settings may end in a separator, which is taken off before the stored path is turned into
// the real one.
std::filesystem::path OnDisk(std::string_view folder)
{
    return ResolveStoredPath(ExcludeBackslash(folder));
}

// The product ini: the one found at start-up, else the one of the program folder.
std::filesystem::path ProductIni()
{
    // Worked out anew on each call, so a changed ProductIniPath takes effect at the next read or
    // write.
    return ProductIniPath.empty() ? ProgramFolder() / "Zelmora.ini" : std::filesystem::path(ProductIniPath);
}

} // namespace

// --- Numbers ----------------------------------------------------------------------------

double MaxFloat(double a, double b)
{
    // If either side is NaN the comparison is false and b is returned.
    return a > b ? a : b;
}

double MinFloat(double a, double b)
{
    return a < b ? a : b;
}

// An exact comparison without tolerance; a NaN on either side gives 0, the same as equal values.
int CompareFloat(double a, double b)
{
    return a > b ? 1 : a < b ? -1 : 0;
}

// The days of the value are dropped, so 1.75 gives 0.75. Parts that a mode leaves out become zero
// and the others keep their place: 18:30:15 in mode 3 is 00:30:15, not 30 hours.
TDateTime TruncTime(int mode, TDateTime value)
{
    uint16_t h, m, s, ms;
    DecodeTime(value, h, m, s, ms);
    switch (mode) {
    case 0:
    case 4:
        return EncodeTime(h, m, s, ms);
    case 1:
        return EncodeTime(h, m, s, 0);
    case 2:
        return EncodeTime(h, m, 0, 0);
    case 3:
        return EncodeTime(0, m, s, 0);
    case 6:
        return EncodeTime(0, m, s, ms);
    default:
        return 0;
    }
}

namespace {

// The office's own modes 9 and 10; the shared modes otherwise.
std::string PartsToText(int mode, const TTimeParts& p)
{
    // Days and hours are folded into the minutes, which may grow past two digits: 1 h 2 min 5 s
    // 540 ms gives "62:05.540".
    if (mode == 9)
        return Format("%2.2d:%2.2d.%3.3d", {(p.d * 24 + p.h) * 60 + p.m, p.s, p.ms});
    // The days are not part of this sum: a day and 01:01:01 count as 3661 seconds.
    if (mode == 10)
        return Format("%d.%1.1d", {(p.h * 60 + p.m) * 60 + p.s, p.t});
    return FormatTimeParts(mode, p);
}

} // namespace

std::string TimeToText(int mode, TDateTime value)
{
    // A negative time counts as zero and gets no sign, unlike in SecondsToText.
    if (value < 0)
        value = 0;
    CheckDays(static_cast<int64_t>(std::trunc(value)));
    // Rounded to the millisecond before the days are split off, as the runtime decodes a time:
    // a value just short of midnight carries into the next day.
    const TTimeParts p = SplitMilliseconds(DateTimeToMs(value));
    // Seconds since midnight, without the days: 1.5 gives 43200.
    if (mode == 7)
        return Format("%d", {(p.h * 60 + p.m) * 60 + p.s});
    return PartsToText(mode, p);
}

// The sign is taken off first and put back in front, so the 0.04 s is added to the size of the
// value: -59.97 becomes 60.01 and reads "-01:00" in mode 3. The addition also shows in the
// millisecond modes, where 65.123 reads "01:05.163". A small negative value keeps its minus even
// when its digits are all zeros.
std::string SecondsToText(int mode, double seconds)
{
    const std::string sign = seconds < 0 ? "-" : "";
    const double value = std::fabs(seconds) + 0.04;
    CheckDays(static_cast<int64_t>(std::trunc(value / 86400)));
    const TTimeParts p = SplitMilliseconds(WholeMilliseconds(value));
    // The sign stands before the error text too, so -10 in mode 7 gives "-!FORMAT!".
    return sign + (mode == 7 ? kFormatError : PartsToText(mode, p));
}

TColor RandomColor()
{
    static const uint8_t kLevels[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
    // Seeded once, on the first call, and kept between calls so that the colours follow one random
    // sequence.
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 8);
    const uint8_t r = kLevels[pick(generator)];
    const uint8_t g = kLevels[pick(generator)];
    const uint8_t b = kLevels[pick(generator)];
    return RGB(r, g, b);
}

std::string ColorToHex(TColor color)
{
    // A system colour such as clBtnFace is a code and not a red-green-blue value, so it is
    // resolved before its parts are taken.
    const TColor rgb = ColorToRGB(color);
    return Format("%2.2x%2.2x%2.2x", {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)});
}

// Monday is 2 for the runtime and gives (2 + 5) % 7 = 0; Sunday is 1 and gives 6.
int DayOfWeekMon0(TDateTime date)
{
    // The runtime's week starts with Sunday as 1.
    return (DayOfWeek(date) + 5) % 7;
}

// --- Texts ------------------------------------------------------------------------------

void MatchComboText(QComboBox& box)
{
    if (box.count() == 0)
        return;
    // Blanks count as empty. The first item's text is put in before the search, which then finds
    // that item.
    if (Trim(box.currentText().toStdString()).empty())
        box.setCurrentText(box.itemText(0));
    const std::string wanted = UpperCaseText(Trim(box.currentText().toStdString()));
    for (int i = 0; i < box.count(); ++i) {
        if (UpperCaseText(Trim(box.itemText(i).toStdString())) == wanted) {
            // Selecting the item also replaces what was typed with the item's own spelling. Of
            // several equal items the first one wins.
            box.setCurrentIndex(i);
            return;
        }
    }
    box.setCurrentIndex(0);
}

// --- Files and folders ------------------------------------------------------------------

namespace {

// Creates the folder on disk with its missing parents; the error says why it failed.
bool CreateFolder(const std::filesystem::path& folder, std::error_code& error)
{
    // The return value is no help here, as it is also false when the folder already existed. The
    // error code and the check below decide.
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    if (std::filesystem::is_directory(folder, error))
        return true;
    // Something other than a folder can stand at the path without any system error, so a reason is
    // set for the caller's message.
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    return false;
}

} // namespace

bool ForceFolder(std::string_view path)
{
    // Covers an empty path and a bare drive such as "C:", for which there is nothing to create.
    if (path.size() <= 2)
        return true;
    std::error_code error;
    return CreateFolder(OnDisk(path), error);
}

// Asks before creating anything, and any answer but Yes gives false with the disk unchanged. A
// failed creation is reported here, so the caller need not show a message of its own.
bool CheckCreateFolder(std::string_view description, std::string_view folder)
{
    if (folder.empty())
        return true;
    // The error is not looked at: a folder that cannot be examined is treated as missing and leads
    // to the question.
    std::error_code error;
    if (std::filesystem::is_directory(OnDisk(folder), error))
        return true;
    const std::string name = ExcludeBackslash(folder);
    if (DataBaseMessage("Каталог " + std::string(description) + " не существует. Создать " + name + " ?",
                        mtConfirmation, mbYesNo) != mrYes)
        return false;
    const std::filesystem::path onDisk = OnDisk(folder);
    std::error_code failure;
    // A path of two characters or less ends here as a success with nothing created, the same rule
    // as in ForceFolder.
    if (folder.size() <= 2 || CreateFolder(onDisk, failure))
        return true;
    // The folder on disk is named too: a stored path with a drive letter does not say where
    // the attempt was made.
    const std::string real = onDisk.string();
    DataBaseMessage("Не удалось создать каталог " + name +
                        (real == name ? std::string() : " (" + real + ")") + ": " +
                        FileFailureReason(failure.value()),
                    mtError, mbOKOnly);
    return false;
}

// --- Windows ----------------------------------------------------------------------------

TScreenArea CurrentScreenArea()
{
    TScreenArea area;
    // Without a primary screen the sizes stay 0, and ReadWindowPosFrom then gives 0 for all four
    // place values. The desktop size spans all the joined screens, the screen size just the
    // primary one.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area.ScreenWidth = screen->geometry().width();
        area.ScreenHeight = screen->geometry().height();
        area.DesktopWidth = screen->virtualGeometry().width();
        area.DesktopHeight = screen->virtualGeometry().height();
    }
    return area;
}

void ReadWindowPos(int index, std::span<int> values)
{
    TIniFile ini(ProductIni());
    ReadWindowPosFrom(ini, CurrentScreenArea(), index, values);
}

void WriteWindowPos(int index, std::span<const int> values)
{
    TIniFile ini(ProductIni());
    WriteWindowPosTo(ini, index, values);
}

void ReadWindowPosFrom(TIniFile& ini, const TScreenArea& area, int index, std::span<int> values)
{
    // The values are left as they were, so the caller's own defaults survive a wrong index or a
    // span that is too short.
    if (index < 0 || index > 8 || values.size() < 4)
        return;
    const std::string_view section = WindowSectionNames[static_cast<size_t>(index)];
    int left = ini.ReadInteger(section, "Left", 0);
    int top = ini.ReadInteger(section, "Top", 0);
    // With nothing stored the window nearly fills the primary screen: 1920 by 1080 gives 1896 by
    // 1032.
    int width = ini.ReadInteger(section, "Width", area.ScreenWidth - 24);
    int height = ini.ReadInteger(section, "Height", area.ScreenHeight - 48);
    // The limit leaves at least 24 pixels of the window on the desktop: on a width of 1920, 1896
    // is kept and 1897 goes back to 0.
    if (left < 0 || left > area.DesktopWidth - 24)
        left = 0;
    if (top < 0 || top > area.DesktopHeight - 48)
        top = 0;
    // A size out of range becomes the whole desktop size rather than the default: -1 and 5000 both
    // give 1920 on a desktop that wide.
    if (width < 0 || width > area.DesktopWidth)
        width = area.DesktopWidth;
    if (height < 0 || height > area.DesktopHeight)
        height = area.DesktopHeight;
    values[0] = left;
    values[1] = top;
    values[2] = width;
    values[3] = height;
    // Splitter places are handed over as stored, without a check against the desktop.
    if (values.size() >= 5)
        values[4] = ini.ReadInteger(section, "Splitter", 0);
    if (values.size() >= 6)
        values[5] = ini.ReadInteger(section, "Splitter2", 0);
}

void WriteWindowPosTo(TIniFile& ini, int index, std::span<const int> values)
{
    if (index < 0 || index > 8 || values.size() < 4)
        return;
    const std::string_view section = WindowSectionNames[static_cast<size_t>(index)];
    static const char* const kKeys[6] = {"Left", "Top", "Width", "Height", "Splitter", "Splitter2"};
    // The keys follow the order of the values that ReadWindowPosFrom fills. Just the given values
    // are written, so a window with five of them leaves a stored "Splitter2" as it was.
    for (size_t i = 0; i < values.size() && i < 6; ++i)
        ini.WriteInteger(section, kKeys[i], values[i]);
}

void SetHeadLabelStyle(TAPHeadLabel& label, int state)
{
    struct Style {
        TColor start;
        TColor end;
        // Empty where the state does not touch the font: a label set to state 7 and then to 2
        // keeps its white text.
        std::optional<TColor> font;
    };
    auto pick = [](int s) -> Style {
        switch (s) {
        case 1: return {RGB(0x40, 0xFF, 0x40), clWhite, clBlack};
        case 2: return {clYellow, clWhite, std::nullopt};
        case 3: return {clRed, clWhite, clBlack};
        case 4:
        case 6: return {clOlive, clYellow, clBlack};
        case 5: return {RGB(0x00, 0xA0, 0x00), clLime, clBlack};
        case 7: return {clMaroon, clRed, clWhite};
        case 100: return {RGB(0x40, 0x40, 0x40), clSilver, clWhite};
        case 200: return {clBtnFace, clGray, std::nullopt};
        case 201: return {clGreen, clLime, std::nullopt};
        case 1024: return {RGB(0x40, 0x40, 0x40), RGB(0xE0, 0xE0, 0xE0), std::nullopt};
        case 2048: return {clSilver, clWhite, std::nullopt};
        default: return {RGB(0x40, 0x40, 0x40), clWhite, std::nullopt};
        }
    };
    const Style style = pick(state);
    label.Gradient().SetStartColor(style.start);
    label.Gradient().SetEndColor(style.end);
    if (style.font)
        label.SetFontColor(*style.font);
}

// --- Paths ------------------------------------------------------------------------------

bool BuildTablePaths()
{
    TOfficeSettings& s = OfficeSettings;
    // Must come before the loop, since GetTablePath is given just a number and builds on the
    // folders set here.
    SetTableFolders({s.Bases, s.Report});
    // The report table gets an empty path instead of a fixed one.
    for (int number = 0; number < kTableCount; ++number)
        s.TablePaths[static_cast<size_t>(number)] = number == kReportTable ? std::string() : GetTablePath(number);

    // The descriptions are in the genitive because they complete the question "Каталог ... не
    // существует".
    const std::pair<const char*, const std::string*> folders[] = {
        {"баз данных", &s.Bases},
        {"музыкальных файлов", &s.Music},
        {"джинглов", &s.Jingles},
        {"рекламных роликов", &s.Advertisting},
        {"эффектов DJ", &s.Effect},
        {"отчетов о работе эфира", &s.Report},
        {"ретрансляционных образцов", &s.Samples},
        {"лайнеров", &s.Liner},
        {"отбивок на начало и конец рекламы", &s.Beats},
        {"информационных блоков", &s.Blocks},
        {"пустышек рекламных блоков", &s.AdvEmpty},
        {"подложек", &s.PlayBack},
        {"текстовых объявлений", &s.TextMsg},
        {"VoiceTrack-ов", &s.VoiceTracks},
        {"шаблонов отчетов", &s.Shape},
    };
    // In the lines below the check stands to the left of &&, so it still runs once ok is false.
    bool ok = true;
    // Every folder is offered even after a refusal, so one pass shows every missing one.
    for (const auto& [description, folder] : folders)
        ok = CheckCreateFolder(description, *folder) && ok;
    if (!s.EditDays.empty())
        ok = CheckCreateFolder("монтажных суток", s.EditDays) && ok;
    return ok;
}
