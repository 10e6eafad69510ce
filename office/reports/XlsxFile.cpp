/*
 * Turns an .xlsx file into a TWorkbook with libzip and Qt's XML reader, and a TWorkbook into an
 * .xlsx file with libxlsxwriter. Reading takes the shared strings and styles before the sheets,
 * because a sheet's cells hold mere indexes into both, and resolves the defined names last, when
 * the sheets have their positions. Writing goes sheet by sheet, merged areas before cells, with
 * FormatCache turning looks into the library's formats; the names follow, and closing the workbook
 * produces the file. Failures that stop either direction are thrown as EXlsxError with the path in
 * the message.
 */
#include "office/reports/XlsxFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include <QByteArray>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

namespace {

// ---------------------------------------------------------------------------------------
// Reading

struct ZipCloser {
    // The archive is opened for reading, so it is dropped without writing anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// The entry's bytes; empty with `found` false when the archive has no such entry.
QByteArray ReadEntry(zip_t* archive, const std::string& name, bool& found, const std::string& path)
{
    found = false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry that cannot be found is no error here: the caller decides through `found` whether
    // the workbook can do without it.
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0)
        return {};
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (!file)
        throw EXlsxError(path + ": cannot read " + name);
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(stat.size));
    // The whole entry is read in one call into a buffer of its unpacked size, so a shorter count
    // means damage. The file is closed before the check, which may throw.
    const zip_int64_t got = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
        throw EXlsxError(path + ": damaged entry " + name);
    found = true;
    return bytes;
}

std::string Attr(const QXmlStreamReader& xml, const char* name)
{
    // A missing attribute and an empty one both come back as an empty string. The readers here
    // turn namespace processing off, so a prefixed attribute is asked for as written, such as
    // "r:id".
    return xml.attributes().value(QLatin1String(name)).toString().toStdString();
}

// Gives `fallback` both for a missing attribute and for one that is not a number, so callers pick
// a value that means absent, such as -1, or the file format's own default.
double AttrNumber(const QXmlStreamReader& xml, const char* name, double fallback)
{
    bool ok = false;
    const double value = xml.attributes().value(QLatin1String(name)).toDouble(&ok);
    return ok ? value : fallback;
}

bool IsElement(const QXmlStreamReader& xml, const char* name)
{
    return xml.isStartElement() && xml.qualifiedName() == QLatin1String(name);
}

