#include "office/texts/TextOpen.h"

#include <QTextBlock>
#include <QTextDocument>

#include "shared/RichText.h"

TOpenedText OpenTextFile(const std::filesystem::path& file, const QFont& font)
{
    TOpenedText opened;
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    try {
        opened.Mended = LoadTextFile(file, *document);
    } catch (const ERichTextError& failure) {
        opened.Error = failure.message();
        return opened;
    }
    opened.Words = CountDocumentWords(*document);
    document->setUndoRedoEnabled(true);
    document->moveToThread(nullptr);
    opened.Document = std::move(document);
    return opened;
}

TWordCount CountDocumentWords(const QTextDocument& document)
{
    std::vector<std::string> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (const QString& line : block.text().split(QChar(0x2028)))
            lines.push_back(line.toStdString());
    return CountWords(lines);
}
