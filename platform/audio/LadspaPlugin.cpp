#include "platform/audio/LadspaPlugin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <ladspa.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/rtl/UniqueFd.h"

namespace {

// The check runs beside the air, never in its way: a generous limit keeps a sound plug-in from
// being refused when the machine is busy, and still ends a hung one.
constexpr auto kTrialTimeout = std::chrono::seconds(5);

using Reason = LadspaRefusal::Reason;

LadspaRefusal Refused(Reason reason, std::string detail = {})
{
    return LadspaRefusal{reason, std::move(detail)};
}

// The user's own, or the system's: what root owns and keeps closed to others (the packaged
// plug-ins under /usr/lib/ladspa) can be changed by no one the user does not already trust.
LadspaRefusal OwnedAndPrivate(const struct stat& info, Reason ofOther, Reason open)
{
    if (info.st_uid != geteuid() && info.st_uid != 0)
        return Refused(ofOther);
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return Refused(open);
    return {};
}

// The default a control input declares (LADSPA's hint bits), within its bounds.
float DefaultControl(const LADSPA_PortRangeHint& hint, int rate)
{
    const LADSPA_PortRangeHintDescriptor d = hint.HintDescriptor;
    float lower = hint.LowerBound;
    float upper = hint.UpperBound;
    if (LADSPA_IS_HINT_SAMPLE_RATE(d)) {
        lower *= float(rate);
        upper *= float(rate);
    }
    const bool logarithmic = LADSPA_IS_HINT_LOGARITHMIC(d) && lower > 0 && upper > 0;
    auto between = [&](float weight) {
        return logarithmic ? std::exp(std::log(lower) * (1 - weight) + std::log(upper) * weight)
                           : lower * (1 - weight) + upper * weight;
    };
    float value = 0;
    switch (d & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: value = lower; break;
    case LADSPA_HINT_DEFAULT_LOW: value = between(0.25f); break;
    case LADSPA_HINT_DEFAULT_MIDDLE: value = between(0.5f); break;
    case LADSPA_HINT_DEFAULT_HIGH: value = between(0.75f); break;
    case LADSPA_HINT_DEFAULT_MAXIMUM: value = upper; break;
    case LADSPA_HINT_DEFAULT_1: value = 1; break;
    case LADSPA_HINT_DEFAULT_100: value = 100; break;
    case LADSPA_HINT_DEFAULT_440: value = 440; break;
    default: value = LADSPA_IS_HINT_BOUNDED_BELOW(d) ? lower : 0; break;
    }
    if (LADSPA_IS_HINT_BOUNDED_BELOW(d))
        value = std::max(value, lower);
    if (LADSPA_IS_HINT_BOUNDED_ABOVE(d))
        value = std::min(value, upper);
    return value;
}

// What the check process sends through its pipe: one byte, then for a failure a byte of its
// reason and the reason's detail.
constexpr char kTrialPassed = 'P';
constexpr char kTrialFailed = 'F';

void WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0 && errno != EINTR)
            return;
        if (wrote > 0)
            done += size_t(wrote);
    }
}

// The descriptor the check program reports on (its standard output stays the plug-in's own).
constexpr int kReportFd = 3;

// The check program beside this program, or else the one this build tree made (tests and
// benchmarks run from folders of their own).
std::string CheckProgram()
{
    std::error_code failed;
    const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) {
        const std::filesystem::path beside = own.parent_path() / "zm-ladspa-check";
        if (access(beside.c_str(), X_OK) == 0)
            return beside.string();
    }
#ifdef ZM_LADSPA_CHECK_PROGRAM
    if (access(ZM_LADSPA_CHECK_PROGRAM, X_OK) == 0)
        return ZM_LADSPA_CHECK_PROGRAM;
#endif
    return {};
}

