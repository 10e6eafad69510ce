/*
 * Runs 16-bit stereo blocks through an ordered list of LADSPA plug-ins, each working in place on
 * what the one before it left. Load and Add both append at the end, and the index they give is
 * only a position, so Unload and Move can change which plug-in it refers to. Nothing here takes a
 * lock, so changes to the list must not overlap with Process.
 */
#include "shared/audio/Filters.h"

#include <QtGlobal>

#include <algorithm>
#include <filesystem>

#include "platform/audio/LadspaPlugin.h"
#include "platform/rtl/Text.h"

TFilters::TFilters() = default;

TFilters::~TFilters()
{
    while (!plugins_.empty())
        Unload(0);
}

int TFilters::Load(const std::string& name, const std::string& folder)
{
    lastError_ = {};
    // With an error code passed in, is_directory returns false on a failed lookup instead of
    // throwing.
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        lastError_.What = LadspaRefusal::Reason::NoFolder;
    } else if (name.empty()) {
        lastError_.What = LadspaRefusal::Reason::NotAFileName;
    } else {
        if (std::unique_ptr<LadspaPlugin> plugin =
                LadspaPlugin::Load(folder, name, sampleRate_, lastError_))
            return Add(name, std::move(plugin));
    }
    qWarning("DSP plug-in \"%s\" is left out: %s", name.c_str(), lastError_.Text().c_str());
    return -1;
}

int TFilters::Add(const std::string& name, std::unique_ptr<LadspaPlugin> plugin)
{
    if (!plugin)
        return -1;
    // The plug-in may have been loaded at a rate other than the chain's.
    plugin->SetRate(sampleRate_);
    Record record;
    record.Name = CharLeft(AnsiUpperCase(name), 192);
    record.Plugin = std::move(plugin);
    record.Loaded = true;
    plugins_.push_back(std::move(record));
    return Count() - 1;
}

void TFilters::Unload(int index)
{
    if (index < 0 || index >= Count())
        return;
    plugins_.erase(plugins_.begin() + index);
}

void TFilters::Configure(int index)
{
    (void)index;
}

void TFilters::Move(int from, int to)
{
    if (plugins_.empty())
        return;
    const int last = Count() - 1;
    from = std::min(from, last);
    to = std::min(to, last);
    if (from < 0 || to < 0 || from == to)
        return;
    Record record = std::move(plugins_[static_cast<size_t>(from)]);
    plugins_.erase(plugins_.begin() + from);
    // After the erase, to counts in the shortened list, so the record ends up exactly there: A B C
    // with Move(0, 2) becomes B C, then B C A.
    plugins_.insert(plugins_.begin() + to, std::move(record));
}

int TFilters::Process(uint8_t* buffer, int bytes)
{
    // A frame is two 16-bit samples, 4 bytes: 4002 becomes 4000, and the last 2 bytes stay
    // untouched.
    bytes -= bytes % 4;
    for (Record& record : plugins_)
        if (record.Loaded)
            record.Plugin->Process(reinterpret_cast<int16_t*>(buffer), bytes / 4);
    return bytes;
}

void TFilters::SetSampleRate(int rate)
{
    // Kept for plug-ins that join later, too.
    sampleRate_ = rate;
    for (Record& record : plugins_)
        if (record.Loaded)
            record.Plugin->SetRate(rate);
}

std::string TFilters::Name(int index) const
{
    return index >= 0 && index < Count() ? plugins_[static_cast<size_t>(index)].Name : std::string();
}

std::string TFilters::Description(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const Record& record = plugins_[static_cast<size_t>(index)];
    return record.Loaded ? record.Plugin->Description() : std::string();
}
