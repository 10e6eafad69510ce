/*
 * Turns playlist elements into text lines and back, and keeps the pocket's list in step with its
 * file. The key tables drive both directions, so a row added there is written and read alike. Read
 * fills the list and notes whether the file found on disk was damaged; the next Write uses that
 * note to move the file aside before saving. The editing methods change the list first and then
 * call Write without passing its result on.
 */
#include "office/library/PocketFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"

namespace fs = std::filesystem;

namespace {

// The text keys and their fields.
struct TextKey {
    const char* key;
    std::string_view (*get)(const TMediaFileRec&);
    void (*set)(TMediaFileRec&, std::string_view);
};
// The lambdas capture nothing, so they convert to the plain function pointers of TextKey.
#define ZM_TEXT_KEY(name, field)                                      \
    TextKey                                                           \
    {                                                                 \
        name, [](const TMediaFileRec& e) { return e.field.view(); },  \
            [](TMediaFileRec& e, std::string_view v) { e.field = v; } \
    }
// Two tables instead of one because "Typ" is written between "Cat" and "Sty"; the order of rows is
// the order of lines in the file.
const TextKey TextKeysHead[] = {ZM_TEXT_KEY("Nam", Title), ZM_TEXT_KEY("Art", Artist),
                                ZM_TEXT_KEY("Cat", Category)};
const TextKey TextKeysTail[] = {ZM_TEXT_KEY("Sty", Style), ZM_TEXT_KEY("Moo", Mood),
                                ZM_TEXT_KEY("Sex", Sex), ZM_TEXT_KEY("Tmp", Tempo),
                                ZM_TEXT_KEY("Lan", Language)};
#undef ZM_TEXT_KEY

// Seconds in memory, whole milliseconds in the file. The member pointer lets one row serve both
// the writer and the parser.
struct TimeKey {
    const char* key;
    float TMixParams::*field;
};
const TimeKey TimeKeys[] = {{"Tim", &TMixParams::Length}, {"Run", &TMixParams::Start},
                            {"LIn", &TMixParams::FadeIn}, {"LOu", &TMixParams::FadeOut},
                            {"MIn", &TMixParams::MixIn},  {"MOu", &TMixParams::MixOut},
                            {"Abo", &TMixParams::Abort},  {"Int", &TMixParams::Intro},
                            {"Out", &TMixParams::Outro},  {"Lnr", &TMixParams::LinerTime}};

struct IntKey {
    const char* key;
    int32_t TMixParams::*field;
};
const IntKey IntKeys[] = {{"LnM", &TMixParams::LinerMute},
                          {"VIn", &TMixParams::StartVolume},
                          {"VOu", &TMixParams::EndVolume}};

// The number at the start of the value (leading blanks and a sign allowed); what follows it
// is ignored; 0 without digits.
long long ValueNumber(std::string_view value)
{
    size_t at = 0;
    while (at < value.size() && value[at] == ' ')
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == '-' || value[at] == '+'))
        negative = value[at++] == '-';
    long long number = 0;
    // The cap holds the running number at 2^40, so the next step of times ten plus a digit cannot
    // overflow 64 bits, however many digits follow.
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at)
        number = std::min(number * 10 + (value[at] - '0'), 1LL << 40);
    return negative ? -number : number;
}

void AddLine(std::vector<std::string>& lines, const char* key, std::string_view value)
{
    lines.push_back(std::string(key) + "=" + std::string(value));
}

}  // namespace

