#pragma once

// The studio runs once per user: the running instance holds an exclusive lock on a file in
// the user's own runtime folder for its whole life; a second start finds it taken. The lock
// goes with the process, however it ends, so a crash never leaves the studio unstartable.

#include <filesystem>
#include <string>

#include "platform/os/UniqueFd.h"

// Why the studio cannot run as this user here (its folder of message endpoints is refused: a
// link, another user's, or open to others), for a message before it ends; empty when it can.
std::string StudioStartProblem();

class TStudioInstance {
public:
    // Takes the lock named by the program ("ZMStudio"); Acquired() tells whether it was free.
    explicit TStudioInstance(const std::string& name);

    bool Acquired() const { return fd_.valid(); }
    // Why the lock could not be had, for the message shown (empty when acquired or held): the
    // user's runtime folder "zelmora" (PrivateUserFolder) refused, named with the reason.
    const std::string& Failure() const { return failure_; }

private:
    UniqueFd fd_;
    std::string failure_;
};
