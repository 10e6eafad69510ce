#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"

class TcbAudioBassReader;
class TcbAudioFileReader;
class tWaveConverter;

// States of a channel.
enum TChannelState : uint8_t {
    csClosed = 0,
    csScheduled = 1,  // waiting for its start
    csStarted = 2,    // delivering audio that has not been heard yet
    csSounding = 3,   // its first block has been played
    csStopped = 4,
};

// Every channel of the process draws its id from this counter: 1, 2, 3, ...; 0 and -1
// never occur.
int DrawChannelId();
// Puts the counter back to where it was before the last draw (length probes use no id).
void ReturnChannelId(int id);

// Adds `count` samples of `added` into `sum`, clipped to the 16-bit range: the mixing head
// and a channel's liner overlay lay pieces over each other this way.
void AddClippedSamples(int16_t* sum, const int16_t* added, size_t count);

// One play item inside the mixing player. Positions and times are 0.1 ms units (10000 a
// second). The channel decodes ahead in chunks of one second, cuts the audio into pieces,
// hands the pieces to the mixer with their volume envelope applied and learns from the
// player which output block each piece went into, so it knows what has really been heard.
class TWPChannel {
public:
    using ElementEvent = std::function<void(TMediaFileRec& element)>;
    using SecondsEvent = std::function<void(TMediaFileRec& element, double seconds)>;
    using ElementQuestion = std::function<bool(TMediaFileRec& element)>;
    using PathEvent = std::function<std::string(const std::string& name)>;

    // What the channel learns from its own audio to trim the start and pull the end forward.
    struct TAutoMixRecord {
        double MeanLevel = 0;      // dB
        int64_t LastLoud = 0;      // position of the last piece at or above the threshold
        int64_t PiecesPerSecond = 0;
        int64_t HeadLimit = 0;     // the leading-silence trim looks no further
        int64_t TailStart = 0;     // the tail analysis starts here
        uint8_t State = 0;         // 0 not yet trimmed, 1 idle or finished, 2 tail analysis running
    };

    TWPChannel();
    ~TWPChannel();
    TWPChannel(const TWPChannel&) = delete;
    TWPChannel& operator=(const TWPChannel&) = delete;

    void Open(const std::string& path);
    void Close();
    void SetItem(const TMediaFileRec& item);
    // The fade-out is cut to the mix-out in the caller's block too.
    void SetMix(TMixParams& mix);

    const TMediaFileRec& Item() const { return element_; }
    TMediaFileRec CopyItem() const { return element_; }
    int Id() const { return element_.ChannelId; }
    std::string Path() const { return element_.Path.str(); }

    void SetSampleRate(int rate) { sampleRate_ = rate; }
    int SampleRate() const { return sampleRate_; }
    void SetBufferAhead(int ms) { readAheadMs_ = ms; }
    void SetPieceBytes(int bytes);
    int PieceBytes() const { return pieceBytes_; }
    void SetPrescan(bool prescan) { prescan_ = prescan; }

    void SetStart(int64_t start);
    void SetFadeIn(int64_t value) { fadeIn_ = value < 0 ? 0 : value; }
    void SetMixIn(int64_t value) { mixIn_ = value < 0 ? 0 : value; }
    void SetEndDistance(int64_t value) { endDistance_ = value < 0 ? 0 : value; }
    void SetFadeOut(int64_t value) { fadeOut_ = value < 0 ? 0 : value; }
    void SetStartVolume(int percent) { startVolume_ = static_cast<uint16_t>(percent); }
    void SetEndVolume(int percent) { endVolume_ = static_cast<uint16_t>(percent); }
    void SetMuteVolume(int percent);
    void SetOwnVolume(int percent);
    void SetGroupVolume(int percent);
    void SetGainDb(double db);
    void SetLengthSeconds(double seconds);

