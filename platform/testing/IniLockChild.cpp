/*
 * Keeps an ini's lock in a child process and releases it once others are seen queuing for it. The
 * child sends 'h' from inside LockedUpdate and makes its change only after hearing 'r'. The
 * waiting calls watch /proc/locks through AwaitWaiting before Release sends that byte, so the
 * order rests on the kernel's list of waiters.
 */
#include "platform/testing/IniLockChild.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

IniLockChild::IniLockChild(const std::filesystem::path& ini,
                           const std::function<void(TIniFile&)>& change)
    : lockFile_(ini.string() + ".lock"), child_([&](ChildTalk& talk) {
          TIniFile file(ini);
          file.LockedUpdate([&] {
              talk.Tell('h');
              // Any other byte, or the '\0' of a closed socket, leaves the update by an exception
              // before `change` runs.
              if (talk.Hear() != 'r')
                  throw std::runtime_error("not let go");
              change(file);
          });
          return std::string("changed");
      })
{
    if (child_.Hear() != 'h')
        throw std::runtime_error("the child did not take the lock of " + ini.string() + ": " +
                                 child_.Finish());
}

std::string IniLockChild::LetGoWhileWaiting(const std::function<void()>& step)
{
    bool waited = false;
    std::string released;
    // `step` blocks this thread on the lock, so the release has to come from another one.
    std::thread letGo([&] {
        waited = AwaitWaiting(1);
        released = Release();
    });
    try {
        step();
    } catch (...) {
        // Destroying a thread that is still joinable would terminate the program.
        letGo.join();
        throw;
    }
    letGo.join();
    return waited ? released : "the step did not wait for the lock";
}

std::multiset<std::string> IniLockChild::LetGoWhileTwoWait(const std::function<std::string()>& work)
{
    const auto run = [&](ChildTalk&) { return work(); };
    TalkingChild first(run);
    TalkingChild second(run);
    const bool waited = AwaitWaiting(2);
    // Released even when the two never both waited, since otherwise the Finish calls below could
    // block on the lock.
    const std::string released = Release();
    std::multiset<std::string> answers{first.Finish(), second.Finish()};
    if (!waited || released != "changed")
        answers.insert("not both waiting for the lock: " + released);
    return answers;
}

bool IniLockChild::AwaitWaiting(int count)
{
    // 60000 polls with 1 ms sleeps come to about a minute.
    for (int polls = 0; polls < 60000; ++polls) {
        if (LockWaiters(lockFile_) >= count)
            return true;
        ::usleep(1000);
    }
    return false;
}

std::string IniLockChild::Release()
{
    child_.Tell('r');
    return child_.Finish();
}

int LockWaiters(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return 0;
    // "1: -> OFDLCK ADVISORY WRITE -1 08:01:1234 0 EOF": a request waiting on inode 1234.
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    int waiting = 0;
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos)
            ++waiting;
    return waiting;
}
