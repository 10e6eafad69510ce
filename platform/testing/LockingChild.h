#pragma once

#include <filesystem>

#include <sys/types.h>

#include "platform/rtl/UniqueFd.h"

// A child process that opens the file and holds an fcntl lock on all of it (F_RDLCK or
// F_WRLCK) until the object goes: how tests show what another running program's lock does.
class LockingChild {
public:
    LockingChild(const std::filesystem::path& file, short type);
    ~LockingChild();
    LockingChild(const LockingChild&) = delete;
    LockingChild& operator=(const LockingChild&) = delete;

    // Whether the child got its lock.
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    UniqueFd releaseRead_;
    UniqueFd releaseWrite_;
    bool locked_ = false;
};
