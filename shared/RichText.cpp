#include "shared/RichText.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"

namespace {

namespace fs = std::filesystem;

constexpr int DefaultHalfPoints = 20;
constexpr char16_t LineSeparator = 0x2028;
constexpr char16_t NoBreakSpace = 0x00A0;

// Group destinations whose text is not part of the document.
const std::set<std::string, std::less<>> SkippedDestinations = {"fonttbl",
                                                                "stylesheet",
                                                                "info",
                                                                "pict",
                                                                "header",
                                                                "footer",
                                                                "object",
                                                                "listtable",
                                                                "listoverridetable",
                                                                "rsidtbl",
                                                                "generator",
                                                                "themedata",
                                                                "colorschememapping",
                                                                "latentstyles",
                                                                "datastore",
                                                                "xmlnstbl",
                                                                "filetbl",
                                                                "revtbl",
                                                                "headerl",
                                                                "headerr",
                                                                "footerl",
                                                                "footerr",
                                                                "footnote",
                                                                "fldinst",
                                                                "bkmkstart",
                                                                "bkmkend",
                                                                "mmathPr",
                                                                "pgdsctbl"};

int HalfPointsOf(const QTextDocument& document, const QTextCharFormat& format)
{
    double points = format.fontPointSize();
    if (points <= 0)
        points = document.defaultFont().pointSizeF();
    return points > 0 ? static_cast<int>(points * 2 + 0.5) : DefaultHalfPoints;
}

struct CharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = DefaultHalfPoints;
    int color = 0;  // index into the colour table; 0: the text's own colour
    bool operator==(const CharState&) const = default;
};

CharState StateOf(const QTextDocument& document, const QTextCharFormat& format,
                  const std::vector<QColor>& colors)
{
    CharState state;
    state.bold = format.fontWeight() >= QFont::Bold;
    state.italic = format.fontItalic();
    state.underline = format.fontUnderline();
    state.halfPoints = HalfPointsOf(document, format);
    if (format.foreground().style() != Qt::NoBrush) {
        const QColor color = format.foreground().color();
        for (size_t i = 0; i < colors.size(); ++i)
            if (colors[i] == color)
                state.color = static_cast<int>(i) + 1;
    }
    return state;
}

void AppendEscaped(std::string& out, const QString& text)
{
    for (const char32_t code : text.toUcs4()) {
        switch (code) {
            case '\\':
            case '{':
            case '}':
                out += '\\';
                out += static_cast<char>(code);
                continue;
            case '\t':
                out += "\\tab ";
                continue;
            case LineSeparator:
                out += "\\line ";
                continue;
            case NoBreakSpace:
                out += "\\~";
                continue;
            default:
                break;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
            continue;
        }
        const std::string utf8 = QString::fromUcs4(&code, 1).toStdString();
        const std::string ansi = Utf8ToCp1251(utf8);
        if (ansi.size() == 1 && ansi != "?") {
            static const char* const hex = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(ansi[0]);
            out += "\\'";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            // Outside code page 1251: a Unicode escape, with '?' for readers without it; a
            // character beyond 16 bits goes as its two UTF-16 halves.
            for (const QChar unit : QString::fromUcs4(&code, 1))
                out += "\\u" + std::to_string(static_cast<int16_t>(unit.unicode())) + "?";
        }
    }
}

std::string TooManyLines()
{
    return "Текст не открыт: в нем больше " + std::to_string(MaxTextLines) + " строк";
}

std::string TooLongLine(size_t line)
{
    return "Текст не открыт: строка " + std::to_string(line) + " длиннее " +
           std::to_string(MaxLineChars) + " знаков";
}

// The reader of rich text: a small state machine over the bytes, one state per group. It
// collects the text as runs of one format (neighbours of the same format merged) and checks
// the limits; it touches no document, so it may run on any thread.
class RtfReader {
public:
    RtfReader(std::string_view rtf, int defaultHalfPoints)
        : rtf_(rtf), defaultHalfPoints_(defaultHalfPoints)
    {}

