/*
 * Gathers the helpers that both programs share: a wrap-proof tick with idle steps, folder creation
 * with a question, a search in sorted lists, time texts, word and hex functions, and drawing and
 * selection in grids and lists. Times pass through one chain: a value becomes whole milliseconds,
 * SplitMilliseconds makes parts of them, and the format functions turn the parts into text by a
 * mode number. Where the two programs differ, IsOfficeProgram is asked at the moment of the call,
 * so the program kind must be set before. The tick functions keep their state in variables of this
 * unit; the canvas helpers leave changed pen, brush or font settings behind unless they restore
 * them.
 */
#include "shared/Engine.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "shared/ProgramKind.h"
#include "shared/ZMLanguage.h"

#include <QListWidget>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// The last 32-bit tick read and how often it wrapped.
uint32_t lastTick = 0;
uint32_t tickWraps = 0;
// The tick of the last idle step that ran.
uint64_t lastIdleStep = 0;

// Fixed once for both programs: stored passwords read back only with this table.
constexpr std::array<uint8_t, 16> ScrambleTable = {
    0x5A, 0x3C, 0x91, 0xE7, 0x0B, 0x6D, 0xA4, 0x28, 0xF3, 0x47, 0x8E, 0x1D, 0xC2, 0x76, 0x39, 0xB5};

// Handed back as the text itself when a mode does not exist for the running program, so a wrong
// mode shows on screen and raises nothing.
const std::string FormatError = "!FORMAT!";

// Lets callers pass '\0' to mean a space. WordOffset, WordCount and ExtractWord all go through
// here, so they agree on where words end.
char EffectiveSeparator(char separator)
{
    return separator == '\0' ? ' ' : separator;
}

// The byte offset of the n-th word (1-based), or npos.
size_t WordOffset(std::string_view text, int n, char separator)
{
    if (n <= 0)
        return std::string_view::npos;
    const char sep = EffectiveSeparator(separator);
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A word begins at a character that is no separator and stands first or right after one.
        // Runs of separators thus make no empty words: in "a,,b" the second word is at offset 3.
        if (text[i] != sep && (i == 0 || text[i - 1] == sep) && ++count == n)
            return i;
    }
    return std::string_view::npos;
}

// Turns the attributes of a Qt font into the flag set a canvas font takes, so that GridPaintCell
// can start from the grid's own font.
TFontStyles StylesOf(const QFont& font)
{
    TFontStyles style = 0;
    if (font.bold())
        style |= fsBold;
    if (font.italic())
        style |= fsItalic;
    if (font.underline())
        style |= fsUnderline;
    if (font.strikeOut())
        style |= fsStrikeOut;
    return style;
}

} // namespace

// --- Ticks and idle steps ---------------------------------------------------------------

uint64_t TickCount64()
{
    const uint32_t tick = GetTickCount();
    // A tick lower than the last one means the 32-bit counter has wrapped: after 0xFFFFFFF0 a
    // reading of 0x10 gives 2^32 + 16. A wrap is noticed only by a call, so this must run at least
    // once in each period of about 49.7 days.
    if (tick < lastTick)
        ++tickWraps;
    lastTick = tick;
    return (static_cast<uint64_t>(tickWraps) << 32) + tick;
}

// Meant to be called freely from long loops: unless forced, it does nothing and returns false
// until more than 100 ms have passed since the last step. A step gives up some time and lets
// waiting messages run.
bool IdleStep(bool force)
{
    const uint64_t now = TickCount64();
    if (!force && now - lastIdleStep <= 100)
        return false;
    // Noted before the messages are processed, because a handler may call IdleStep again. That
    // inner call then finds a fresh step and returns at once, unless it is forced or over 100 ms
    // have gone by.
    lastIdleStep = now;
    Sleep(IsOfficeProgram() ? 20 : 10);
    ProcessMessages();
    return true;
}

