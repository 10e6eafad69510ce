#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/rtl/IniFile.h"
#include "platform/testing/ChildProcess.h"

// Another program in the middle of its change of an ini: a child process that holds the ini's
// write lock (inside TIniFile::LockedUpdate) until what the test runs waits behind it, then
// makes its change and lets go. How tests show that the check a write depends on is made under
// that lock: a program checking meanwhile waits for the lock, so it must see the change
// afterwards, never take it back.
class IniLockChild {
public:
    // Returns once the child holds the lock of `ini`; `change` is what it writes when it lets
    // go. Throws when the child could not take the lock.
    IniLockChild(const std::filesystem::path& ini, const std::function<void(TIniFile&)>& change);

    // Runs `step` here; once it waits for the lock (a write or a locked step), the child makes
    // its change and lets go, and `step` goes on. "changed" once so, else what went wrong.
    std::string LetGoWhileWaiting(const std::function<void()>& step);
    // Runs `work` in two child processes at once, as two workplaces starting together; once
    // both wait for the lock, the child makes its change and lets go. What the two returned,
    // and a note of what went wrong when they did not both wait.
    std::multiset<std::string> LetGoWhileTwoWait(const std::function<std::string()>& work);

private:
    // Waits until `count` requests for the lock wait behind the child; false when they did not
    // come within a guard of a minute, for a loaded machine: never a measure of speed.
    bool AwaitWaiting(int count);
    std::string Release();

    std::filesystem::path lockFile_;
    TalkingChild child_;
};

// How many requests for an fcntl lock wait on the file now, as /proc/locks shows them.
int LockWaiters(const std::filesystem::path& file);