// The colour of a <color>, <fgColor> element: an ARGB "rgb" or a palette "indexed" value.
std::optional<uint32_t> ReadColor(const QXmlStreamReader& xml)
{
    const std::string rgb = Attr(xml, "rgb");
    // The last six digits are the colour and what stands before them is the alpha, which is
    // dropped: "FF993300" gives 0x993300. Text that is no hexadecimal number makes stoul throw and
    // counts as no colour.
    if (rgb.size() >= 6) {
        try {
            return static_cast<uint32_t>(std::stoul(rgb.substr(rgb.size() - 6), nullptr, 16));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    const std::string indexed = Attr(xml, "indexed");
    if (!indexed.empty()) {
        const int index = std::atoi(indexed.c_str());
        // Indexes 0..7 repeat the first eight palette colours, 8..63 are the palette.
        if (index >= 0 && index < 8)
            return PaletteRgb(index + 1);
        // Index 8 is palette colour 1 and 63 is colour 56. An index from 64 up, or a colour given
        // by theme alone, ends as an empty optional, the default.
        if (index >= 8 && index < 64)
            return PaletteRgb(index - 7);
    }
    return std::nullopt;
}

// Translates a border style name into the model's line style and weight; BorderStyle makes the way
// back when the workbook is written. The colour is left automatic, since it stands in a child
// element that ReadStyles meets later.
TCellEdge EdgeOfStyle(const std::string& style)
{
    if (style.empty() || style == "none")
        return {};
    if (style == "double")
        return {-4119, 4, 0};
    if (style == "medium" || style == "mediumDashed" || style == "mediumDashDot" ||
        style == "mediumDashDotDot")
        return {1, -4138, 0};
    if (style == "thick")
        return {1, 4, 0};
    if (style == "hair")
        return {1, 1, 0};
    // Other names, among them "thin", "dashed" and "dotted", become a continuous thin line, so
    // dashes are not kept.
    return {1, 2, 0};
}

// Covers number formats that a file names by id without writing out their code. An id outside the
// table, 0 included, gives an empty string, which the model takes as general.
std::string BuiltInNumberFormat(int id)
{
    static const std::map<int, std::string> formats = {
        {1, "0"},           {2, "0.00"},        {3, "#,##0"},
        {4, "#,##0.00"},    {9, "0%"},          {10, "0.00%"},
        {14, "dd.mm.yyyy"}, {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"},
        {20, "h:mm"},       {21, "h:mm:ss"},    {22, "dd.mm.yyyy h:mm"},
        {45, "mm:ss"},      {46, "[h]:mm:ss"},  {47, "mm:ss.0"},
        {49, "@"},
    };
    const auto it = formats.find(id);
    return it == formats.end() ? std::string() : it->second;
}

int AlignOfName(const std::string& name)
{
    static const std::map<std::string, int> aligns = {
        {"general", haGeneral},
        {"left", haLeft},
        {"center", haCenter},
        {"right", haRight},
        {"fill", haFill},
        {"justify", haJustify},
        {"centerContinuous", haCenterAcross},
    };
    const auto it = aligns.find(name);
    // An unknown or missing name gives 0, which LxwAlign later treats like haGeneral: no alignment
    // is set.
    return it == aligns.end() ? 0 : it->second;
}

// The cell looks of styles.xml, by the style index a cell's "s" names.
std::vector<TCellLook> ReadStyles(const QByteArray& bytes)
{
    // One pass gathers fonts, fills and borders by position, and each xf of cellXfs then picks
    // from them by index. This relies on the file format's order, in which those lists come before
    // cellXfs. A font is kept as a TCellLook with just its font fields filled.
    std::map<int, std::string> numberFormats;
    std::vector<TCellLook> fonts;
    std::vector<std::optional<uint32_t>> fills;
    std::vector<std::array<TCellEdge, ceSideCount>> borders;
    std::vector<TCellLook> looks;

    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    std::string section;
    int borderSide = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.qualifiedName().toString();
            // cellStyleXfs is tracked as a section of its own although nothing is read from it:
            // its xf elements must not land among the looks, or the style indexes of the cells
            // would be off.
            if (name == "fonts" || name == "fills" || name == "borders" || name == "cellXfs" ||
                name == "cellStyleXfs") {
                section = name.toStdString();
            } else if (name == "numFmt") {
                numberFormats[static_cast<int>(AttrNumber(xml, "numFmtId", -1))] =
                    Attr(xml, "formatCode");
            } else if (section == "fonts") {
                if (name == "font")
                    fonts.emplace_back();
                else if (!fonts.empty()) {
                    // A switch element without a value means on: for <b/> val is empty, so bold
                    // becomes true, while val="0" turns it off. Different kinds of underline all
                    // become the one underline flag.
                    TCellLook& font = fonts.back();
                    const std::string val = Attr(xml, "val");
                    if (name == "b")
                        font.bold = val != "0" && val != "false";
                    else if (name == "i")
                        font.italic = val != "0" && val != "false";
                    else if (name == "u")
                        font.underline = val != "none";
                    else if (name == "sz")
                        font.fontSize = AttrNumber(xml, "val", 0);
                    else if (name == "name")
                        font.fontName = val;
                    else if (name == "color")
                        font.fontColor = ReadColor(xml);
                }
            } else if (section == "fills") {
                // Each fill takes a place in the list even when it has no colour, because the xf
                // elements name fills by position.
                if (name == "fill")
                    fills.emplace_back();
                else if (name == "patternFill" && !fills.empty() &&
                         Attr(xml, "patternType") != "solid")
                    fills.back() = std::nullopt;
                else if (name == "fgColor" && !fills.empty())
                    fills.back() = ReadColor(xml);
            } else if (section == "borders") {
                static const std::map<QString, TCellEdgeSide> sides = {
                    {"left", ceLeft}, {"top", ceTop}, {"bottom", ceBottom}, {"right", ceRight}};
                if (name == "border") {
                    borders.emplace_back();
                    borderSide = -1;
                } else if (!borders.empty()) {
                    // The edge element sets the style and is remembered in borderSide, so that a
                    // <color> met next goes to the same edge. A colour outside the palette gives
                    // index 0, automatic.
                    const auto side = sides.find(name);
                    if (side != sides.end()) {
                        borderSide = side->second;
                        borders.back()[side->second] = EdgeOfStyle(Attr(xml, "style"));
                    } else if (name == "color" && borderSide >= 0) {
                        // The colour inside an edge element belongs to that edge.
                        if (const auto color = ReadColor(xml))
                            borders.back()[static_cast<size_t>(borderSide)].colorIndex =
                                PaletteIndexOfRgb(*color);
                    } else {
                        // An element that is none of the four edges, such as <diagonal>, ends the
                        // current edge; otherwise its colour would overwrite that of the edge read
                        // before it.
                        borderSide = -1;
                    }
                }
            } else if (section == "cellXfs") {
                if (name == "xf") {
                    TCellLook look;
                    // A missing id counts as 0, the first font; an id past the end of the list
                    // leaves the look with its default font. Fills and borders below follow the
                    // same rule.
                    const auto fontId = static_cast<size_t>(AttrNumber(xml, "fontId", 0));
                    if (fontId < fonts.size()) {
                        const TCellLook& font = fonts[fontId];
                        look.bold = font.bold;
                        look.italic = font.italic;
                        look.underline = font.underline;
                        look.fontSize = font.fontSize;
                        look.fontName = font.fontName;
                        look.fontColor = font.fontColor;
                    }
                    const auto fillId = static_cast<size_t>(AttrNumber(xml, "fillId", 0));
                    if (fillId < fills.size())
                        look.fill = fills[fillId];
                    const auto borderId = static_cast<size_t>(AttrNumber(xml, "borderId", 0));
                    if (borderId < borders.size())
                        std::copy(borders[borderId].begin(), borders[borderId].end(), look.edges);
                    const int formatId = static_cast<int>(AttrNumber(xml, "numFmtId", 0));
                    // The file's own formats are searched first, so a code written out in the file
                    // wins over the built-in one with the same id.
                    const auto custom = numberFormats.find(formatId);
                    look.numberFormat = custom != numberFormats.end()
                                            ? custom->second
                                            : BuiltInNumberFormat(formatId);
                    // General is kept as an empty string, so that such a look equals the default
                    // one and shares its index and format.
                    if (look.numberFormat == "General")
                        look.numberFormat.clear();
                    // The look is stored as soon as the xf opens, because its <alignment> child
                    // comes afterwards and fills in hAlign through looks.back().
                    looks.push_back(look);
                } else if (name == "alignment" && !looks.empty()) {
                    looks.back().hAlign = AlignOfName(Attr(xml, "horizontal"));
                }
            }
        } else if (xml.isEndElement()) {
            const QString name = xml.qualifiedName().toString();
            // Leaving a list clears the section, so font, fill and border elements found later, as
            // in the differential formats, are not added to the lists.
            if (name == "fonts" || name == "fills" || name == "borders" || name == "cellXfs" ||
                name == "cellStyleXfs")
                section.clear();
        }
    }
    return looks;
}

std::vector<std::string> ReadSharedStrings(const QByteArray& bytes)
{
    // A string's index is its position among the <si> elements, so an <si> without text still
    // takes a place. The <t> pieces of a rich text are joined, and those inside <rPh>, which are
    // reading hints for the text, are left out.
    std::vector<std::string> strings;
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    bool inPhonetic = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (IsElement(xml, "si"))
            strings.emplace_back();
        else if (IsElement(xml, "rPh"))
            inPhonetic = true;
        else if (xml.isEndElement() && xml.qualifiedName() == QLatin1String("rPh"))
            inPhonetic = false;
        else if (IsElement(xml, "t") && !inPhonetic && !strings.empty())
            strings.back() += xml.readElementText().toStdString();
    }
    return strings;
}

