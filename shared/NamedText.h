#pragma once

// A message's text that carries names of unbounded length (a file's or a table's, as the station
// found it) and causes (why something failed: an error's own text, or the program's words for
// it), for a place that holds a line of a few characters only (the studio's work monitor). Fitted
// into such a line it keeps the message's own words whole (what failed, what the program does
// about it: what the staff act on) and gives up room elsewhere, in this order:
// 1. names are shortened in their middle, "…" inside them, the longest first, down to
//    NameFairChars characters;
// 2. causes are cut at their end, at a word, "…" ending them, the longest first, down to
//    CauseLeastChars;
// 3. names go on down to their first and last character about the "…";
// 4. causes go on down to their "…";
// 5. only a line still too long is cut at its end, at a word.
// Characters are counted, never bytes, and nothing is cut inside a character. The whole text is
// for the error log.
//
//   "Таблица «" + NamedPart("База подложек") + "» не открывается: " + cause +
//       "; студия работает без неё"
// keeps "студия работает без неё" whole in any line, however long the table's file name in the
// cause is.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TNamedText {
public:
    TNamedText() = default;
    // The message's own words, kept whole (plain strings convert: every message has some).
    TNamedText(std::string text) { Add(std::move(text), TKind::Own); }
    TNamedText(const char* text) : TNamedText(std::string(text)) {}

    std::string Whole() const;
    // One line of at most `chars` characters (line breaks made blanks).
    std::string Fitted(size_t chars) const;

    friend TNamedText operator+(TNamedText text, const TNamedText& more);
    friend TNamedText NamedPart(std::string name);
    friend TNamedText CausePart(std::string cause);

private:
    enum class TKind { Own, Name, Cause };
    struct TPart {
        std::string Text;
        TKind Kind = TKind::Own;
    };
    void Add(std::string text, TKind kind);
    std::vector<TPart> parts_;
};

// A name in a text, shortened in its middle where the line needs the room.
TNamedText NamedPart(std::string name);
// Words of a cause, cut at their end where the line needs the room.
TNamedText CausePart(std::string cause);

// How far names give up room before causes do, and how far causes give it up.
inline constexpr size_t NameFairChars = 24;
inline constexpr size_t CauseLeastChars = 48;
// A name keeps its first and last character about the "…" at the least.
inline constexpr size_t NameLeastChars = 3;

// A text cut to `chars` characters at a word, "…" ending it (inside a word only where one word
// fills them); a text that fits stays as it is.
std::string CutAtWord(const std::string& text, size_t chars);
// A text of several lines as one line: its lines joined by a blank.
std::string OneLineText(std::string_view text);
