#include "office/reports/ReportPrint.h"

#include <fstream>
#include <iterator>

#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>

#include "platform/rtl/Text.h"

void SetPrintedHtml(QTextDocument& document, const std::string& html)
{
    // The pages write an empty cell as "&nbsp" without the semicolon, as browsers take it; the
    // rich-text engine would print those letters.
    QString text = QString::fromStdString(html);
    text.replace(QRegularExpression("&nbsp(?!;)"), "&nbsp;");
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setHtml(text);
}

std::string PrintHtmlText(const std::string& html, QPrinter& printer)
{
    if (!printer.isValid())
        return "Принтер недоступен";
    QTextDocument document;
    SetPrintedHtml(document, html);
    document.print(&printer);
    if (printer.printerState() == QPrinter::Error)
        return "Не удалось напечатать отчет";
    return {};
}

std::string PrintHtmlFile(const std::filesystem::path& file, QPrinter& printer)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return "Не удалось прочитать " + file.string();
    if (bytes.empty())
        return "Не удалось прочитать " + file.string();
    return PrintHtmlText(Utf8OrCp1251ToUtf8(bytes), printer);
}

std::string PrintHtmlFileToPdf(const std::filesystem::path& file, const std::filesystem::path& pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return PrintHtmlFile(file, printer);
}