    int64_t Length() const { return length_; }
    int64_t StartPos() const { return start_; }
    int64_t MixIn() const { return mixIn_; }
    int64_t FadeIn() const { return fadeIn_; }
    int64_t FadeOut() const { return fadeOut_; }
    int64_t EndDistance() const { return endDistance_; }
    int EffectiveVolume() const { return effectiveVolume_; }
    double GainFactor() const { return gainFactor_; }
    double PieceTime() const { return pieceTime_; }

    // Position of the first piece not yet heard, else the reader's position, else 0.
    int64_t GetDecodePosition() const;
    // length − end distance, never negative; 0 when the file failed to open.
    int64_t EndPoint() const;
    // End point + fade-out: nothing is decoded or heard past it.
    int64_t AudibleEnd() const { return EndPoint() + fadeOut_; }

    void Seek(int64_t position);
    void Start();
    void Stop(int blockId);
    // The next piece for the output block; with a destination the piece is delivered into
    // it. Returns the piece bytes, or 0 when there is nothing to deliver.
    int NextPiece(int blockId, int16_t* destination);
    // Called for every output block that finished playing, oldest first.
    void BlockPlayed(int blockId);
    void RewindToBlock(int blockId);

    // What the channel has handed to the queued blocks: saved before a rebuild, put back when
    // the device had already begun a block the rebuild mixed anew (it plays as it was).
    struct DeliveryMark {
        TChannelState state = csClosed;
        size_t readIndex = 0;
        int startBlockId = 0;
        int stopBlockId = 0;
        double startDelay = 0;
        std::vector<int> stamps;  // block ids of the pieces, oldest first
    };
    DeliveryMark MarkDelivery() const;
    void RestoreDelivery(const DeliveryMark& mark);
    void ReadAhead();
    void ClearBuffers();

    double PeakLeftDb() const;
    double PeakRightDb() const;
    int16_t PeakLeft() const { return peakLeft_; }
    // The larger magnitude of the samples, a negative one counted as its one's complement.
    static int PiecePeak(const int16_t* samples, int count);

    // Auto-trim and auto-mix by level.
    const TAutoMixRecord& AutoMix() const { return autoMix_; }
    void SetAutoMixLevel(double db) { autoMixLevel_ = db; }
    double AutoMixLevel() const { return autoMixLevel_; }
    void SetAutoMixMargin(int64_t units) { autoMixMargin_ = units; }
    // Drops the quiet pieces at the head of the item; run when a scheduled channel starts.
    void TrimLeadingSilence();

    // The liner played over the item from the liner time on (seconds); an empty name frees it.
    void SetLiner(const std::string& name, double seconds);
    const TWPChannel* Liner() const { return liner_.get(); }
    int64_t LinerTime() const { return linerTime_; }
    void SeekLiner(int64_t position);

    // Decoding without output (waveforms, analysis): the pieces of the next chunk of the
    // source replace what the channel held. False at the end of the data.
    bool DecodeChunkOnly();
    size_t DecodedPieceCount() const { return pieces_.size(); }
    const int16_t* DecodedPiece(size_t index) const { return pieces_[index].samples.get(); }
    int64_t DecodedPiecePosition(size_t index) const { return pieces_[index].position; }
    int16_t PeakRight() const { return peakRight_; }

    TChannelState State() const { return state_; }
    bool OpenFailed() const { return openFailed_; }
    bool Held() const { return held_; }
    void SetHeld(bool held) { held_ = held; }
    double StartDelay() const { return startDelay_; }
    void SetStartDelay(double delay) { startDelay_ = delay; }
    bool MixReached() const { return mixReached_; }
    void SetMixReached(bool reached) { mixReached_ = reached; }
    int StartBlockId() const { return startBlockId_; }
    int StopBlockId() const { return stopBlockId_; }
    size_t PieceCount() const { return pieces_.size(); }

