#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Runs `work` in a forked child process, as another program on the same machine would run it,
// and waits for the child to end: how tests show what a second workplace's save does between
// this process's reading and writing. True when `work` returned true; false when it returned
// false, threw or the child died.
bool RunInChildProcess(const std::function<bool()>& work);

// Runs `work` in a forked child process, as RunInChildProcess does, and gives the text it
// returned: how tests learn what a second workplace saw. Empty when `work` threw or the child
// died.
std::string OutputOfChildProcess(const std::function<std::string()>& work);

// Runs `work` in a forked child process as OutputOfChildProcess does, the child's address space
// let grow by `memoryBytes` past what it has at the fork, and a watchdog that kills the child
// after `seconds`: how tests show that work ends, in bounded memory, on input that could make it
// wait for ever or take all memory. The bound is for a child that hangs, never a measure of speed:
// give a minute or more. Gives the text `work` returned, else how the child ended: "hung" when
// the watchdog killed it, "threw: " and what for an exception, "died" for any other end.
std::string OutputOfBoundedChild(const std::function<std::string()>& work, unsigned seconds,
                                 uint64_t memoryBytes);
