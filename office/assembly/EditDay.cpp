/*
 * Holds one day as 24 hours of blocks and media elements in memory and moves it to and from a
 * tab-separated Windows-1251 text file, one file per date. Opening a date clears the buffer, sets
 * the date and name in OpenEditDay, feeds the file line by line to TDayReader and then runs the
 * timing calculation. Saving turns the hours back into lines, joins them into one string and
 * replaces the file with it. Both directions work on the globals OpenEditDay and EditDayHours, so
 * a day must be opened before it can be written.
 */
#include "office/assembly/EditDay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>

#include "office/assembly/EditDayTiming.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/media/ElementTags.h"

// EditDayFile builds its path from Name, so the date and name must be set before a read or a
// write.
TOpenEditDay OpenEditDay;
// Indexed by hour, 0 to 23. EditDay_Close(true) leaves it empty until Prepare_DayBuffer sizes it
// again.
TEditDayHours EditDayHours;

namespace {

constexpr int kHours = 24;

// Keeps empty fields so that positions stay fixed: a, tab, tab, b gives a, an empty field and b.
// Empty text still gives one empty field, so fields[0] can be read unchecked. The views point into
// the caller's text and must not outlive it.
std::vector<std::string_view> SplitTabs(std::string_view text)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find('\t', start);
        fields.push_back(text.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// A whole decimal number, or nothing.
std::optional<int> Decimal(std::string_view text)
{
    int value = 0;
    // from_chars stops at the first character that is no digit, so the end check refuses 12x. A
    // leading space, a plus sign or a number too large for int is refused as well.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::string_view Field(const std::vector<std::string_view>& fields, size_t index)
{
    return index < fields.size() ? fields[index] : std::string_view{};
}

std::string ElementLine(char marker, const TMediaFileRec& e)
{
    return marker + std::to_string(e.Kind) + '\t' + e.Artist.str() + '\t' + e.Title.str() + '\t' +
           e.Path.str();
}

// The reader gives an '=' line to the element accepted last, so tag lines must directly follow the
// line of their own element.
void AppendElementLines(std::vector<std::string>& lines, char marker, const TMediaFileRec& e)
{
    lines.push_back(ElementLine(marker, e));
    for (std::string& tags : DayFileTagLines(e))
        lines.push_back(std::move(tags));
}

// A new element of the item line's kind, artist, title and path; nothing for a kind outside
// 0..512 or an empty path.
std::optional<TMediaFileRec> ItemElement(const std::vector<std::string_view>& fields)
{
    // Fields 1 and 2 are read unchecked below, so callers must pass at least three fields. A
    // missing fourth field counts as an empty path.
    const std::optional<int> kind = Decimal(fields[0]);
    const std::string path = Trim(Field(fields, 3));
    if (!kind || *kind < 0 || *kind > 512 || path.empty())
        return std::nullopt;
    TMediaFileRec e;
    e.Kind = static_cast<uint16_t>(*kind);
    e.Artist = fields[1];
    e.Title = fields[2];
    e.Path = path;
    return e;
}

// Reads line by line and remembers the current hour, block and element, because a line does not
// name its parent. A rejected line clears its own level, so the lines that depend on it are
// dropped instead of landing in the previous hour, block or element.
class TDayReader {
public:
    // The list must already hold 24 entries and must not be resized while reading: letters index
    // it unchecked and hour_ points into it.
    explicit TDayReader(TEditDayHours& hours) : hours_(hours) {}

    // True when the line was something other than a comment or an empty line.
    bool Read(std::string_view raw)
    {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';')
            return false;
        // The fields are views into the local line, valid only until this call returns.
        const std::vector<std::string_view> fields = SplitTabs(std::string_view(line).substr(1));
        switch (line[0]) {
            case ':':
                HourHeader(fields);
                break;
            case '*':
                BlockHeader(fields);
                break;
            case '<':
                BlockElement(fields);
                break;
            case '>':
                SingleBlock(fields);
                break;
            case '=':
                if (element_)
                    ReadElementTags(std::string_view(line).substr(1), *element_, "PTAM");
                break;
            default:
                break;
        }
        return true;
    }

private:
    void HourHeader(const std::vector<std::string_view>& fields)
    {
        hour_ = nullptr;
        block_ = -1;
        element_ = nullptr;
        const std::string_view head = fields[0];
        if (fields.size() < 3 || head.size() < 2 || head[0] < 'A' || head[0] > 'X')
            return;
        // The writer adds 64 to the flags; the mask takes it off again. Character Y is 89, which
        // leaves 25: clock type 1, DropIn and AutoSNH set, the other two clear.
        const int flags = (static_cast<unsigned char>(head[1])) & 0x3F;
        if ((flags >> 4) >= 2)
            return;
        const int index = head[0] - 'A';
        TEditDayHour& hour = hours_[static_cast<size_t>(index)];
        // A second valid header for the same letter starts the hour afresh and discards the blocks
        // read for it before.
        hour = TEditDayHour{};
        hour.ClockType = static_cast<uint8_t>(flags >> 4);
        hour.DropIn = (flags & 8) != 0;
        hour.GetDuty = (flags & 4) != 0;
        hour.SRegion = (flags & 2) != 0;
        hour.AutoSNH = (flags & 1) != 0;
        hour.NameHour = head.substr(2);
        hour.MeetBefore = static_cast<int16_t>(Decimal(Trim(fields[1])).value_or(0));
        hour.MeetWait = static_cast<int16_t>(Decimal(Trim(fields[2])).value_or(0));
        hour.RunInfo = Field(fields, 3);
        if (index == kHours - 1) {
            hour.MeetBefore = 0;
            hour.MeetWait = 0;
        }
        // An hour without a format name counts as no valid header: what follows it up to the
        // next header belongs to no hour, as the workbench has always read such files.
        if (!Trim(hour.NameHour.view()).empty())
            hour_ = &hour;
    }

    void BlockHeader(const std::vector<std::string_view>& fields)
    {
        block_ = -1;
        element_ = nullptr;
        if (!hour_ || fields.size() < 2)
            return;
        const std::optional<int> type = Decimal(fields[0]);
        if (!type || *type < 0 || *type > 255)
            return;
        TEditDayBlock& block = hour_->Blocks.emplace_back();
        block.Type = static_cast<int16_t>(*type);
        block.Name = fields[1];
        block.Text = Field(fields, 2);
        block_ = static_cast<int>(hour_->Blocks.size()) - 1;
    }

    void BlockElement(const std::vector<std::string_view>& fields)
    {
        element_ = nullptr;
        if (!hour_ || block_ < 0 || fields.size() < 3)
            return;
        if (std::optional<TMediaFileRec> e = ItemElement(fields))
            element_ = &hour_->Blocks[static_cast<size_t>(block_)].Elements.emplace_back(*e);
    }

    void SingleBlock(const std::vector<std::string_view>& fields)
    {
        element_ = nullptr;
        if (!hour_ || fields.size() < 4)
            return;
        std::optional<TMediaFileRec> e = ItemElement(fields);
        if (!e)
            return;
        const std::optional<int16_t> type = SingleBlockType(e->Kind);
        if (!type)
            return;
        // A '>' line carries no block data, so type, name and text are rebuilt from the element.
        // block_ stays on the last '*' block.
        TEditDayBlock& block = hour_->Blocks.emplace_back();
        block.Type = *type;
        block.Name = e->Title.view();
        block.Text = e->Artist.view();
        element_ = &block.Elements.emplace_back(*e);
    }

    TEditDayHours& hours_;
    TEditDayHour* hour_ = nullptr;
    int block_ = -1;  // index in the current hour: its list grows under the reader
    TMediaFileRec* element_ = nullptr;
};

// Writes the file through a temporary file beside it, synced and renamed over the old one, so
// that a failure at any point leaves the previous file whole.
bool WriteFileSafely(const std::filesystem::path& file, const std::string& content)
{
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    // The temporary file lies in the same folder because a rename cannot cross file systems.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    bool ok = true;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        // A signal may interrupt the write before any byte is taken; the same rest is then tried
        // again. A short write just moves the offset on.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even after a failed
    // write.
    ok = ::close(fd) == 0 && ok;
    std::error_code error;
    if (ok)
        std::filesystem::rename(temporary, file, error);
    if (!ok || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace

// Filters the kinds before BlockTypeOfKind, whose default would turn an unlisted kind into a music
// block.
std::optional<int16_t> SingleBlockType(uint16_t kind)
{
    switch (kind) {
        case etMusic:
        case etVoiceTrack:
        case etJingle:
        case etEffect:
        case etUnderlay:
        case etHook:
            return BlockTypeOfKind(kind);
        default:
            return std::nullopt;
    }
}

int16_t BlockTypeOfKind(uint16_t kind)
{
    switch (kind) {
        case etVoiceTrack:
            return edbVoiceTrack;
        case etJingle:
            return edbJingle;
        case etEffect:
            return edbEffect;
        case etUnderlay:
            return edbUnderlay;
        case etHook:
            return edbHook;
        default:
            return edbMusic;
    }
}

void Prepare_DayBuffer()
{
    // resize keeps entries that already exist, so the loop has to blank them as well.
    EditDayHours.resize(kHours);
    for (int hour = 0; hour < kHours; ++hour)
        EditDay_ClearHour(hour);
}

void EditDay_ClearHour(int hour)
{
    if (hour < 0 || hour >= static_cast<int>(EditDayHours.size()))
        return;
    EditDayHours[static_cast<size_t>(hour)] = TEditDayHour{};
}

// Blanks the hours but keeps their number, unless release is set, which empties the list.
// OpenEditDay is left untouched.
void EditDay_Close(bool release)
{
    for (int hour = 0; hour < static_cast<int>(EditDayHours.size()); ++hour)
        EditDay_ClearHour(hour);
    if (release)
        EditDayHours.clear();
}

std::string EditDayStem(TDateTime date)
{
    return FormatDateTime("yy-mm-dd", date);
}

std::filesystem::path EditDayFolder()
{
    if (OfficeSettings.EditDays.empty())
        return {};
    return ResolveStoredPath(OfficeSettings.EditDays);
}

std::filesystem::path EditDayFile()
{
    return EditDayFolder() / (OpenEditDay.Name + ".Air");
}

// Returns -1 when the file is missing or is not a regular file.
int64_t EditDayFileStamp(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    // Nanoseconds of the last write: a rewrite within the same second still shows.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::vector<std::string> EditDayFileLines(const TEditDayHours& hours)
{
    std::vector<std::string> lines;
    for (int index = 0; index < static_cast<int>(hours.size()) && index < kHours; ++index) {
        const TEditDayHour& hour = hours[static_cast<size_t>(index)];
        lines.push_back(";--- " + std::to_string(index) + " ---");
        // Clock types 0 and 1 with the four flags give 64 to 95, so the sum is always a printable
        // ASCII character. The reader refuses a higher clock type.
        const int flags = 64 + 16 * hour.ClockType + 8 * hour.DropIn + 4 * hour.GetDuty +
                          2 * hour.SRegion + hour.AutoSNH;
        std::string header = ":";
        header += static_cast<char>('A' + index);
        header += static_cast<char>(flags);
        header += hour.NameHour.str() + '\t' + std::to_string(hour.MeetBefore) + '\t' +
                  std::to_string(hour.MeetWait);
        if (!hour.RunInfo.empty())
            header += '\t' + hour.RunInfo.str();
        lines.push_back(std::move(header));
        for (const TEditDayBlock& block : hour.Blocks) {
            // Only these two types get a '*' line with their own name and text. Other blocks
            // appear solely through their elements, so one without elements leaves no trace in the
            // file.
            const bool grouped = block.Type == edbAdvBlock || block.Type == edbMinilist;
            if (grouped)
                lines.push_back('*' + std::to_string(block.Type) + '\t' + block.Name.str() + '\t' +
                                block.Text.str());
            for (const TMediaFileRec& e : block.Elements)
                AppendElementLines(lines, grouped ? '<' : '>', e);
        }
    }
    return lines;
}

bool ReadEditDayLines(const std::vector<std::string>& lines, TEditDayHours& hours)
{
    TDayReader reader(hours);
    bool read = false;
    // Read must stand before the ||; the other way round, the first line with content would stop
    // all later ones from being read.
    for (const std::string& line : lines)
        read = reader.Read(line) || read;
    return read;
}

bool EditDay_Open(TDateTime date)
{
    EditDay_Close(false);
    if (date <= 0) {
        OpenEditDay = TOpenEditDay{};
        return false;
    }
    // Drops the time of day: 45356.75 becomes 45356, whose file is 24-03-05.Air. Date and name
    // must be set before EditDay_Create, which reads the file they point to.
    OpenEditDay.Date = static_cast<int32_t>(date);
    OpenEditDay.Name = EditDayStem(OpenEditDay.Date);
    OpenEditDay.FileStamp = -1;
    return EditDay_Create();
}

bool EditDay_Create()
{
    EditDay_Close(false);
    Prepare_DayBuffer();
    const bool read = EditDay_ReadFile();
    // Runs after a failed read too, when the day consists of 24 blank hours.
    CalcAllDay();
    return read;
}

bool EditDay_ReadFile()
{
    const std::filesystem::path file = EditDayFile();
    // Taken before the content is read, so a rewrite during reading leaves the older stamp here
    // and a later comparison shows the change.
    OpenEditDay.FileStamp = EditDayFileStamp(file);
    if (OpenEditDay.FileStamp < 0)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(Cp1251ToUtf8(line));
    // Needed when this is called without EditDay_Create. A buffer that already has 24 hours is not
    // blanked, so hours without a valid header in the file keep what they held.
    if (EditDayHours.size() != kHours)
        Prepare_DayBuffer();
    return ReadEditDayLines(lines, EditDayHours);
}

bool EditDay_WriteFile()
{
    // Without a folder the path would be the bare file name, and the day would land in the working
    // directory.
    if (OpenEditDay.Date <= 0 || EditDayFolder().empty())
        return false;
    std::string content;
    // The whole content is built before the disk is touched, so a range error while converting
    // leaves the existing file as it was.
    try {
        for (const std::string& line : EditDayFileLines(EditDayHours))
            content += Utf8ToCp1251(line) + "\r\n";
    } catch (const ERangeError&) {
        return false;
    }
    return WriteFileSafely(EditDayFile(), content);
}