// Runs the trial in the check program, a fresh process: a copy of this one made by fork alone
// would inherit the locks other threads held at that moment (the loader's, the allocator's)
// and could hang on them. Only the program's report through the pipe that it ran the trial to
// its end counts as success: a plug-in may end the process itself, with any status, before the
// trial is over. None when the trial passed.
LadspaRefusal InCheckProcess(const std::string& path, int rate)
{
    const std::string program = CheckProgram();
    if (program.empty())
        return Refused(Reason::NoCheckProgram);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return Refused(Reason::CheckNotStarted);
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    if (writing.get() == kReportFd)  // dup2 onto itself would keep close-on-exec
        writing.reset(fcntl(ends[1], F_DUPFD_CLOEXEC, kReportFd + 1));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), kReportFd);
    const std::string rateText = std::to_string(rate);
    const std::string fdText = std::to_string(kReportFd);
    char* const arguments[] = {const_cast<char*>("zm-ladspa-check"),
                               const_cast<char*>(path.c_str()), const_cast<char*>(rateText.c_str()),
                               const_cast<char*>(fdText.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return Refused(Reason::CheckNotStarted);
    writing.reset();
    const auto deadline = std::chrono::steady_clock::now() + kTrialTimeout;
    auto left = [&deadline] {
        return std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                          deadline - std::chrono::steady_clock::now())
                                          .count());
    };
    // The report ends when the child ends (its end of the pipe closes with it).
    std::string report;
    bool timedOut = false;
    for (;;) {
        pollfd wait{reading.get(), POLLIN, 0};
        const int ready = poll(&wait, 1, int(std::min<long long>(left(), 100)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            char buffer[512];
            const ssize_t got = read(reading.get(), buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                break;
            if (got > 0 && report.size() < 4096)
                report.append(buffer, size_t(got));
        } else if (left() == 0) {
            timedOut = true;
            break;
        }
    }
    int status = 0;
    pid_t done = 0;
    while (!timedOut && (done = waitpid(child, &status, WNOHANG)) == 0) {
        if (left() == 0)
            timedOut = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (timedOut) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return Refused(Reason::CheckHung);
    }
    if (done < 0)
        return Refused(Reason::CheckLost);
    if (WIFSIGNALED(status))
        return Refused(Reason::CheckCrashed, std::to_string(WTERMSIG(status)));
    if (report.empty())
        return Refused(Reason::CheckNoReport,
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    if (report[0] == kTrialFailed && report.size() >= 2 &&
        uint8_t(report[1]) > uint8_t(Reason::None) &&
        uint8_t(report[1]) <= uint8_t(Reason::NotStarted))
        return Refused(Reason(uint8_t(report[1])), report.substr(2));
    if (report != std::string(1, kTrialPassed) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Refused(Reason::CheckUnclean);
    return {};
}

// The folders above the plug-in folder: whoever may write one of them may put another folder
// in the plug-in folder's place. A folder others may write is safe only when it is sticky (as
// the temporary folder is): then no one may rename or remove what another user made there.
LadspaRefusal CheckFoldersAbove(const std::filesystem::path& folder)
{
    std::error_code failed;
    const std::filesystem::path real = std::filesystem::canonical(folder, failed);
    if (failed)
        return Refused(Reason::FolderUnresolved);
    for (std::filesystem::path above = real.parent_path();; above = above.parent_path()) {
        struct stat info {};
        if (stat(above.c_str(), &info) != 0)
            return Refused(Reason::AboveUnreadable, above.string());
        if (info.st_uid != geteuid() && info.st_uid != 0)
            return Refused(Reason::AboveOfOther, above.string());
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX))
            return Refused(Reason::AboveOpen, above.string());
        if (above == above.parent_path())
            return {};
    }
}

// The rules for the plug-in folder, with its own state as `info` gives it.
LadspaRefusal CheckFolder(const struct stat& info, const std::filesystem::path& folder)
{
    if (!S_ISDIR(info.st_mode))
        return Refused(Reason::NoFolder);
    if (LadspaRefusal why = OwnedAndPrivate(info, Reason::FolderOfOther, Reason::FolderOpen))
        return why;
    return CheckFoldersAbove(folder);
}

// The plug-in file as the folder holds it, never through a link.
LadspaRefusal CheckPluginFile(const std::filesystem::path& folder, const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return Refused(Reason::NotAFileName);
    UniqueFd directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!directory || fstat(directory.get(), &info) != 0)
        return Refused(Reason::NoFolder);
    if (LadspaRefusal why = CheckFolder(info, folder))
        return why;
    if (fstatat(directory.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Refused(Reason::NoFile);
    if (S_ISLNK(info.st_mode)) {
        std::error_code ignored;
        return Refused(Reason::Link,
                       std::filesystem::read_symlink(folder / name, ignored).string());
    }
    if (!S_ISREG(info.st_mode))
        return Refused(Reason::NotAPlainFile);
    return OwnedAndPrivate(info, Reason::FileOfOther, Reason::FileOpen);
}

// The loader's reason without the path it begins with ("/x/y.so: file too short").
std::string LoaderReason(const char* why, const std::string& path)
{
    std::string reason = why ? why : "";
    if (reason.starts_with(path + ": "))
        reason.erase(0, path.size() + 2);
    return reason;
}

}  // namespace

std::string LadspaRefusal::Text() const
{
    const std::string above = "the folder " + Detail + " above the plug-in folder";
    switch (What) {
        case Reason::None:
            return {};
        case Reason::NoFolder:
            return "the plug-in folder does not exist";
        case Reason::FolderUnresolved:
            return "the plug-in folder cannot be resolved";
        case Reason::FolderOfOther:
            return "the plug-in folder belongs to another user";
        case Reason::FolderOpen:
            return "the plug-in folder may be written by others";
        case Reason::AboveUnreadable:
            return above + " cannot be read";
        case Reason::AboveOfOther:
            return above + " belongs to another user";
        case Reason::AboveOpen:
            return above + " may be written by others";
        case Reason::NotAFileName:
            return "not a plain file name";
        case Reason::NoFile:
            return "no such plug-in file";
        case Reason::Link:
            return "the plug-in file is a symbolic link (to " + Detail +
                   "): only files kept in the plug-in folder itself are loaded";
        case Reason::NotAPlainFile:
            return "the plug-in file is not a plain file";
        case Reason::FileOfOther:
            return "the plug-in file belongs to another user";
        case Reason::FileOpen:
            return "the plug-in file may be written by others";
        case Reason::NoCheckProgram:
            return "the plug-in check program zm-ladspa-check was not found beside this program";
        case Reason::CheckNotStarted:
            return "the check process could not be started";
        case Reason::CheckHung:
            return "the plug-in did not finish its check run";
        case Reason::CheckCrashed:
            return "the plug-in crashed in its check run (signal " + Detail + ")";
        case Reason::CheckNoReport:
            return "the plug-in failed its check run: the check process ended without its report "
                   "(exit status " +
                   Detail + ")";
        case Reason::CheckUnclean:
            return "the plug-in failed its check run: the check process did not end cleanly "
                   "after its report";
        case Reason::CheckLost:
            return "the check process was lost";
        case Reason::NotALibrary:
            return "not a plug-in library: " + Detail;
        case Reason::NoPlugin:
            return "the library holds no LADSPA plug-in";
        case Reason::NoPorts:
            return "the plug-in has no mono or stereo audio ports to run";
        case Reason::NotStarted:
            return "the plug-in refused to start";
    }
    return {};
}

LadspaRefusal CheckPluginFolder(const std::filesystem::path& folder)
{
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        return Refused(Reason::NoFolder);
    return CheckFolder(info, folder);
}

LadspaPlugin::~LadspaPlugin()
{
    FreeInstances();
    if (library_)
        dlclose(library_);
}

std::unique_ptr<LadspaPlugin> LadspaPlugin::Load(const std::filesystem::path& folder,
                                                 const std::string& name, int rate,
                                                 LadspaRefusal& refusal)
{
    refusal = CheckPluginFile(folder, name);
    if (refusal)
        return nullptr;
    // The folder, the folders above it and the file may be changed by the user alone: no one
    // else can put another library in the file's place between the check and the loading.
    const std::string path = (folder / name).string();
    refusal = InCheckProcess(path, rate);
    if (refusal)
        return nullptr;
    std::unique_ptr<LadspaPlugin> plugin(new LadspaPlugin());
    refusal = plugin->Open(path, rate);
    if (refusal)
        return nullptr;
    return plugin;
}

LadspaPluginLoad::LadspaPluginLoad(std::filesystem::path folder, std::string name, int rate)
    : thread_([this, folder = std::move(folder), name = std::move(name), rate] {
          plugin_ = LadspaPlugin::Load(folder, name, rate, refusal_);
          finished_.store(true, std::memory_order_release);
      })
{}

LadspaPluginLoad::~LadspaPluginLoad()
{
    thread_.join();
}

bool LadspaPluginLoad::Finished() const
{
    return finished_.load(std::memory_order_acquire);
}

std::unique_ptr<LadspaPlugin> LadspaPluginLoad::Take(LadspaRefusal& refusal)
{
    refusal = refusal_;
    return std::move(plugin_);
}

LadspaRefusal LadspaPlugin::RunTrial(const std::string& path, int rate)
{
    LadspaPlugin trial;
    if (LadspaRefusal why = trial.Open(path, rate))
        return why;
    // A second of a sweep through both sides, in blocks as the player gives them.
    std::vector<int16_t> block(2000);
    for (int n = 0; n < 44; ++n) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] =
                static_cast<int16_t>(12000 * std::sin(0.001 * double(n * 2000 + int(i)) * (1 + n)));
        trial.Process(block.data(), 1000);
    }
    return {};
}

