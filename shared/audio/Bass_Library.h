#pragma once

#include <string_view>

// The fast decoder of the engine (libsndfile, linked into the program, so it is present from
// start-up). LoadBass and FreeBass switch it on and off: while it is off every file goes to the
// any-format reader, as when the fast decoder is missing.
bool LoadBass();
void FreeBass();
bool IsBassLoaded();

// Whether the file goes to the fast reader: false while it is off; else whether the extension
// in capitals is one of ".MP3", ".WAV", ".MP1", ".MP2", ".OGG", ".AIFF", ".MP4", ".AVI".
bool IsBassExtension(std::string_view path);
