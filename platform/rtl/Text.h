#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text is UTF-8 everywhere inside the programs. Code page 1251 is met only at the edges
// (Paradox tables, old ini and language files) and converted there with these functions.

// Every byte has a character; the one unassigned byte (0x98) maps to U+0098 so that a
// round trip keeps it.
std::string Cp1251ToUtf8(std::string_view cp1251);
// Characters without a 1251 code, and invalid UTF-8 bytes, become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
bool IsValidUtf8(std::string_view text);
// The text as is when it is UTF-8, else read as code page 1251. A leading UTF-8 byte order
// mark decides for UTF-8 (and is dropped); without one, text that is valid UTF-8 is still
// read as 1251 when that reading holds fewer characters foreign to a Russian text (a 1251
// file of upper-case letters and "Ё" can form valid UTF-8). For files from either world.
std::string Utf8OrCp1251ToUtf8(std::string_view bytes);

// Letter case by Unicode rules (Latin, Cyrillic including Ё/ё, Greek and the other
// simple one-to-one mappings). Invalid bytes are kept as they are.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// Only a-z / A-Z change.
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);

// Case-insensitive comparison by code points (Cyrillic included, Ё right after Е); <0, 0, >0.
int AnsiCompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case-sensitive comparison by code points (same as byte order for valid UTF-8).
int AnsiCompareStr(std::string_view a, std::string_view b);
// The original runtime's CompareText: only a-z fold to A-Z, every other character (Cyrillic
// included) compares by its code page 1251 code; the result is the difference of the first
// differing codes, else of the lengths in characters. CompareTextAscii is the same.
int CompareText(std::string_view a, std::string_view b);
int CompareTextAscii(std::string_view a, std::string_view b);
// The original runtime's CompareStr: code page 1251 codes, case-sensitive, as a difference.
int CompareStr(std::string_view a, std::string_view b);
// Byte order of the texts converted to code page 1251 (-1, 0, 1): the collation the tables
// and SQL sort by, so that binary searches over sorted query results agree with it.
int CompareCp1251(std::string_view a, std::string_view b);

// Characters (code points), not bytes; an invalid byte counts as one character.
size_t CharCount(std::string_view utf8);
// The first n characters.
std::string CharLeft(std::string_view utf8, size_t n);
// `count` characters from the 1-based character position `start` (Copy semantics: a start
// below 1 counts as 1, past the end gives an empty text).
std::string CharCopy(std::string_view utf8, size_t start, size_t count);

// Blanks and control characters (bytes up to 0x20) off both ends / the left / the right.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Every occurrence of `from` (non-empty) replaced, left to right, without rescanning.
std::string StringReplaceAll(std::string_view text, std::string_view from, std::string_view to);
