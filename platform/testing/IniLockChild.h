#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/rtl/IniFile.h"
#include "platform/testing/ChildProcess.h"

// Another program in the middle of its change of an ini: a child process that holds the ini's
// write lock (inside TIniFile::LockedUpdate) until told, then makes its change and lets go. How
// tests show that the check a write depends on is made under that lock: a program checking
// meanwhile waits for the lock, so it must see the change afterwards, never take it back.
class IniLockChild {
public:
    // Returns once the child holds the lock of `ini`; `change` is what it writes when let go.
    // Throws when the child could not take the lock.
    IniLockChild(const std::filesystem::path& ini, const std::function<void(TIniFile&)>& change);

    // Waits until `count` requests for the lock wait behind the child (each a write or a locked
    // step, of this process or another). False when they did not come within a guard of a
    // minute, for a loaded machine: never a measure of speed.
    bool AwaitWaiting(int count = 1);
    // The child makes its change and lets go of the lock; gives "changed" once it has, else
    // what went wrong.
    std::string Release();

private:
    std::filesystem::path lockFile_;
    TalkingChild child_;
};

// How many requests for an fcntl lock wait on the file now, as /proc/locks shows them.
int LockWaiters(const std::filesystem::path& file);
