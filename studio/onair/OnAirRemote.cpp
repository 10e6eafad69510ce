#include "studio/onair/OnAirRemote.h"

#include <charconv>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/media/ElementTags.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/onair/OnAirHost.h"
#include "studio/onair/OnAirPanel.h"

namespace {

std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\t', start), text.size());
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// A field value that does not read as a number reads as 0.
int64_t Number(std::string_view text)
{
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

// A block position counted from 1; false unless the whole text is a number.
bool Position(std::string_view text, int& index)
{
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    index = value - 1;
    return true;
}

std::string FolderOfKind(uint16_t kind, const TOnAirSettings& settings)
{
    switch (kind) {
    case etJingle: return settings.Jingles;
    case etUnderlay: return settings.PlayBack;
    case etVoiceTrack: return settings.VoiceTracks;
    case etCommand: return {};
    default: return settings.Music;
    }
}

// The stored path that a P field names: the media folder of the element's kind and the value,
// upper-cased as song paths are stored. A command element keeps its text as it stands:
// commands are found by their exact key, as a PlayList row's command is.
std::string FullPath(uint16_t kind, std::string_view value, const TOnAirSettings& settings)
{
    if (kind == etCommand)
        return std::string(value);
    std::string folder = FolderOfKind(kind, settings);
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return AnsiUpperCase(folder + std::string(value));
}

bool SamePath(const TMediaFileRec& e, std::string_view value, const TOnAirSettings& settings)
{
    return AnsiUpperCase(e.Path.view()) == AnsiUpperCase(FullPath(e.Kind, value, settings));
}

// The fields name the block: none differs, and at least one of its names or its path was
// compared (an empty rest, or a kind alone, never names a block).
bool Compares(const TAirBlock& block, const std::vector<std::string>& fields, size_t from,
              const TOnAirSettings& settings)
{
    bool named = false;
    for (size_t i = from; i < fields.size(); ++i) {
        if (fields[i].empty())
            continue;
        const std::string_view value = std::string_view(fields[i]).substr(1);
        switch (fields[i][0]) {
        case 'A':
            if (block.SecondName.view() != value)
                return false;
            named = true;
            break;
        case 'T':
            if (block.Name.view() != value)
                return false;
            named = true;
            break;
        case 'M': if (Number(value) != block.Kind) return false; break;
        case 'P':
            if (!block.Elements.empty()) {
                const TMediaFileRec& e = block.Elements.front();
                if (!SamePath(e, value, settings))
                    return false;
                named = true;
            }
            break;
        default: break;
        }
    }
    return named;
}

// Applies element fields in the order they stand; a field of the letter alone is passed over.
// A change (not adding) keeps the title and the artist, and stops at a path that is not the
// element's own. The values read as the element tag lines read them.
void ApplyFields(TMediaFileRec& e, const std::vector<std::string>& fields, size_t from, bool adding,
                 const TOnAirSettings& settings)
{
    for (size_t i = from; i < fields.size(); ++i) {
        if (fields[i].size() < 2)
            continue;
        const char tag = fields[i][0];
        const std::string_view v = std::string_view(fields[i]).substr(1);
        switch (tag) {
            case 'A':
            case 'T':
                if (adding)
                    ApplyElementTag(e, tag, v);
                break;
            case 'P':
                if (!adding) {
                    if (!SamePath(e, v, settings))
                        return;
                    break;
                }
                e.Path = FullPath(e.Kind, v, settings);
                break;
            default:
                ApplyElementTag(e, tag, v);
                break;
        }
    }
}

}  // namespace

std::string RemotePlaylistFields(const TAirBlock& block, const TOnAirSettings& settings)
{
    std::string line;
    auto text = [&line](char letter, std::string_view value) {
        if (!value.empty())
            line += letter + std::string(value) + "\t";
    };
    auto number = [&line](char letter, int64_t value) {
        if (value != 0)
            line += letter + std::to_string(value) + "\t";
    };
    number('M', block.Kind);
    text('A', block.SecondName.view());
    text('T', block.Name.view());
    number('t', TagMilliseconds(BlockLength(&block), TTagTimes::Nearest));
    const uint8_t kind = block.KindByte();
    const bool oneElement = kind == abSong || kind == abVoiceTrack || kind == abJingle || kind == abEffect ||
                            kind == abUnderlay || kind == abHook || kind == abEmergency;
    if (oneElement && !block.Elements.empty()) {
        const TMediaFileRec& e = block.Elements.front();
        number('M', block.Kind);
        text('P', CutMediaFolder(e.Path.str(), FolderOfKind(e.Kind, settings)));
        // The element's own fields as the element tag lines write them, times to the nearest
        // millisecond; a zero or an empty value is left out.
        auto field = [&line, &e](char tag) {
            const std::string value = ElementTagValue(tag, e, TTagTimes::Nearest);
            if (!value.empty() && value != "0")
                line += tag + value + "\t";
        };
        for (const char tag : std::string_view("ATtrfevxbiosqaCYOXEN"))
            field(tag);
        if (kind == abSong && !e.Mix.Liner.empty())
            for (const char tag : std::string_view("Llm"))
                field(tag);
        line += e.Mix.NoAutoMix ? "D1" : "D0";
    } else if (!line.empty()) {
        line.pop_back();
    }
    return line;
}

void TOnAirRemote::SendPlayList()
{
    std::vector<std::string> blocks;
    const TOnAirSettings& settings = host_.Settings();
    for (const TAirBlockPtr& block : queue_.Queue)
        blocks.push_back(RemotePlaylistFields(*block, settings));
    host_.SendRemotePlaylist(blocks);
}

void TOnAirRemote::SendCountDown()
{
    const uint64_t tick = CurrentClock().TickMs();
    if (tick < nextCountDown_)
        return;
    nextCountDown_ = tick + 250;
    const double now = CurrentClock().NowDateTime();
    for (size_t i = 0; i < queue_.Queue.size(); ++i) {
        const TAirBlock& block = *queue_.Queue[i];
        const uint8_t kind = block.KindByte();
        if (kind != abAdvert && kind != abInfo && kind != abEmergency)
            continue;
        const double left = (block.WaitUntil - now) * 86400.0;
        host_.SetRemotePlaylistField(int(i) + 1, 'C', block.WaitUntil > 1.0 && left > 0 ? DurationToText(3, left) : "");
    }
}

TOnAirRemote::TOnAirRemote(TOnAirHost& host, TAirBlockQueue& queue, TOnAirPanel& panel, THourClock& clock,
                           TZMPlayer& player)
    : host_(host), queue_(queue), panel_(panel), clock_(clock), player_(player)
{
}

bool TOnAirRemote::ReceiveS(const TRemoteSender& sender, char letter, const std::string& text)
{
    (void)text;
    if (!sender.IsAuthenticatedRemoteControl())
        return false;
    switch (letter) {
    case 'C': panel_.ToggleLoop(); return true;
    case 'N':
        if (!panel_.NextEnabled())
            return false;
        panel_.Next();
        return true;
    case 'P':
        if (player_.PlayState() == psPaused)
            panel_.Play();
        else
            panel_.Pause();
        return true;
    case 'T':
        panel_.SetAirPlayList(!panel_.Running());
        player_.RequestResync(false);
        return true;
    case 'U':
        panel_.SetMute(panel_.MuteMode() == mmUntilNext ? mmNone : mmUntilNext);
        return true;
    case 'A':
    case 'M':
        if (!panel_.HandAutoEnabled(letter == 'M'))
            return false;
        panel_.ToggleHandAuto(letter == 'M');
        return true;
    case 'D':
    case 'I':
        panel_.PutHandBlock(letter == 'I');
        return true;
    default:
        return false;
    }
}

bool TOnAirRemote::ReceiveH(const TRemoteSender& sender, char letter, const std::string& text)
{
    if (!sender.IsAuthenticatedRemoteControl())
        return false;
    clock_.ReceiveH(letter, text);
    return true;
}

bool TOnAirRemote::ReceiveP(const TRemoteSender& sender, char letter, const std::string& text)
{
    if (!sender.IsAuthenticatedRemoteControl())
        return false;
    const std::vector<std::string> fields = Fields(text);
    const TOnAirSettings& settings = host_.Settings();
    const int count = int(queue_.Queue.size());
    int position = -1;
    if (!Position(fields[0], position))
        return false;
    // The block at the position when it exists and the fields from `from` on name it.
    auto named = [&](size_t from) -> TAirBlock* {
        if (position < 0 || position >= count)
            return nullptr;
        TAirBlock* block = queue_.Queue[size_t(position)].get();
        return Compares(*block, fields, from, settings) ? block : nullptr;
    };
    switch (letter) {
    case 'A': {
        // One position past the last block appends.
        if (position < 0 || position > count)
            return false;
        TMediaFileRec element;
        ApplyFields(element, fields, 1, true, settings);
        // As a PlayList row's; the finished element is checked, so that no order of the kind
        // and path fields can slip a file past it.
        if (element.Path.empty() || !ElementPathAllowed(element, settings))
            return false;
        TAirBlockPtr added = NewAirBlock(element.Kind, element.Title.view(), element.Artist.view());
        queue_.AddElementToBlock(*added, element);
        queue_.InsertAirBlock(std::move(added), position);
        return true;
    }
    case 'C': {
        TAirBlock* target = named(1);
        if (!target || target->Elements.empty())
            return false;
        TMediaFileRec changed = target->Elements.front();
        ApplyFields(changed, fields, 1, false, settings);
        if (changed.Kind != target->Elements.front().Kind && !ElementPathAllowed(changed, settings))
            return false;
        target->Elements.front() = changed;
        queue_.MarkViewChanged();
        return true;
    }
    case 'D':
        if (!named(1))
            return false;
        queue_.DeleteQueuedBlock(position);
        queue_.OnAirChanged = true;
        return true;
    case 'M': {
        int to = -1;
        if (fields.size() < 2 || !Position(fields[1], to) || to < 0 || to >= count || !named(2))
            return false;
        MoveBlockInView(queue_, position, to);
        return true;
    }
    case 'L': {
        TAirBlock* target = named(1);
        if (!target)
            return false;
        const uint8_t kind = target->KindByte();
        if (kind == abSong || kind == abVoiceTrack || kind == abJingle || kind == abHook)
            target->Kind ^= kBlockHeld;
        queue_.MarkViewChanged();
        SendPlayList();
        return true;
    }
    case 'T': {
        TAirBlock* target = named(1);
        if (!target)
            return false;
        const uint8_t kind = target->KindByte();
        if (kind == abAdvert || kind == abInfo || kind == abEmergency) {
            target->WaitUntil = 0;
            queue_.MarkViewChanged();
            host_.SetRemotePlaylistField(position + 1, 'C', "");
        }
        return true;
    }
    default: return false;
    }
}
