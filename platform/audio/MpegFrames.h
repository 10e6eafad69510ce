#pragma once

#include <cstdint>
#include <filesystem>

// The audio an MPEG audio file (layer I, II or III) really holds, counted from its frame
// headers. A file cut short (a copy that broke off) keeps the Xing or Info header of the
// whole file, from which the decoders take a length far beyond the audio that is there: the
// frames that are there tell the real length at once, long before a decoder would reach the
// end. Frames at the file's rate, as a decoder that plays gaplessly (it leaves out the delays
// the LAME tag names) or one that does not gives them; -1 when the file is whole, or is no
// MPEG audio stream, or cannot be read, so that the decoder's own length stands. Only whole
// frames count: a decoder may make a few milliseconds more of the frame the cut broke off;
// what it gives at its real end, when that comes earlier, still wins.
int64_t CutMpegAudioFrames(const std::filesystem::path& file, bool gapless);
