/*
 * Parses a detector script into methods, commands and samples, then follows the frequency peaks
 * given to Match until a sample's commands have been heard in order. LoadText reads the lines by
 * section, and Validate turns step names into the command positions that Match relies on. Each
 * Match call starts a new queue per sample and steps all open queues; a queue waits for a command,
 * pauses, and waits for the next until it completes or times out. Loading switches detection off,
 * and Match does nothing while it is off.
 */
#include "shared/detector/DetectorDSF.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr int64_t kNumberCap = int64_t(1) << 40;  // far above any value a script may hold

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The key=value split of a line: the key is the text before the first "=" as it stands.
bool SplitAtEquals(const std::string& line, std::string& key, std::string& value)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = line.substr(0, equals);
    value = Trim(std::string_view(line).substr(equals + 1));
    return true;
}

// A value of the methods section within [low, high], else the fallback.
int Within(const std::string& value, int low, int high, int fallback)
{
    size_t stop = 0;
    const int64_t v = ReadScriptNumber(value, stop);
    return v >= low && v <= high ? static_cast<int>(v) : fallback;
}

uint16_t Frequency(int64_t value)
{
    // A frequency is stored in 16 bits, so a larger value is refused instead of wrapping; callers
    // pass only values above 0.
    if (value > 65535)
        throw ERangeError("Frequency " + std::to_string(value) + " is above 65535 Hz");
    return static_cast<uint16_t>(value);
}

// The text after the first `count` characters, trimmed.
std::string Rest(const std::string& text, size_t count)
{
    return count >= text.size() ? std::string() : Trim(std::string_view(text).substr(count));
}

}  // namespace

// Reads a decimal or hexadecimal number. stop becomes 0 when digits reach the end of the text,
// else the 1-based place of the first character not taken: 1000 gives 0, and 1000-1200 gives 5.
// Text without digits gives the value 0 and a stop above 0.
int64_t ReadScriptNumber(const std::string& text, size_t& stop)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'X' || text[i] == 'x')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'X' || text[i + 1] == 'x')) {
        base = 16;
        i += 2;
    }
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const int d = HexDigit(text[i]);
        if (d < 0 || d >= base)
            break;
        // Capping at each digit keeps a very long number from overflowing, and it still comes out
        // above every accepted range.
        value = std::min(value * base + d, kNumberCap);
    }
    stop = digits > 0 && i == text.size() ? 0 : i + 1;
    return negative ? -value : value;
}

int TDetectorDSF::Load(const std::string& fileName)
{
    Clear();
    loaded_ = false;
    enabled_ = false;
    std::error_code error;
    if (fileName.empty() || !std::filesystem::exists(fileName, error)) {
        message_ = "File don't exists: " + fileName;
        return dsfNoFile;
    }
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        message_ = "File don't opened: " + fileName;
        return dsfCannotOpen;
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return LoadText(text);
}

int TDetectorDSF::LoadText(const std::string& text)
{
    Clear();
    loaded_ = false;
    enabled_ = false;
    // ReadLines and Validate can throw ERangeError; loaded_ is already false then and stays so.
    ReadLines(Utf8OrCp1251ToUtf8(text));
    const int result = Validate();
    loaded_ = result == dsfLoaded;
    return result;
}

void TDetectorDSF::Clear()
{
    for (bool& view : views_)
        view = false;
    queues_.clear();
    commands_.clear();
    samples_.clear();
    explicitTiming_ = false;
    toneLength_ = 40;
    gapLength_ = 40;
    message_.clear();
}

void TDetectorDSF::ReadLines(const std::string& text)
{
    // Lines before the first section header belong to no section and are ignored: a script
    // begins with its methods header.
    Section section = Section::None;
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        const std::string line = AnsiUpperCase(Trim(raw));
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line == "[DETECTOR SCRIPT]" || line == "[METHODS]")
                section = Section::Methods;
            else if (line == "[COMMAND]" || line == "[COMMANDS]")
                section = Section::Commands;
            else if (line == "[SAMPLES]")
                section = Section::Samples;
            else if (line == "[END OF SCRIPT]")
                return;
            // An unknown header leaves the current section in force, so the lines after it are
            // read as part of that section.
            continue;
        }
        switch (section) {
            case Section::Methods:
                ReadMethod(line);
                break;
            case Section::Commands:
                ReadCommand(line);
                break;
            case Section::Samples:
                ReadSample(line);
                break;
            case Section::None:
                break;
        }
    }
}

