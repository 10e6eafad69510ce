/*
 * Fills HTML report templates with named text variables and shows the window that writes, opens
 * and prints the result. Callers add templates and variables to one program-wide state, turning
 * grids into table lines where needed, and then show the window. The window lists the templates,
 * and on Ok the chosen one is copied line by line to the output file with its placeholders
 * replaced. Ini files in the template folder supply the template lists and further variables,
 * which are loaded just before writing and so replace values of the same name set earlier. Closing
 * the window clears the state, so each showing needs its templates and variables set again first.
 */
#include "office/reports/ZMHTML.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "office/reports/ReportFiles.h"
#include "office/reports/ReportPrint.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowPlace.h"
#include "shared/ErrorReport.h"
#include "shared/ZMLanguage.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

// Applied before upper-casing and on both storing and looking up, so two names that differ only
// after this length are one variable.
constexpr size_t NameLength = 48;
// Limits a template's caption and its file name, each by itself.
constexpr size_t TemplateTextLength = 160;
// A variable whose text holds its own placeholder would be replaced without end: a line
// stops being worked on after this many replacements and is written as it then stands.
constexpr int MaxReplacementsPerLine = 10000;
// ProcessLine steps over the marker with a literal 4, so a marker of another length needs a change
// there too.
const char* const Marker = "!ZM!";

// Everything gathered for the next report window. HTMLClear replaces it as a whole, so a field
// added here is reset with the rest.
struct THTMLState {
    std::vector<THTMLVariable> variables;
    std::vector<THTMLTemplate> templates;
    // Section names in the order they were loaded, joined by commas without spaces; the window
    // only displays them.
    std::string loadedTypes;
};

// Created on the first call and shared by all functions here. References into its vectors hold
// only until the next insertion or HTMLClear.
THTMLState& State()
{
    static THTMLState state;
    return state;
}

// Names are kept to 48 characters; a longer name is cut the same way when it is set and
// when it is looked for, so that it still finds its variable.
std::string VariableKey(std::string_view name)
{
    return AnsiUpperCase(CharLeft(name, NameLength));
}

// Linear search by the cut, upper-case key, so case does not matter. The pointer goes into the
// state's vector: adding another variable may move the elements and leave it dangling.
THTMLVariable* FindVariable(std::string_view name)
{
    const std::string key = VariableKey(name);
    for (THTMLVariable& variable : State().variables)
        if (variable.Name == key)
            return &variable;
    return nullptr;
}

std::filesystem::path HtmlIniPath()
{
    return ReportTemplateFolder() / "HTML.ini";
}

