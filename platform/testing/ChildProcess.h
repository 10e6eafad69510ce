#pragma once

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