void TDetectorDSF::ReadMethod(const std::string& line)
{
    std::string key, value;
    if (!SplitAtEquals(line, key, value) || value.empty())
        return;
    if (key == "METHOD") {
        switch (value[0]) {
            case 'A':
            case 'M':
                views_[cvMid] = true;
                break;
            case 'D':
                views_[cvSide] = true;
                break;
            case 'L':
                views_[cvLeft] = true;
                break;
            case 'R':
                views_[cvRight] = true;
                break;
            default:
                break;
        }
    } else if (key == "REST" || key == "RELAX") {
        // REST and WAIT count in steps of 10 ms: 5 gives 50 ms, and a value outside 0..250 falls
        // back to 4, or 40 ms. Once a PULSE or PAUSE line has been read, later REST and WAIT lines
        // are ignored.
        if (!explicitTiming_)
            gapLength_ = static_cast<uint16_t>(Within(value, 0, 250, 4) * 10);
    } else if (key == "WAIT" || key == "DELAY") {
        if (!explicitTiming_)
            toneLength_ = static_cast<uint16_t>(Within(value, 0, 250, 4) * 10);
    } else if (key == "PULSE" || key == "IMPULSE") {
        toneLength_ = static_cast<uint16_t>(Within(value, 10, 250, 40));
        explicitTiming_ = true;
    } else if (key == "PAUSE" || key == "SILENCE") {
        gapLength_ = static_cast<uint16_t>(Within(value, 0, 250, 40));
        explicitTiming_ = true;
    }
}

// Reads frequencies and ranges into one command: 1000-1200,1500 becomes the ranges 1000..1200 and
// 1500..1500. A command that ends up without ranges is dropped, so Heard does not meet an empty
// list.
void TDetectorDSF::ReadCommand(const std::string& line)
{
    std::string name, rest;
    if (!SplitAtEquals(line, name, rest))
        return;
    TDSFCommand command;
    command.Name = CharLeft(Trim(name), kNameLength);
    while (!rest.empty()) {
        size_t p = 0;
        const int64_t v = ReadScriptNumber(rest, p);
        if (v <= 0) {
            if (p == 0)
                break;
            // Drops the text up to and including the character that stopped the number. At least
            // one character goes, so the loop ends.
            rest = Rest(rest, p);
            continue;
        }
        command.Ranges.push_back({Frequency(v), Frequency(v)});
        if (p == 0)
            break;
        // p - 1 keeps the stopping character, since it says what follows: a minus opens a range,
        // and a plus or comma leads to the next frequency.
        rest = Rest(rest, p - 1);
        if (rest.empty())
            break;
        if (rest[0] == '-') {
            rest = Rest(rest, 1);
            size_t q = 0;
            const int64_t w = ReadScriptNumber(rest, q);
            if (w > 0) {
                command.Ranges.back().High = Frequency(w);
                if (q == 0)
                    break;
                rest = Rest(rest, q - 1);
            }
        }
        if (rest.empty())
            break;
        if (rest[0] == '+' || rest[0] == ',')
            rest = Rest(rest, 1);
    }
    if (!command.Ranges.empty())
        commands_.push_back(std::move(command));
}