void ReadSheet(const QByteArray& bytes, const std::vector<std::string>& strings,
               const std::vector<TCellLook>& looks, TSheet& sheet)
{
    // Each <c> sets current, type and style, and the <v> or <t> inside it is then read in their
    // light. Widths, merges and page settings are taken on the same pass, whatever their order in
    // the file.
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    TCellAddress current;
    std::string type;
    int style = -1;
    bool inCell = false;
    // The sheet's look index of each style of the file, found when first met.
    std::vector<uint32_t> lookOfStyle(looks.size(), UINT32_MAX);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            // Leaving the cell clears inCell, so that a <v> or <t> elsewhere in the sheet is not
            // written into the last cell.
            if (xml.isEndElement() && xml.qualifiedName() == QLatin1String("c"))
                inCell = false;
            continue;
        }
        const QString name = xml.qualifiedName().toString();
        if (name == "col") {
            const int first = static_cast<int>(AttrNumber(xml, "min", 0));
            const int last = std::min(static_cast<int>(AttrNumber(xml, "max", 0)), 16384);
            // The file keeps a column's width with the cell padding of its default font
            // (5 pixels of 7-pixel digits); the service works in characters.
            const double stored = AttrNumber(xml, "width", -1);
            // A stored width of 10.7109375 is 74.98 pixels, less 5 is 69.98, over 7 is 9.997,
            // which rounds to 10 characters. A stored width under 5 pixels gives 0, and -1 marks a
            // column element without a width.
            const double width =
                stored < 0 ? -1 : std::max(0.0, std::round((stored * 7 - 5) / 7 * 100) / 100);
            // A range of up to 256 columns is spread over its columns; a wider one, such as 5 to
            // 16384 for the rest of the sheet, is passed over and those columns keep the default
            // width.
            if (width >= 0 && first >= 1 && last - first < 256)
                for (int c = first; c <= last; ++c)
                    sheet.columnWidths[c] = width;
        } else if (name == "c") {
            // A cell whose reference is missing or outside the sheet leaves inCell false, and its
            // value is skipped with it.
            inCell = ParseCellReference(Attr(xml, "r"), current);
            type = Attr(xml, "t");
            style = static_cast<int>(AttrNumber(xml, "s", -1));
            // A cell without a style, or with one outside the list, keeps look 0, the default.
            // With a valid style the cell is created here even when no value follows, so framed
            // and filled blanks are not lost.
            if (inCell && style >= 0 && static_cast<size_t>(style) < looks.size()) {
                uint32_t& look = lookOfStyle[static_cast<size_t>(style)];
                if (look == UINT32_MAX)
                    look = sheet.LookIndex(looks[static_cast<size_t>(style)]);
                sheet.At(current.row, current.col).look = look;
            }
        } else if (inCell && (name == "v" || name == "t")) {
            // Formulas are not read; the value stored beside a formula is taken as the cell's own.
            const std::string value = xml.readElementText().toStdString();
            TCell& cell = sheet.At(current.row, current.col);
            // Type "s" holds an index into the shared strings, and one past their end gives an
            // empty text. The other text types carry the text itself. Joining the runs builds a
            // new string first, because Text points into the very store that SetText appends to.
            if (type == "s") {
                const auto index = static_cast<size_t>(std::atoll(value.c_str()));
                sheet.SetText(cell, index < strings.size() ? strings[index] : std::string());
            } else if (type == "str" || type == "inlineStr" || type == "e") {
                // An inline text may come in several runs.
                sheet.SetText(cell, std::string(sheet.Text(cell)) + value);
            } else {
                // The remaining types are read as numbers, so a boolean becomes 1 or 0. A value
                // that is no number leaves the cell's content as it was.
                bool ok = false;
                const double number = QString::fromStdString(value).toDouble(&ok);
                if (ok)
                    TSheet::SetNumber(cell, number);
            }
        } else if (name == "mergeCell") {
            // The reference must have both corners, as in "A1:D1"; a single cell or an unreadable
            // corner adds no merge.
            const std::string ref = Attr(xml, "ref");
            const size_t colon = ref.find(':');
            TCellAddress first, last;
            if (colon != std::string::npos && ParseCellReference(ref.substr(0, colon), first) &&
                ParseCellReference(ref.substr(colon + 1), last))
                sheet.merges.push_back({first.row, first.col, last.row, last.col});
        } else if (name == "pageMargins") {
            // The fallbacks fill in for a single missing attribute. When the whole element is
            // missing the margins stay empty, and the writer leaves its own defaults in place.
            sheet.page.left = AttrNumber(xml, "left", 0.7);
            sheet.page.right = AttrNumber(xml, "right", 0.7);
            sheet.page.top = AttrNumber(xml, "top", 0.75);
            sheet.page.bottom = AttrNumber(xml, "bottom", 0.75);
        } else if (name == "pageSetup") {
            sheet.page.landscape = Attr(xml, "orientation") == "landscape";
        }
    }
    // A syntax error also ends the loop, so it has to be asked for here. The message has no path
    // or sheet name, which ReadXlsxFile adds.
    if (xml.hasError())
        throw EXlsxError(xml.errorString().toStdString());
}