void Delay(int milliseconds)
{
    // A negative time is raised to 0 first; cast directly, it would become a wait of many days.
    // Messages are handled once, after the whole wait.
    Sleep(static_cast<uint32_t>(std::max(0, milliseconds)));
    ProcessMessages();
}

bool BlinkPhase(int frequency)
{
    // The lower limit also keeps the division below from meeting zero. At 3 the period is 1000 / 3
    // = 333 ms, and the phase is on for the first 166 of them. All callers read the same clock, so
    // equal frequencies blink together.
    const int hz = std::clamp(frequency, 1, 10);
    const uint64_t period = static_cast<uint64_t>(1000 / hz);
    return TickCount64() % period < period / 2;
}

// --- Paths and folders ------------------------------------------------------------------

std::string IncludeBackslash(std::string_view path)
{
    // An empty path stays empty; with a backslash added it would turn into the root. A path ending
    // in either kind of slash is left alone.
    if (path.empty() || path.back() == '\\' || path.back() == '/')
        return std::string(path);
    return std::string(path) + "\\";
}

std::string ExcludeBackslash(std::string_view path)
{
    // Takes off one separator at most. A lone "/" survives as the root, while a lone "\" becomes
    // empty, which EnsureFolder then refuses.
    if (!path.empty() && (path.back() == '\\' || (path.back() == '/' && path.size() > 1)))
        path.remove_suffix(1);
    return std::string(path);
}

// Returns true only when the folder exists at the end. The user sees the name as given, less its
// last separator, while the disk is asked about the path ResolveStoredPath makes of it. Without a
// language object no question can be put, so nothing is created.
bool EnsureFolder(std::string_view description, std::string_view folder)
{
    const std::string name = ExcludeBackslash(folder);
    if (name.empty())
        return false;
    const std::filesystem::path onDisk = ResolveStoredPath(name);
    std::error_code error;
    if (std::filesystem::is_directory(onDisk, error))
        return true;
    if (!Lang)
        return false;
    if (Lang->MessageDlgFmt("ConfirmCreateFolder", mtConfirmation, mbYesNo, nullptr, {description, name}) != mrYes)
        return false;
    std::filesystem::create_directories(onDisk, error);
    // The result of create_directories is not used, since it is false also for a folder that
    // already exists; the error code and a new look at the disk decide.
    if (error || !std::filesystem::is_directory(onDisk)) {
        Lang->MessageDlgFmt("ErrorCreateFolder", mtError, mbOKOnly, nullptr, {name});
        return false;
    }
    return true;
}

// --- Lists ------------------------------------------------------------------------------

int ListBinarySearchIndex(int count, const std::function<int(int index)>& compareAt)
{
    // compareAt tells how the item at an index stands to the wanted one: negative before it,
    // positive after it, 0 equal. The items must be in ascending order. Index 0 is tried first,
    // because the loop below relies on low being an item before the wanted one. Among equal items
    // any of them may be returned, except that a match at index 0 wins.
    if (count <= 0)
        return -1;
    const int first = compareAt(0);
    if (first > 0)
        return -1;
    if (first == 0)
        return 0;
    int low = 0;
    int high = count - 1;
    int probe = high;
    for (;;) {
        const int c = compareAt(probe);
        if (c == 0)
            return probe;
        // The item at probe lies before the wanted one, so it becomes the lower limit, and probe
        // returns to high to measure the remaining gap. With five items and the match at 3, the
        // probes are 4, 2, 3: after 2 fails, low is 2 and the gap to 4 gives a step of 1.
        if (c < 0) {
            low = probe;
            probe = high;
        }
        const int step = (probe - low) / 2;
        // A step of 0 means that no untested index is left between the limits. It also ends the
        // search when even the last item lies before the wanted one, as low and probe are then
        // equal.
        if (step == 0 || low >= probe)
            return -1;
        high = probe;
        probe = low + step;
    }
}

// --- Numbers and levels -----------------------------------------------------------------

double AbsDiff(double a, double b)
{
    return std::fabs(a - b);
}

double AbsDelta(double a, double b)
{
    return std::fabs(a - b);
}