void TDetectorDSF::ReadSample(const std::string& line)
{
    std::string name, rest;
    if (!SplitAtEquals(line, name, rest))
        return;
    TDSFSamples sample;
    sample.Name = CharLeft(Trim(name), kNameLength);
    size_t start = 0;
    while (start < rest.size()) {
        const size_t comma = rest.find(',', start);
        const size_t end = comma == std::string::npos ? rest.size() : comma;
        // The position is -1 until Validate finds the command; for a * step it stays so.
        sample.References.push_back(
            {CharLeft(Trim(std::string_view(rest).substr(start, end - start)), kNameLength), -1});
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (sample.References.empty())
        return;
    if (sample.References.size() > kMaxSteps)
        throw ERangeError("Sample " + sample.Name + " has more than 255 steps");
    if (samples_.size() >= kMaxSamples)
        throw ERangeError("A script holds at most 256 samples");
    samples_.push_back(std::move(sample));
}

int TDetectorDSF::Validate()
{
    message_.clear();
    if (!views_[0] && !views_[1] && !views_[2] && !views_[3]) {
        message_ = "Not available methods";
        return dsfNoMethods;
    }
    if (samples_.empty()) {
        message_ = "Not available samples";
        return dsfNoSamples;
    }
    if (commands_.empty()) {
        message_ = "Not available commands";
        return dsfNoCommands;
    }
    // Names are resolved after the whole text is read, so a sample may stand before its commands.
    // With equal names the first command wins.
    for (TDSFSamples& sample : samples_) {
        for (TDSFReference& reference : sample.References) {
            if (reference.Name == "*")
                continue;
            size_t position = 0;
            while (position < commands_.size() && commands_[position].Name != reference.Name)
                ++position;
            if (position == commands_.size()) {
                message_ = "Don't found command " + reference.Name;
                return dsfUnknownCommand;
            }
            // The position is stored as int8_t, with negative values left for * steps.
            if (position > kMaxCommandPosition)
                throw ERangeError("Command " + reference.Name + " lies past position 127");
            reference.Position = static_cast<int8_t>(position);
        }
    }
    return dsfLoaded;
}

bool TDetectorDSF::HasMethod(int view) const
{
    return view >= 0 && view < kChannelViewCount && views_[view];
}

void TDetectorDSF::SelectMethod(int view)
{
    if (HasMethod(view))
        chosenView_ = view;
}

bool TDetectorDSF::Match(const TABPFValues& values, double elapsedMs)
{
    if (!enabled_)
        return false;
    // New queues start with each call because a cue may begin at any moment. They have no time
    // left, so one whose first step is not met in this very call is removed at once.
    for (size_t i = 0; i < samples_.size(); ++i)
        queues_.push_back({static_cast<uint8_t>(i), 0, false, 0, {}});
    if (OnValues)
        OnValues(*this, values);
    bool found = false;
    // Going backwards lets a queue be erased without moving those still to be visited. The loop
    // does not stop at a find, so handlers may be called for several samples.
    for (size_t i = queues_.size(); i-- > 0;) {
        if (!StepQueue(queues_[i], values, elapsedMs, found))
            queues_.erase(queues_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Overlapping queues started during the same cue could report it again, so all are dropped.
    if (found)
        queues_.clear();
    return found;
}

// Marks the ranges that a peak falls into, bounds included, and is true once all are marked. Marks
// last from call to call within a step, so the frequencies of a command need not sound in the same
// call.
bool TDetectorDSF::Heard(Queue& queue, const TDSFCommand& command, const TABPFValues& values) const
{
    if (queue.Seen.size() != command.Ranges.size())
        queue.Seen.assign(command.Ranges.size(), false);
    for (const TABPFPeak& peak : values.Peaks) {
        if (peak.Frequency == 0)
            continue;
        for (size_t r = 0; r < command.Ranges.size(); ++r) {
            if (command.Ranges[r].Low <= peak.Frequency && peak.Frequency <= command.Ranges[r].High)
                queue.Seen[r] = true;
        }
    }
    for (bool seen : queue.Seen) {
        if (!seen)
            return false;
    }
    return true;
}

// Moves one queue on by x ms; false tells Match to remove it. sample and reference point into the
// script's lists, so handlers called here must not reload the script.
bool TDetectorDSF::StepQueue(Queue& queue, const TABPFValues& values, double x, bool& found)
{
    if (queue.Pausing) {
        PauseStep(queue, x);
        return true;
    }
    const TDSFSamples& sample = samples_[queue.Sample];
    const TDSFReference& reference = sample.References[queue.Step];
    const bool met = reference.Position < 0 || Heard(queue, commands_[reference.Position], values);
    if (!met) {
        queue.Remaining -= x;
        State(queue, qkWaiting);
        if (queue.Remaining <= 0) {
            State(queue, qkTimedOut);
            return false;
        }
        return true;
    }
    if (OnCommand)
        OnCommand(*this, reference.Position < 0 ? "*" : commands_[reference.Position].Name);
    ++queue.Step;
    if (queue.Step >= sample.References.size()) {
        // A completed queue has no command left to wait for: it goes whatever the answer.
        const bool answer = OnSampleFound ? OnSampleFound(*this, sample.Name) : true;
        found = found || answer;
        return false;
    }
    queue.Seen.clear();
    queue.Pausing = true;
    // The pause covers the rest of this tone and the gap. With 40 ms each and calls of 10 ms, 80
    // runs down to 0 in eight calls, this one included.
    queue.Remaining = gapLength_ + toneLength_;
    PauseStep(queue, x);
    return true;
}

void TDetectorDSF::PauseStep(Queue& queue, double x)
{
    queue.Remaining -= x;
    State(queue, qkPausing);
    if (queue.Remaining >= x)
        return;
    queue.Pausing = false;
    // The wait for the next command gets what is left of the pause plus one tone length, but at
    // least one call's time: with 40 ms each and x of 100, 80 - 100 is -20, plus 40 is 20, raised
    // to 100.
    queue.Remaining += toneLength_;
    if (queue.Remaining < x)
        queue.Remaining = x;
    queue.Seen.assign(queue.Seen.size(), false);
    State(queue, qkWaiting);
}

void TDetectorDSF::State(const Queue& queue, int kind) const
{
    if (OnQueueState)
        OnQueueState(queue.Sample, queue.Step, queue.Remaining, kind);
}