int LadspaCheckMain(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    // A crash in the trial ends the check process at once, by its signal: the parent tells a
    // crash by it, so no handler (a sanitizer's) may turn it into an exit status.
    for (const int fatal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        signal(fatal, SIG_DFL);
    const int report = std::atoi(argv[3]);
    const LadspaRefusal why = LadspaPlugin::RunTrial(argv[1], std::atoi(argv[2]));
    WriteAll(report, !why ? std::string(1, kTrialPassed)
                          : std::string{kTrialFailed, char(why.What)} + why.Detail);
    return 0;
}

LadspaRefusal LadspaPlugin::Open(const std::string& path, int rate)
{
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_)
        return Refused(Reason::NotALibrary, LoaderReason(dlerror(), path));
    auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library_, "ladspa_descriptor"));
    descriptor_ = entry ? entry(0) : nullptr;
    if (!descriptor_)
        return Refused(Reason::NoPlugin);
    controls_.assign(descriptor_->PortCount, 0.0f);
    for (unsigned long port = 0; port < descriptor_->PortCount; ++port) {
        const LADSPA_PortDescriptor kind = descriptor_->PortDescriptors[port];
        if (LADSPA_IS_PORT_AUDIO(kind))
            (LADSPA_IS_PORT_INPUT(kind) ? audioIn_ : audioOut_).push_back(port);
        else if (LADSPA_IS_PORT_INPUT(kind))
            controls_[port] = DefaultControl(descriptor_->PortRangeHints[port], rate);
    }
    const bool mono = audioIn_.size() == 1 && audioOut_.size() == 1;
    const bool stereo = audioIn_.size() == 2 && audioOut_.size() == 2;
    if ((!mono && !stereo) || !descriptor_->run)
        return Refused(Reason::NoPorts);
    return Instantiate(rate);
}

