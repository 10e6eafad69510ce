#include "platform/audio/PortAudioOutputDevice.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex paMutex;
bool paStarted = false;
int openStreams = 0;
uint64_t startedAt = 0;

PaSampleFormat SampleFormat(int bits)
{
    return bits == 8 ? paUInt8 : paInt16;
}

PaStreamParameters Parameters(int deviceIndex, const PcmFormat& format)
{
    PaStreamParameters p{};
    p.device = deviceIndex;
    p.channelCount = format.channels;
    p.sampleFormat = SampleFormat(format.bits);
    const PaDeviceInfo* info = Pa_GetDeviceInfo(deviceIndex);
    p.suggestedLatency = info ? info->defaultHighOutputLatency : 0.1;
    return p;
}

// The usable cards as read right after PortAudio started. Probing a card that is playing
// may fail (the card is busy), so the list is read only when PortAudio (re)starts, which
// happens only while no stream is open.
std::vector<PortAudioCard> ReadCards()
{
    std::vector<PortAudioCard> cards;
    int count = Pa_GetDeviceCount();
    std::map<std::string, int> seen;
    std::vector<std::pair<const PaDeviceInfo*, int>> usable;
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info || info->maxOutputChannels < 2)
            continue;
        PaStreamParameters p = Parameters(i, PcmFormat{44100, 2, 16});
        if (Pa_IsFormatSupported(nullptr, &p, 44100) != paFormatIsSupported)
            continue;
        usable.emplace_back(info, i);
        ++seen[info->name];
    }
    for (auto& [info, index] : usable) {
        std::string name = info->name;
        if (seen[name] > 1) {
            const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
            name += std::string(" (") + (api ? api->name : "?") + ")";
        }
        cards.push_back({name, index});
    }
    return cards;
}

std::vector<PortAudioCard> cards;
// Set once a stream was left open because its host had gone: restarting PortAudio would
// close that stream and hang, so the list is not read again in this process.
bool lostStream = false;

// ALSA and JACK print every failed probe (some sixty lines when no card or server is there)
// on their own; the listing says once what it found instead.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
extern "C" void QuietJack(const char*) {}

void QuietenSoundLibraries()
{
    snd_lib_error_set_handler(QuietAlsa);
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    // Listing must not start a JACK server of its own; a station's server is started by the
    // station, and a test's by the test.
    setenv("JACK_NO_START_SERVER", "1", 0);
}

// One line when the listing's result is new: at the first listing and when a rescan finds
// something else.
void LogCards(bool started, const std::vector<PortAudioCard>& found)
{
    static std::string lastLine;
    std::string line;
    if (!started) {
        line = "Sound cards: the sound system could not be started";
    } else {
        std::string interfaces;
        for (int i = 0; i < Pa_GetHostApiCount(); ++i)
            if (const PaHostApiInfo* api = Pa_GetHostApiInfo(i))
                interfaces += (interfaces.empty() ? "" : ", ") + std::string(api->name) + " " +
                              std::to_string(api->deviceCount);
        line = "Sound cards: " + std::to_string(found.size()) +
               " usable (devices per interface: " + (interfaces.empty() ? "none" : interfaces) + ")";
        for (const PortAudioCard& card : found)
            line += "; " + card.name;
    }
    if (line == lastLine)
        return;
    lastLine = line;
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

// PortAudio's JACK host closes its client when PortAudio restarts (every rescan of the cards)
// and aborts the process when the close fails, which it does once the JACK server has gone
// (a crash or a restart of the station's server). Defined here, these two win over libjack's
// for PortAudio's calls: they call libjack's own and report success, as the client is gone
// either way, so a rescan after a lost server finds the new one instead of ending the program.
extern "C" int jack_deactivate(jack_client_t* client)
{
    using Call = int (*)(jack_client_t*);
    static const auto real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "jack_deactivate"));
    if (real)
        real(client);
    return 0;
}

extern "C" int jack_client_close(jack_client_t* client)
{
    using Call = int (*)(jack_client_t*);
    static const auto real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "jack_client_close"));
    if (real)
        real(client);
    return 0;
}

