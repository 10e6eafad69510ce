/*
 * Turns the rows of a text-set table into moments with their text files and works out which moment
 * is due. TickReread refills the list once the reread time has come and recomputes the due moment
 * from the reference; Advance moves the reference onto the due moment, so the next later one takes
 * its place. The free functions keep no state: they word the countdown, load and save a text file
 * with failures returned as text, and bound font sizes. Moments count in days, and 0 stands for
 * none.
 */
#include "studio/panels/TextTimes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <system_error>

#include <QTextDocument>

#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/RichText.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TextNames.h"

namespace fs = std::filesystem;

namespace {

constexpr double SecondsPerDay = 86400;
constexpr double WindowBefore = 4.0 / 24;
constexpr double WindowAfter = 8.0 / 24;

// A stored name with backslashes as a path under the texts folder.
fs::path OnDisk(const fs::path& folder, const std::string& name)
{
    std::string relative = name;
    // Outside Windows a backslash is an ordinary character in a file name, so it would not
    // separate folders.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return folder / relative;
}

bool IsFile(const fs::path& file)
{
    std::error_code error;
    // The overload with an error code does not throw, so a path that cannot be examined counts as
    // no file.
    return fs::is_regular_file(file, error);
}

bool IsPlainTextFile(const fs::path& file)
{
    return UpperCaseAscii(file.extension().string()) == ".TXT";
}

// Whole seconds of a moment, so moments read from the table compare exactly.
TDateTime Rounded(TDateTime moment)
{
    // Sums of a date and a time carry floating-point noise; after this step equal seconds give the
    // identical double, which the == tests on moments need.
    return std::round(moment * SecondsPerDay) / SecondsPerDay;
}

}  // namespace

void ReadTextTimes(const std::string& textSet, const fs::path& folder, TDateTime now,
                   std::vector<TTextTime>& times)
{
    const TDateTime first = now - WindowBefore;
    const TDateTime last = now + WindowAfter;
    TQuery q;
    // Dates and times sit in separate columns, so the query selects whole days and the loop cuts
    // to the exact window. With now at 02:00 on the 10th, it fetches the 9th and 10th, and the
    // loop keeps 22:00 to 10:00.
    q.SQL.Add("SELECT FDate, FTime, FNumber, FName FROM " + Quoted(textSet) +
              " WHERE FDate >= :first AND FDate <= :last ORDER BY FDate, FTime, FNumber");
    q.ParamByName("first").SetAsDate(std::floor(first));
    q.ParamByName("last").SetAsDate(std::floor(last));
    q.Open();
    times.clear();
    // Compared in whole seconds, so the window's ends are included as the office stores them.
    const TDateTime from = Rounded(first);
    const TDateTime to = Rounded(last);
    for (; !q.Eof(); q.Next()) {
        // Takes only the whole days of FDate and only the fraction of FTime, so a stray part in
        // either column does not shift the moment.
        const TDateTime moment =
            Rounded(std::floor(q.Fields(0).AsFloat()) +
                    (q.Fields(1).AsFloat() - std::floor(q.Fields(1).AsFloat())));
        if (moment < from)
            continue;
        if (moment > to)
            break;
        // The sort order puts rows of one moment next to each other. The entry is added before its
        // file is looked for, so a moment whose files are missing stays listed with no names and
        // can still become due.
        if (times.empty() || times.back().Moment != moment)
            times.push_back({moment, {}});
        const std::string name = CompleteTextName(folder, q.Fields(3).AsString());
        if (IsFile(OnDisk(folder, name)))
            times.back().Names.push_back(name);
    }
}

TDateTime FirstDueMoment(const std::vector<TTextTime>& times, TDateTime reference)
{
    // Relies on the list being in ascending order, as ReadTextTimes leaves it.
    const auto due = std::find_if(times.begin(), times.end(),
                                  [&](const TTextTime& t) { return t.Moment > reference; });
    return due == times.end() ? 0 : due->Moment;
}

