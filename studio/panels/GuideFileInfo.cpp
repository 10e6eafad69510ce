/*
 * Measures file lengths and dates on a worker thread and orders and sizes the guide's columns. The
 * loader's constructor starts the thread, Work appends each finished file to a shared list under
 * the mutex, and Take empties that list for the caller.
 */
#include "studio/panels/GuideFileInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <QCollator>
#include <QString>

#include "shared/audio/WPChannel.h"

namespace fs = std::filesystem;

namespace {

constexpr double ChannelUnitsPerSecond = 10000;

bool ReadNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Only text read to its end is a number: "10" is, while "00:01:00" stops at the first colon
    // and is compared as text.
    return end && *end == '\0';
}

}  // namespace

std::string GuideDateText(const std::string& path)
{
    std::error_code error;
    // The error-code form keeps a vanished file from throwing, which on the loader's thread would
    // end the program.
    const auto written = fs::last_write_time(path, error);
    if (error)
        return {};
    const auto system = std::chrono::file_clock::to_sys(written);
    const std::time_t time = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

double GuideFileSeconds(const std::string& path)
{
    TWPChannel probe;
    probe.SetSampleRate(0);
    probe.Open(path);
    return probe.OpenFailed() ? 0 : double(probe.Length()) / ChannelUnitsPerSecond;
}

int CompareGuideValues(const std::string& a, const std::string& b)
{
    double x = 0;
    double y = 0;
    if (ReadNumber(a, x) && ReadNumber(b, y))
        return x < y ? -1 : (x > y ? 1 : 0);
    static const QCollator locale;
    return locale.compare(QString::fromStdString(a), QString::fromStdString(b));
}

std::array<int, 3> GuideColumnWidths(int width, int nameText, int lengthText, int dateText)
{
    width = std::max(width, 0);
    // This only reserves room for the name; the return line gives it all that the other two leave,
    // so the sum is the width.
    const int nameLeast = std::clamp(nameText, 0, width / 2);
    const int length = std::clamp(lengthText, 0, width - nameLeast);
    const int date = std::clamp(dateText, 0, width - nameLeast - length);
    return {width - length - date, length, date};
}

void SortGuideRows(std::vector<TGuideFileRow>& rows, TGuideSortKey key)
{
    const auto cell = [key](const TGuideFileRow& row) -> const std::string& {
        return key == gkLength ? row.Length : (key == gkDate ? row.Date : row.Name);
    };
    // Turning the sign instead of reversing the rows keeps equal dates in their former order.
    const int sign = key == gkDate ? -1 : 1;
    std::stable_sort(rows.begin(), rows.end(), [&](const TGuideFileRow& a, const TGuideFileRow& b) {
        return sign * CompareGuideValues(cell(a), cell(b)) < 0;
    });
}

TFileInfoLoader::TFileInfoLoader(std::string folder, std::vector<std::string> names)
    : folder_(std::move(folder)), names_(std::move(names))
{
    thread_ = std::jthread([this](std::stop_token stop) { Work(stop); });
}

TFileInfoLoader::~TFileInfoLoader()
{
    // The join follows in the jthread's destructor, which runs first because thread_ is the last
    // member, while the mutex and list still exist.
    thread_.request_stop();
}

void TFileInfoLoader::Work(const std::stop_token& stop)
{
    for (const std::string& name : names_) {
        if (stop.stop_requested())
            break;
        const std::string path = (fs::path(folder_) / name).string();
        // Measured before the lock is taken, so a slow decode does not hold up Take.
        TInfo info{name, GuideFileSeconds(path), GuideDateText(path)};
        const std::lock_guard lock(mutex_);
        ready_.push_back(std::move(info));
    }
    // Set after the last push: a caller that sees Done and then calls Take misses nothing.
    done_ = true;
}

std::vector<TFileInfoLoader::TInfo> TFileInfoLoader::Take()
{
    const std::lock_guard lock(mutex_);
    std::vector<TInfo> taken;
    taken.swap(ready_);
    return taken;
}