// Uses the overload with an error code, so a path that cannot be examined counts as absent instead
// of throwing. A folder of that name gives false as well.
bool FileExists(const std::filesystem::path& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

void ShowError(const std::string& text)
{
    DataBaseMessage(text, mtError, mbOKOnly);
}

// A failure of the report window's writing, in the language's words of its section.
void ShowWriteError(std::string_view key, std::string_view builtIn, const std::string& file)
{
    ShowError(LanguageText("F_HTML", key, builtIn, {file}));
}

// A missing file is normal and passes without a message. Each key becomes a one-line variable that
// replaces the lines it had before; the value is read under the key as the file gives it, and only
// the variable's name is trimmed.
void LoadIniVariables(const std::filesystem::path& ini)
{
    if (!FileExists(ini))
        return;
    TIniFile file(ini);
    for (const std::string& key : file.ReadSection("Variables"))
        HTMLSetVariable(AnsiUpperCase(Trim(key)), file.ReadString("Variables", key, ""), true);
}

// Access for the setters: a cell outside the sized grid throws, so SetSize has to come before any
// colour or style. The column is checked first because the row's limit is read from that column.
THTMLCellStyle& StyleAt(THTMLGrid& styles, int col, int row)
{
    if (col < 0 || col >= styles.ColCount() || row < 0 ||
        row >= static_cast<int>(styles.Columns[static_cast<size_t>(col)].size()))
        throw ERangeError("cell style out of range");
    return styles.Columns[static_cast<size_t>(col)][static_cast<size_t>(row)];
}

// Access for reading: a cell without a style entry gets a shared default one, so a style grid may
// be smaller than the text grid or left unsized.
const THTMLCellStyle& StyleOf(const THTMLGrid& styles, int col, int row)
{
    static const THTMLCellStyle none;
    if (col < 0 || col >= styles.ColCount() || row < 0 ||
        row >= static_cast<int>(styles.Columns[static_cast<size_t>(col)].size()))
        return none;
    return styles.Columns[static_cast<size_t>(col)][static_cast<size_t>(row)];
}

// Decides where a placeholder's name ends. In "!ZM!Time_Now." the full stop ends it, but letters
// or digits written directly after a name are taken as part of it.
bool IsNameChar(char c)
{
    return c == '#' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

std::string CellLine(const TReportGrid& grid, const THTMLGrid& styles, int col, int row,
                     const std::vector<std::string>& widths)
{
    const THTMLCellStyle& style = StyleOf(styles, col, row);
    std::string line = "<td ";
    // Both the width and the title's colspan depend on this, so an empty width list writes
    // neither.
    const bool inWidths = col < static_cast<int>(widths.size());
    // Widths belong on the first row that has every column: row 0 as a rule, row 1 when row 0 is a
    // single merged title. With widths "30%" and "70%" and a merged title, row 0 gets the colspan
    // and the two cells of row 1 get the widths.
    if (inWidths && ((row == 0 && !styles.TitleMerged) || (row == 1 && styles.TitleMerged)))
        line += "width=\"" + widths[static_cast<size_t>(col)] + "\" ";
    if (row == 0 && styles.TitleMerged && inWidths)
        line += "colspan=\"" + std::to_string(styles.ColCount()) + "\" align=\"center\"";
    if (style.BgSet)
        line += " bgcolor=\"#" + LowerCaseAscii(ColorToHex(style.Bg)) + "\"";
    // Trimming removes the space left after "<td" or an attribute, so a cell without attributes
    // becomes "<td>".
    line = Trim(line) + ">";
    if (style.FontSet)
        line += "<font color=\"#" + LowerCaseAscii(ColorToHex(style.Font)) + "\">";
    // Style is a set of bits: 1 is bold, 2 is italic, 3 is both. The closing tags below go in
    // reverse order, so that the elements nest properly.
    if (style.StyleSet) {
        if (style.Style & 1)
            line += "<b>";
        if (style.Style & 2)
            line += "<i>";
    }
    const std::string& text = grid.Cells(col, row);
    // A cell of blanks only still gets some content, a non-breaking space. Any other text is
    // escaped, so markup in a grid cell appears as plain text in the report.
    if (Trim(text).empty())
        line += "&nbsp";
    else if (style.Centred)
        line += "<div align=\"center\">" + HTMLEscape(text) + "</div>";
    else
        line += HTMLEscape(text);
    if (style.StyleSet) {
        if (style.Style & 2)
            line += "</i>";
        if (style.Style & 1)
            line += "</b>";
    }
    if (style.FontSet)
        line += "</font>";
    return Trim(line) + "</td>";
}

// One template line with its placeholders replaced; lines of many-line variables that
// come before the last go to `out` at once.
void ProcessLine(std::string line, std::vector<std::string>& out)
{
    // Each pass handles the leftmost marker and then searches the new line from its start, so
    // placeholders inside a value are replaced too: Signature brings in Date_Now_Str and Time_Now
    // this way.
    for (int replaced = 0; replaced < MaxReplacementsPerLine; ++replaced) {
        const size_t marker = line.find(Marker);
        if (marker == std::string::npos)
            break;
        const std::string prefix = line.substr(0, marker);
        const std::string rest = line.substr(marker + 4);
        size_t nameEnd = 0;
        while (nameEnd < rest.size() && IsNameChar(rest[nameEnd]))
            ++nameEnd;
        const std::string name = rest.substr(0, nameEnd);
        const std::string tail = rest.substr(nameEnd);
        const THTMLVariable* variable = name.empty() ? nullptr : FindVariable(name);
        if (!variable) {
            // An unknown or empty name takes its placeholder out without a message: "Sum:
            // !ZM!Nothing kg" becomes "Sum:  kg".
            line = prefix + tail;
            continue;
        }
        // There is at least one line here, since HTMLSetVariable adds one after creating or
        // clearing a variable; lines[0] and back() below rely on that.
        const std::vector<std::string>& lines = variable->Lines;
        if (lines.size() == 1) {
            line = prefix + lines[0] + tail;
            continue;
        }
        // With lines A, B, C in the variable, "x!ZM!Vy z" would look for "Vy", but "x!ZM!V z"
        // gives "xA" and "B" at once and goes on with "C z". What goes out here is not searched
        // again, so placeholders are replaced only in the last line; the prefix holds none, as the
        // marker found was the first.
        out.push_back(prefix + lines[0]);
        for (size_t i = 1; i + 1 < lines.size(); ++i)
            out.push_back(lines[i]);
        line = lines.back() + tail;
    }
    // Empty results are dropped, so blank template lines, and lines holding only an unknown
    // placeholder, do not reach the report.
    if (!line.empty())
        out.push_back(line);
}

}  // namespace

// Indexed by column, then row. Styles set before the call are lost, and negative sizes count as
// zero.
void THTMLGrid::SetSize(int cols, int rows)
{
    Columns.assign(static_cast<size_t>(std::max(cols, 0)),
                   std::vector<THTMLCellStyle>(static_cast<size_t>(std::max(rows, 0))));
}

// Works through the text once, character by character, so the ampersands it adds are not escaped
// again: "a<b" becomes "a&lt;b". Text already escaped would be escaped a second time.
std::string HTMLEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
                break;
        }
    }
    return escaped;
}

