#pragma once

// The HTML report service: every HTML page of the office goes through it. A caller fills
// named text variables (plain values and whole tables rendered from report grids), names
// the report type, and opens the output window, where the user picks one of the type's
// templates (listed in HTML.ini of the report-template folder) and a target file. The
// template is copied line by line into the target with every placeholder "!ZM!" + name
// replaced by the variable's text, and the page is opened with the desktop's browser.
//
// Values that come from the tables are escaped before they go into a page: grid cells by
// HTMLGridToTable, single values when the caller sets them through HTMLSetText. Variables
// set through HTMLSetVariable and the ini files are page markup and go in as they stand.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "office/reports/ReportGrid.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QWidget;

struct THTMLVariable {
    std::string Name;                // up to 48 characters, upper case
    std::vector<std::string> Lines;  // at least one
};

struct THTMLTemplate {
    std::string File;  // relative to the report-template folder, with extension
    std::string Caption;
};

// The looks of one cell.
struct THTMLCellStyle {
    bool BgSet = false;
    bool FontSet = false;
    bool StyleSet = false;
    int32_t Bg = 0;  // Windows colour values
    int32_t Font = 0;
    uint8_t Style = 0;  // bit 0 bold, bit 1 italic
    // The cell's text is centred in a division of its own (the rights reports' columns).
    bool Centred = false;
};

// The looks of a grid: per column, per row. SetSize gives the lengths.
struct THTMLGrid {
    bool TitleMerged = false;
    int32_t Border = 0;
    // The first rows written as the table's head, which a printed table repeats on each page.
    int32_t HeaderRows = 0;
    std::vector<std::vector<THTMLCellStyle>> Columns;
    void SetSize(int cols, int rows);
    int ColCount() const { return static_cast<int>(Columns.size()); }
};

// Silver, the colour of header and total rows.
inline constexpr int32_t HTMLSilver = 0xC0C0C0;

std::string HTMLEscape(std::string_view text);

void HTMLClear();
bool HTMLLoadReport(const std::string& type, const std::string& defaultTemplate = "");
void HTMLSetVariable(const std::string& name, const std::string& line, bool clear);
// A value from the tables: escaped, replacing the variable's text.
void HTMLSetText(const std::string& name, const std::string& value);
void HTMLLoadVariables(const std::string& templateFile);
// Range errors (ERangeError) for a cell outside the lengths given to the styles.
void HTMLGridSetBgColor(THTMLGrid& styles, int col, int row, int32_t color);
void HTMLGridSetFontColor(THTMLGrid& styles, int col, int row, int32_t color);
void HTMLGridSetStyle(THTMLGrid& styles, int col, int row, uint8_t style);
void HTMLGridSetCentred(THTMLGrid& styles, int col, int row);
// Header row and, when asked, the last row silver and bold: the usual look of a report.
void HTMLGridMarkRows(THTMLGrid& styles, int row);
void HTMLTableBegin(const std::string& name, int border);
void HTMLGridToTable(const std::string& name, const TReportGrid& grid, const THTMLGrid& styles,
                     const std::vector<std::string>& widths, bool withTable);
void HTMLGridRowToTable(const std::string& name, const TReportGrid& grid, const THTMLGrid& styles,
                        int row);

const std::vector<THTMLVariable>& HTMLVariables();
// The variable's lines; nullptr when there is no such variable.
const std::vector<std::string>* HTMLVariable(const std::string& name);
const std::vector<THTMLTemplate>& HTMLTemplates();
const std::string& HTMLLoadedTypes();
// Sets the built-in variables: Signature, Date_Now, Date_Now_Str, Time_Now, DateTime_Now.
void HTMLSetBuiltInVariables();
// The proposed output file of a template: "Output" of the database folder, the template's
// name, "_", the clock's now as YYMMDDHHNNSS and the template's extension.
std::filesystem::path HTMLProposedOutput(const std::string& templateFile);
// Writes the page of a template (the file in the report-template folder with ".html"); the
// error is shown and false returned when it cannot be written. Nothing half-written keeps
// the output's name.
bool HTMLExecute(const std::string& templateFile, const std::filesystem::path& output);

// The output window: the templates of the loaded report types, the output file, and the
// variables in use on its right part.
class TF_HTML : public QDialog {
    Q_OBJECT
public:
    explicit TF_HTML(QWidget* parent = nullptr);
    ~TF_HTML() override;

    QTableWidget* SGTemplates;
    QLineEdit* EOutput;
    QPushButton* SBBrowse;
    QPushButton* BOk;
    QPushButton* BCancel;
    QPushButton* BMore;
    QPushButton* BPrint;
    QWidget* PanRight;
    QLabel* LabTypes;
    QListWidget* LBNames;
    QListWidget* LBLines;
    // Where the last page was written, and whether it could be opened.
    QLabel* LabWritten;

    // The page written last by "Ok"; empty before.
    const std::filesystem::path& LastOutput() const { return lastOutput_; }

private:
    void ChooseTemplate(int row);
    void OkClick();
    void PrintClick();
    void BrowseClick();
    void ShowVariable();

    std::filesystem::path lastOutput_;
};

// Opens the output window modally; its modal result (-1 after Cancel). The variables are
// cleared when it closes.
int ShowHTMLReport();
