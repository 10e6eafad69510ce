#pragma once

// The tagged text form of one element: fields of one tag letter followed by its value,
// separated by TAB. The assembly day files and the remote-control link both speak it; each
// decides which tags it writes and in which order, the values read and write the same.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/media/MediaFileRec.h"

// How a time in seconds becomes whole milliseconds: the day files and the office's link lines
// cut toward zero, the studio's playlist lines take the nearest.
enum class TTagTimes { Truncated, Nearest };

// Whole milliseconds of a time in seconds.
int64_t TagMilliseconds(double seconds, TTagTimes times = TTagTimes::Truncated);

// True for the letters that are tags.
bool IsElementTag(char tag);

// Applies one field's value to the element; false (nothing changed) when the letter is no tag.
// Texts are cut to their field's width, times read as whole milliseconds, the amplification as
// signed 16-bit hundredths of a dB (only the low 16 bits count), the flag is set by anything
// but "0". A number that does not read as one is 0.
bool ApplyElementTag(TMediaFileRec& element, char tag, std::string_view value);

// Reads a whole tag list into the element: the text is trimmed and cut at TABs; empty fields
// and unknown tags are passed over, a later field of one tag wins. Tags listed in `skip` are
// passed over too (the day files carry path, title, artist and kind on the item line).
void ReadElementTags(std::string_view text, TMediaFileRec& element, std::string_view skip = {});

// The value of one tag as it is written (without the tag letter). The amplification throws
// ERangeError outside ±327.67 dB; a letter that is no tag gives an empty text.
std::string ElementTagValue(char tag, const TMediaFileRec& element,
                            TTagTimes times = TTagTimes::Truncated);

// The three continuation lines that follow an element's item line in a day file, each
// beginning with "=": the timing, the category with abort, level, flag and (for music) the
// intro, outro and liner, and the descriptive texts.
std::array<std::string, 3> DayFileTagLines(const TMediaFileRec& element);
