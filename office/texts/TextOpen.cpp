#include "office/texts/TextOpen.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "shared/OffThread.h"
#include "shared/RichText.h"

namespace {

// How often a window looks whether a text read off its thread is ready.
constexpr int ReadyPollMs = 10;

// A document of the look, filled by `fill` with undo off, given up by this thread.
template <class Fill>
TOpenedText OpenInto(const TTextLook& look, Fill fill)
{
    TOpenedText opened;
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(look.Font);
    document->setPageSize(look.PageSize);
    document->setDefaultTextOption(look.Option);
    try {
        fill(*document, opened);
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

}  // namespace

TTextLook LookOf(const QTextEdit& editor)
{
    const QTextDocument& shown = *editor.document();
    return {shown.defaultFont(), shown.pageSize(), shown.defaultTextOption()};
}

TOpenedText OpenTextFile(const std::filesystem::path& file, const TTextLook& look)
{
    return OpenInto(look, [&file](QTextDocument& document, TOpenedText& opened) {
        opened.Mended = LoadTextFile(file, document);
        opened.Rich = IsRichTextFile(file);
    });
}

TOpenedText OpenSetAsideFile(const std::filesystem::path& file, const TTextLook& look)
{
    return OpenInto(look, [&file](QTextDocument& document, TOpenedText& opened) {
        const std::string bytes = ReadTextFileBytes(file);
        try {
            opened.Mended = RtfToDocument(bytes, document);
            opened.Rich = true;
        } catch (const ERichTextError&) {
            PlainTextToDocument(bytes, document);
        }
    });
}

TWordCount CountDocumentWords(const QTextDocument& document)
{
    std::vector<std::string> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (const QString& line : block.text().split(QChar(0x2028)))
            lines.push_back(line.toStdString());
    return CountWords(lines);
}

TTextOpening::TTextOpening(QObject* owner, Shown shown)
    : QObject(owner), shown_(std::move(shown)), timer_(new QTimer(this))
{
    timer_->setInterval(ReadyPollMs);
    connect(timer_, &QTimer::timeout, this, [this] { Take(); });
}

TTextOpening::~TTextOpening() = default;

void TTextOpening::Open(const std::filesystem::path& file, const TTextLook& look, Read read)
{
    Cancel();
    auto readFile = [file, look, read = std::move(read)] {
        TOpenedText text = read(file, look);
        text.File = file;
        return text;
    };
    if (ReadsAtOnce(file)) {
        shown_(readFile());
        return;
    }
    reading_ = std::make_unique<TOffThread<TOpenedText>>(std::move(readFile));
    timer_->start();
}

void TTextOpening::Cancel()
{
    reading_.reset();
    timer_->stop();
}

void TTextOpening::Take()
{
    if (!reading_ || !reading_->Ready())
        return;
    TOpenedText text = reading_->Take();
    Cancel();
    shown_(std::move(text));
}
