#pragma once

// Opening a presenter text for the text manager's windows (the editor, the schedule's preview,
// the restore window's preview): the file read into runs of one format with the word count,
// work that needs no window, done at once for a small text and off the window's thread for a
// larger one; the runs then fill the window's editor a slice at a time, one slice a turn of
// the event loop, so that no turn holds the window longer than a slice takes.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "office/texts/TextFiles.h"
#include "shared/RichText.h"

class QTextDocument;
class QTextEdit;
class QTimer;
template <class Result>
class TOffThread;

struct TOpenedText {
    TTextRuns Runs;                   // what fills the editor (taken by the opening)
    std::vector<std::string> Mended;  // what the rich-text reader mended
    TWordCount Words;
    bool Rich = false;
    std::string Error;           // why the text cannot be opened; then there are no runs
    std::filesystem::path File;  // the file opened (set by the opening)
};
// Reads the text by its extension (see `ReadTextFile`); text of `defaultHalfPoints` keeps no
// size of its own.
TOpenedText OpenTextFile(const std::filesystem::path& file, int defaultHalfPoints);
// Reads a text set aside as ".bak": as rich text when it reads as such, else as plain text.
TOpenedText OpenSetAsideFile(const std::filesystem::path& file, int defaultHalfPoints);

// The words of the document, its lines cut at its line breaks too.
TWordCount CountDocumentWords(const QTextDocument& document);
// The same words counted in the runs that fill a document.
TWordCount CountRunsWords(const TTextRuns& runs);

// A window's opening of texts into its editor: a file of up to `ReadAtOnceBytes` is read at
// once, a larger one off the window's thread; the editor is then filled with undo off, its
// first slice at once (a short text is in when `Open` returns) and each further one at a later
// turn of the event loop. `shown` is called on the window's thread once the text is all in, or
// with why it could not be read (the editor then stays empty). A text asked for while another
// is read or filled takes its place; `Cancel` stops the one under way.
class TTextOpening : public QObject {
public:
    using Read =
        std::function<TOpenedText(const std::filesystem::path& file, int defaultHalfPoints)>;
    using Shown = std::function<void(TOpenedText text)>;

    TTextOpening(QTextEdit& editor, Shown shown);
    ~TTextOpening() override;

    // Empties the editor and opens the file into it.
    void Open(const std::filesystem::path& file, Read read);
    void Cancel();
    // True while a text is read off the window's thread or filled into the editor.
    bool Busy() const;
    // The slices the last text took, for the tests that bound the work of a turn.
    size_t FillSteps() const { return fillSteps_; }

private:
    void Fill(TOpenedText text);
    void Step();
    void Finish();

    QTextEdit& editor_;
    Shown shown_;
    std::unique_ptr<TOffThread<TOpenedText>> reading_;
    std::unique_ptr<TTextFiller> filler_;
    TOpenedText filled_;  // the text being filled, but for its runs
    size_t fillSteps_ = 0;
    QTimer* timer_;
};
