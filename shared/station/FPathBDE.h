#pragma once

// The database engine's installation: where the registry says it lives, its library file
// and the two probes that tell an outdated library. Our engine is built into the programs;
// a program registers it at its first start (RegisterBuiltInEngine) and marks the
// registration as the built-in engine, whose library is the program itself and always
// current, whichever build or folder wrote it. Any other registration is checked as the
// engine's files.

#include <string>
#include <string_view>

inline constexpr std::string_view BDEKey = "SOFTWARE\\Borland\\Database Engine";
inline constexpr std::string_view BDELibrary = "IDAPI32.DLL";
// The value that marks a registration as written by a program of this system.
inline constexpr std::string_view BuiltInEngineValue = "ZelmoraBuiltIn";

// When no engine is registered under the local machine's key, registers the built-in one
// ("DLLPath" = the folder of the running program, marked as built in). An existing
// registration is left as it is, except that one of an earlier build that did not mark it
// yet (its folder holds one of the system's programs) gets the mark. True when the key
// exists afterwards.
bool RegisterBuiltInEngine();
// The folder the built-in engine lives in: that of the running program.
std::string BuiltInEngineFolder();

// Looks at the registered installation and warns about what is wrong with it; the result
// (always false) is not used.
bool CheckBDEInstall();
