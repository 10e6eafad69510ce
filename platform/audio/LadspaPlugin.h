#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct _LADSPA_Descriptor;

// A LADSPA plug-in library that processes 16-bit stereo blocks in place: the first plug-in
// of the library, with one instance for a stereo plug-in or one per side for a mono one. Its
// control inputs keep the defaults the plug-in declares (LADSPA plug-ins have no window of
// their own).
//
// A library is code from outside: it is loaded only from a folder and a file that belong to
// the user and that no one else may write, and it is first loaded and run on a test block in
// a child process, so that a library that crashes or hangs is refused without taking the
// program with it. (A plug-in that passes the trial but crashes later on other audio still
// takes the process down: running every block out of process would cost the air its timing.)
class LadspaPlugin {
public:
    ~LadspaPlugin();
    LadspaPlugin(const LadspaPlugin&) = delete;
    LadspaPlugin& operator=(const LadspaPlugin&) = delete;

    // The library `name` in `folder` (a plain file name, no folder part). Null on failure,
    // with the reason in `error`.
    static std::unique_ptr<LadspaPlugin> Load(const std::filesystem::path& folder, const std::string& name, int rate,
                                              std::string& error);

    std::string Description() const;
    // Interleaved stereo frames, changed in place; saturated to 16 bits.
    void Process(int16_t* samples, int frames);
    // Instances are made for one rate: a new rate makes them anew.
    void SetRate(int rate);

private:
    LadspaPlugin() = default;
    // Empty on success.
    std::string Open(const std::string& path, int rate);
    std::string Instantiate(int rate);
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

// The safety rules for a plug-in file, without loading it: empty when it may be loaded.
std::string CheckPluginFile(const std::filesystem::path& folder, const std::string& name);
