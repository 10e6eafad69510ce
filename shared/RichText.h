#pragma once

// Presenter texts as files: ".TXT" is plain text in code page 1251, one line per line with
// carriage return and line feed; ".RTF" is rich text with bold, italic, underline, size and
// colour, read and written over a Qt text document. Both programs use it: the office's text
// editor writes the texts, the studio's texts panel shows them.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QTextCharFormat>

#include "platform/rtl/Exceptions.h"

class QTextDocument;
class QTextEdit;

// A text file could not be read or written, or is not rich text; the message names it.
class ERichTextError : public Exception {
public:
    using Exception::Exception;
};

// Whether a text file holds rich text (its extension is ".rtf", any letter case).
bool IsRichTextFile(const std::filesystem::path& file);

// The document as rich text, in code page 1251 with `\'xx` escapes for its letters (and
// `\u` escapes for characters outside it).
std::string DocumentToRtf(const QTextDocument& document);
// A text ready to fill a document: runs of one format, each after as many paragraph ends.
// Reading a text into runs needs no document and may run off the window's thread; filling
// the document then costs time in proportion to the runs given.
struct TTextRun {
    int NewBlocks = 0;
    QTextCharFormat Format;
    QString Text;
};
using TTextRuns = std::vector<TTextRun>;

// The runs of rich text (see `RtfToDocument`); text of `defaultHalfPoints` keeps no size of its
// own. What was mended is put in `mended`.
TTextRuns RtfToRuns(std::string_view rtf, int defaultHalfPoints, std::vector<std::string>& mended);
// The runs of plain text (see `PlainTextToDocument`): a run per line.
TTextRuns PlainTextToRuns(std::string_view text);
// The document's own font size in half points, as `RtfToRuns` takes it.
int DefaultHalfPointsOf(const QTextDocument& document);
// The text of the document as runs, for another document to be filled from it.
TTextRuns DocumentRuns(const QTextDocument& document);
// Appends the runs at the end of the document, in one edit.
void AppendRuns(QTextDocument& document, const TTextRuns& runs);

// Fills a document with a text read before, a slice at a time, so that neither filling nor
// laying out one slice holds the window long. A slice is whole paragraphs of at most
// `SliceChars` characters, `SliceBlocks` paragraphs and `SliceRuns` runs of one format; a
// paragraph larger than that goes alone in its slice, never split (text added to a paragraph
// lays the whole paragraph out again), its cost bounded by `MaxParagraphWeight`.
class TTextFiller {
public:
    static constexpr size_t SliceChars = 8192;
    static constexpr size_t SliceBlocks = 256;
    static constexpr size_t SliceRuns = 256;

    explicit TTextFiller(TTextRuns runs);
    // Appends the next slice to the end of the document; true when the text is all in.
    bool Step(QTextDocument& document);
    bool Done() const { return next_ >= runs_.size(); }
    size_t Steps() const { return steps_; }

private:
    // The characters and runs of the paragraph that the run at an index begins.
    struct Paragraph {
        size_t Chars = 0;
        size_t Runs = 0;
    };

    TTextRuns runs_;
    std::vector<Paragraph> paragraphs_;  // by run index; for runs that begin a paragraph
    size_t next_ = 0;
    int blocksDone_ = 0;  // paragraph ends of the run at next_ already in the document
    size_t steps_ = 0;
};

// Fills the document from rich text. Control words it does not know are skipped with their
// parameters, destinations marked `\*` and the font table, style sheet, information and
// pictures with their groups; a closing brace without its group is ignored and groups left
// open at the end are closed. Returns what was mended that way (empty when the text was
// well formed). Throws ERichTextError, leaving the document, when the text does not begin as
// rich text or is beyond the limits below.
std::vector<std::string> RtfToDocument(std::string_view rtf, QTextDocument& document);

// Presenter texts are a page or a few. Beyond these limits a text is refused with the reason
// rather than shown in a window held for seconds: a file larger than this (its size is known
// before a byte is read); more lines (plain lines, or paragraphs, sections, page breaks, table
// rows and line breaks of rich text); more runs of differing format; a paragraph that weighs
// more than `MaxParagraphWeight` (below).
inline constexpr size_t MaxTextFileBytes = size_t(4) << 20;
// Texts up to this size are read on the window's thread (a few milliseconds at most); larger
// ones off it.
inline constexpr size_t ReadAtOnceBytes = 64 * 1024;
// Whether the text file is read on the window's thread.
bool ReadsAtOnce(const std::filesystem::path& file);
inline constexpr size_t MaxTextLines = 10000;
inline constexpr size_t MaxFormatRuns = 20000;

// A paragraph is laid out whole, at once, on the window's thread, whenever it is shown or
// changed: how long that takes depends on more than its length. Its weight counts what the
// layout costs, in letters of plain words: each character 1; a character beyond the European
// alphabets (from U+0530 on, general punctuation aside) or a combining mark 3 more, as it is
// drawn from a fallback font or as part of a cluster; a forced line break 25 more; a change of
// script or of format 25, or 100 inside a long word; and a "word" (a stretch without a place
// to break the line) of more than `ShortWordChars` characters its length to the power 1.5 / 12
// more, as a line is broken inside it by trial. At the limit a paragraph is laid out in about
// the time of one of 100,000 letters of plain words (some 60 ms in the studio's editor), and a
// paragraph of one word of 10,000 letters still opens.
inline constexpr size_t MaxParagraphWeight = 100000;
inline constexpr size_t ShortWordChars = 48;
struct TParagraphCost {
    size_t Chars = 0;        // UTF-16 units
    size_t Foreign = 0;      // of them beyond the European alphabets
    size_t Changes = 0;      // of script or format
    size_t LongestWord = 0;  // the longest stretch without a place to break the line
    size_t Weight = 0;
};
// The cost of a paragraph of this text whose format changes where `formatChanges` say (the
// positions in the text where a run of another format begins, in order).
TParagraphCost ParagraphCost(const QString& text, const std::vector<qsizetype>& formatChanges);

// The bytes of a text file; ERichTextError when it cannot be read, is not a file, or is
// larger than `MaxTextFileBytes` (known from its size before it is read; a file that grows
// meanwhile is read no further than that).
std::string ReadTextFileBytes(const std::filesystem::path& file);

// The document's plain text in code page 1251, every line ended by CR LF.
std::string DocumentToPlainText(const QTextDocument& document);
// Fills the document from plain text in code page 1251 (or UTF-8), lines ended by CR LF or LF.
// Throws ERichTextError, leaving the document, for a text beyond the limits.
void PlainTextToDocument(std::string_view text, QTextDocument& document);

// Reads a text file into runs by its extension (an empty ".RTF" file is an empty text; see
// `RtfToRuns`), what was mended put in `mended`. Throws ERichTextError, naming the file, when
// it cannot be read or is not rich text.
TTextRuns ReadTextFile(const std::filesystem::path& file, int defaultHalfPoints,
                       std::vector<std::string>& mended);
// Writes the document by the file's extension, through a temporary file renamed into place,
// so a failed save leaves the old text. Throws ERichTextError.
void SaveTextFile(const std::filesystem::path& file, const QTextDocument& document);

// Puts a document into the editor in place of the one it shows (taking it onto the editor's
// thread), and frees the one before when it was handed over too.
void ShowTextDocument(QTextEdit& editor, std::unique_ptr<QTextDocument> document);