    TTextRuns Read(std::vector<std::string>& mended)
    {
        states_.push_back({});
        states_.back().chars.halfPoints = defaultHalfPoints_;
        while (pos_ < rtf_.size()) {
            const char c = rtf_[pos_++];
            if (c == '{') {
                Flush();
                states_.push_back(states_.back());
                states_.back().skipUnits = 0;
            } else if (c == '}') {
                Flush();
                if (states_.size() > 1)
                    states_.pop_back();
                else if (!strayClose_) {
                    strayClose_ = true;
                    problems_.push_back("Лишняя закрывающая скобка в тексте RTF пропущена");
                }
            } else if (c == '\\') {
                ControlWord();
            } else if (c != '\r' && c != '\n') {
                Literal(c);
            }
        }
        Flush();
        if (states_.size() > 1)
            problems_.push_back("Незакрытые группы в тексте RTF закрыты");
        // A paragraph mark ends every paragraph, the last one too: only those between
        // paragraphs make new blocks.
        if (pendingPars_ > 1)
            runs_.push_back({pendingPars_ - 1, {}, {}});
        mended = std::move(problems_);
        TTextRuns runs;
        runs.reserve(runs_.size());
        for (Run& run : runs_)
            runs.push_back({run.newBlocks, FormatOf(run.chars), std::move(run.text)});
        return runs;
    }

private:
    struct Group {
        CharState chars;
        bool skip = false;
        bool colorTable = false;
        int unicodeSkip = 1;  // \uc: characters that stand in for a \u escape
        int skipUnits = 0;    // of them still to be passed over
    };
    // Text of one format, after `newBlocks` paragraph ends.
    struct Run {
        int newBlocks = 0;
        CharState chars;
        QString text;
    };

    Group& Top() { return states_.back(); }

    void Literal(char c)
    {
        Group& group = Top();
        if (group.skipUnits > 0) {
            --group.skipUnits;
            return;
        }
        if (group.colorTable) {
            if (c == ';') {
                colors_.push_back(colorSeen_ ? color_ : QColor());
                color_ = QColor(0, 0, 0);
                colorSeen_ = false;
            }
            return;
        }
        if (group.skip)
            return;
        pendingBytes_ += c;
    }

    void ColorPart(const std::string& word, int value)
    {
        colorSeen_ = true;
        if (word == "red")
            color_.setRed(std::clamp(value, 0, 255));
        else if (word == "green")
            color_.setGreen(std::clamp(value, 0, 255));
        else
            color_.setBlue(std::clamp(value, 0, 255));
    }

    void ControlWord()
    {
        if (pos_ >= rtf_.size())
            return;
        const char c = rtf_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            switch (c) {
                case '\'':
                    if (pos_ + 2 <= rtf_.size()) {
                        const std::string hex(rtf_.substr(pos_, 2));
                        pos_ += 2;
                        char* end = nullptr;
                        const long byte = std::strtol(hex.c_str(), &end, 16);
                        if (end == hex.c_str() + 2)
                            Literal(static_cast<char>(byte));
                    }
                    return;
                case '*':
                    Top().skip = true;
                    return;
                case '~':
                    Text(QString(QChar(NoBreakSpace)));
                    return;
                case '\r':
                case '\n':
                    Paragraph();
                    return;
                case '\\':
                case '{':
                case '}':
                    Literal(c);
                    return;
                default:
                    return;  // \- \_ \| \: and the like
            }
        }
        std::string word;
        while (pos_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[pos_])))
            word += rtf_[pos_++];
        bool hasValue = false;
        int value = 0;
        bool negative = false;
        if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_]))) {
            hasValue = true;
            if (value < 100000000)
                value = value * 10 + (rtf_[pos_] - '0');
            ++pos_;
        }
        if (negative)
            value = -value;
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ')
            ++pos_;
        Word(word, hasValue, value);
    }

    void Word(const std::string& word, bool hasValue, int value)
    {
        Group& group = Top();
        if (group.colorTable && (word == "red" || word == "green" || word == "blue")) {
            ColorPart(word, value);
            return;
        }
        if (word == "colortbl") {
            group.colorTable = true;
            colors_.clear();
            return;
        }
        if (SkippedDestinations.count(word)) {
            group.skip = true;
            return;
        }
        if (group.skip || group.colorTable)
            return;
        const bool on = !hasValue || value != 0;
        CharState next = group.chars;
        if (word == "par" || word == "sect" || word == "page" || word == "row") {
            // Sections, page breaks and table rows end their paragraph as well.
            Paragraph();
        } else if (word == "line") {
            Text(QString(QChar(LineSeparator)));
            CountLineEnd();
        } else if (word == "tab" || word == "cell") {
            Text(QStringLiteral("\t"));
        } else if (word == "u" && hasValue) {
            Text(QString(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value))));
            group.skipUnits = group.unicodeSkip;
        } else if (word == "uc" && hasValue) {
            group.unicodeSkip = std::max(value, 0);
        } else if (word == "plain") {
            next = CharState{};
            next.halfPoints = defaultHalfPoints_;
        } else if (word == "b") {
            next.bold = on;
        } else if (word == "i") {
            next.italic = on;
        } else if (word == "ul") {
            next.underline = on;
        } else if (word == "ulnone") {
            next.underline = false;
        } else if (word == "fs" && hasValue && value > 0) {
            next.halfPoints = value;
        } else if (word == "cf" && hasValue) {
            next.color = value;
        }
        if (!(next == group.chars)) {
            Flush();
            group.chars = next;
        }
    }

    void Paragraph()
    {
        Flush();
        ++pendingPars_;
        CountLineEnd();
    }

    void CountLineEnd()
    {
        if (++lineEnds_ > MaxTextLines)
            throw ERichTextError(TooManyLines());
    }

    void Flush()
    {
        if (pendingBytes_.empty())
            return;
        const std::string bytes = std::move(pendingBytes_);
        pendingBytes_.clear();
        Text(QString::fromStdString(Cp1251ToUtf8(bytes)));
    }

    void Text(const QString& text)
    {
        if (!pendingBytes_.empty())
            Flush();
        const CharState& chars = Top().chars;
        if (pendingPars_ > 0 || runs_.empty() || !(runs_.back().chars == chars)) {
            if (pendingPars_ > 0)
                blockChars_ = 0;
            if (runs_.size() >= MaxFormatRuns)
                throw ERichTextError("Текст не открыт: в нем больше " +
                                     std::to_string(MaxFormatRuns) + " смен оформления");
            runs_.push_back({pendingPars_, chars, {}});
            pendingPars_ = 0;
        }
        blockChars_ += static_cast<size_t>(text.size());
        if (blockChars_ > MaxLineChars)
            throw ERichTextError(TooLongLine(lineEnds_ + 1));
        runs_.back().text += text;
    }

    QTextCharFormat FormatOf(const CharState& chars) const
    {
        QTextCharFormat format;
        format.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(chars.italic);
        format.setFontUnderline(chars.underline);
        // Text of the document's own size keeps no size of its own, so that it follows the
        // display's zoom.
        if (chars.halfPoints != defaultHalfPoints_)
            format.setFontPointSize(chars.halfPoints / 2.0);
        if (chars.color > 0 && static_cast<size_t>(chars.color) < colors_.size() &&
            colors_[chars.color].isValid())
            format.setForeground(colors_[chars.color]);
        return format;
    }

    std::string_view rtf_;
    int defaultHalfPoints_;
    size_t pos_ = 0;
    std::vector<Group> states_;
    std::vector<QColor> colors_;  // entry 0 of the table first; an invalid one is "auto"
    QColor color_ = QColor(0, 0, 0);
    bool colorSeen_ = false;
    std::string pendingBytes_;
    int pendingPars_ = 0;
    size_t lineEnds_ = 0;    // paragraph ends and line breaks so far
    size_t blockChars_ = 0;  // characters of the paragraph being read
    std::vector<Run> runs_;
    bool strayClose_ = false;
    std::vector<std::string> problems_;
};