// "Sheet1!$B$2", "'Лист 1'!$B$2:$D$4" -> sheet name and top-left cell.
bool ParseNameTarget(const std::string& text, std::string& sheetName, TCellAddress& cell)
{
    // The last exclamation mark is the separator, since a quoted sheet name may contain one
    // itself.
    const size_t bang = text.rfind('!');
    if (bang == std::string::npos)
        return false;
    sheetName = text.substr(0, bang);
    if (sheetName.size() >= 2 && sheetName.front() == '\'' && sheetName.back() == '\'') {
        sheetName = sheetName.substr(1, sheetName.size() - 2);
        // Inside the quotes an apostrophe is written twice, so 'It''s' is the sheet It's: the
        // first of a pair is kept and the second skipped. QuotedSheet does the reverse.
        std::string unquoted;
        for (size_t i = 0; i < sheetName.size(); ++i) {
            unquoted += sheetName[i];
            if (sheetName[i] == '\'' && i + 1 < sheetName.size() && sheetName[i + 1] == '\'')
                ++i;
        }
        sheetName = unquoted;
    }
    std::string ref = text.substr(bang + 1);
    // Of an area the first corner is kept: "$B$2:$D$4" becomes "$B$2". Whole rows such as "$1:$3"
    // leave "$1", which has no column letters and is refused.
    const size_t colon = ref.find(':');
    if (colon != std::string::npos)
        ref = ref.substr(0, colon);
    return ParseCellReference(ref, cell);
}