double Exp10(double x)
{
    return std::pow(10.0, x);
}

double LevelToDb(int sample, bool eightBit)
{
    // Negative samples are mirrored so that both halves share one range: -32768 becomes 32767 and
    // -1 becomes 0.
    double value = sample < 0 ? -1.0 - sample : sample;
    if (value == 0)
        value = 0.001;
    const double fullScale = eightBit ? 128.0 : 32768.0;
    return 20.0 * std::log10(value / fullScale);
}

// --- Time -------------------------------------------------------------------------------

double DateTimeToSeconds(TDateTime value)
{
    // A TDateTime counts days, so 0.5 gives 43200 seconds; negative values give 0. The office
    // rounds to the millisecond, the other program keeps the full fraction.
    if (value < 0)
        return 0;
    const double seconds = value * 86400.0;
    if (IsOfficeProgram())
        return std::round(seconds * 1000.0) / 1000.0;
    return seconds;
}

TDateTime SecondsToDateTime(double seconds)
{
    // Written as a negated comparison so that NaN, too, ends up as 0.
    if (!(seconds > 0))
        seconds = 0;
    // The office rounds to the millisecond where the path below cuts: 1.9996 s becomes 2.000 here
    // and 1.999 there. It also returns before the range check, so the limit of 65536 days binds
    // only the other program.
    if (IsOfficeProgram())
        return std::round(seconds * 1000.0) / 1000.0 / 86400.0;
    if (!(seconds < 65536.0 * 86400.0))
        throw ERangeError("SecondsToDateTime: " + FloatToStr(seconds) + " s is out of range");
    return PartsToDateTime(SplitMilliseconds(WholeMilliseconds(seconds)));
}

int64_t DateTimeToMs(TDateTime value)
{
    return std::llround(value * 86400000.0);
}

TTimeParts SplitMilliseconds(int64_t milliseconds)
{
    constexpr int64_t msPerDay = 86400000;
    TTimeParts p;
    // Expects zero or more, since division and remainder would hand a negative sign on to the
    // parts; the time texts clamp or strip the sign first. 90061234 ms gives 1 day, 1 hour, 1
    // minute, 1 second and 234 ms, with a tenth of 2 that is cut, not rounded.
    p.d = milliseconds / msPerDay;
    const int64_t ofDay = milliseconds % msPerDay;
    p.h = ofDay / 3600000;
    p.m = ofDay / 60000 % 60;
    p.s = ofDay / 1000 % 60;
    p.ms = ofDay % 1000;
    p.t = p.ms / 100;
    return p;
}

TDateTime PartsToDateTime(const TTimeParts& p)
{
    // The hours must be those within the day, as the days are added separately. The tenths are
    // left out because the milliseconds already contain them.
    return static_cast<double>(p.d) + EncodeTime(static_cast<int>(p.h), static_cast<int>(p.m),
                                                 static_cast<int>(p.s), static_cast<int>(p.ms));
}

int64_t WholeMilliseconds(double seconds)
{
    // Rounding to the microsecond first takes away the binary fraction's error, and only then
    // are the milliseconds cut.
    return std::llround(seconds * 1e6) / 1000;
}