void HTMLClear()
{
    State() = THTMLState{};
}

// Adds to the templates already listed, so several calls put several report types into one window.
// The type's section in HTML.ini gives a template file as the key and its caption as the value.
// Without the file or the section, the user is told and one default entry is added; an existing
// but empty section adds nothing. The result is true in each case.
bool HTMLLoadReport(const std::string& type, const std::string& defaultTemplate)
{
    THTMLState& state = State();
    // Serves as both caption and file name of the default entry. It needs no extension, because
    // HTMLExecute puts .html on the name it opens.
    const std::string fallback = defaultTemplate.empty() ? type : defaultTemplate;
    const std::filesystem::path ini = HtmlIniPath();
    std::vector<THTMLTemplate> found;
    bool useDefault = true;
    if (!FileExists(ini)) {
        ShowError("Файл " + ini.string() + " не найден! Используются умолчания");
    } else {
        TIniFile file(ini);
        if (!file.SectionExists(type)) {
            ShowError("Раздел " + type + " не существует! Используются умолчания");
        } else {
            useDefault = false;
            for (const std::string& key : file.ReadSection(type)) {
                THTMLTemplate entry;
                entry.Caption = CharLeft(file.ReadString(type, key, ""), TemplateTextLength);
                // A key without an extension gets .html: "daily" is listed as "daily.html", while
                // "daily.htm" stays as it is.
                entry.File =
                    CharLeft(std::filesystem::path(key).has_extension() ? key : key + ".html",
                             TemplateTextLength);
                found.push_back(std::move(entry));
            }
        }
    }
    if (useDefault)
        found.push_back({fallback, fallback});
    state.templates.insert(state.templates.end(), found.begin(), found.end());
    if (!state.loadedTypes.empty())
        state.loadedTypes += ",";
    state.loadedTypes += type;
    return true;
}

// With `clear` the variable ends up holding just this line; without it the line is added after the
// others, which is how tables grow. The text is stored as given, so markup and placeholders in it
// take effect; HTMLSetText is the way for plain text.
void HTMLSetVariable(const std::string& name, const std::string& line, bool clear)
{
    THTMLVariable* variable = FindVariable(name);
    if (!variable) {
        State().variables.push_back({VariableKey(name), {}});
        variable = &State().variables.back();
    } else if (clear) {
        variable->Lines.clear();
    }
    variable->Lines.push_back(line);
}

// Escaping leaves the placeholder marker alone, so a value containing one is still expanded when
// the report is written.
void HTMLSetText(const std::string& name, const std::string& value)
{
    HTMLSetVariable(name, HTMLEscape(value), true);
}

void HTMLLoadVariables(const std::string& templateFile)
{
    // The order matters: the common file comes first, so that the template's own .ini, loaded
    // second, wins where both set the same name.
    LoadIniVariables(HtmlIniPath());
    LoadIniVariables(ReportTemplateFolder() /
                     std::filesystem::path(templateFile).replace_extension(".ini"));
}