std::string EntryPath(const std::string& target)
{
    // A target with a leading slash counts from the root of the archive, where entries have no
    // such slash; others are relative to xl/, so "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml".
    if (!target.empty() && target.front() == '/')
        return target.substr(1);
    return "xl/" + target;
}

// ---------------------------------------------------------------------------------------
// Writing

struct WorkbookCloser {
    // Runs when an exception ends the writing early. workbook_close is also what frees the
    // workbook in libxlsxwriter; its error code is dropped, since an exception is already on its
    // way.
    void operator()(lxw_workbook* workbook) const
    {
        if (workbook)
            workbook_close(workbook);
    }
};

std::string SafeSheetName(std::string name, std::set<std::string>& used, size_t index)
{
    // These characters are not allowed in a sheet name, so each becomes an underscore.
    for (char& c : name)
        if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos)
            c = '_';
    // The sheet program allows 31 characters; a cut inside a multi-byte letter would break it.
    size_t chars = 0, cut = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 letter and are not counted. The loop stops at
    // the first byte of the 32nd letter, so a name of 40 two-byte letters is cut to 62 bytes, 31
    // whole letters.
    for (cut = 0; cut < name.size(); ++cut) {
        if ((static_cast<unsigned char>(name[cut]) & 0xC0) != 0x80) {
            if (chars == 31)
                break;
            ++chars;
        }
    }
    name.resize(cut);
    if (name.empty())
        name = "Sheet" + std::to_string(index + 1);
    std::string unique = name;
    // A second sheet called "Data" becomes "Data (2)" and a third "Data (3)".
    for (int n = 2; used.count(unique); ++n)
        unique = name.substr(0, std::min<size_t>(name.size(), 25)) + " (" + std::to_string(n) + ")";
    used.insert(unique);
    return unique;
}

uint8_t BorderStyle(const TCellEdge& edge)
{
    // Double is tested before the weight, because EdgeOfStyle gives it weight 4, which would
    // otherwise come out as a thick single line.
    if (edge.lineStyle == -4119)
        return LXW_BORDER_DOUBLE;
    if (edge.lineStyle == 0 || edge.lineStyle == -4142)
        return LXW_BORDER_NONE;
    switch (edge.weight) {
        case 1:
            return LXW_BORDER_HAIR;
        case -4138:
            return LXW_BORDER_MEDIUM;
        case 4:
            return LXW_BORDER_THICK;
        // Weight 2 and codes not listed above give a thin line.
        default:
            return LXW_BORDER_THIN;
    }
}

uint8_t LxwAlign(int align)
{
    switch (align) {
        case haLeft:
            return LXW_ALIGN_LEFT;
        case haCenter:
            return LXW_ALIGN_CENTER;
        case haRight:
            return LXW_ALIGN_RIGHT;
        case haFill:
            return LXW_ALIGN_FILL;
        case haJustify:
            return LXW_ALIGN_JUSTIFY;
        case haCenterAcross:
            return LXW_ALIGN_CENTER_ACROSS;
        default:
            return LXW_ALIGN_NONE;
    }
}

