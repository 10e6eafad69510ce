#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct _LADSPA_Descriptor;

// A LADSPA plug-in library that processes 16-bit stereo blocks in place: the first plug-in
// of the library, with one instance for a stereo plug-in or one per side for a mono one. Its
// control inputs keep the defaults the plug-in declares (LADSPA plug-ins have no window of
// their own).
//
// A library is code from outside: it is loaded only from a folder and a file that belong to
// the user or to the system (root) and that no one else may write (nor the folders above,
// unless sticky), never
// through a link, and it is first loaded and run on a test block by the check program
// (zm-ladspa-check), a process of its own that reports through a pipe when it has finished, so
// that a library that crashes, hangs or ends the process is refused without taking the program
// with it. (A plug-in that passes the
// trial but crashes later on other audio still takes the process down: running every block
// out of process would cost the air its timing.)
// Why a plug-in was refused: what failed, and the one thing that tells the case apart where there
// is one (`Detail`: a folder above the plug-in folder, a link's target, the loader's reason
// without the file's path, a signal, an exit status). Neither names the plug-in folder, which the
// caller knows: the program says the reason in its own words.
struct LadspaRefusal {
    enum class Reason : uint8_t {
        None,
        NoFolder,          // the plug-in folder is missing or is no folder
        FolderUnresolved,  // its path cannot be followed to the end
        FolderOfOther,     // it belongs to another user
        FolderOpen,        // others may write it
        AboveUnreadable,   // Detail: the folder above it that cannot be read
        AboveOfOther,      // Detail: the folder above it that belongs to another user
        AboveOpen,         // Detail: the folder above it that others may write (not sticky)
        NotAFileName,      // the name has a folder part, or is empty
        NoFile,
        Link,  // Detail: where the link leads
        NotAPlainFile,
        FileOfOther,
        FileOpen,
        NoCheckProgram,  // zm-ladspa-check is not beside the program
        CheckNotStarted,
        CheckHung,      // the trial did not finish in its time
        CheckCrashed,   // Detail: the signal
        CheckNoReport,  // the check process ended before its report; Detail: the exit status
        CheckUnclean,   // it did not end cleanly after its report
        CheckLost,
        NotALibrary,  // Detail: the loader's reason
        NoPlugin,     // the library holds no LADSPA plug-in
        NoPorts,      // no mono or stereo audio ports
        NotStarted,   // the plug-in refused to start
    };
    Reason What = Reason::None;
    std::string Detail;

    explicit operator bool() const { return What != Reason::None; }
    // In English, for a trace.
    std::string Text() const;
};

class LadspaPlugin {
public:
    ~LadspaPlugin();
    LadspaPlugin(const LadspaPlugin&) = delete;
    LadspaPlugin& operator=(const LadspaPlugin&) = delete;

    // The library `name` in `folder` (a plain file name, no folder part). Null on failure,
    // with the reason in `refusal`.
    static std::unique_ptr<LadspaPlugin> Load(const std::filesystem::path& folder,
                                              const std::string& name, int rate,
                                              LadspaRefusal& refusal);

    // The check run itself: loads the library at `path` and runs a second of audio through it.
    // None when it passed. Only the check program calls it: a plug-in that fails may take
    // the calling process with it.
    static LadspaRefusal RunTrial(const std::string& path, int rate);

    std::string Description() const;
    // Interleaved stereo frames, changed in place; saturated to 16 bits.
    void Process(int16_t* samples, int frames);
    // Instances are made for one rate: a new rate makes them anew.
    void SetRate(int rate);

private:
    LadspaPlugin() = default;
    // None on success.
    LadspaRefusal Open(const std::string& path, int rate);
    LadspaRefusal Instantiate(int rate);
    void FreeInstances();
    void ConnectBuffers(int frames);

    void* library_ = nullptr;
    const _LADSPA_Descriptor* descriptor_ = nullptr;
    std::vector<void*> instances_;  // one (stereo) or two (a mono plug-in per side)
    std::vector<unsigned long> audioIn_;
    std::vector<unsigned long> audioOut_;
    std::vector<float> controls_;    // one per port; audio ports' entries unused
    std::vector<float> input_[2];
    std::vector<float> output_[2];
    int connectedFrames_ = 0;
    int rate_ = 44100;
};

// Loads a plug-in on a thread of its own: the check run takes up to seconds, and the thread
// that feeds the player must not wait for it. The owner polls Finished from its timer and then
// takes the plug-in, or null and the reason it was refused.
class LadspaPluginLoad {
public:
    LadspaPluginLoad(std::filesystem::path folder, std::string name, int rate);
    // Waits for the check, which its time limit bounds.
    ~LadspaPluginLoad();
    LadspaPluginLoad(const LadspaPluginLoad&) = delete;
    LadspaPluginLoad& operator=(const LadspaPluginLoad&) = delete;

    bool Finished() const;
    // Only once finished.
    std::unique_ptr<LadspaPlugin> Take(LadspaRefusal& refusal);

private:
    std::unique_ptr<LadspaPlugin> plugin_;
    LadspaRefusal refusal_;
    std::atomic<bool> finished_{false};
    std::thread thread_;  // last: it runs on the members above
};

// The check program's whole work: `zm-ladspa-check PATH RATE REPORT_FD` runs the trial and
// reports on REPORT_FD that it passed, or why it failed.
int LadspaCheckMain(int argc, char** argv);

// The safety rules for a plug-in folder, without loading anything from it: none when plug-ins
// may be loaded from it, else why not.
LadspaRefusal CheckPluginFolder(const std::filesystem::path& folder);
