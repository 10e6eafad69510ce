#pragma once

// While the object lives, the calling thread's file access is bound by the files' modes, as an
// ordinary user's is: where the tests run as root, the rights to pass over modes (to write a
// read-only folder, to read a closed file) leave this thread's effective set, and come back with
// the object's end. Other threads keep theirs. Where the tests run as a user it does nothing.
class FileModesBindThisThread {
public:
    FileModesBindThisThread();
    ~FileModesBindThisThread();
    FileModesBindThisThread(const FileModesBindThisThread&) = delete;
    FileModesBindThisThread& operator=(const FileModesBindThisThread&) = delete;

private:
    bool dropped_ = false;
};
