/*
 * Lays an HTML page out in a Qt text document measured for the printer and draws it sheet by sheet
 * with one painter. Printing to PDF sets up a printer and goes on to the file step, which reads
 * the bytes as UTF-8 text and passes them to PrintHtmlText; an error text travels back the same
 * way, empty meaning success. The laid-out pages stand one below another in a single tall
 * document, so printing one means shifting the painter up to it.
 */
#include "office/reports/ReportPrint.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>

#include "platform/rtl/Text.h"

void SetPrintedHtml(QTextDocument& document, const std::string& html)
{
    // The pages write an empty cell as "&nbsp" without the semicolon, as browsers take it; the
    // rich-text engine would print those letters.
    QString text = QString::fromStdString(html);
    // The look-ahead leaves complete entities alone: "&nbsp&nbsp;" becomes "&nbsp;&nbsp;", with no
    // second semicolon.
    text.replace(QRegularExpression("&nbsp(?!;)"), "&nbsp;");
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setHtml(text);
}

std::string PrintHtmlText(const std::string& html, QPrinter& printer,
                          const TPrintProgress& progress)
{
    if (!printer.isValid())
        return "Принтер недоступен";
    if (progress)
        progress(0, 0);
    QPainter painter;
    if (!painter.begin(&printer))
        return "Не удалось напечатать отчет";
    // Laid out for the printer itself, page by page, so that each printed page can be told.
    QTextDocument document;
    // Set before the page is put in, so that text is measured with the printer's resolution and
    // not the screen's.
    document.documentLayout()->setPaintDevice(&printer);
    SetPrintedHtml(document, html);
    const QSizeF page(printer.width(), printer.height());
    // 2 cm margins, given in screen pixels as the layout scales frame margins to the printer.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal screenDpiX = screen ? screen->logicalDotsPerInchX() : 96;
    const qreal screenDpiY = screen ? screen->logicalDotsPerInchY() : 96;
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    // At 96 dpi, 2 cm come to 2 / 2.54 * 96, about 75.6 pixels.
    root.setLeftMargin(2 / 2.54 * screenDpiX);
    root.setRightMargin(2 / 2.54 * screenDpiX);
    root.setTopMargin(2 / 2.54 * screenDpiY);
    root.setBottomMargin(2 / 2.54 * screenDpiY);
    // frameFormat() gave a copy, so the margins take effect only when it is set back.
    document.rootFrame()->setFrameFormat(root);
    document.setPageSize(page);
    // The same 2 cm in printer dots, about 945 at 1200 dpi, for the page number, which is drawn by
    // hand outside the layout.
    const qreal marginX = 2 / 2.54 * printer.logicalDpiX();
    const qreal marginY = 2 / 2.54 * printer.logicalDpiY();
    // Counted after the margins and the page size are set, as both decide where the pages break.
    const int pages = document.pageCount();
    // Zero means no range was chosen. A range of 2 to 9 on a document of 3 pages prints pages 2
    // and 3.
    const int from = printer.fromPage() > 0 ? std::min(printer.fromPage(), pages) : 1;
    const int to = printer.toPage() > 0 ? std::min(printer.toPage(), pages) : pages;
    const QFont numberFont = document.defaultFont();
    const QFontMetricsF numbers(numberFont, &printer);
    for (int index = from; index <= to; ++index) {
        // painter.begin() has already opened the first sheet, so a new one is asked for only
        // between pages.
        if (index > from && !printer.newPage())
            return "Не удалось напечатать отчет";
        painter.save();
        // With a page height of 1000, page 3 covers 2000 to 3000 and the painter moves up by 2000;
        // the clip keeps the neighbouring pages off the sheet.
        const QRectF view(0, (index - 1) * page.height(), page.width(), page.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        // Otherwise the text would take the application's palette, which may be light on a dark
        // desktop theme.
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.setFont(numberFont);
        const QString number = QString::number(index);
        painter.drawText(
            QPointF(page.width() - marginX - numbers.horizontalAdvance(number),
                    view.bottom() - marginY + numbers.ascent() + 5 * printer.logicalDpiY() / 72.0),
            number);
        painter.restore();
        // Progress counts within the printed range while the foot shows the document's own number:
        // for pages 4 to 6 the first call is (1, 3) and the foot reads 4.
        if (progress)
            progress(index - from + 1, to - from + 1);
    }
    // The job is ended before the state is read, so that an error while finishing it counts too.
    painter.end();
    if (printer.printerState() == QPrinter::Error)
        return "Не удалось напечатать отчет";
    return {};
}

std::string PrintHtmlFile(const std::filesystem::path& file, QPrinter& printer,
                          const TPrintProgress& progress)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return "Не удалось прочитать " + file.string();
    // A file that did not open was told above; one that opens but holds nothing is told here
    // instead of printing a blank sheet.
    if (bytes.empty())
        return "Не удалось прочитать " + file.string();
    return PrintHtmlText(Utf8OrCp1251ToUtf8(bytes), printer, progress);
}

std::string PrintHtmlFileToPdf(const std::filesystem::path& file, const std::filesystem::path& pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return PrintHtmlFile(file, printer);
}