// Mode table of the time texts (H: hours with days, M: minutes with days):
//   0 hh:mm:ss (with "d " in front when there are days)  1 HH:mm:ss   2 HH:mm   3 MM:ss
//   4 HH:mm:ss.t   5 d hh:mm:ss   6 MM:ss.t   7 seconds ("%5d" of the time of day /
//   "%2.2d" of the whole duration)   8 HH:mm:ss.zzz   9 mm:ss.zzz (hours dropped)
//   office only: 10 seconds ("%5d" of the time of day / "%d.%1.1d" seconds and tenths),
//   11 mm:ss.hh (hundredths); the office has no mode 7 for times of day.
std::string FormatTimeParts(int mode, const TTimeParts& p)
{
    // H and M fold the days in, so that texts without a day field lose nothing: 1 day and 2 hours
    // show as 26 hours, or as 1560 minutes in the modes that start with minutes.
    const int64_t H = p.d * 24 + p.h;
    const int64_t M = H * 60 + p.m;
    switch (mode) {
    case 0:
        if (p.d > 0)
            return Format("%d %2.2d:%2.2d:%2.2d", {p.d, p.h, p.m, p.s});
        return Format("%2.2d:%2.2d:%2.2d", {p.h, p.m, p.s});
    case 1: return Format("%2.2d:%2.2d:%2.2d", {H, p.m, p.s});
    case 2: return Format("%2.2d:%2.2d", {H, p.m});
    case 3: return Format("%2.2d:%2.2d", {M, p.s});
    case 4: return Format("%2.2d:%2.2d:%2.2d.%1.1d", {H, p.m, p.s, p.t});
    case 5: return Format("%d %2.2d:%2.2d:%2.2d", {p.d, p.h, p.m, p.s});
    case 6: return Format("%2.2d:%2.2d.%1.1d", {M, p.s, p.t});
    case 8: return Format("%2.2d:%2.2d:%2.2d.%3.3d", {H, p.m, p.s, p.ms});
    // Modes 7, 9, 10 and 11 also land here if they arrive, so callers that know them must deal
    // with them first.
    default: return FormatError;
    }
}

namespace {

// Modes 9 and 11 of the utilities' time texts; the rest as FormatTimeParts.
std::string CommonModes(int mode, const TTimeParts& p)
{
    if (mode == 9)
        return Format("%2.2d:%2.2d.%3.3d", {p.m, p.s, p.ms});
    // Hundredths are cut from the milliseconds: 237 ms shows as 23.
    if (mode == 11)
        return IsOfficeProgram() ? Format("%2.2d:%2.2d.%2.2d", {p.m, p.s, p.ms / 10}) : FormatError;
    return FormatTimeParts(mode, p);
}

} // namespace

std::string DayTimeToText(int mode, TDateTime value)
{
    // Times before zero show as zero. NaN passes this test but fails the negated comparison that
    // follows, and so raises the error.
    if (value < 0)
        value = 0;
    if (!(value < 65536))
        throw ERangeError("DayTimeToText: " + FloatToStr(value) + " is out of range");
    // As the runtime's time decoding: the whole value is rounded to the millisecond before the
    // days are split off, so that a value just short of midnight carries into the next day.
    const TTimeParts p = SplitMilliseconds(DateTimeToMs(value));
    // Counts within the day only; the days split off above do not enter, so 1.5 gives 43200.
    const int64_t secondsOfDay = (p.h * 60 + p.m) * 60 + p.s;
    if (mode == 7)
        return IsOfficeProgram() ? FormatError : Format("%5d", {secondsOfDay});
    if (mode == 10)
        return IsOfficeProgram() ? Format("%5d", {secondsOfDay}) : FormatError;
    return CommonModes(mode, p);
}

std::string DurationToText(int mode, double seconds)
{
    // The sign is set aside because the splitting needs a positive value, and is put in front of
    // the finished text: -90.5 s in mode 3 gives "-01:30".
    const bool negative = seconds < 0;
    // Milliseconds are cut later on, so this small addition lifts values that fall just short of a
    // whole one: 1.9997 becomes 2.0001 and shows as 2 seconds, while 1.9995 still gives 1.999.
    const double value = std::fabs(seconds) + 0.0004;
    // The negated comparison turns away NaN and infinity along with durations that are too long.
    if (!(value < 2147483648.0))
        throw ERangeError("DurationToText: " + FloatToStr(seconds) + " s is out of range");
    const TTimeParts p = SplitMilliseconds(WholeMilliseconds(value));
    // Unlike the seconds in DayTimeToText, these include the days, because a duration has no time
    // of day.
    const int64_t allSeconds = ((p.d * 24 + p.h) * 60 + p.m) * 60 + p.s;
    std::string text;
    if (mode == 7)
        text = Format("%2.2d", {allSeconds});
    else if (mode == 10)
        text = IsOfficeProgram() ? Format("%d.%1.1d", {allSeconds, p.t}) : FormatError;
    else
        text = CommonModes(mode, p);
    return negative ? "-" + text : text;
}

