#pragma once

#include "platform/audio/PcmConverter.h"
#include "platform/audio/PcmFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tWaveConverter;

using TConverterNotifyEvent = std::function<void(tWaveConverter& sender)>;
// Converted output; data is valid during the call.
using TConverterDataEvent = std::function<void(tWaveConverter& sender, const uint8_t* data, int bytes)>;
using TConverterErrorEvent = std::function<void(tWaveConverter& sender, const std::string& text)>;

// Converts a stream of PCM from one format to another (rate, channels, bits). Input is pushed
// in any amounts; converted output is handed out through OnData as soon as a step produces it.
// Formats may be changed only while closed.
//
// A source that cannot be converted makes CanConvert and Open answer false; the caller must
// then treat the audio as unplayable, never play it unconverted (it would sound at the wrong
// speed or as noise).
class tWaveConverter {
public:
    tWaveConverter();
    ~tWaveConverter();
    tWaveConverter(const tWaveConverter&) = delete;
    tWaveConverter& operator=(const tWaveConverter&) = delete;

    void SetSourceFormat(int rate, int channels, int bits);
    void SetDestFormat(int rate, int channels, int bits);
    bool IsSourceFormat(int rate, int channels, int bits) const;
    const PcmFormat& SourceFormat() const { return source_; }
    const PcmFormat& DestFormat() const { return dest_; }

    bool CanConvert() const;
    bool Open();
    void Convert(const uint8_t* data, int bytes);
    void Close();
    bool IsOpen() const { return open_; }

    // Requested input buffer size in bytes; raised to one second of source audio on Open.
    int BufferSize = 0;

    TConverterNotifyEvent OnOpen;
    TConverterNotifyEvent OnClose;
    TConverterDataEvent OnData;
    TConverterErrorEvent OnError;

private:
    std::string StepText(const char* prefix, int used) const;

    bool open_ = false;
    PcmFormat source_;
    PcmFormat dest_;
    int threshold_ = 0;           // input held before a step runs; 0: every push converts
    PcmConverter converter_;
    std::vector<uint8_t> input_;  // capacity BufferSize
    std::vector<uint8_t> output_;
    int held_ = 0;
    bool ending_ = false;         // the step that flushes at Close
};
