/*
 * Finds the day files of a folder by their names and prepares what a page for opening and creating
 * days shows. CreateListFiles passes each name through GetDateFromName and yields entries, from
 * which QuickCreationDays, FilesBefore and DeleteDayFiles work without scanning the folder again.
 * That list is a snapshot, so it has to be rebuilt after files are created or deleted. Dates are
 * whole day numbers, with 0 meaning that a name is no day file.
 */
#include "office/assembly/EditDayFiles.h"

#include <algorithm>
#include <charconv>

#include "platform/rtl/Text.h"

namespace {

constexpr int kMaxDaysAhead = 730;

// Both characters must be consumed, so "1x" fails. A minus sign does parse ("-5" gives -5), and
// the caller's range checks reject it. The text must hold two characters from `at` on.
bool TwoDigits(const std::string& text, size_t at, int& value)
{
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, begin + 2, value);
    return error == std::errc() && end == begin + 2;
}

}  // namespace

int32_t GetDateFromName(const std::string& name, TDateTime today)
{
    if (name.size() != 12 || name[2] != '-' || name[5] != '-' || !SameText(name.substr(8), ".Air"))
        return 0;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!TwoDigits(name, 0, year) || !TwoDigits(name, 3, month) || !TwoDigits(name, 6, day))
        return 0;
    TDateTime date = 0;
    // The ranges are tested first; TryEncodeDate then refuses days the month lacks, such as
    // "25-02-30.Air".
    if (year <= 22 || month < 1 || month > 12 || day < 1 || day > 31 ||
        !TryEncodeDate(2000 + year, month, day, date))
        return 0;
    // DateOf drops the time of day, so the limit is the same all day long: 730 days ahead passes,
    // 731 does not.
    if (date > DateOf(today) + kMaxDaysAhead)
        return 0;
    return static_cast<int32_t>(date);
}

std::string GetNameFromDate(TDateTime date)
{
    return FormatDateTime("yy-mm-dd", date) + ".Air";
}

std::vector<TEditDayFileEntry> CreateListFiles(const std::filesystem::path& folder, TDateTime today)
{
    std::vector<TEditDayFileEntry> files;
    std::error_code error;
    // Errors are reported through the code instead of thrown: a folder that cannot be opened gives
    // an empty list, and a failure on the way ends the scan with the files found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error))
            continue;
        const std::string name = it->path().filename().string();
        if (const int32_t date = GetDateFromName(name, today))
            files.push_back({date, name.substr(0, 8), name});
    }
    std::sort(
        files.begin(), files.end(),
        [](const TEditDayFileEntry& a, const TEditDayFileEntry& b) { return a.Date > b.Date; });
    return files;
}

std::string DayFileCaption(int32_t date, TDateTime today)
{
    std::string caption = FormatDateTime("dd.mm.yy", date);
    const int32_t day = static_cast<int32_t>(DateOf(today));
    if (date == day - 1)
        caption += " (Вчера)";
    else if (date == day)
        caption += " (Сегодня)";
    else if (date == day + 1)
        caption += " (Завтра)";
    return caption;
}

std::string AcceptedDayCaption(int32_t date)
{
    static const char* const kSpecial[] = {"Дежурный",     "Траурный",    "День памяти",
                                           "Региональный", "Праздничный", "Религиозный"};
    constexpr int32_t kStandby = 73050;
    // The names run downwards from the constant: 73050 takes the first, 73045 the sixth, and 73044
    // is already shown as a date. The 6 must match the array's size.
    if (date <= kStandby && date > kStandby - 6)
        return kSpecial[kStandby - date];
    return DateToStr(date);
}

TQuickDays QuickCreationDays(const std::vector<TEditDayFileEntry>& files, TDateTime today)
{
    auto has = [&files](int32_t date) {
        return std::any_of(files.begin(), files.end(),
                           [date](const TEditDayFileEntry& f) { return f.Date == date; });
    };
    TQuickDays days;
    const int32_t day = static_cast<int32_t>(DateOf(today));
    for (int i = 0; i < 4; ++i)
        days.Free[static_cast<size_t>(i)] = !has(day + i);
    days.FirstFree = day;
    // The search is not limited to the four days above. With files for today, tomorrow and the
    // third day ahead, only Free[2] is set and FirstFree is today + 2; with all four present it
    // goes on further.
    while (has(days.FirstFree))
        ++days.FirstFree;
    return days;
}

std::vector<TEditDayFileEntry> FilesBefore(const std::vector<TEditDayFileEntry>& files,
                                           int32_t before)
{
    std::vector<TEditDayFileEntry> result;
    std::copy_if(files.begin(), files.end(), std::back_inserter(result),
                 [before](const TEditDayFileEntry& f) { return f.Date < before; });
    return result;
}

int DeleteDayFiles(const std::filesystem::path& folder, const std::vector<TEditDayFileEntry>& files)
{
    int deleted = 0;
    for (const TEditDayFileEntry& f : files) {
        std::error_code error;
        // A file that is already gone makes remove return false without an error, so it is not
        // counted.
        if (std::filesystem::remove(folder / f.FileName, error))
            ++deleted;
    }
    return deleted;
}

// Later checks overwrite earlier texts, so a missing template choice replaces the message about
// the shape. Only the note about creating without a playlist is appended: FreeChoice with a chosen
// template and no playlist gives two lines and no error.
TImportModeCheck Create_CheckImportMode(TShapeMode shape, bool templateChosen,
                                        TPlaylistMode playlist, bool playlistChosen)
{
    TImportModeCheck check;
    if (shape == TShapeMode::None) {
        check.Error = true;
        check.Text = "Необходимо импортировать шаблон суток";
    } else if (shape == TShapeMode::FreeChoice) {
        check.Text = "Импортировать шаблон другой даты";
    }
    if (!templateChosen) {
        check.Error = true;
        check.Text = "Выберите, какой шаблон суток надо импортировать";
    }
    if (check.Error)
        return check;
    if (playlist != TPlaylistMode::None && !playlistChosen) {
        check.Error = true;
        check.Text = "Выберите какой плейлист надо импортировать";
    } else if (playlist == TPlaylistMode::None) {
        check.Text += (check.Text.empty() ? "" : "\n") +
                      std::string("Будет создан плейлист без импорта суток");
    }
    return check;
}
