/*
 * Reads a text into runs with a word count and fills an editor with it in steps, so that a long
 * text does not hold up the window. TTextOpening goes from reading to filling to the `shown_`
 * callback, with one timer driving both phases through Step. A file that reads at once skips the
 * wait and goes straight to filling. A text that cannot be read reaches the callback with its
 * reason, and the editor stays empty.
 */
#include "office/texts/TextOpen.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "shared/OffThread.h"

namespace {

// How often a window looks whether a text read off its thread is ready.
constexpr int ReadyPollMs = 10;

// The text `read` gives, with its word count; a text that cannot be read gives its reason.
template <class Read>
TOpenedText OpenWith(Read read)
{
    // Only ERichTextError becomes a reason for the user; other exceptions pass through. Runs read
    // before the failure are dropped, so a failed text never shows in part.
    TOpenedText opened;
    try {
        read(opened);
    } catch (const ERichTextError& failure) {
        opened.Runs.clear();
        opened.Error = failure.message();
        return opened;
    }
    opened.Words = CountRunsWords(opened.Runs);
    return opened;
}

std::vector<std::string> LinesOf(const QString& paragraph)
{
    // Qt keeps a line break inside a paragraph as U+2028, so one paragraph may give several lines;
    // an empty one gives one empty line.
    std::vector<std::string> lines;
    for (const QString& line : paragraph.split(QChar(0x2028)))
        lines.push_back(line.toStdString());
    return lines;
}

}  // namespace

TOpenedText OpenTextFile(const std::filesystem::path& file, int defaultHalfPoints)
{
    return OpenWith([&](TOpenedText& opened) {
        opened.Runs = ReadTextFile(file, defaultHalfPoints, opened.Mended);
        opened.Rich = IsRichTextFile(file);
    });
}

TOpenedText OpenSetAsideFile(const std::filesystem::path& file, int defaultHalfPoints)
{
    return OpenWith([&](TOpenedText& opened) {
        // Read outside the inner `try`, so an unreadable file is reported, while bytes that are no
        // rich text fall back to plain text.
        const std::string bytes = ReadTextFileBytes(file);
        try {
            opened.Runs = RtfToRuns(bytes, defaultHalfPoints, opened.Mended);
            opened.Rich = true;
        } catch (const ERichTextError&) {
            // The failed attempt may already have noted mendings, which do not apply to the plain
            // text.
            opened.Mended.clear();
            opened.Runs = PlainTextToRuns(bytes);
        }
    });
}

TWordCount CountDocumentWords(const QTextDocument& document)
{
    std::vector<std::string> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (std::string& line : LinesOf(block.text()))
            lines.push_back(std::move(line));
    return CountWords(lines);
}

// Runs of one paragraph are joined before counting, so a word whose formatting changes midway
// counts once. `NewBlocks` ends paragraphs before its run: "a", then "b" with 2, gives the lines
// "a", "" and "b".
TWordCount CountRunsWords(const TTextRuns& runs)
{
    std::vector<std::string> lines;
    QString paragraph;
    const auto endParagraph = [&] {
        for (std::string& line : LinesOf(paragraph))
            lines.push_back(std::move(line));
        paragraph.clear();
    };
    for (const TTextRun& run : runs) {
        for (int block = 0; block < run.NewBlocks; ++block)
            endParagraph();
        paragraph += run.Text;
    }
    endParagraph();
    return CountWords(lines);
}

TTextOpening::TTextOpening(QTextEdit& editor, Shown shown)
    : QObject(&editor), editor_(editor), shown_(std::move(shown)), timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, [this] { Step(); });
}

TTextOpening::~TTextOpening() = default;

// For a file that reads at once, the callback may run before Open returns.
void TTextOpening::Open(const std::filesystem::path& file, Read read)
{
    Cancel();
    editor_.clear();
    fillSteps_ = 0;
    // Taken here, on the caller's thread, so the reading thread never touches the document.
    auto readFile = [file, halfPoints = DefaultHalfPointsOf(*editor_.document()),
                     read = std::move(read)] {
        TOpenedText text = read(file, halfPoints);
        text.File = file;
        return text;
    };
    if (ReadsAtOnce(file)) {
        Fill(readFile());
        return;
    }
    reading_ = std::make_unique<TOffThread<TOpenedText>>(std::move(readFile));
    timer_->start(ReadyPollMs);
}

void TTextOpening::Cancel()
{
    reading_.reset();
    // Undo is off only while a filler exists, so it is turned back on here; the callback is not
    // called for a cancelled text.
    if (filler_) {
        filler_.reset();
        editor_.document()->setUndoRedoEnabled(true);
    }
    timer_->stop();
}

bool TTextOpening::Busy() const
{
    return reading_ || filler_;
}

void TTextOpening::Fill(TOpenedText text)
{
    if (!text.Error.empty()) {
        shown_(std::move(text));
        return;
    }
    filler_ = std::make_unique<TTextFiller>(std::move(text.Runs));
    text.Runs.clear();
    filled_ = std::move(text);
    // The filling is no step to undo.
    editor_.document()->setUndoRedoEnabled(false);
    Step();
    // A short text may be done after the first step; otherwise an interval of 0 runs a step
    // whenever the event loop is free.
    if (filler_)
        timer_->start(0);
}

void TTextOpening::Step()
{
    if (reading_) {
        if (!reading_->Ready())
            return;
        TOpenedText text = reading_->Take();
        reading_.reset();
        // The polling ends before Fill, which starts the timer anew if needed; after a failed read
        // it stays stopped.
        timer_->stop();
        Fill(std::move(text));
        return;
    }
    if (!filler_)
        return;
    const bool done = filler_->Step(*editor_.document());
    // Saved now, because Finish destroys the filler.
    fillSteps_ = filler_->Steps();
    if (done)
        Finish();
}

// All state is settled before the callback, which therefore finds Busy() false and undo working,
// and may open another text without its data being overwritten here.
void TTextOpening::Finish()
{
    filler_.reset();
    timer_->stop();
    editor_.document()->setUndoRedoEnabled(true);
    TOpenedText done = std::move(filled_);
    filled_ = {};
    shown_(std::move(done));
}