    ElementEvent OnStart;
    ElementEvent OnStartFailed;
    ElementEvent OnMixPoint;
    ElementEvent OnStop;
    SecondsEvent OnLengthFound;
    SecondsEvent OnPiece;
    ElementQuestion OnCanAutoMix;
    ElementEvent OnStartAutoMix;
    ElementEvent OnAutoMixKick;
    PathEvent OnGetLinerPath;

private:
    struct Piece {
        int64_t position = 0;
        int blockId = 0;
        int16_t peakLeft = 0;   // of the output samples
        int16_t peakRight = 0;
        std::unique_ptr<int16_t[]> samples;  // input samples, piece bytes
    };

    void FreeReaders();
    void SetUpFormat();
    void DecodeNextChunk();
    // A file whose data ends before its audible end, or whose length was cut to its data at
    // opening: the last milliseconds of its final audio (16-bit stereo, after the cutter's
    // held bytes) fade to silence instead of breaking off.
    void RampEarlyEnd(uint8_t* data, size_t bytes);
    void StorePieces(const uint8_t* data, size_t bytes, bool lastData);
    void DropPieces(size_t count);
    std::unique_ptr<int16_t[]> TakeSampleBuffer();
    int EnvelopeLevel(int64_t position) const;
    void Deliver(Piece& piece, const int16_t* in, int16_t* destination);
    void SetAutoMixWindows();
    bool AutoMixAllowed();
    void AnalyzeTail(const Piece& piece);
    // The liner mixed into a copy of the piece; the copy, or the piece itself without a liner.
    const int16_t* MixLiner(const Piece& piece, int blockId);
    void RecomputeVolume();
    int64_t ReaderPosition() const;  // 0.1 ms
    size_t ReadSource(uint8_t* buffer, size_t bytes);
    void SeekReader(int64_t position);

    int sampleRate_ = 44100;
    TChannelState state_ = csClosed;
    std::vector<uint8_t> readBuffer_;
    bool prescan_ = false;
    size_t readIndex_ = 0;
    std::deque<Piece> pieces_;
    std::vector<std::unique_ptr<int16_t[]>> spareSamples_;
    int readAheadMs_ = 3000;
    int64_t length_ = 0;
    int64_t start_ = 0;
    int64_t mixIn_ = 0;
    int64_t fadeIn_ = 0;
    int64_t endDistance_ = 0;
    int64_t fadeOut_ = 0;
    uint16_t startVolume_ = 100;
    uint16_t endVolume_ = 100;
    uint16_t muteVolume_ = 100;
    uint16_t ownVolume_ = 100;
    uint16_t groupVolume_ = 100;
    uint16_t effectiveVolume_ = 100;
    TMediaFileRec element_;
    int sourceChannels_ = 0;
    int sourceBits_ = 0;
    int sourceRate_ = 0;
    std::unique_ptr<TcbAudioBassReader> bassReader_;
    std::unique_ptr<TcbAudioFileReader> fileReader_;
    std::unique_ptr<tWaveConverter> converter_;
    std::vector<uint8_t> converted_;
    std::vector<uint8_t> carry_;  // converted bytes short of a whole piece, kept for the next chunk
    int pieceBytes_ = 100;
    int64_t decodePosition_ = 0;
    bool endOfData_ = false;
    bool tailRamped_ = false;  // the early end has had its ramp
    bool startReported_ = false;
    bool openFailed_ = false;
    double pieceTime_ = 0;
    bool held_ = false;
    double startDelay_ = 0;
    int16_t peakLeft_ = 0;
    int16_t peakRight_ = 0;
    bool mixReached_ = false;
    int startBlockId_ = 0;
    int stopBlockId_ = 0;
    double gainFactor_ = 1.0;
    TAutoMixRecord autoMix_;
    // A channel made outside a player listens for a lower level than the player's default.
    double autoMixLevel_ = -32.0;
    int64_t autoMixMargin_ = 5000;
    std::unique_ptr<TWPChannel> liner_;
    int64_t linerTime_ = 0;
    std::vector<int16_t> linerMix_;
    std::vector<int16_t> linerPiece_;
};
