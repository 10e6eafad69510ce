#pragma once

// The database engine's installation: where the registry says it lives, its library file
// and the two probes that tell an outdated library. Our engine is built into the programs;
// a program registers it at its first start (RegisterBuiltInEngine), and a registration
// that names the program's own folder is the built-in engine, whose library is the program
// itself and always current. Any other registration is checked as the engine's files.

#include <string>
#include <string_view>

inline constexpr std::string_view BDEKey = "SOFTWARE\\Borland\\Database Engine";
inline constexpr std::string_view BDELibrary = "IDAPI32.DLL";

// When no engine is registered under the local machine's key, registers the built-in one
// ("DLLPath" = the folder of the running program). An existing registration is left as it
// is. True when the key exists afterwards.
bool RegisterBuiltInEngine();
// The folder the built-in engine lives in: that of the running program.
std::string BuiltInEngineFolder();

// Looks at the registered installation and warns about what is wrong with it; the result
// (always false) is not used.
bool CheckBDEInstall();