bool SoundCardsHidden()
{
    const char* value = std::getenv("ZM_SOUND_CARDS");
    return value && std::strcmp(value, "none") == 0;
}

bool EnsurePortAudio(bool rescan)
{
    std::lock_guard lock(paMutex);
    // Reading the sound cards again means restarting PortAudio, which probes every host
    // interface and takes long; a request within 2 s of the last reading reuses it. Real time,
    // not the program's clock: the cost being saved is real (tests run hours in a second).
    uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
    if (paStarted && rescan && openStreams == 0 && !lostStream && now - startedAt >= 2000) {
        Pa_Terminate();
        paStarted = false;
    }
    if (!paStarted) {
        QuietenSoundLibraries();
        paStarted = Pa_Initialize() == paNoError;
        startedAt = now;
        cards = paStarted ? ReadCards() : std::vector<PortAudioCard>();
        LogCards(paStarted, cards);
    }
    return paStarted;
}

void PortAudioLost()
{
    std::lock_guard lock(paMutex);
    lostStream = true;
}

std::vector<PortAudioCard> PortAudioCards(bool rescan)
{
    if (SoundCardsHidden())
        return {};
    EnsurePortAudio(rescan);
    std::lock_guard lock(paMutex);
    return cards;
}

PortAudioOutputDevice::PortAudioOutputDevice(std::string name, int deviceIndex)
    : OutputDevice(std::move(name)), deviceIndex_(deviceIndex)
{
}

PortAudioOutputDevice::~PortAudioOutputDevice()
{
    Close();
}

int PortAudioOutputDevice::QueryFormat(const PcmFormat& format)
{
    if (!EnsurePortAudio(false) || deviceIndex_ < 0 || deviceIndex_ >= Pa_GetDeviceCount())
        return kOutputBadDevice;
    if (format.bits != 8 && format.bits != 16)
        return kOutputBadFormat;
    PaStreamParameters p = Parameters(deviceIndex_, format);
    return Pa_IsFormatSupported(nullptr, &p, format.rate) == paFormatIsSupported ? kOutputOk
                                                                                  : kOutputBadFormat;
}

int PortAudioOutputDevice::Open(const PcmFormat& format)
{
    if (stream_)
        return kOutputBusy;
    if (int code = QueryFormat(format))
        return code;
    format_ = format;
    queue_.Clear();
    playedBytes_ = 0;
    dry_ = 0;
    flowing_ = false;
    paused_ = false;
    held_ = false;
    seenAtMs_ = 0;
    PaStreamParameters p = Parameters(deviceIndex_, format);
    PaStream* stream = nullptr;
    PaError err = Pa_OpenStream(&stream, nullptr, &p, format.rate, paFramesPerBufferUnspecified,
                                paNoFlag, &PortAudioOutputDevice::Callback, this);
    if (err != paNoError)
        return err == paDeviceUnavailable ? kOutputBusy : kOutputFailed;
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        return kOutputFailed;
    }
    stream_ = stream;
    std::lock_guard lock(paMutex);
    ++openStreams;
    return kOutputOk;
}

void PortAudioOutputDevice::Close()
{
    if (!stream_)
        return;
    if (Failure() == kOutputOk) {
        Pa_AbortStream(static_cast<PaStream*>(stream_));
        Pa_CloseStream(static_cast<PaStream*>(stream_));
    } else {
        // A stream whose host has gone is left alone: PortAudio's JACK host would wait
        // forever in the abort for a server that no longer answers, and freeze the caller.
        // Its few kilobytes stay allocated until the process ends.
        PortAudioLost();
    }
    stream_ = nullptr;
    queue_.Clear();
    std::lock_guard lock(paMutex);
    --openStreams;
}

uint32_t FillCardBuffer(BlockQueue& queue, bool held, uint8_t* dest, uint32_t bytes, uint8_t silence)
{
    uint32_t got = held ? 0 : queue.Play(dest, bytes);
    if (got < bytes)
        std::memset(dest + got, silence, bytes - got);
    return got;
}