// The writer's formats: one for each different look of the workbook, found for each
// sheet's look index once.
class FormatCache {
public:
    // Two levels keep this quick: formats_ finds a format by the whole look and serves the entire
    // workbook, while ofLook_ finds it by the current sheet's index without hashing the look
    // again.
    explicit FormatCache(lxw_workbook* workbook) : workbook_(workbook) {}

    // Starts on a sheet: its look indexes are its own.
    void StartSheet(const TSheet& sheet)
    {
        // The sheet is kept by pointer and the tables get its present number of looks, so it must
        // stay alive and gain no looks until the next StartSheet.
        sheet_ = &sheet;
        ofLook_.assign(sheet.LookCount(), nullptr);
        known_.assign(sheet.LookCount(), false);
    }

    lxw_format* Get(uint32_t look)
    {
        // known_ is separate from ofLook_ because a null format is a valid answer, that of the
        // default look, and would otherwise be looked up again for each plain cell.
        if (!known_[look]) {
            ofLook_[look] = Get(sheet_->Look(look));
            known_[look] = true;
        }
        return ofLook_[look];
    }

private:
    lxw_format* Get(const TCellLook& look)
    {
        // Null tells libxlsxwriter to write the cell without a format of its own, which is just
        // what the default look means.
        if (look == TCellLook{})
            return nullptr;
        const auto it = formats_.find(look);
        if (it != formats_.end())
            return it->second;
        // The format belongs to the workbook and is freed when that closes, so the cache keeps
        // plain pointers and must not be used after the close.
        lxw_format* format = workbook_add_format(workbook_);
        if (look.bold)
            format_set_bold(format);
        if (look.italic)
            format_set_italic(format);
        if (look.underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (look.fontSize > 0)
            format_set_font_size(format, look.fontSize);
        if (!look.fontName.empty())
            format_set_font_name(format, look.fontName.c_str());
        if (look.fontColor)
            format_set_font_color(format, *look.fontColor);
        if (look.fill) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, *look.fill);
        }
        if (const uint8_t align = LxwAlign(look.hAlign); align != LXW_ALIGN_NONE)
            format_set_align(format, align);
        if (!look.numberFormat.empty())
            format_set_num_format(format, look.numberFormat.c_str());
        using SetStyle = void (*)(lxw_format*, uint8_t);
        using SetColor = void (*)(lxw_format*, lxw_color_t);
        // Both arrays stand in the order of TCellEdgeSide, left, top, bottom, right, because the
        // loop uses one number for the edge and its two setters. A change in that enum has to be
        // made here too.
        const SetStyle styles[ceSideCount] = {format_set_left, format_set_top, format_set_bottom,
                                              format_set_right};
        const SetColor colors[ceSideCount] = {format_set_left_color, format_set_top_color,
                                              format_set_bottom_color, format_set_right_color};
        for (int side = 0; side < ceSideCount; ++side) {
            const TCellEdge& edge = look.edges[side];
            const uint8_t style = BorderStyle(edge);
            if (style == LXW_BORDER_NONE)
                continue;
            styles[side](format, style);
            // Index 0 means automatic, so no colour is set and the line keeps the default one.
            if (edge.colorIndex > 0)
                colors[side](format, PaletteRgb(edge.colorIndex));
        }
        formats_.emplace(look, format);
        return format;
    }

    lxw_workbook* workbook_;
    std::unordered_map<TCellLook, lxw_format*, TCellLookHash> formats_;
    const TSheet* sheet_ = nullptr;
    std::vector<lxw_format*> ofLook_;
    std::vector<bool> known_;
};

void Check(lxw_error error, const std::string& path)
{
    if (error != LXW_NO_ERROR)
        throw EXlsxError(path + ": " + lxw_strerror(error));
}

std::string QuotedSheet(const std::string& name)
{
    // The name is quoted whether it needs it or not, which is valid and spares a test for spaces
    // and other signs. An apostrophe inside is doubled: It's becomes 'It''s'.
    std::string quoted = "'";
    for (char c : name) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

}  // namespace