void HTMLGridSetBgColor(THTMLGrid& styles, int col, int row, int32_t color)
{
    THTMLCellStyle& style = StyleAt(styles, col, row);
    style.Bg = color;
    style.BgSet = true;
}

void HTMLGridSetFontColor(THTMLGrid& styles, int col, int row, int32_t color)
{
    THTMLCellStyle& style = StyleAt(styles, col, row);
    style.Font = color;
    style.FontSet = true;
}

void HTMLGridSetStyle(THTMLGrid& styles, int col, int row, uint8_t value)
{
    THTMLCellStyle& style = StyleAt(styles, col, row);
    style.Style = value;
    style.StyleSet = true;
}

void HTMLGridSetCentred(THTMLGrid& styles, int col, int row)
{
    StyleAt(styles, col, row).Centred = true;
}

// Marks one row, silver and bold, across the columns of the style grid; a row outside it throws
// ERangeError.
void HTMLGridMarkRows(THTMLGrid& styles, int row)
{
    for (int c = 0; c < styles.ColCount(); ++c) {
        HTMLGridSetBgColor(styles, c, row, HTMLSilver);
        HTMLGridSetStyle(styles, c, row, 1);
    }
}

// Appends to the variable, so a name already in use keeps its lines and can hold several tables
// one after another.
void HTMLTableBegin(const std::string& name, int border)
{
    HTMLSetVariable(name,
                    "<table width=\"100%\" border=\"" + std::to_string(border) +
                        "\" cellpadding=\"0\" cellspacing=\"0\">",
                    false);
}

// Appends the grid to the variable as table lines, one per tag or cell. Without `withTable` only
// the rows are added, with no header section, so that a caller can put rows from several grids
// between its own opening and closing lines.
void HTMLGridToTable(const std::string& name, const TReportGrid& grid, const THTMLGrid& styles,
                     const std::vector<std::string>& widths, bool withTable)
{
    if (withTable)
        HTMLTableBegin(name, styles.Border);
    // Limited to the rows there are, because the closing tag is written after row `head`: with 2
    // header rows and a grid of 1 row, the section closes after that row instead of staying open.
    const int head = withTable ? std::min(styles.HeaderRows, grid.RowCount()) : 0;
    for (int r = 0; r < grid.RowCount(); ++r) {
        if (r == 0 && head > 0)
            HTMLSetVariable(name, "<thead>", false);
        HTMLSetVariable(name, "<tr>", false);
        // A merged title shows only the text of column 0; the other cells of row 0 are not
        // written.
        const int cols =
            (styles.TitleMerged && r == 0) ? std::min(1, grid.ColCount()) : grid.ColCount();
        for (int c = 0; c < cols; ++c)
            HTMLSetVariable(name, CellLine(grid, styles, c, r, widths), false);
        HTMLSetVariable(name, "</tr>", false);
        if (r + 1 == head)
            HTMLSetVariable(name, "</thead>", false);
    }
    if (withTable)
        HTMLSetVariable(name, "</table>", false);
}

// Copies the row and its styles into a one-row grid and lets HTMLGridToTable write it. The copy's
// row is number 0, so the source's merged title and header rows are not carried over, and the
// empty width list keeps width attributes out.
void HTMLGridRowToTable(const std::string& name, const TReportGrid& grid, const THTMLGrid& styles,
                        int row)
{
    TReportGrid one(grid.ColCount(), 1);
    THTMLGrid oneStyles;
    oneStyles.Border = styles.Border;
    oneStyles.SetSize(grid.ColCount(), 1);
    for (int c = 0; c < grid.ColCount(); ++c) {
        one.SetCells(c, 0, grid.Cells(c, row));
        oneStyles.Columns[static_cast<size_t>(c)][0] = StyleOf(styles, c, row);
    }
    HTMLGridToTable(name, one, oneStyles, {}, false);
}

// The live list rather than a copy: setting a new variable or clearing the state makes references
// into it invalid.
const std::vector<THTMLVariable>& HTMLVariables()
{
    return State().variables;
}

// Null when there is no such variable. The pointer lasts only until variables are added or
// cleared.
const std::vector<std::string>* HTMLVariable(const std::string& name)
{
    const THTMLVariable* variable = FindVariable(name);
    return variable ? &variable->Lines : nullptr;
}

const std::vector<THTMLTemplate>& HTMLTemplates()
{
    return State().templates;
}