// Checks plain text against the limits: line ends (CR LF, a bare CR or a bare LF each end one
// line) and the characters of each line.
void CheckPlainLines(const QString& text)
{
    size_t lineEnds = 0;
    size_t lineChars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (++lineEnds > MaxTextLines)
                throw ERichTextError(TooManyLines());
            lineChars = 0;
        } else if (++lineChars > MaxLineChars) {
            throw ERichTextError(TooLongLine(lineEnds + 1));
        }
    }
}

}  // namespace

std::string ReadTextFileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ERichTextError("Не удалось открыть " + file.string() + ": " + std::strerror(errno));
    std::string bytes;
    bytes.resize(MaxTextFileBytes + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        throw ERichTextError("Не удалось прочитать " + file.string());
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() > MaxTextFileBytes)
        throw ERichTextError("Текст " + file.string() + " не открыт: он больше " +
                             std::to_string(MaxTextFileBytes / 1024) + " КБ");
    return bytes;
}

bool IsRichTextFile(const fs::path& file)
{
    return LowerCaseAscii(file.extension().string()) == ".rtf";
}

std::string DocumentToRtf(const QTextDocument& document)
{
    std::vector<QColor> colors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.foreground().style() == Qt::NoBrush)
                continue;
            const QColor color = format.foreground().color();
            if (std::find(colors.begin(), colors.end(), color) == colors.end())
                colors.push_back(color);
        }
    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 ";
    out += document.defaultFont().family().isEmpty()
               ? "Arial"
               : document.defaultFont().family().toStdString();
    out += ";}}\n{\\colortbl ;";
    for (const QColor& color : colors)
        out += "\\red" + std::to_string(color.red()) + "\\green" + std::to_string(color.green()) +
               "\\blue" + std::to_string(color.blue()) + ";";
    CharState current;
    current.halfPoints = HalfPointsOf(document, QTextCharFormat());
    out += "}\n\\viewkind4\\uc1\\pard\\f0\\fs" + std::to_string(current.halfPoints) + " ";
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const CharState state = StateOf(document, fragment.charFormat(), colors);
            std::string change;
            if (state.bold != current.bold)
                change += state.bold ? "\\b" : "\\b0";
            if (state.italic != current.italic)
                change += state.italic ? "\\i" : "\\i0";
            if (state.underline != current.underline)
                change += state.underline ? "\\ul" : "\\ulnone";
            if (state.halfPoints != current.halfPoints)
                change += "\\fs" + std::to_string(state.halfPoints);
            if (state.color != current.color)
                change += "\\cf" + std::to_string(state.color);
            if (!change.empty())
                out += change + " ";
            current = state;
            AppendEscaped(out, fragment.text());
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

