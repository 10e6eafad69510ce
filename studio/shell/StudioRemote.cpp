/*
 * Mirrors the studio's state and playlist as keyed text lines and passes them to a remote through
 * the sender. Setters update the mirror and queue the change in PendingLines; Tick sends the whole
 * mirror shortly after a connection and otherwise only the queue. A playlist is rebuilt by
 * BeginPlaylist, AddPlaylistLine and EndPlaylist, in that order. Receive works the other way,
 * splitting incoming text into commands for the handlers.
 */
#include "studio/shell/StudioRemote.h"

#include <algorithm>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"

std::unique_ptr<TRemote> Remote;

namespace {

constexpr int SendPeriodMs = 100;

// The line that starts with the key.
std::vector<std::string>::iterator FindLine(std::vector<std::string>& lines, const std::string& key)
{
    return std::find_if(lines.begin(), lines.end(), [&key](const std::string& line) {
        return line.compare(0, key.size(), key) == 0;
    });
}

// Replaces, deletes or (with a value) appends the line of the key.
void SetLine(std::vector<std::string>& lines, const std::string& key, const std::optional<std::string>& value)
{
    const auto it = FindLine(lines, key);
    if (it == lines.end()) {
        if (value)
            lines.push_back(key + *value);
    } else if (!value) {
        lines.erase(it);
    } else {
        *it = key + *value;
    }
}

// Neighbouring tabs give empty words, and even an empty line gives one word, so the caller may
// read words[0] unchecked.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        words.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return words;
        start = tab + 1;
    }
}

} // namespace

TRemote::TRemote(Sender sender) : sender_(std::move(sender)) {}

void TRemote::Connect(const std::string& className)
{
    if (AnsiUpperCase(className) != "TZM_REMOTE")
        return;
    Connected = true;
    // Tick counts this down before sending, so the first send after connecting carries only
    // pending changes and the second the full state.
    Countdown = 2;
}

void TRemote::Disconnect(const std::string& className)
{
    if (AnsiUpperCase(className) == "TZM_REMOTE")
        Connected = false;
}

void TRemote::Tick()
{
    const uint64_t now = CurrentClock().TickMs();
    if (!Connected || now < NextSend)
        return;
    NextSend = now + SendPeriodMs;
    // Stops at -1, which means that no full state is due.
    if (Countdown >= 0)
        --Countdown;
    if (Countdown == 0) {
        std::vector<std::string> all = StateLines;
        all.insert(all.end(), PlaylistLines.begin(), PlaylistLines.end());
        // A full state that did not get through goes out again at the next send.
        if (!SendLines(all))
            Countdown = 1;
        else
            PendingLines.clear();
        return;
    }
    // Changes that did not get through are kept and sent again with the next ones.
    if (PendingLines.empty() || SendLines(PendingLines))
        PendingLines.clear();
}

void TRemote::SetValue(const std::string& key, const std::optional<std::string>& value)
{
    // Lines are found by their first two characters, so a shorter key cannot name one and a longer
    // key is cut to two.
    if (key.size() < 2)
        return;
    const std::string head = key.substr(0, 2);
    const auto it = FindLine(StateLines, head);
    if (value && it != StateLines.end() && *it == head + *value)
        return;
    SetLine(StateLines, head, value);
    SetLine(PendingLines, head, value);
}

void TRemote::SetStatusBits(uint16_t bits, bool on)
{
    // With Status 5, switching bits 4 off gives 1, sent as "SS1".
    const uint16_t word = on ? static_cast<uint16_t>(Status | bits) : static_cast<uint16_t>(Status & ~bits);
    if (word == Status)
        return;
    Status = word;
    SetValue("SS", std::to_string(word));
}

void TRemote::BeginPlaylist(int count)
{
    PlaylistLines.clear();
    PlaylistLines.push_back("P=" + std::to_string(count));
}

void TRemote::AddPlaylistLine(int number, char type, const std::string& fields)
{
    PlaylistLines.push_back(std::string("P") + type + std::to_string(number) + "\t" + fields);
}

void TRemote::EndPlaylist()
{
    // Closes the list, which then goes out at once instead of waiting for Tick.
    PlaylistLines.push_back("P-");
    SendLines(PlaylistLines);
}

void TRemote::SetPlaylistField(int number, char type, const std::optional<std::string>& value, char letter)
{
    // The closing tab belongs to the key: without it, number 1 would also match the line of number
    // 12.
    const std::string prefix = std::string("P") + type + std::to_string(number) + "\t";
    const auto it = FindLine(PlaylistLines, prefix);
    if (it == PlaylistLines.end())
        return;
    // A missing value leaves the bare letter as the field, so the field is blanked, not removed.
    const std::string field = std::string(1, letter) + value.value_or("");
    std::vector<std::string> words = SplitTabs(*it);
    std::string rebuilt = words[0];
    bool found = false;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].empty())
            continue;
        if (words[i][0] == letter) {
            // Leaving here is harmless, since the stored line is written only after the loop.
            if (words[i] == field)
                return;
            words[i] = field;
            found = true;
        }
        rebuilt += "\t" + words[i];
    }
    if (!found)
        rebuilt += "\t" + field;
    *it = rebuilt;
    // A pending line carries the whole playlist line, so a later change replaces the one not
    // yet sent: while no server takes the lines (none connected for days), they stay one per
    // playlist line instead of one per change.
    std::string pendingHead = prefix;
    // The type gives way to '*': setting T to "new" in "PA3\tTold\tD5" queues "P*3\tTnew\tD5".
    pendingHead[1] = '*';
    SetLine(PendingLines, pendingHead, rebuilt.substr(prefix.size()));
    // Lets the next Tick send without waiting out the rest of the 100 ms.
    NextSend = 0;
}

bool TRemote::SendLines(const std::vector<std::string>& lines)
{
    std::string block;
    for (const std::string& line : lines)
        if (!line.empty())
            block += line + "\r";
    // Nothing to send counts as success; a missing sender or an exception counts as failure, so
    // that Tick keeps its lines for another try.
    if (block.empty())
        return true;
    try {
        return sender_ && sender_(block);
    } catch (const std::exception&) {
        return false;
    }
}

void TRemote::Receive(int /*value*/, const uint8_t* data, size_t size)
{
    if (size <= 1 || !data)
        return;
    // Text ends at the first zero byte or at size, so the data needs no terminator.
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    size_t start = 0;
    while (start < text.size()) {
        // A last line without '\r' is still taken, because a failed find is cut to the text's
        // length.
        const size_t end = std::min(text.find('\r', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() < 2)
            continue;
        const CommandHandler* handler = nullptr;
        switch (line[0]) {
        case 'H': handler = &OnH; break;
        case 'S': handler = &OnS; break;
        case 'R': handler = &OnR; break;
        case 'P': handler = &OnP; break;
        default: break;
        }
        // "SA12" calls OnS with 'A' and "12"; lines with another first letter or an unset handler
        // are dropped.
        if (handler && *handler)
            (*handler)(line[1], line.substr(2));
    }
}