std::vector<std::string> PocketLines(const std::vector<TMediaFileRec>& elements)
{
    std::vector<std::string> lines;
    for (const TMediaFileRec& e : elements) {
        lines.push_back(">" + e.Path.str());
        for (const TextKey& k : TextKeysHead)
            if (!k.get(e).empty())
                AddLine(lines, k.key, k.get(e));
        if (e.Kind != 0)
            AddLine(lines, "Typ", std::to_string(e.Kind));
        for (const TextKey& k : TextKeysTail)
            if (!k.get(e).empty())
                AddLine(lines, k.key, k.get(e));
        // The test is on the seconds, so 0.0004 still writes a line with 0. The product is taken
        // in double: 0.7f gives 699.99999 and truncates to 699, while single precision would round
        // it to 700.
        for (const TimeKey& k : TimeKeys)
            if (const float seconds = e.Mix.*k.field; seconds != 0)
                AddLine(lines, k.key,
                        std::to_string(static_cast<long long>(
                            std::trunc(static_cast<double>(seconds) * 1000.0))));
        if (!e.Mix.Liner.empty())
            AddLine(lines, "LnN", e.Mix.Liner.view());
        for (const IntKey& k : IntKeys)
            if (const int32_t value = e.Mix.*k.field; value != 0)
                AddLine(lines, k.key, std::to_string(value));
        if (e.Mix.Amplification != 0) {
            // A level beyond the 16-bit hundredths is kept at the nearest one the file can hold.
            const double hundredths =
                std::clamp(std::nearbyint(e.Mix.Amplification * 100.0), -32768.0, 32767.0);
            AddLine(lines, "Amp", std::to_string(static_cast<int>(hundredths)));
        }
        // The flag is stored inverted: a line appears only when automatic mixing is allowed. The
        // parser therefore starts each element with NoAutoMix set and clears it on any "Amx" line.
        if (!e.Mix.NoAutoMix)
            AddLine(lines, "Amx", "1");
    }
    return lines;
}

std::vector<TMediaFileRec> ParsePocketLines(const std::vector<std::string>& lines)
{
    std::vector<TMediaFileRec> elements;
    for (const std::string& line : lines) {
        if (line.size() < 3)
            continue;
        if (line[0] == '>') {
            TMediaFileRec& e = elements.emplace_back();
            e.Mix.NoAutoMix = true;
            e.Path = std::string_view(line).substr(1);
            continue;
        }
        // Needs the key, the "=" and at least one character of value, so "Nam=" leaves the field
        // as it was.
        if (line.size() < 5 || line[3] != '=' || elements.empty())
            continue;
        TMediaFileRec& e = elements.back();
        const std::string_view key = std::string_view(line).substr(0, 3);
        const std::string_view value = std::string_view(line).substr(4);
        bool known = false;
        for (const TextKey* keys : {TextKeysHead, TextKeysTail})
            for (size_t i = 0;
                 i < (keys == TextKeysHead ? std::size(TextKeysHead) : std::size(TextKeysTail));
                 ++i)
                if (key == keys[i].key) {
                    keys[i].set(e, value);
                    known = true;
                }
        if (known)
            continue;
        if (key == "LnN") {
            e.Mix.Liner = value;
            continue;
        }
        if (key == "Amx") {
            e.Mix.NoAutoMix = false;
            continue;
        }
        // Text values have been dealt with above; from here on the value counts as a number. Zero
        // leaves the field at its default, just as the writer leaves out zero fields.
        const long long number = ValueNumber(value);
        if (number == 0)
            continue;
        if (key == "Typ") {
            if (number > 0 && number <= 65535)
                e.Kind = static_cast<uint16_t>(number);
        } else if (key == "Amp") {
            e.Mix.Amplification = static_cast<float>(number / 100.0);
        }
        for (const TimeKey& k : TimeKeys)
            if (key == k.key)
                e.Mix.*k.field = static_cast<float>(number / 1000.0);
        for (const IntKey& k : IntKeys)
            if (key == k.key)
                e.Mix.*k.field = static_cast<int32_t>(number);
    }
    return elements;
}

