#pragma once

// Printing of reports and forms: an HTML page laid out by Qt's rich-text engine and sent to
// a printer, or to a PDF file when the printer is set to one.

#include <filesystem>
#include <string>

class QPrinter;
class QTextDocument;

// Puts a page into the document that prints it. Lines wrap between words only: a word wider
// than its table column widens the column instead of being split over two lines.
void SetPrintedHtml(QTextDocument& document, const std::string& html);

// The page's text on the printer; the error text when it cannot be printed, else empty.
std::string PrintHtmlText(const std::string& html, QPrinter& printer);
std::string PrintHtmlFile(const std::filesystem::path& file, QPrinter& printer);
// The page as a PDF file.
std::string PrintHtmlFileToPdf(const std::filesystem::path& file, const std::filesystem::path& pdf);
