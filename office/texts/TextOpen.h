#pragma once

// Opening a presenter text for the text manager's windows (the editor, the schedule's preview,
// the restore window's preview): the file read into a document of its own with the word count,
// work that needs no window, done at once for a small text and off the window's thread for a
// larger one; the document is then handed to the window's editor whole.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QObject>
#include <QSizeF>
#include <QTextOption>

#include "office/texts/TextFiles.h"

class QTextDocument;
class QTextEdit;
class QTimer;
template <class Result>
class TOffThread;

// How an editor shows a text: its font, page width and text options. The document read for
// it takes them, so that handing it over lays out no more than the editor's own steps (a new
// document, laid out without wrapping, once took a fifth of a second to take).
struct TTextLook {
    QFont Font;
    QSizeF PageSize;
    QTextOption Option;
};
TTextLook LookOf(const QTextEdit& editor);

struct TOpenedText {
    // Belongs to no thread: the window's thread takes it (`QObject::moveToThread`).
    std::unique_ptr<QTextDocument> Document;
    std::vector<std::string> Mended;  // what the rich-text reader mended
    TWordCount Words;
    bool Rich = false;
    std::string Error;  // why the text cannot be opened; then there is no document
    std::filesystem::path File;  // the file opened (set by the opening)
};
// Reads the text by its extension (see `LoadTextFile`) into a new document of the editor's
// look, with undo off while it is filled.
TOpenedText OpenTextFile(const std::filesystem::path& file, const TTextLook& look);
// Reads a text set aside as ".bak": as rich text when it reads as such, else as plain text.
TOpenedText OpenSetAsideFile(const std::filesystem::path& file, const TTextLook& look);

// The words of the document, its lines cut at its line breaks too.
TWordCount CountDocumentWords(const QTextDocument& document);

// A window's opening of a text: a file of up to `ReadAtOnceBytes` is read at once, a larger one
// off the window's thread; `shown` is called on the window's thread with the text read. A text
// asked for while another is being read takes its place; so does `Cancel`.
class TTextOpening : public QObject {
public:
    using Read =
        std::function<TOpenedText(const std::filesystem::path& file, const TTextLook& look)>;
    using Shown = std::function<void(TOpenedText text)>;

    TTextOpening(QObject* owner, Shown shown);
    ~TTextOpening() override;

    void Open(const std::filesystem::path& file, const TTextLook& look, Read read);
    void Cancel();
    // True while a text is read off the window's thread.
    bool Busy() const { return reading_ != nullptr; }

private:
    void Take();

    Shown shown_;
    std::unique_ptr<TOffThread<TOpenedText>> reading_;
    QTimer* timer_;
};