const std::string& HTMLLoadedTypes()
{
    return State().loadedTypes;
}

// The moment is taken once, when the window is built, so reports written later from the same
// window carry the same date and time. The placeholders in Signature are resolved only on writing.
void HTMLSetBuiltInVariables()
{
    const TDateTime now = Now();
    HTMLSetVariable("Signature",
                    "Отчет подготовлен программой Zelmora Office !ZM!Date_Now_Str !ZM!Time_Now",
                    true);
    HTMLSetVariable("Date_Now", DateToStr(now), true);
    HTMLSetVariable("Date_Now_Str", DateToLongText(now), false);
    HTMLSetVariable("Time_Now", TimeToStr(now), true);
    HTMLSetVariable("DateTime_Now", DateToStr(now) + " " + TimeToStr(now), true);
}

std::filesystem::path HTMLProposedOutput(const std::string& templateFile)
{
    const std::filesystem::path file(templateFile);
    return NewReportFileName(file.stem().string(), file.extension().string());
}

// Writes one report, returning false after showing the reason when it cannot. The variables are
// loaded again on each call, so edited ini files count from the next Ok.
bool HTMLExecute(const std::string& templateFile, const std::filesystem::path& output)
{
    HTMLLoadVariables(templateFile);
    // Whatever extension the list gives, the template is read from the .html file of that name.
    const std::filesystem::path source =
        ReportTemplateFolder() / std::filesystem::path(templateFile).replace_extension(".html");
    if (!FileExists(source)) {
        ShowWriteError("Dialog.NotFound", "File %s not found!", source.string());
        return false;
    }
    std::error_code error;
    if (const std::string problem = PrepareReportFolder(output); !problem.empty()) {
        // If the folder is there, creating it was not the trouble and the returned reason is
        // shown; otherwise the message names the folder that could not be made.
        if (std::filesystem::is_directory(output.parent_path(), error))
            ShowError("Не удалось записать отчет: " + problem);
        else
            ShowWriteError("Dialog.ErrorCreate", "Error create %s", output.parent_path().string());
        return false;
    }
    // An old report that cannot be removed ends the run here, before the template is opened or
    // anything is written.
    if (std::filesystem::exists(output, error) && !std::filesystem::remove(output, error)) {
        ShowWriteError("Dialog.ErrorReplace", "Error replace %s", output.string());
        return false;
    }
    std::ifstream in(source, std::ios::binary);
    // Kept now, because opening the output below may change errno before the message is put
    // together.
    const int readError = errno;
    // The report is built under a temporary name beside the target and renamed at the end, so a
    // half-written file does not appear under the report's own name.
    const std::filesystem::path partial = output.string() + ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        const std::filesystem::path& failed = !in ? source : output;
        ShowError(failed.string() + ": " +
                  FileErrorCauseText(!in ? readError : errno, failed.filename().string()));
        return false;
    }
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        // Lines are split at the line feed, so the carriage return of a Windows file is still
        // there. Without removing it, the fixed line ending added below would double it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.clear();
        ProcessLine(Utf8OrCp1251ToUtf8(line), lines);
        for (const std::string& written : lines)
            out << written << "\r\n";
    }
    // Closing flushes the buffer, so a full disk may show up only now; the stream has to be
    // checked after this and before the rename.
    out.close();
    if (!out) {
        std::filesystem::remove(partial, error);
        ShowWriteError("Dialog.ErrorReplace", "Error replace %s", output.string());
        return false;
    }
    std::filesystem::rename(partial, output, error);
    if (error) {
        std::filesystem::remove(partial, error);
        ShowWriteError("Dialog.ErrorReplace", "Error replace %s", output.string());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The output window

TF_HTML::TF_HTML(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_HTML");
    setWindowTitle(QString::fromUtf8("Вывод отчета"));
    auto* left = new QWidget(this);
    SGTemplates = new QTableWidget(0, 2, left);
    SGTemplates->setObjectName("SGTemplates");
    SGTemplates->setHorizontalHeaderLabels(
        {QString::fromUtf8("Тип отчета"), QString::fromUtf8("Шаблон")});
    SGTemplates->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGTemplates->setSelectionMode(QAbstractItemView::SingleSelection);
    SGTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGTemplates->verticalHeader()->hide();
    // The caption takes the room the template's file name leaves: both stay whole.
    SGTemplates->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    SGTemplates->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    auto* label = new QLabel(QString::fromUtf8("Вывести в файл"), left);
    label->setObjectName("LabOutput");
    EOutput = new QLineEdit(left);
    EOutput->setObjectName("EOutput");
    SBBrowse = new QPushButton("...", left);
    SBBrowse->setObjectName("SBBrowse");
    BOk = new QPushButton("Ok", left);
    BOk->setObjectName("BOk");
    BCancel = new QPushButton("Cancel", left);
    BCancel->setObjectName("BCancel");
    BPrint = new QPushButton(QString::fromUtf8("Печать"), left);
    BPrint->setObjectName("BPrint");
    BPrint->setToolTip(QString::fromUtf8("Напечатать выведенный отчет или сохранить его в PDF"));
    BMore = new QPushButton(">>", left);
    BMore->setObjectName("BMore");
    BMore->setToolTip(QString::fromUtf8("Дополнительно"));

    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(EOutput, 1);
    outputRow->addWidget(SBBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BOk, 1);
    buttons->addWidget(BCancel, 1);
    buttons->addWidget(BPrint);
    buttons->addWidget(BMore);
    // The window stays open for further pages: it says where the last one went, which also
    // tells the user where to look on a desktop that cannot open it.
    LabWritten = new QLabel(left);
    LabWritten->setObjectName("LabWritten");
    LabWritten->setWordWrap(true);
    LabWritten->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(SGTemplates, 1);
    leftLayout->addWidget(label);
    leftLayout->addLayout(outputRow);
    leftLayout->addLayout(buttons);
    leftLayout->addWidget(LabWritten);

    PanRight = new QWidget(this);
    PanRight->setObjectName("PanRight");
    auto* heading = new QLabel(QString::fromUtf8("Используемые переменные"), PanRight);
    heading->setObjectName("LabVariables");
    LabTypes = new QLabel(PanRight);
    LabTypes->setObjectName("LabTypes");
    LBNames = new QListWidget(PanRight);
    LBNames->setObjectName("LBNames");
    LBLines = new QListWidget(PanRight);
    LBLines->setObjectName("LBLines");
    auto* rightLayout = new QVBoxLayout(PanRight);
    rightLayout->addWidget(heading);
    rightLayout->addWidget(LabTypes);
    rightLayout->addWidget(LBNames, 1);
    rightLayout->addWidget(LBLines, 1);
    PanRight->hide();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(left, 1);
    layout->addWidget(PanRight, 1);
    // Placing the window fits it to its contents: the least size keeps the template list
    // and the output file's path readable.
    setMinimumSize(560, 360);

    // Has to come before the variables are listed below, so that the built-in names appear among
    // them.
    HTMLSetBuiltInVariables();
    const auto& templates = HTMLTemplates();
    SGTemplates->setRowCount(static_cast<int>(templates.size()));
    // Table rows follow the template list one to one; ChooseTemplate and OkClick use the row
    // number as the index into it, so sorting the table would pick wrong templates.
    for (int row = 0; row < static_cast<int>(templates.size()); ++row) {
        SGTemplates->setItem(row, 0,
                             new QTableWidgetItem(QString::fromStdString(
                                 templates[static_cast<size_t>(row)].Caption)));
        SGTemplates->setItem(
            row, 1,
            new QTableWidgetItem(QString::fromStdString(templates[static_cast<size_t>(row)].File)));
    }
    LabTypes->setText(QString::fromUtf8("Раздел: ") + QString::fromStdString(HTMLLoadedTypes()));
    std::vector<std::string> names;
    for (const THTMLVariable& variable : HTMLVariables())
        names.push_back(variable.Name);
    // Sorts a copy of the names for display; the state keeps its own order. ShowVariable later
    // finds the variable by the item's text.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        LBNames->addItem(QString::fromStdString(name));

    BOk->setEnabled(false);
    BPrint->setEnabled(false);
    connect(SGTemplates, &QTableWidget::currentCellChanged, this,
            [this](int row) { ChooseTemplate(row); });
    connect(BOk, &QPushButton::clicked, this, &TF_HTML::OkClick);
    // Leaves with -1. Ok does not close the window, so that more reports can be written from it.
    connect(BCancel, &QPushButton::clicked, this, [this] { done(-1); });
    connect(BPrint, &QPushButton::clicked, this, &TF_HTML::PrintClick);
    connect(SBBrowse, &QPushButton::clicked, this, &TF_HTML::BrowseClick);
    connect(BMore, &QPushButton::clicked, this,
            [this] { PanRight->setVisible(!PanRight->isVisible()); });
    connect(LBNames, &QListWidget::currentRowChanged, this, &TF_HTML::ShowVariable);
    if (Lang)
        Lang->Translate(*this);
    // Comes after the signals are connected: selecting the first row runs ChooseTemplate, which
    // fills in the output path and enables Ok.
    if (!templates.empty())
        SGTemplates->setCurrentCell(0, 0);
    CentreOnScreen(*this);
}

// Templates and variables live only as long as the window, so the next report starts from an empty
// state.
TF_HTML::~TF_HTML()
{
    HTMLClear();
}

// Proposes a new output name for each row chosen, replacing any path typed before. With no row
// chosen, which the table reports as -1, Ok is disabled.
void TF_HTML::ChooseTemplate(int row)
{
    const auto& templates = HTMLTemplates();
    const bool chosen = row >= 0 && row < static_cast<int>(templates.size());
    BOk->setEnabled(chosen);
    if (chosen)
        EOutput->setText(QString::fromStdString(
            HTMLProposedOutput(templates[static_cast<size_t>(row)].File).string()));
}

void TF_HTML::OkClick()
{
    const int row = SGTemplates->currentRow();
    const auto& templates = HTMLTemplates();
    if (row < 0 || row >= static_cast<int>(templates.size())) {
        DataBaseMessage("Выберите тип отчета!", mtWarning, mbOKOnly);
        return;
    }
    std::string file = Trim(templates[static_cast<size_t>(row)].File);
    // Takes off quotes around the template's name; the length check keeps a lone quote character
    // from counting as a pair.
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    const std::filesystem::path output = EOutput->text().trimmed().toStdString();
    if (!HTMLExecute(file, output))
        return;
    // Set only after a successful write. Printing uses this path and not the edit field, which may
    // have been changed since.
    lastOutput_ = output;
    BPrint->setEnabled(true);
    std::string written = "Отчет записан в файл " + output.string();
    if (!OpenReportFile(output))
        written += "\nПрограмма для его просмотра не найдена: откройте файл сами.";
    LabWritten->setText(QString::fromStdString(written));
}

void TF_HTML::PrintClick()
{
    if (lastOutput_.empty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("PrintDialog");
    if (Dialogs().RunModal(dialog) != mrOk)
        return;
    // A long report takes its time to lay out and print: the progress window says how far.
    const std::string error = PrintHtmlFile(lastOutput_, printer, [](int page, int pages) {
        ShowProgress(page == 0 ? "Печать отчета: разметка страниц"
                               : "Печать отчета: страница " + std::to_string(page) + " из " +
                                     std::to_string(pages),
                     pages > 0 ? page * 100 / pages : 0);
    });
    // Reached whether printing worked or failed, and before the error message is shown.
    ShowProgress("", -1);
    if (!error.empty())
        DataBaseMessage(error, mtError, mbOKOnly);
}

// Only puts the chosen path into the field; nothing is written until Ok.
void TF_HTML::BrowseClick()
{
    QFileDialog dialog(this, QString::fromUtf8("Вывести в файл"), EOutput->text(),
                       "HTML (*.html *.htm);;*");
    dialog.setObjectName("OutputFileDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (Dialogs().RunModal(dialog) == mrOk && !dialog.selectedFiles().isEmpty())
        EOutput->setText(dialog.selectedFiles().first());
}

// The old lines are cleared first, so losing the selection leaves the list empty. The variable is
// looked up at this moment, so the lines shown are its present ones.
void TF_HTML::ShowVariable()
{
    LBLines->clear();
    const QListWidgetItem* item = LBNames->currentItem();
    if (!item)
        return;
    if (const std::vector<std::string>* lines = HTMLVariable(item->text().toStdString()))
        for (const std::string& line : *lines)
            LBLines->addItem(QString::fromStdString(line));
}

// Expects the templates and variables to be set beforehand. The dialog is destroyed on return,
// which clears them.
int ShowHTMLReport()
{
    TF_HTML dialog;
    return Dialogs().RunModal(dialog);
}
