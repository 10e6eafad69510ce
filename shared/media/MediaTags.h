#pragma once

// Titles, artists and authors read from the tags of audio files (ID3v2, RIFF INFO, ID3v1)
// in the system's order of precedence, song cards written back into the ID3v2 tag, and
// playing lengths read from the files' headers.

#include <array>
#include <string>

#include "shared/media/SongCard.h"

// The six texts of a tag read: title, artist, genre, composer, lyricist, source.
struct ID3TAGs {
    std::string Title;
    std::string Artist;
    std::string Genre;
    std::string Composer;
    std::string Lyricist;
    std::string Source;
};

// Which frame gives the lyricist: 0 none, 1 TOPE, 2 TEXT, 3 TOLY, 4 USLT.
// Which frame gives the source: 0 none, 1 TPOS, 2 TCOP.
struct TTagOptions {
    int Lyricist = 0;
    int Source1 = 0;
    int Source2 = 0;
};

// False when the file is missing or unreadable (the tags then stay as they were).
bool ReadTags(const std::string& fileName, ID3TAGs& tags, const TTagOptions& options);
// The folder explorers' tag reader: the ID3v2 tag, else the ID3v1 block; RIFF INFO is not
// read. Title, artist and genre (composer too from an ID3v2 tag) as ReadTags gives them
// without options: a blank artist and a missing genre read "-?UNKNOWN?-". False when the
// file is missing (the tags then stay as they were), cannot be opened or has neither tag.
bool ZMReadTag(const std::string& fileName, ID3TAGs& tags);
// Title (the file name without folder and extension when the tags give none), artist,
// authors, source and style from the tags; mood "-?UNKNOWN?-". No other field changes.
void ReadTagsIntoSong(const std::string& fileName, TSongCard& card, const TTagOptions& options);
// The same, and the file's length (as MediaDurationSeconds gives it) read in the same pass
// where the file allows.
double ReadTagsIntoSongWithLength(const std::string& fileName, TSongCard& card, const TTagOptions& options);
// Writes title, artist, style, composer, the lyrics author (into the lyricist option's frame)
// and the source (option 1 TPOS, 2 TCOP) into the file's ID3v2 tag; other frames keep their
// texts. A file that is not an MP3 file is left alone and counts as done. False when the
// file is missing or the tag could not be written (the file is then unchanged).
bool WriteTags(const std::string& fileName, const TSongCard& card, int lyricistOption, int sourceOption);

// The playing length in seconds from the file's headers (sample-exact for PCM and FLAC,
// from the frame count for MPEG files with one); -1 when the file is missing or its format
// unknown to the tag reader, so the caller can measure it by decoding.
double MediaDurationSeconds(const std::string& fileName);