// --- Texts ------------------------------------------------------------------------------

std::string UpperText(std::string_view text)
{
    // Both prefix searches at the end fold the typed text and the list texts through this
    // function, so the two sides are compared alike.
    return AnsiUpperCase(text);
}

std::string TextToHex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Without the cast a byte above 0x7F could be a negative char, and the shift would index
        // outside the digits.
        const auto b = static_cast<uint8_t>(c);
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
    }
    return hex;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // A character that is no hex digit counts as 0, so UnscrambleText never fails on damaged input
    // but returns other characters.
    return 0;
}

std::string ScrambleText(std::string_view text)
{
    // The characters are the single-byte ones of code page 1251, as the stored values were.
    std::string bytes = Utf8ToCp1251(text);
    // There is one table byte for each position, so only the first 16 characters are kept, and the
    // result has at most 32 hex digits. A longer text does not come back whole.
    if (bytes.size() > ScrambleTable.size())
        bytes.resize(ScrambleTable.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ ScrambleTable[i]);
    return TextToHex(bytes);
}

std::string UnscrambleText(std::string_view hex)
{
    std::string bytes;
    // Applying the same exclusive-or again restores the bytes, so this must use the table in the
    // same order as ScrambleText. The number of bytes made so far is the table index; an odd last
    // digit and anything beyond 16 bytes are ignored.
    for (size_t i = 0; i + 1 < hex.size() && bytes.size() < ScrambleTable.size(); i += 2) {
        const int value = HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1]);
        bytes += static_cast<char>(value ^ ScrambleTable[bytes.size()]);
    }
    return Cp1251ToUtf8(bytes);
}

std::string Unquote(std::string_view text)
{
    // The outer blanks go first, so that quotes behind them are found; blanks inside the quotes
    // stay. One pair at most is removed, and a single quote character alone is left as it is.
    std::string result = Trim(text);
    if (result.size() > 1 && result.front() == '"' && result.back() == '"')
        result = result.substr(1, result.size() - 2);
    return result;
}

std::string QuotesToApostrophes(std::string_view text)
{
    std::string result(text);
    std::replace(result.begin(), result.end(), '"', '\'');
    return result;
}

int WordCount(std::string_view text, char separator)
{
    const char sep = EffectiveSeparator(separator);
    int count = 0;
    // Uses the same test for a word's start as WordOffset, so ExtractWord finds a word for each n
    // from 1 to this count.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != sep && (i == 0 || text[i - 1] == sep))
            ++count;
    return count;
}

