/*
 * Passes queued audio through a converter to the channel views, matches their blocks against the
 * active samples, and keeps the relay's mode, override and mute. ProcessTick drives the chain, and
 * the callbacks set in the constructor carry the data on: converted audio goes to OnConverted,
 * which records it and feeds the views, and a view's block goes to OnViewBlock. Handlers called
 * there may change the sample set while it is being walked. The switching methods report their
 * changes through OnStatusChanged and OnMuteChanged.
 */
#include "studio/relay/FDetector.h"

#include "platform/rtl/DateTime.h"

#include <cstring>
#include <filesystem>

namespace {

constexpr int kLowestRate = 11025;  // slower input cannot carry the cue tones
constexpr long kShortestRecording = 128;

void Put32(uint8_t* p, uint32_t v)
{
    // Copies in the machine's own byte order; the fields of a WAV file are little-endian, so this
    // suits little-endian machines.
    std::memcpy(p, &v, 4);
}

void Put16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

}  // namespace

std::string TriggerText(int code)
{
    switch (code) {
        case tcManualStart:
            return "Ручной пуск";
        case tcByTime:
            return "Прерывание по времени";
        case tcHeadStationCommand:
            return "Команда влета головной станции";
        case tcEmergencyFile:
            return "Выпуск файла сообщения о ЧП";
        default:
            return {};
    }
}

TDetector::TDetector()
{
    // These callbacks capture this, so the detector must stay at one address. The outer handler is
    // tested at each call and can therefore be set after construction.
    samples_.OnCommand = [this](TDetectorDSF&, const std::string& text) {
        if (OnCommand)
            OnCommand(*this, text);
    };
    samples_.OnValues = [this](TDetectorDSF& script, const TABPFValues& values) {
        if (OnFilterValues)
            OnFilterValues(script.ChosenView(), values);
    };
    samples_.SetOverlap(1);
    for (int i = 0; i < kChannelViewCount; ++i) {
        tWaveLPF& view = views_[static_cast<size_t>(i)];
        view.SetSampleRate(kWorkingRate);
        view.SetBlockSize(1024);
        view.SetView(i);
        view.OnBlock = [this](tWaveLPF& sender, const TABPFValues& values, double elapsed) {
            OnViewBlock(sender, values, elapsed);
        };
    }
    converter_.SetDestFormat(kWorkingRate, 2, 16);
    converter_.OnData = [this](tWaveConverter&, const uint8_t* data, int length) {
        OnConverted(data, length);
    };
}

TDetector::~TDetector()
{
    input_.clear();
    converter_.Close();
    samples_.Clear();
    // An open recording stays as it is (without its header), as when the studio ends
    // while recording: the presenter stops a recording with the button.
}

void TDetector::AddInput(int rate, int channels, int length, const uint8_t* data, int bits)
{
    // The queue length is tested before the push, so up to kMaxQueued + 1 = 1025 blocks can wait;
    // newer ones are dropped until a tick takes some out.
    if (rate < kLowestRate || input_.size() > kMaxQueued || !data || length <= 0)
        return;
    input_.push_back({rate, channels, bits, std::vector<uint8_t>(data, data + length)});
}

void TDetector::ProcessTick()
{
    // Comes first, so that this tick's audio meets the views the active samples listen to.
    EnableViews();
    ProcessInput();
    samples_.LoadNext();
}

void TDetector::EnableViews()
{
    // Starts all false, so a view that no active sample listens to is switched off.
    bool wanted[kChannelViewCount] = {};
    for (int i = 0, count = samples_.ActiveCount(); i < count; ++i) {
        const TSampleDef* definition = samples_.Definition(i);
        if (definition && definition->Active && definition->View < kChannelViewCount)
            wanted[definition->View] = true;
    }
    for (int i = 0; i < kChannelViewCount; ++i)
        views_[static_cast<size_t>(i)].Enabled = wanted[i];
}

void TDetector::ProcessInput()
{
    while (!input_.empty()) {
        InputBlock block = std::move(input_.front());
        input_.pop_front();
        // The converter is closed only when the format changes; blocks of the same format run on
        // through the open one.
        if (!converter_.IsSourceFormat(block.Rate, block.Channels, block.Bits)) {
            converter_.Close();
            converter_.SetSourceFormat(block.Rate, block.Channels, block.Bits);
        }
        if (!converter_.IsOpen() && converter_.CanConvert())
            converter_.Open();
        if (!converter_.IsOpen())
            return;  // this block is dropped; the converter is tried again next tick
        converter_.Convert(block.Data.data(), static_cast<int>(block.Data.size()));
    }
}

void TDetector::OnConverted(const uint8_t* data, int length)
{
    // Taken after conversion, so the file holds 48000 Hz 16-bit stereo whatever the source sends,
    // which the fixed fields in WriteWaveHeader rely on.
    if (recording_) {
        recorded_ += static_cast<uint32_t>(
            std::fwrite(data, 1, static_cast<size_t>(length), recording_.get()));
    }
    for (tWaveLPF& view : views_)
        view.AddSamples(data, length);
}

