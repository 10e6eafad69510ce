#include "studio/onair/OnAirRemote.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/rtl/Text.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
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

std::string FullPath(uint16_t kind, std::string_view value, const TOnAirSettings& settings)
{
    std::string folder = FolderOfKind(kind, settings);
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return AnsiUpperCase(folder + std::string(value));
}

bool Compares(const TAirBlock& block, const std::vector<std::string>& fields, size_t from,
              const TOnAirSettings& settings)
{
    for (size_t i = from; i < fields.size(); ++i) {
        if (fields[i].empty())
            continue;
        const std::string_view value = std::string_view(fields[i]).substr(1);
        switch (fields[i][0]) {
        case 'A': if (block.SecondName.view() != value) return false; break;
        case 'T': if (block.Name.view() != value) return false; break;
        case 'M': if (Number(value) != block.Kind) return false; break;
        case 'P':
            if (!block.Elements.empty()) {
                const TMediaFileRec& e = block.Elements.front();
                if (AnsiUpperCase(e.Path.view()) != FullPath(e.Kind, value, settings))
                    return false;
            }
            break;
        default: break;
        }
    }
    return true;
}

// Applies element fields; false when a path names a place outside the media folders.
bool ApplyFields(TMediaFileRec& e, const std::vector<std::string>& fields, size_t from, bool adding,
                 const TOnAirSettings& settings)
{
    auto seconds = [](std::string_view v) { return float(double(Number(v)) / 1000.0); };
    for (size_t i = from; i < fields.size(); ++i) {
        if (fields[i].size() < 2)
            continue;
        const std::string_view v = std::string_view(fields[i]).substr(1);
        switch (fields[i][0]) {
        case 'A': if (adding) e.Artist = v; break;
        case 'T': if (adding) e.Title = v; break;
        case 'P': {
            const std::string path = FullPath(e.Kind, v, settings);
            if (e.Kind != etCommand && !PathInMediaFolders(path, settings))
                return false;
            if (!adding && AnsiUpperCase(e.Path.view()) != path)
                return true;  // a different path stops the change here
            e.Path = path;
            break;
        }
        case 'M': e.Kind = uint16_t(Number(v)); break;
        case 'C': e.Category = v; break;
        case 'Y': e.Style = v; break;
        case 'O': e.Mood = v; break;
        case 'X': e.Sex = v; break;
        case 'E': e.Tempo = v; break;
        case 'N': e.Language = v; break;
        case 'L': e.Mix.Liner = v; break;
        case 'D': e.Mix.NoAutoMix = v != "0"; break;
        case 't': e.Mix.Length = seconds(v); break;
        case 'r': e.Mix.Start = seconds(v); break;
        case 'f': e.Mix.FadeIn = seconds(v); break;
        case 'e': e.Mix.FadeOut = seconds(v); break;
        case 'v': e.Mix.MixIn = seconds(v); break;
        case 'x': e.Mix.MixOut = seconds(v); break;
        case 'b': e.Mix.Abort = seconds(v); break;
        case 'i': e.Mix.Intro = seconds(v); break;
        case 'o': e.Mix.Outro = seconds(v); break;
        case 'l': e.Mix.LinerTime = seconds(v); break;
        case 's': e.Mix.StartVolume = int32_t(Number(v)); break;
        case 'q': e.Mix.EndVolume = int32_t(Number(v)); break;
        case 'm': e.Mix.LinerMute = int32_t(Number(v)); break;
        case 'a': e.Mix.Amplification = float(double(Number(v)) / 100.0); break;
        default: break;
        }
    }
    return true;
}

}  // namespace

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
    case 'U': panel_.SetMute(panel_.MuteMode() == 1 ? 0 : 1); return true;
    case 'D': return panel_.PutBlockPlaceholder(false);
    case 'I': return panel_.PutBlockPlaceholder(true);
    default: return false;  // the Auto buttons follow the block scheduler, which is not built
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
    const int position = int(Number(fields[0])) - 1;
    auto block = [&]() -> TAirBlock* {
        return position >= 0 && position < count ? queue_.Queue[size_t(position)].get() : nullptr;
    };
    switch (letter) {
    case 'A': {
        if (fields[0].empty() || position < 0 || position > count)
            return false;
        TMediaFileRec element;
        if (!ApplyFields(element, fields, 1, true, settings))
            return false;
        TAirBlockPtr added = NewAirBlock(element.Kind, element.Title.view(), element.Artist.view());
        queue_.AddElementToBlock(*added, element);
        queue_.InsertAirBlock(std::move(added), position);
        return true;
    }
    case 'C': {
        TAirBlock* target = block();
        if (!target || target->Elements.empty() || !Compares(*target, fields, 1, settings))
            return false;
        TMediaFileRec changed = target->Elements.front();
        if (!ApplyFields(changed, fields, 1, false, settings))
            return false;
        target->Elements.front() = changed;
        queue_.MarkViewChanged();
        return true;
    }
    case 'D':
        if (!block() || !Compares(*block(), fields, 1, settings))
            return false;
        queue_.DeleteQueuedBlock(position);
        return true;
    case 'M': {
        if (fields.size() < 2)
            return false;
        const int to = int(Number(fields[1])) - 1;
        if (!block() || to < 0 || to >= count || !Compares(*block(), fields, 2, settings))
            return false;
        queue_.MoveQueuedBlock(position, to);
        return true;
    }
    case 'L': {
        TAirBlock* target = block();
        if (!target || !Compares(*target, fields, 1, settings))
            return false;
        const uint8_t kind = target->KindByte();
        if (kind == abSong || kind == abVoiceTrack || kind == abJingle || kind == abHook) {
            target->Kind ^= kBlockHeld;
            queue_.MarkViewChanged();
        }
        return true;
    }
    case 'T': {
        TAirBlock* target = block();
        if (!target || !Compares(*target, fields, 1, settings))
            return false;
        const uint8_t kind = target->KindByte();
        if (kind == abAdvert || kind == abInfo || kind == abEmergency) {
            target->WaitUntil = 0;
            queue_.MarkViewChanged();
        }
        return true;
    }
    default: return false;
    }
}
