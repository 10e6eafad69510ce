#include "platform/testing/JackServer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void Restore(const char* variable, const std::string& old)
{
    if (old.empty())
        unsetenv(variable);
    else
        setenv(variable, old.c_str(), 1);
}

std::string Get(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// The server's shared-memory segment appears once it has set itself up.
bool Ready(const std::string& name)
{
    std::error_code error;
    return std::filesystem::exists("/dev/shm/jack_" + name + "_" + std::to_string(getuid()) + "_0", error);
}

// A killed server leaves its shared-memory files behind; they carry its name.
void RemoveLeftovers(const std::string& name)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string file = entry.path().filename().string();
        if (file.find("_" + name + "_") != std::string::npos)
            std::filesystem::remove_all(entry.path(), error);
    }
}

}  // namespace

// One name per test program: JACK keeps a slot for every server name it has seen until a
// server of that name starts again, and has eight; names per process would fill them.
JackServer::JackServer() : name_(std::string("zm-") + program_invocation_short_name)
{
    oldServer_ = Get("JACK_DEFAULT_SERVER");
    oldCards_ = Get("ZM_SOUND_CARDS");
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("ZM_SOUND_CARDS", "all", 1);
}

JackServer::~JackServer()
{
    if (pid_ > 0) {
        // Ended in order, the server gives its slot back at once.
        kill(pid_, SIGTERM);
        for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid_, nullptr, WNOHANG) == 0)
            Kill();
        pid_ = -1;
    }
    if (nameLock_ >= 0)
        close(nameLock_);
    Restore("JACK_DEFAULT_SERVER", oldServer_);
    Restore("ZM_SOUND_CARDS", oldCards_);
}

bool JackServer::Start()
{
    if (pid_ > 0)
        return true;
    if (nameLock_ < 0) {
        nameLock_ =
            open(("/dev/shm/" + name_ + ".jack-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (nameLock_ >= 0 && flock(nameLock_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A client that a loaded machine keeps from its cycle for a while is waited for (ten seconds)
    // instead of being thrown out after the default half second.
    const char* argv[] = {"jackd", "--no-realtime", "-t", "10000", "-n", name_.c_str(),
                          "-d",    "dummy",         "-r", "44100", "-p", "256",
                          nullptr};
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "jackd", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        error_ = "jackd cannot be started (package jackd2 missing?)";
        return false;
    }
    pid_ = pid;
    // Long enough for a loaded machine to start it: a server that is late is no reason to skip.
    for (int i = 0; i < 3000; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "jackd ended at once (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
            return false;
        }
        if (Ready(name_)) {
            // The socket appears a moment before the server answers.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill();
    error_ = "jackd did not take clients within 30 s";
    return false;
}

void JackServer::Kill()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    RemoveLeftovers(name_);
}