void TDetector::OnViewBlock(tWaveLPF& view, const TABPFValues& values, double elapsedMs)
{
    for (int i = 0, count = samples_.ActiveCount(); i < count; ++i) {
        const TSampleDef* definition = samples_.Definition(i);
        if (!definition || definition->View != view.View())
            continue;
        // The definition may go with the set if a handler reloads it: copy what is reported.
        const int type = definition->Type;
        const int64_t delay = definition->DelayMs;
        const std::string name = definition->Name;
        // Match stands first in the condition, so samples see each block even when no OnRecognize
        // handler is set.
        if (samples_.Match(i, values, elapsedMs) && OnRecognize)
            OnRecognize(type, i, delay, name);
    }
}

void TDetector::SetOverlap(int overlap)
{
    overlap_ = overlap;
    for (tWaveLPF& view : views_)
        view.SetOverlap(overlap);
    samples_.SetOverlap(overlap);
}

void TDetector::SetBlockSize(int length)
{
    blockSize_ = length;
    for (tWaveLPF& view : views_)
        view.SetBlockSize(length);
}

int TDetector::StartRecording(const std::string& folder)
{
    if (recording_)
        return rsAlreadyRecording;
    if (folder.empty())
        return rsNoFolder;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return rsFolderMissing;
    const std::string name =
        (std::filesystem::path(folder) / (FormatDateTime("YYMMDD-HHNNSS", Now()) + ".wav"))
            .string();
    // Names go down to the second, so a second recording within it would meet the same name.
    // Removing a missing file is no error; the exists test alone decides whether the name is free.
    std::filesystem::remove(name, error);
    if (std::filesystem::exists(name, error))
        return rsCannotDelete;
    recording_.reset(std::fopen(name.c_str(), "w+b"));
    if (!recording_)
        return rsCannotCreate;
    recorded_ = 0;
    recordingName_ = name;
    return rsStarted;
}

std::string TDetector::StopRecording()
{
    if (!recording_)
        return {};
    // The header has to be written before reset closes the file. If that fails, the audio stays on
    // disk and only the returned name is empty.
    const bool written = WriteWaveHeader();
    recording_.reset();
    return written ? recordingName_ : std::string();
}

bool TDetector::WriteWaveHeader()
{
    std::FILE* file = recording_.get();
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    if (size < kShortestRecording)
        return false;
    // The header takes the place of the first 44 bytes of audio (eleven frames).
    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    // Both sizes leave out what precedes them: a file of 1000 bytes gets 992 here and 956 in the
    // data field.
    Put32(header + 4, static_cast<uint32_t>(size - 8));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, 2);
    Put32(header + 24, kWorkingRate);
    // A frame is 2 channels of 2 bytes, so 4 bytes, and a second takes 48000 * 4 = 192000. The 44
    // header bytes cover whole frames, which keeps left and right in place.
    Put32(header + 28, kWorkingRate * 4);
    Put16(header + 32, 4);
    Put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, static_cast<uint32_t>(size - 44));
    std::fseek(file, 0, SEEK_SET);
    return std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

void TDetector::SetMode(int mode)
{
    mode_ = static_cast<uint8_t>(mode);
    if (OnStatusChanged)
        OnStatusChanged(*this);
    samples_.SetAdvAllowed(samples_.AdvAllowed());
}

void TDetector::SetOverride(int value)
{
    override_ = static_cast<uint8_t>(value);
    // A manual override parks the mode at idle. Back on automatic, the mode follows BlockState:
    // with the relay on air it waits for a block start, otherwise it is taken to be inside a
    // block.
    if (value != roAutomatic)
        SetMode(rmIdle);
    else
        SetMode(BlockState != bsRelayOnAir ? rmInBlock : rmWaitBlockStart);
}

void TDetector::SetMute(int value)
{
    // muteSet_ lets the first call through even when it asks for the initial 0, so the handler
    // hears the state once; later repeats are ignored.
    if (muteSet_ && mute_ == value)
        return;
    muteSet_ = true;
    mute_ = static_cast<uint8_t>(value);
    if (OnMuteChanged)
        OnMuteChanged(*this);
}

void TDetector::RestoreRelay()
{
    samples_.ResetScripts();
    if (!samples_.ShapeName().empty())
        samples_.LoadShape("");
    // Only a running block goes back to waiting; other modes stay. The status handler runs before
    // BlockState changes below, so it still sees the old value.
    if (mode_ == rmInBlock)
        SetMode(rmWaitBlockStart);
    BlockState = bsRelayOnAir;
    SetMute(0);
    samples_.ResetScripts();
}

void TDetector::FireTrigger(int code)
{
    trigger_ = code;
    // The code is stored in either case, but only 1025 to 1028 are reported, as a block start
    // without delay. The code travels in the argument that otherwise carries a sample's index.
    if (code >= tcManualStart && code <= tcEmergencyFile && OnRecognize)
        OnRecognize(stBlockStart, code, 0, TriggerText(code));
}