int PortAudioOutputDevice::Callback(const void*, void* output, unsigned long frames,
                                    const PaStreamCallbackTimeInfo*, unsigned long, void* self)
{
    auto* device = static_cast<PortAudioOutputDevice*>(self);
    device->callbacks_.fetch_add(1, std::memory_order_relaxed);
    uint32_t bytes = static_cast<uint32_t>(frames) * static_cast<uint32_t>(device->format_.BlockAlign());
    const bool held = device->held_.load(std::memory_order_acquire);
    uint32_t got = FillCardBuffer(device->queue_, held, static_cast<uint8_t*>(output), bytes,
                                  device->format_.bits == 8 ? 128 : 0);
    device->playedBytes_.fetch_add(got, std::memory_order_relaxed);
    if (held)
        return paContinue;
    // Only a queue that ran dry while audio was flowing is a gap; an idle device is not.
    if (got < bytes && (got > 0 || device->flowing_))
        device->dry_.fetch_add(1, std::memory_order_relaxed);
    device->flowing_ = got == bytes;
    return paContinue;
}

int PortAudioOutputDevice::Write(int id, uint8_t* data, uint32_t bytes)
{
    if (!stream_)
        return kOutputNotOpen;
    if (int code = CheckQueuedBlock(queue_, format_, id, data, bytes))
        return code;
    return queue_.Write(id, data, bytes) ? kOutputOk : kOutputNoMemory;
}

std::vector<PlayedBlock> PortAudioOutputDevice::Poll()
{
    return TakePlayedBlocks(queue_, format_);
}

int PortAudioOutputDevice::PlayingBlockId()
{
    return queue_.PlayingId();
}

bool PortAudioOutputDevice::Rewrite(int id, const uint8_t* data, uint32_t bytes)
{
    return stream_ && queue_.Rewrite(id, data, bytes);
}

// The stream is not stopped for a pause: aborting it would drop the audio the host has
// buffered, which the queue already counts as played, so that much would be missing after
// the restart. Held, the callback plays silence after that buffer and takes nothing; the
// pause is heard once the host's buffer has played out (its latency).
void PortAudioOutputDevice::Pause()
{
    if (!stream_ || paused_)
        return;
    held_.store(true, std::memory_order_release);
    paused_ = true;
}

void PortAudioOutputDevice::Restart()
{
    if (!stream_ || !paused_)
        return;
    held_.store(false, std::memory_order_release);
    paused_ = false;
}

void PortAudioOutputDevice::Reset()
{
    if (!stream_)
        return;
    auto* stream = static_cast<PaStream*>(stream_);
    // The callback must be off the queue while it is emptied; aborting waits for it to return.
    Pa_AbortStream(stream);
    queue_.Clear();
    playedBytes_ = 0;
    flowing_ = false;
    Pa_StartStream(stream);
}

uint64_t PortAudioOutputDevice::PositionFrames()
{
    return playedBytes_.load(std::memory_order_relaxed) / static_cast<uint64_t>(format_.BlockAlign());
}

namespace {

uint64_t SteadyMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// A running stream calls back every few milliseconds; one silent for this long has stopped.
constexpr uint64_t kSilentStreamMs = 1000;

}  // namespace

// A stream stops by itself when its host goes away: PortAudio says so for some hosts
// (the stream is no longer active), for others the callbacks simply cease.
int PortAudioOutputDevice::Failure()
{
    if (!stream_)
        return kOutputOk;
    if (Pa_IsStreamActive(static_cast<PaStream*>(stream_)) != 1)
        return kOutputFailed;
    const uint64_t now = SteadyMs();
    const uint64_t count = callbacks_.load(std::memory_order_relaxed);
    if (count != seenCallbacks_ || seenAtMs_ == 0) {
        seenCallbacks_ = count;
        seenAtMs_ = now;
        return kOutputOk;
    }
    return now - seenAtMs_ >= kSilentStreamMs ? kOutputFailed : kOutputOk;
}

uint64_t PortAudioOutputDevice::Underruns() const
{
    return dry_.load(std::memory_order_relaxed) + queue_.Misses();
}
