#pragma once

// Opening a presenter text for the text manager's editor: the file read into a document of its
// own with the word count, work that needs no window and may run off the window's thread.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QFont>

#include "office/texts/TextFiles.h"

class QTextDocument;

struct TOpenedText {
    // Belongs to no thread: the window's thread takes it (`QObject::moveToThread`).
    std::unique_ptr<QTextDocument> Document;
    std::vector<std::string> Mended;  // what the rich-text reader mended
    TWordCount Words;
    std::string Error;  // why the text cannot be opened; then there is no document
};
// Reads the text by its extension (see `LoadTextFile`) into a new document of the editor's
// font, with undo off while it is filled.
TOpenedText OpenTextFile(const std::filesystem::path& file, const QFont& font);

// The words of the document, its lines cut at its line breaks too.
TWordCount CountDocumentWords(const QTextDocument& document);
