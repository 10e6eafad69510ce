#pragma once

// A detector script (.DSF): cue signals described as sequences of tone combinations, and the
// matcher that follows the analysed blocks of the relay input through those sequences.
//
// The script is a text file of three sections. [METHODS] (also [DETECTOR SCRIPT]) names the
// channel views the script may listen to and the tone and gap lengths; [COMMANDS] (also
// [COMMAND]) names tone combinations as frequency ranges that must all be heard at once;
// [SAMPLES] names cue sequences as lists of commands, "*" being a slot that is always met.
// [END OF SCRIPT] ends the reading. Lines are compared in upper case; ";" starts a comment.
//
//   [METHODS]
//   METHOD=AVERAGE
//   PULSE=40
//   PAUSE=40
//   [COMMANDS]
//   TONE1=1000-1100,2000
//   [SAMPLES]
//   START=TONE1,*,TONE1
//
// Matching: every analysed block starts one queue per sample; a queue must meet its first
// command in that block, then sleeps for about gap + tone length and gives the next command
// a window of about one tone length (at least one block). A queue that meets its sample's
// last command reports the sample. User-interface thread only.

#include "shared/detector/DetectorTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDetectorDSF;

struct TDSFRange {
    uint16_t Low = 0;
    uint16_t High = 0;
};

struct TDSFCommand {
    std::string Name;  // up to 32 characters, upper case
    std::vector<TDSFRange> Ranges;
};

struct TDSFReference {
    std::string Name;      // up to 32 characters; "*" is a slot that is always met
    int8_t Position = -1;  // index of the command, -1 for "*" (and before validation)
};

struct TDSFSamples {
    std::string Name;
    std::vector<TDSFReference> References;
};

// The state of a queue as its events report it.
enum TDSFQueueKind : int { qkTimedOut = -1, qkWaiting = 0, qkPausing = 1 };

// Load results; the message says which and names the file or command.
enum TDSFResult : int {
    dsfLoaded = 0,
    dsfNoFile = 1,
    dsfCannotOpen = 2,
    dsfNoMethods = 4,
    dsfNoSamples = 5,
    dsfNoCommands = 6,
    dsfUnknownCommand = 7,
};

// A script too large for the matcher's counters (a frequency above 65535, a command past
// position 127, more than 256 samples, more than 255 steps) makes Load throw ERangeError.
class TDetectorDSF {
public:
    static constexpr int kMaxSamples = 256;
    static constexpr int kMaxSteps = 255;
    static constexpr int kMaxCommandPosition = 127;
    static constexpr size_t kNameLength = 32;

    // Loads the file, replacing whatever was loaded; the result as above.
    int Load(const std::string& fileName);
    // The same from the script's text (the file's bytes, UTF-8 or code page 1251).
    int LoadText(const std::string& text);
    const std::string& Message() const { return message_; }
    bool Loaded() const { return loaded_; }

    bool HasMethod(int view) const;
    void SelectMethod(int view);
    int ChosenView() const { return chosenView_; }

    void Enable(bool flag) { enabled_ = flag && loaded_; }
    bool Enabled() const { return enabled_; }
    // Kept for the sample set; the matcher itself does not use it.
    void SetOverlap(int overlap) { overlap_ = overlap; }
    int Overlap() const { return overlap_; }

    // One analysed block of the chosen view and the milliseconds it advanced the input by;
    // true once when a sample completed in this block (all queues are then dropped).
    bool Match(const TABPFValues& values, double elapsedMs);
    void Reset() { queues_.clear(); }
    void Clear();

    uint16_t ToneLength() const { return toneLength_; }
    uint16_t GapLength() const { return gapLength_; }
    const std::vector<TDSFCommand>& Commands() const { return commands_; }
    const std::vector<TDSFSamples>& Samples() const { return samples_; }
    size_t QueueCount() const { return queues_.size(); }

    // (sample index, step, remaining ms, TDSFQueueKind)
    std::function<void(int, int, double, int)> OnQueueState;
    // A sample completed; the answer becomes Match's result (true when unassigned).
    std::function<bool(TDetectorDSF&, const std::string&)> OnSampleFound;
    // A queue met its current command (its name, or "*").
    std::function<void(TDetectorDSF&, const std::string&)> OnCommand;
    // Every block that reaches an enabled matcher.
    std::function<void(TDetectorDSF&, const TABPFValues&)> OnValues;

private:
    enum class Section { None, Methods, Commands, Samples };
    struct Queue {
        uint8_t Sample = 0;
        uint8_t Step = 0;
        bool Pausing = false;
        double Remaining = 0;
        std::vector<bool> Seen;
    };

    void ReadLines(const std::string& text);
    void ReadMethod(const std::string& line);
    void ReadCommand(const std::string& line);
    void ReadSample(const std::string& line);
    int Validate();
    bool Heard(Queue& queue, const TDSFCommand& command, const TABPFValues& values) const;
    // false when the queue is finished (timed out or completed) and must go.
    bool StepQueue(Queue& queue, const TABPFValues& values, double x, bool& found);
    void PauseStep(Queue& queue, double x);
    void State(const Queue& queue, int kind) const;

    bool enabled_ = false;
    bool loaded_ = false;
    int chosenView_ = cvMid;
    uint16_t gapLength_ = 40;
    uint16_t toneLength_ = 40;
    bool views_[kChannelViewCount] = {};
    std::vector<Queue> queues_;
    std::vector<TDSFCommand> commands_;
    std::vector<TDSFSamples> samples_;
    int overlap_ = 1;
    bool explicitTiming_ = false;
    std::string message_;
};

// The script's integer reading: leading blanks skipped, an optional sign, decimal digits or
// hexadecimal ones after "$", "X" or "0X". `stop` gets the 1-based position of the first
// character that is not part of the number, 0 when the whole text is the number.
int64_t ReadScriptNumber(const std::string& text, size_t& stop);