std::string ExtractWord(std::string_view text, int n, char separator)
{
    const size_t start = WordOffset(text, n, separator);
    if (start == std::string_view::npos)
        return {};
    // The last word has no separator after it; npos then makes substr run to the end of the text.
    const size_t end = text.find(EffectiveSeparator(separator), start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

int WordPos(std::string_view text, int n, char separator)
{
    const size_t start = WordOffset(text, n, separator);
    if (start == std::string_view::npos)
        return 0;
    // The bytes before the word are converted to a character count, so letters that take several
    // bytes count once. Positions start at 1, which leaves 0 to mean that there is no such word.
    return static_cast<int>(CharCount(text.substr(0, start))) + 1;
}

// --- Colours and drawing ----------------------------------------------------------------

TColor ContrastTextColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // In hundredths, so that a grey of exactly 160 is not lost to rounding.
    const int brightness = std::min(25500, 30 * GetRValue(rgb) + 59 * GetGValue(rgb) + 11 * GetBValue(rgb));
    // The weights add up to 100, so white reaches 25500 and a grey of 160 exactly 16000, which
    // still takes black text. Pure red gives 7650 and pure green 15045, so both take white.
    return brightness >= 16000 ? clBlack : clWhite;
}

TColor ScaleColor(TColor color, double factor)
{
    const TColor rgb = ColorToRGB(color);
    const auto scale = [factor](uint8_t component) {
        // Rounds up and then limits to a byte: 255 halved gives 128, and 200 doubled stays at 255
        // instead of wrapping around.
        return static_cast<uint8_t>(std::clamp(std::ceil(component * factor), 0.0, 255.0));
    };
    return RGB(scale(GetRValue(rgb)), scale(GetGValue(rgb)), scale(GetBValue(rgb)));
}

void FillGradient(TCanvas& canvas, TRect rect, TColor topColor, TColor bottomColor)
{
    // A rectangle of no height is drawn as one row, which also keeps n from being 0 in the
    // division. rect is a copy, so the caller's stays unchanged.
    if (rect.Top == rect.Bottom)
        ++rect.Bottom;
    const TColor top = ColorToRGB(topColor);
    const TColor bottom = ColorToRGB(bottomColor);
    const int n = rect.Bottom - rect.Top;
    if (IsOfficeProgram()) {
        canvas.Pen.Style = psSolid;
        canvas.Pen.Width = 1;
    }
    const auto step = [n](uint8_t from, uint8_t to, int j) {
        // Row j takes j of n parts of the difference, rounded up: from 0 to 200 over 4 rows the
        // values are 0, 50, 100, 150. The first row has exactly the top colour.
        return static_cast<uint8_t>(from + static_cast<int>(std::ceil((to - from) / static_cast<double>(n) * j)));
    };
    for (int j = 0; j < n; ++j) {
        canvas.Pen.Color = RGB(step(GetRValue(top), GetRValue(bottom), j), step(GetGValue(top), GetGValue(bottom), j),
                               step(GetBValue(top), GetBValue(bottom), j));
        canvas.MoveTo(rect.Left, rect.Top + j);
        canvas.LineTo(rect.Right, rect.Top + j);
    }
}

// Draws lines parted by '\r', each of which may begin with marks: 1 aligns right, 2 centres, 3
// sets a colour from the next four bytes, 4 turns bold on and 5 clears the style. Marks count only
// at the start of a line. Empty lines are skipped by the word functions and take no height. The
// text is split before the marks are read, so no colour byte may equal '\r'.
void DrawMarkedText(TCanvas& canvas, const TRect& rect, std::string_view text, bool centreVertically)
{
    const int lines = WordCount(text, '\r');
    const int lineHeight = canvas.TextHeight("Wg") + 1;
    const int offset = centreVertically ? (rect.Height() - lines * lineHeight) / 2 : 2;
    const TBrushStyle savedBrush = canvas.Brush.Style;
    const TColor startColor = canvas.Font.Color;
    canvas.Brush.Style = bsClear;
    for (int i = 0; i < lines; ++i) {
        std::string line = ExtractWord(text, i + 1, '\r');
        // The colour starts afresh on each line, whereas a style set by a mark carries on to the
        // following lines until another mark changes it.
        canvas.Font.Color = startColor;
        const TRect lineRect{rect.Left, rect.Top + offset + lineHeight * i, rect.Right,
                             rect.Top + offset + lineHeight * (i + 1)};
        int x = 2;
        while (!line.empty() && line[0] >= '\x01' && line[0] <= '\x05') {
            const char mark = line[0];
            line.erase(0, 1);
            switch (mark) {
            // Both alignments measure what is left of the line in the current font. An alignment
            // mark therefore belongs after the colour and style marks, so that only the visible
            // text is measured in its final style.
            case '\x01': x = rect.Width() - canvas.TextWidth(line) - 2; break;
            case '\x02': x = (rect.Width() - canvas.TextWidth(line)) / 2; break;
            case '\x03':
                if (line.size() < 4) {   // a colour cut short: nothing left to draw
                    line.clear();
                    break;
                }
                // The first byte is the highest: 00 00 00 FF gives 0x0000FF, which is red. The
                // casts to uint8_t keep bytes above 0x7F from spreading their sign over the other
                // bits.
                canvas.Font.Color = static_cast<TColor>(
                    (static_cast<uint32_t>(static_cast<uint8_t>(line[0])) << 24)
                    | (static_cast<uint32_t>(static_cast<uint8_t>(line[1])) << 16)
                    | (static_cast<uint32_t>(static_cast<uint8_t>(line[2])) << 8)
                    | static_cast<uint32_t>(static_cast<uint8_t>(line[3])));
                line.erase(0, 4);
                break;
            case '\x04': canvas.Font.Style = fsBold; break;
            case '\x05': canvas.Font.Style = 0; break;
            default: break;
            }
        }
        canvas.TextRect(lineRect, lineRect.Left + x, lineRect.Top, line);
    }
    canvas.Brush.Style = savedBrush;
}

// Brings the bitmap to the widget's size without scaling: the old picture stays at the top left,
// is cut where it is too large, and gets black beside it where it is too small.
void ImageFitBitmap(TImage* image, TColor color, bool fill)
{
    if (!image || !image->HasPicture())
        return;
    const int width = image->width();
    const int height = image->height();
    QImage& bitmap = image->Bitmap();
    if (bitmap.width() != width || bitmap.height() != height) {
        if (width <= 0 || height <= 0)
            return;   // a bitmap cannot take that size: leave it as it is
        QImage resized(width, height, bitmap.format() == QImage::Format_Invalid ? QImage::Format_RGB32 : bitmap.format());
        if (resized.isNull())
            return;
        resized.fill(Qt::black);
        {
            // The inner block ends the painter before the image is moved away, as a QImage must
            // not be given up while being painted on.
            QPainter painter(&resized);
            painter.drawImage(0, 0, bitmap);
        }
        image->SetBitmap(std::move(resized));
    }
    if (fill) {
        // The bitmap is fetched again, because SetBitmap may have replaced the one the earlier
        // reference named. The clear pen keeps an outline from being drawn around the fill.
        TCanvas canvas(image->Bitmap());
        canvas.Pen.Color = clBlack;
        canvas.Pen.Style = psClear;
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = color;
        canvas.FillRect(TRect{0, 0, width, height});
    }
    image->update();
}

// --- String grids and list boxes --------------------------------------------------------

void GridClear(TStringGrid& grid)
{
    // One row is kept below the fixed ones and only its cells are emptied, so the header rows keep
    // their texts.
    grid.SetRowCount(grid.FixedRows() + 1);
    const int last = grid.RowCount() - 1;
    for (int col = 0; col < grid.ColCount(); ++col)
        grid.SetCells(col, last, "");
}

void GridSetColPercents(TStringGrid* grid, std::initializer_list<int16_t> percents)
{
    if (!grid)
        return;
    int totalRowHeight = 0;
    const bool horizontalLines = (grid->Options() & goHorzLine) != 0;
    for (int row = 0; row < grid->RowCount(); ++row)
        totalRowHeight += grid->RowHeights(row) + (horizontalLines ? 1 : 0);
    // When the rows are higher than the visible area, a scroll bar takes part of the width, so the
    // client width counts; otherwise the full width less one pixel does.
    int width = totalRowHeight > grid->ClientHeight() ? grid->ClientWidth() : grid->width() - 1;
    const TGridOptions verticalLines = IsOfficeProgram() ? (goVertLine | goFixedVertLine) : goVertLine;
    const int allowance = (grid->Options() & verticalLines) ? 1 : 0;
    int i = 0;
    for (const int16_t p : percents) {
        // A percentage of 0 means that the column keeps its width. All such columns are subtracted
        // before any share is worked out, since they may stand after the others. From 300 pixels,
        // a fixed column of 59 plus 1 for its line leaves 240, and two columns at 50 get 119 each.
        if (i < grid->ColCount() && p == 0)
            width -= grid->ColWidths(i) + allowance;
        ++i;
    }
    i = 0;
    for (const int16_t p : percents) {
        if (i < grid->ColCount() && p != 0)
            grid->SetColWidths(i, static_cast<int>(width * p / 100) - allowance);
        ++i;
    }
}

// Selects a whole row after bringing it between the first row below the header and the last one.
// The view moves only if the row is out of sight, and then the row goes to the top: with top row 5
// and ten visible rows, 14 stays put and 15 scrolls.
void GridSelectRow(TStringGrid& grid, int row)
{
    // Our grid always has at least one row, so the office build's "no rows" case cannot arise.
    row = std::max(grid.FixedRows(), std::min(row, grid.RowCount() - 1));
    const int firstCol = IsOfficeProgram() ? grid.FixedCols() : 0;
    grid.SetSelection(TGridRect{firstCol, row, grid.ColCount() - 1, row});
    const int lastVisible = grid.TopRow() + grid.VisibleRowCount() - 1;
    if (row > lastVisible)
        grid.SetTopRow(row);
    else if (row < grid.TopRow() && row > 0)
        grid.SetTopRow(row);
}

void GridPaintCell(TStringGrid& grid, int col, int row, const TRect& rect, uint8_t state,
                   TColor selectionColor, bool centred, bool bold)
{
    TCanvas& canvas = grid.Canvas();
    TFontStyles style = bold ? fsBold : StylesOf(grid.font());
    TColor background = grid.Color();
    // The fixed look comes before the selection, so a selected fixed cell takes the selection
    // colour but stays bold and centred. The text colour is chosen last, from whichever background
    // won.
    if (state & gdFixed) {
        background = grid.FixedColor();
        style = fsBold;
        centred = true;
    }
    if (state & gdSelected)
        background = selectionColor;
    canvas.Font.Style = style;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = background;
    canvas.Font.Color = ContrastTextColor(background);
    canvas.FillRect(rect);
    const std::string text = grid.Cells(col, row);
    int x = 2;
    // A text wider than the column would start at a negative place; the limit of 2 keeps its
    // beginning visible.
    if (centred)
        x = std::max(2, (grid.ColWidths(col) - canvas.TextWidth(text)) / 2);
    canvas.TextRect(rect, rect.Left + x, rect.Top + 1, text);
}

bool GridFindPrefix(std::string_view text, TStringGrid& grid, int col)
{
    const std::string prefix = UpperText(text);
    const auto matches = [&](int row) { return UpperText(grid.Cells(col, row)).starts_with(prefix); };
    // The search starts at the current row, so typing a further letter keeps a row that still
    // matches. It then wraps to the rows above, leaving out the header.
    const int start = grid.Selection().Top;
    for (int row = start; row < grid.RowCount(); ++row) {
        if (matches(row)) {
            GridSelectRow(grid, row);
            // True means that the selection moved to another row; staying on the same one gives
            // false, just like finding nothing. The row is still selected again, which brings it
            // back into view.
            return row != start;
        }
    }
    for (int row = grid.FixedRows(); row < start; ++row) {
        if (matches(row)) {
            GridSelectRow(grid, row);
            return true;
        }
    }
    return false;
}

bool ListBoxFindPrefix(QListWidget& listBox, std::string_view text)
{
    const std::string prefix = UpperText(text);
    const int count = listBox.count();
    const int selected = listBox.currentRow();
    const int start = selected < 0 ? 0 : selected;
    for (int k = 0; k < count; ++k) {
        // Goes round once from the current item: with five items and 3 selected, the order is 3,
        // 4, 0, 1, 2. An empty list never enters the loop, so the remainder is not taken by 0.
        const int i = (start + k) % count;
        if (!UpperText(listBox.item(i)->text().toStdString()).starts_with(prefix))
            continue;
        // Without a selection this is -1 and equals no index, so a match at item 0 is then
        // selected and reported as a move.
        if (i == selected)
            return false;
        listBox.scrollToItem(listBox.item(i), QAbstractItemView::PositionAtTop);
        listBox.setCurrentRow(i);
        return true;
    }
    return false;
}