TWorkbook ReadXlsxFile(const std::string& path)
{
    int error = 0;
    ZipPtr archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        // The text is copied into a string because zip_error_fini frees what the error object
        // holds.
        const std::string text = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        throw EXlsxError(path + ": " + text);
    }
    bool found = false;
    const QByteArray workbookXml = ReadEntry(archive.get(), "xl/workbook.xml", found, path);
    if (!found)
        throw EXlsxError(path + ": not a workbook (xl/workbook.xml missing)");
    // `found` is not checked here: without this entry targets stays empty, and the first sheet
    // then fails with "has no part".
    const QByteArray relsXml = ReadEntry(archive.get(), "xl/_rels/workbook.xml.rels", found, path);
    std::map<std::string, std::string> targets;
    {
        QXmlStreamReader xml(relsXml);
        xml.setNamespaceProcessing(false);
        while (!xml.atEnd()) {
            xml.readNext();
            if (IsElement(xml, "Relationship"))
                targets[Attr(xml, "Id")] = Attr(xml, "Target");
        }
    }
    // Both entries may be missing, as in a workbook without texts. ReadEntry then gives empty
    // bytes and the readers return empty lists, which ReadSheet copes with by checking its
    // indexes.
    const std::vector<std::string> strings =
        ReadSharedStrings(ReadEntry(archive.get(), "xl/sharedStrings.xml", found, path));
    const std::vector<TCellLook> looks =
        ReadStyles(ReadEntry(archive.get(), "xl/styles.xml", found, path));

    TWorkbook workbook;
    struct DefinedName {
        std::string name;
        std::string target;
    };
    // The names are put aside until the loop is done, because a name refers to its sheet by title
    // and the model needs the sheet's position.
    std::vector<DefinedName> definedNames;
    QXmlStreamReader xml(workbookXml);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        xml.readNext();
        // The sheets are added in the order of workbook.xml, and that position is the index the
        // named cells use. The r:id leads through the relationships to the entry with the cells.
        if (IsElement(xml, "sheet")) {
            TSheet sheet;
            sheet.name = Attr(xml, "name");
            const auto target = targets.find(Attr(xml, "r:id"));
            if (target == targets.end())
                throw EXlsxError(path + ": sheet " + sheet.name + " has no part");
            const QByteArray sheetXml =
                ReadEntry(archive.get(), EntryPath(target->second), found, path);
            if (!found)
                throw EXlsxError(path + ": sheet " + sheet.name + " is missing");
            // Errors inside a sheet are thrown again with the path and the sheet's name, which
            // ReadSheet does not know.
            try {
                ReadSheet(sheetXml, strings, looks, sheet);
            } catch (const EXlsxError& e) {
                throw EXlsxError(path + ": sheet " + sheet.name + ": " + e.what());
            }
            workbook.sheets.push_back(std::move(sheet));
        } else if (IsElement(xml, "definedName")) {
            DefinedName name{Attr(xml, "name"), ""};
            name.target = xml.readElementText().toStdString();
            definedNames.push_back(std::move(name));
        }
    }
    if (xml.hasError())
        throw EXlsxError(path + ": " + xml.errorString().toStdString());
    for (const DefinedName& name : definedNames) {
        std::string sheetName;
        TCellAddress cell;
        if (!ParseNameTarget(name.target, sheetName, cell))
            continue;  // names of formulas or whole rows are not cells the reports write
        // A name whose sheet is not in the book is dropped. When the same name is defined more
        // than once, the last definition read stays, as AddName replaces the earlier one.
        for (size_t i = 0; i < workbook.sheets.size(); ++i)
            if (workbook.sheets[i].name == sheetName)
                workbook.AddName(name.name, static_cast<int>(i), cell);
    }
    return workbook;
}