TTextRuns RtfToRuns(std::string_view rtf, int defaultHalfPoints, std::vector<std::string>& mended)
{
    size_t start = 0;
    while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start])))
        ++start;
    if (rtf.substr(start, 5) != "{\\rtf")
        throw ERichTextError("Текст не является текстом RTF");
    return RtfReader(rtf.substr(start), defaultHalfPoints).Read(mended);
}

int DefaultHalfPointsOf(const QTextDocument& document)
{
    return HalfPointsOf(document, QTextCharFormat());
}

void AppendRuns(QTextDocument& document, const TTextRuns& runs, size_t from, size_t to)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (size_t i = from; i < std::min(to, runs.size()); ++i) {
        for (int block = 0; block < runs[i].NewBlocks; ++block)
            cursor.insertBlock();
        if (!runs[i].Text.isEmpty())
            cursor.insertText(runs[i].Text, runs[i].Format);
    }
    cursor.endEditBlock();
}

TTextFiller::TTextFiller(TTextRuns runs) : runs_(std::move(runs)) {}

bool TTextFiller::Step(QTextDocument& document)
{
    size_t end = next_;
    size_t chars = 0;
    while (end < runs_.size()) {
        const size_t size = size_t(runs_[end].Text.size()) + size_t(runs_[end].NewBlocks);
        if (end > next_ && chars + size > SliceChars)
            break;
        chars += size;
        ++end;
    }
    AppendRuns(document, runs_, next_, end);
    next_ = end;
    ++steps_;
    return Done();
}

std::vector<std::string> RtfToDocument(std::string_view rtf, QTextDocument& document)
{
    std::vector<std::string> mended;
    const TTextRuns runs = RtfToRuns(rtf, DefaultHalfPointsOf(document), mended);
    document.clear();
    AppendRuns(document, runs, 0, runs.size());
    return mended;
}

std::string DocumentToPlainText(const QTextDocument& document)
{
    std::string out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = block.text();
        line.replace(QChar(LineSeparator), QStringLiteral("\r\n"));
        out += Utf8ToCp1251(line.toStdString()) + "\r\n";
    }
    return out;
}

namespace {

// Plain text as the document takes it: CR LF as one line end, the last line end making no
// empty line of its own.
QString PlainLines(std::string_view text)
{
    QString plain = QString::fromStdString(Utf8OrCp1251ToUtf8(text));
    CheckPlainLines(plain);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (plain.endsWith('\n'))
        plain.chop(1);
    return plain;
}

}  // namespace

TTextRuns PlainTextToRuns(std::string_view text)
{
    const QString plain = PlainLines(text);
    TTextRuns runs;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= plain.size(); ++i)
        if (i == plain.size() || plain[i] == '\n' || plain[i] == '\r') {
            runs.push_back({runs.empty() ? 0 : 1, {}, plain.mid(start, i - start)});
            start = i + 1;
        }
    return runs;
}

void PlainTextToDocument(std::string_view text, QTextDocument& document)
{
    document.setPlainText(PlainLines(text));
}

std::vector<std::string> LoadTextFile(const fs::path& file, QTextDocument& document)
{
    const std::string bytes = ReadTextFileBytes(file);
    if (!IsRichTextFile(file)) {
        PlainTextToDocument(bytes, document);
        return {};
    }
    // A text just created is an empty file: an empty text, not a broken one.
    if (Trim(bytes).empty()) {
        document.clear();
        return {};
    }
    try {
        return RtfToDocument(bytes, document);
    } catch (const ERichTextError& failure) {
        throw ERichTextError(file.string() + ": " + failure.message());
    }
}

void SaveTextFile(const fs::path& file, const QTextDocument& document)
{
    const std::string bytes =
        IsRichTextFile(file) ? DocumentToRtf(document) : DocumentToPlainText(document);
    const fs::path part = fs::path(file).concat(".part");
    UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    bool written = fd.valid();
    for (size_t done = 0; written && done < bytes.size();) {
        const ssize_t count = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    written = written && ::fsync(fd.get()) == 0 && fd.close() == 0;
    const int error = errno;
    std::error_code renamed;
    if (written)
        fs::rename(part, file, renamed);
    if (!written || renamed) {
        std::error_code ignored;
        fs::remove(part, ignored);
        throw ERichTextError("Не удалось сохранить " + file.string() + ": " +
                             (renamed ? renamed.message() : std::string(std::strerror(error))));
    }
}