LadspaRefusal LadspaPlugin::Instantiate(int rate)
{
    FreeInstances();
    rate_ = rate;
    const size_t count = audioIn_.size() == 1 ? 2 : 1;
    for (size_t i = 0; i < count; ++i) {
        void* instance = descriptor_->instantiate(descriptor_, static_cast<unsigned long>(rate));
        if (!instance)
            return Refused(Reason::NotStarted);
        instances_.push_back(instance);
        // Control outputs are written by the plug-in into their own entries, never read.
        for (unsigned long port = 0; port < descriptor_->PortCount; ++port)
            if (LADSPA_IS_PORT_CONTROL(descriptor_->PortDescriptors[port]))
                descriptor_->connect_port(instance, port, &controls_[port]);
        if (descriptor_->activate)
            descriptor_->activate(instance);
    }
    connectedFrames_ = 0;
    return {};
}

void LadspaPlugin::FreeInstances()
{
    for (void* instance : instances_) {
        if (descriptor_->deactivate)
            descriptor_->deactivate(instance);
        if (descriptor_->cleanup)
            descriptor_->cleanup(instance);
    }
    instances_.clear();
}

void LadspaPlugin::SetRate(int rate)
{
    if (rate != rate_ && descriptor_)
        Instantiate(rate);
}

std::string LadspaPlugin::Description() const
{
    return descriptor_ && descriptor_->Name ? descriptor_->Name : "";
}

void LadspaPlugin::ConnectBuffers(int frames)
{
    for (int side = 0; side < 2; ++side) {
        input_[side].assign(static_cast<size_t>(frames), 0.0f);
        output_[side].assign(static_cast<size_t>(frames), 0.0f);
    }
    if (instances_.size() == 2) {
        for (size_t side = 0; side < 2; ++side) {
            descriptor_->connect_port(instances_[side], audioIn_[0], input_[side].data());
            descriptor_->connect_port(instances_[side], audioOut_[0], output_[side].data());
        }
    } else if (instances_.size() == 1) {
        for (size_t side = 0; side < 2; ++side) {
            descriptor_->connect_port(instances_[0], audioIn_[side], input_[side].data());
            descriptor_->connect_port(instances_[0], audioOut_[side], output_[side].data());
        }
    }
    connectedFrames_ = frames;
}

void LadspaPlugin::Process(int16_t* samples, int frames)
{
    if (instances_.empty() || frames <= 0)
        return;
    if (frames > connectedFrames_)
        ConnectBuffers(frames);
    for (int f = 0; f < frames; ++f) {
        input_[0][size_t(f)] = samples[f * 2] / 32768.0f;
        input_[1][size_t(f)] = samples[f * 2 + 1] / 32768.0f;
    }
    for (void* instance : instances_)
        descriptor_->run(instance, static_cast<unsigned long>(frames));
    for (int f = 0; f < frames; ++f) {
        for (int side = 0; side < 2; ++side) {
            const float value = std::nearbyint(output_[side][size_t(f)] * 32768.0f);
            samples[f * 2 + side] = static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
        }
    }
}