void WriteXlsxFile(const TWorkbook& workbook, const std::string& path)
{
    // A workbook file needs at least one sheet. The argument is const, so a copy gets the sheet
    // and is written by a second call, which then finds one and goes on.
    if (workbook.sheets.empty()) {
        TWorkbook withSheet = workbook;
        withSheet.EnsureSheets(1);
        WriteXlsxFile(withSheet, path);
        return;
    }
    lxw_workbook* raw = workbook_new(path.c_str());
    if (!raw)
        throw EXlsxError(path + ": cannot create the workbook");
    std::unique_ptr<lxw_workbook, WorkbookCloser> guard(raw);
    FormatCache formats(raw);
    std::set<std::string> used;
    std::vector<std::string> sheetNames;
    for (size_t index = 0; index < workbook.sheets.size(); ++index) {
        const TSheet& sheet = workbook.sheets[index];
        // The name actually given is kept under the sheet's index, because the defined names
        // written at the end must point to it and not to the model's name.
        sheetNames.push_back(SafeSheetName(sheet.name, used, index));
        lxw_worksheet* worksheet = workbook_add_worksheet(raw, sheetNames.back().c_str());
        if (!worksheet)
            throw EXlsxError(path + ": cannot add the sheet " + sheet.name);
        for (const auto& [col, width] : sheet.columnWidths)
            Check(worksheet_set_column(worksheet, static_cast<lxw_col_t>(col - 1),
                                       static_cast<lxw_col_t>(col - 1), width, nullptr),
                  path);
        if (sheet.page.landscape)
            worksheet_set_landscape(worksheet);
        // A negative margin leaves the library's default for that side.
        worksheet_set_margins(worksheet, sheet.page.left.value_or(-1),
                              sheet.page.right.value_or(-1), sheet.page.top.value_or(-1),
                              sheet.page.bottom.value_or(-1));
        // This has to come before the first Get for the sheet, since a look index means something
        // else in each sheet.
        formats.StartSheet(sheet);
        // Merged areas first: merging writes blanks over the area, and the cells written
        // after it keep their own values and looks.
        for (const TCellArea& area : sheet.merges) {
            // A merge of one cell changes nothing, and libxlsxwriter does not accept one.
            if (area.firstRow == area.lastRow && area.firstCol == area.lastCol)
                continue;
            // The area takes the look of its top-left cell; when that cell does not exist the area
            // gets no format.
            const TCell* first = sheet.CellAt(area.firstRow, area.firstCol);
            worksheet_merge_range(worksheet, static_cast<lxw_row_t>(area.firstRow - 1),
                                  static_cast<lxw_col_t>(area.firstCol - 1),
                                  static_cast<lxw_row_t>(area.lastRow - 1),
                                  static_cast<lxw_col_t>(area.lastCol - 1), "",
                                  first ? formats.Get(first->look) : nullptr);
        }
        const std::vector<TSheetRow>& rows = sheet.Rows();
        // The index into Rows() already counts from 0, as the library does, whereas a cell's
        // column counts from 1 and is lowered by one.
        for (size_t r = 0; r < rows.size(); ++r) {
            const auto row = static_cast<lxw_row_t>(r);
            for (const TCell& cell : rows[r]) {
                const auto col = static_cast<lxw_col_t>(cell.col - 1);
                lxw_format* format = formats.Get(cell.look);
                switch (cell.kind) {
                    case TCell::Kind::Text:
                        // The library expects a text ended by a zero byte, which the sheet's text
                        // store provides.
                        Check(worksheet_write_string(worksheet, row, col, sheet.Text(cell), format),
                              path);
                        break;
                    case TCell::Kind::Number:
                        Check(worksheet_write_number(worksheet, row, col, cell.number, format),
                              path);
                        break;
                    // An empty cell is written for the sake of its look; one with the default look
                    // has nothing to show and is left out.
                    case TCell::Kind::Empty:
                        if (format)
                            Check(worksheet_write_blank(worksheet, row, col, format), path);
                        break;
                }
            }
        }
    }
    for (const auto& [key, named] : workbook.names) {
        if (named.sheet < 0 || static_cast<size_t>(named.sheet) >= sheetNames.size())
            continue;
        // A name on row 12, column 2 of the first sheet becomes "='Лист1'!$B$12". The dollar signs
        // make the reference absolute, so it does not depend on the cell it is used from.
        const std::string target = "=" + QuotedSheet(sheetNames[static_cast<size_t>(named.sheet)]) +
                                   "!$" + ColumnLetters(named.cell.col) + "$" +
                                   std::to_string(named.cell.row);
        // A name the writer refuses (not a valid name for the file format) is left out: the
        // finished report needs no names, they only led the report to its cells.
        workbook_define_name(raw, key.c_str(), target.c_str());
    }
    // The guard gives the workbook up first, because workbook_close frees it even when it fails
    // and a second close would touch freed memory. The file is written in this call, so errors
    // such as a full disk appear here.
    const lxw_error error = workbook_close(guard.release());
    Check(error, path);
}
