#pragma once

#include <string>

#include <sys/types.h>

// A JACK server on its dummy driver (no sound hardware, real callbacks on a real-time
// thread, by the wall clock) under a private name, for tests of the sound-card device. While
// the object lives, JACK clients of this process reach this server and the sound cards are
// listed (the unit tests' switch that hides them is lifted).
class JackServer {
public:
    JackServer();
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Starts the server and waits until it takes clients; false (with the reason in
    // Error()) when it cannot start here.
    bool Start();
    // Ends the server at once, as a crash would.
    void Kill();
    bool Running() const { return pid_ > 0; }
    const std::string& Name() const { return name_; }
    const std::string& Error() const { return error_; }

private:
    std::string name_;
    std::string error_;
    pid_t pid_ = -1;
    std::string oldServer_;
    std::string oldCards_;
    // Held from the start to the end of the server: copies of one test program run at once
    // share the server's name, so each waits for the one before it.
    int nameLock_ = -1;
};
