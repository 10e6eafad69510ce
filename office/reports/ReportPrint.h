#pragma once

// Printing of reports and forms: an HTML page laid out by Qt's rich-text engine and sent to
// a printer, or to a PDF file when the printer is set to one.

#include <filesystem>
#include <functional>
#include <string>

class QPrinter;
class QTextDocument;

// Puts a page into the document that prints it. Lines wrap between words only: a word wider
// than its table column widens the column instead of being split over two lines.
void SetPrintedHtml(QTextDocument& document, const std::string& html);

// Told before the pages are laid out (page 0) and after each page is printed (page 1..pages),
// so that a long report can show how far it is.
using TPrintProgress = std::function<void(int page, int pages)>;

// The page's text on the printer, 2 cm margins and the page's number at the foot of each
// page; a table's header rows (<thead>) stand again at the top of every page it goes on to.
// The error text when it cannot be printed, else empty.
std::string PrintHtmlText(const std::string& html, QPrinter& printer,
                          const TPrintProgress& progress = {});
std::string PrintHtmlFile(const std::filesystem::path& file, QPrinter& printer,
                          const TPrintProgress& progress = {});
// The page as a PDF file.
std::string PrintHtmlFileToPdf(const std::filesystem::path& file, const std::filesystem::path& pdf);