TTextsCue TextsCue(bool anyTimes, TDateTime due, TDateTime now)
{
    if (!anyTimes || due == 0)
        return {"---", 0};
    if (due < now)
        return {"> " + FormatDateTime("hh:nn:ss", due) + " <", 3};
    const double seconds = (due - now) * SecondsPerDay;
    if (seconds > SecondsPerDay)
        return {"<...>", 0};
    // The fraction is cut off before the level is chosen: 59.9 seconds left give level 2, 180.9
    // give 1 and 181.5 give 0.
    const auto whole = static_cast<int>(seconds);
    return {DurationToText(1, seconds), whole < 60 ? 2 : whole <= 180 ? 1 : 0};
}

std::string TimeRowText(TDateTime moment, bool due)
{
    const std::string time = FormatDateTime("hh:nn", moment);
    return due ? "> " + time + " <" : time;
}

TPresenterText ReadPresenterText(const fs::path& file, int defaultHalfPoints)
{
    TPresenterText text;
    if (!IsFile(file)) {
        text.Error = "нет файла " + file.string();
        return text;
    }
    std::string bytes;
    try {
        bytes = ReadTextFileBytes(file);
    } catch (const ERichTextError& error) {
        text.Error = error.message();
        return text;
    }
    // Searching backwards from position 0 tests only the very start of the bytes.
    const bool rich = !IsPlainTextFile(file) || bytes.rfind("{\\rtf1", 0) == 0;
    // Code page 1251 and UTF-8 have no zero bytes in a text; UTF-16 and the like do, and
    // shown as letters they would be rubbish on air.
    if (!rich && bytes.find('\0') != std::string::npos) {
        text.Error = "текст в другой кодировке (нужна Windows-1251 или UTF-8): " + file.string();
        return text;
    }
    // When the conversion throws, the assignment never happens and Runs stays empty beside the
    // error.
    try {
        std::vector<std::string> mended;
        text.Runs = rich ? RtfToRuns(bytes, defaultHalfPoints, mended) : PlainTextToRuns(bytes);
    } catch (const std::exception& error) {
        text.Error = error.what();
    }
    return text;
}

std::string SavePresenterText(const fs::path& file, const QTextDocument& document)
{
    try {
        SaveTextFile(file, document);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

bool TTextTimes::TickReread(const std::string& textSet, const fs::path& folder, TDateTime now,
                            int jitterSeconds)
{
    if (!RereadDue(now))
        return false;
    // Set before the read, so a table that throws is tried again after the usual pause and not on
    // the next tick. The longest pause is 1080 + 179 = 1259 seconds.
    nextReread_ = now + (18 * 60 + std::clamp(jitterSeconds, 0, 179)) / SecondsPerDay;
    ReadTextTimes(textSet, folder, now, times_);
    UpdateDue(now);
    return true;
}

TDateTime TTextTimes::UpdateDue(TDateTime now)
{
    if (reference_ == 0)
        reference_ = now;
    due_ = FirstDueMoment(times_, reference_);
    return due_;
}

void TTextTimes::Advance(TDateTime now)
{
    UpdateDue(now);
    // With nothing due the reference stays put, so moments found by a later reread are still
    // compared with the old one.
    if (due_ == 0)
        return;
    reference_ = due_;
    UpdateDue(now);
}

int TTextTimes::IndexOf(TDateTime moment) const
{
    for (size_t i = 0; i < times_.size(); ++i)
        if (times_[i].Moment == moment)
            return static_cast<int>(i);
    return -1;
}

int EditorZoomedSize(int size, bool up)
{
    // The bound is tested before the step, so 25 becomes 27.
    if (up)
        return size >= 26 ? size : size + 2;
    return size <= 8 ? size : size - 2;
}

int FormatSizeOfText(const std::string& text)
{
    const std::string trimmed = Trim(text);
    // At most four digits keeps std::stoi far from overflow; signs and fractions such as "10.5"
    // give 0.
    if (trimmed.empty() || trimmed.size() > 4 ||
        !std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int size = std::stoi(trimmed);
    return size >= 6 ? size : 0;
}
