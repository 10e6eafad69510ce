#pragma once

// For tests: another process holding a table's writer lock, as a program does that looks a
// row up and then writes it, until the object goes.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/db/paradox/ParadoxTable.h"

class HeldWriter {
public:
    explicit HeldWriter(const std::filesystem::path& table)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(release[1]);
            char byte = 0;
            try {
                auto held = paradox::ParadoxTable::Open(table);
                held->HoldWriter();
                byte = 1;
                (void)!::write(ready[1], &byte, 1);
                (void)!::read(release[0], &byte, 1);
            } catch (...) {
                (void)!::write(ready[1], &byte, 1);
            }
            ::_exit(0);
        }
        ::close(release[0]);
        ::close(ready[1]);
        release_ = release[1];
        char byte = 0;
        held_ = ::read(ready[0], &byte, 1) == 1 && byte == 1;
        ::close(ready[0]);
    }
    ~HeldWriter()
    {
        if (release_ >= 0)
            ::close(release_);
        int status = 0;
        if (pid_ > 0)
            ::waitpid(pid_, &status, 0);
    }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};