std::string TPocket::Read()
{
    Items.clear();
    Selected = -1;
    std::error_code error;
    if (!fs::exists(file_, error))
        return {};
    std::ifstream in(file_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reached when the file could not be opened, for instance. The list stays empty, and the flag
    // makes the next Write rename the file before it saves.
    if (!in.eof() && in.fail()) {
        keepDamaged_ = true;
        return "Файл кармана " + file_.string() + " не читается; он оставлен как есть.";
    }
    std::vector<std::string> lines;
    const std::string text = Cp1251ToUtf8(bytes);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    // Our own files begin with an element and end with a line end; anything else was cut
    // short or is not a pocket file.
    const bool foreign = bytes.find('\0') != std::string::npos || [&] {
        // The first line of three or more characters decides. A file with bytes but no such line
        // is foreign too, while an empty file is a valid empty pocket.
        for (const std::string& line : lines)
            if (line.size() >= 3)
                return line[0] != '>';
        return !bytes.empty();
    }();
    // Looked up in the raw bytes because splitting has dropped the line ends. The unfinished last
    // line is still parsed, so its value may be shortened.
    const bool cut = !bytes.empty() && bytes.back() != '\n';
    if (!foreign)
        Items = ParsePocketLines(lines);
    if (!foreign && !cut)
        return {};
    keepDamaged_ = true;
    return "Файл кармана " + file_.string() +
           (foreign ? " не является файлом кармана" : " оборван") + "; он оставлен как есть" +
           (foreign ? "" : ", прочитанные элементы показаны") +
           ". При первом изменении кармана он сохраняется как " + file_.filename().string() +
           ".damaged.";
}

bool TPocket::Write()
{
    std::error_code error;
    if (keepDamaged_) {
        fs::path aside = file_;
        aside += ".damaged";
        fs::rename(file_, aside, error);
        // If the rename failed but the file is gone, nothing can be lost and the write goes on.
        if (error && fs::exists(file_))
            return false;  // the damaged file is not lost for a new one
        // Cleared once the file is aside, so later writes do not move a good file over the damaged
        // copy.
        keepDamaged_ = false;
    }
    if (Items.empty()) {
        // Removing a file that does not exist sets no error, so an empty pocket without a file
        // counts as written.
        fs::remove(file_, error);
        return !error;
    }
    std::string text;
    for (const std::string& line : PocketLines(Items))
        text += line + "\r\n";
    const std::string bytes = Utf8ToCp1251(text);
    fs::path temporary = file_;
    temporary += ".tmp";
    // The temporary file lies in the same folder, so the later rename stays on one file system and
    // replaces the old file in one step. O_TRUNC discards what an interrupted write left there.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        // A single call may take fewer bytes than asked, hence the loop; an early stop shows as a
        // short count below.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a power loss could leave the pocket's
    // name on an incomplete file.
    const bool synced = written == bytes.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, file_, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

void TPocket::AppendFile(const TMediaFileRec& element)
{
    // Selected keeps its number, so after an insert it points at the new element: with Б selected
    // at 0, А goes to 0 and is now the selected one.
    if (HasSelection())
        Items.insert(Items.begin() + Selected, element);
    else
        Items.push_back(element);
    Write();
}

bool TPocket::GetSelectFile(TMediaFileRec& element)
{
    if (!HasSelection())
        return false;
    element = Items[static_cast<size_t>(Selected)];
    if (CopyMode || CtrlCopy)
        return true;
    // Selected is not changed: it now names the element that followed, or lies past the end after
    // the last one was taken, which HasSelection reports as nothing selected.
    Items.erase(Items.begin() + Selected);
    Write();
    return true;
}

void TPocket::MoveSelected(int index)
{
    if (!HasSelection() || index == Selected || index < 0 ||
        index >= static_cast<int>(Items.size()))
        return;
    const TMediaFileRec element = Items[static_cast<size_t>(Selected)];
    // Erasing first makes the index the final place: 1, 2, 3 with 0 moved to 2 becomes 2, 3 and
    // then 2, 3, 1.
    Items.erase(Items.begin() + Selected);
    Items.insert(Items.begin() + index, element);
    Selected = index;
    Write();
}

void TPocket::DeleteSelected()
{
    if (!HasSelection())
        return;
    Items.erase(Items.begin() + Selected);
    Write();
}

fs::path PocketFileName()
{
    return ProgramFolder() / (ProgramName() + ".pocket");
}
