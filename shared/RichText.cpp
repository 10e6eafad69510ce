#include "shared/RichText.h"

#include <QColor>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <set>

#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"
#include "shared/ErrorReport.h"

namespace {

namespace fs = std::filesystem;

constexpr int DefaultHalfPoints = 20;
constexpr char16_t LineSeparator = 0x2028;
constexpr char16_t ParagraphSeparator = 0x2029;
// What a document takes as the beginning and the end of a frame.
constexpr char16_t FrameStart = 0xFDD0;
constexpr char16_t FrameEnd = 0xFDD1;
constexpr char16_t NoBreakSpace = 0x00A0;

// A file that could not be opened, read or written, with the cause in the user's words (the
// cause and the file go with it to the error report).
ERichTextError FileFailure(const std::string& what, const fs::path& file, int error)
{
    const std::string name = file.filename().string();
    return ERichTextError(what + " " + file.string() + ": " + FileErrorCauseText(error, name),
                          FailureCauseOfErrno(error), name);
}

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

// What a paragraph's layout costs, in letters of plain words (see `MaxParagraphWeight`).
constexpr size_t ForeignWeight = 3;
constexpr size_t LineBreakWeight = 25;
constexpr size_t ChangeWeight = 25;
constexpr size_t ChangeInWordWeight = 100;
constexpr double LongWordDivisor = 12;

size_t LongWordWeight(size_t letters)
{
    return static_cast<size_t>(double(letters) * std::sqrt(double(letters)) / LongWordDivisor);
}

bool IsForeign(char32_t code)
{
    return code >= 0x530 && !(code >= 0x2000 && code <= 0x206F);
}

QChar::Script ScriptOf(char32_t code)
{
    if (code < 0x80)
        return (code | 0x20) >= 'a' && (code | 0x20) <= 'z' ? QChar::Script_Latin
                                                            : QChar::Script_Common;
    return QChar::script(code);
}

// The letters of a paragraph: what they weigh however its words fall, and where its script or
// format changes, in order.
struct TLetters {
    size_t Foreign = 0;
    size_t Weight = 0;
    std::vector<qsizetype> Changes;
};

TLetters WeighLetters(const QString& text, const std::vector<qsizetype>& formatChanges)
{
    TLetters letters;
    letters.Weight = static_cast<size_t>(text.size());
    auto format = formatChanges.begin();
    // Common and inherited characters (blanks, digits, marks) belong to the script around them.
    QChar::Script last = QChar::Script_Common;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        for (; format != formatChanges.end() && *format <= at; ++format)
            letters.Changes.push_back(*format);
        char32_t code = text[i].unicode();
        size_t units = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
            units = 2;
        }
        if (code == LineSeparator)
            letters.Weight += LineBreakWeight;
        if (IsForeign(code) || QChar::isMark(code)) {
            letters.Foreign += units;
            letters.Weight += ForeignWeight * units;
        }
        const QChar::Script script = ScriptOf(code);
        if (script <= QChar::Script_Common)
            continue;
        if (last != QChar::Script_Common && script != last)
            letters.Changes.push_back(at);
        last = script;
    }
    letters.Changes.insert(letters.Changes.end(), format, formatChanges.end());
    return letters;
}

std::string TooManyLines()
{
    return "Текст не открыт: в нем больше " + std::to_string(MaxTextLines) + " строк";
}

std::string TooLongParagraph(size_t paragraph)
{
    return "Текст не открыт: абзац " + std::to_string(paragraph) + " длиннее " +
           std::to_string(MaxParagraphWeight) + " знаков";
}

// The cost of a paragraph whose letters were weighed.
TParagraphCost CostOf(const QString& text, const TLetters& letters);

// Refuses a paragraph whose layout would hold the window too long, saying what makes it so.
void CheckParagraphCost(const QString& text, const std::vector<qsizetype>& formatChanges,
                        size_t paragraph)
{
    // However its words fall (were it one word, every change inside it), a paragraph this light
    // is within the weight: it need not be weighed word by word.
    const TLetters letters = WeighLetters(text, formatChanges);
    if (letters.Weight + ChangeInWordWeight * letters.Changes.size() +
            LongWordWeight(static_cast<size_t>(text.size())) <=
        MaxParagraphWeight)
        return;
    const TParagraphCost cost = CostOf(text, letters);
    if (cost.Weight <= MaxParagraphWeight)
        return;
    if (cost.Chars > MaxParagraphWeight)
        throw ERichTextError(TooLongParagraph(paragraph));
    std::string why = std::to_string(cost.Chars) + " знаков";
    if (cost.Foreign)
        why += ", из них " + std::to_string(cost.Foreign) + " не кириллицей и не латиницей";
    if (cost.Changes)
        why += ", " + std::to_string(cost.Changes) + " смен письма или оформления";
    if (cost.LongestWord > ShortWordChars)
        why += ", слово без пробелов в " + std::to_string(cost.LongestWord) + " знаков";
    throw ERichTextError("Текст не открыт: абзац " + std::to_string(paragraph) +
                         " слишком сложен для показа (" + why + ")");
}

// The reader of rich text: a small state machine over the bytes, one state per group (kept
// only for groups that change it). It collects the text as runs of one format (neighbours of
// the same format merged) and checks the limits, each paragraph's weight when it ends; it
// touches no document, so it may run on any thread.
class RtfReader {
public:
    RtfReader(std::string_view rtf, int defaultHalfPoints)
        : rtf_(rtf), defaultHalfPoints_(defaultHalfPoints)
    {}

    TTextRuns Read(std::vector<std::string>& mended)
    {
        state_.chars.halfPoints = defaultHalfPoints_;
        while (pos_ < rtf_.size()) {
            const char c = rtf_[pos_++];
            if (c == '{') {
                Flush();
                ++depth_;
                if (state_.skipUnits != 0)
                    Top().skipUnits = 0;
            } else if (c == '}') {
                Flush();
                CloseGroup();
            } else if (c == '\\') {
                ControlWord();
            } else if (c != '\r' && c != '\n') {
                Literal(c);
            }
        }
        Flush();
        if (depth_ > 0)
            problems_.push_back("Незакрытые группы в тексте RTF закрыты");
        CheckParagraph();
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
    // The state a group changed, kept to be restored when the group closes.
    struct Saved {
        size_t depth = 0;
        Group state;
    };
    // Text of one format, after `newBlocks` paragraph ends.
    struct Run {
        int newBlocks = 0;
        CharState chars;
        QString text;
    };

    // The state of the group being read, to be changed: a group keeps a copy of the state it
    // changes only, so that groups opened by the million cost nothing until they change it.
    Group& Top()
    {
        if (saved_.empty() || saved_.back().depth != depth_)
            saved_.push_back({depth_, state_});
        return state_;
    }

    void CloseGroup()
    {
        if (depth_ == 0) {
            if (!strayClose_) {
                strayClose_ = true;
                problems_.push_back("Лишняя закрывающая скобка в тексте RTF пропущена");
            }
            return;
        }
        if (!saved_.empty() && saved_.back().depth == depth_) {
            state_ = saved_.back().state;
            saved_.pop_back();
        }
        --depth_;
    }

    void Literal(char c)
    {
        if (state_.skipUnits > 0) {
            --Top().skipUnits;
            return;
        }
        if (state_.colorTable) {
            if (c == ';') {
                colors_.push_back(colorSeen_ ? color_ : QColor());
                color_ = QColor(0, 0, 0);
                colorSeen_ = false;
            }
            return;
        }
        if (state_.skip)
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
                    if (!state_.skip)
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
        if (state_.colorTable && (word == "red" || word == "green" || word == "blue")) {
            ColorPart(word, value);
            return;
        }
        if (word == "colortbl") {
            Top().colorTable = true;
            colors_.clear();
            return;
        }
        if (SkippedDestinations.count(word)) {
            if (!state_.skip)
                Top().skip = true;
            return;
        }
        if (state_.skip || state_.colorTable)
            return;
        const bool on = !hasValue || value != 0;
        CharState next = state_.chars;
        if (word == "par" || word == "sect" || word == "page" || word == "row") {
            // Sections, page breaks and table rows end their paragraph as well.
            Paragraph();
        } else if (word == "line") {
            Text(QString(QChar(LineSeparator)));
            CountLineEnd();
        } else if (word == "tab" || word == "cell") {
            Text(QStringLiteral("\t"));
        } else if (word == "u" && hasValue) {
            Characters(QString(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value))));
            if (state_.skipUnits != state_.unicodeSkip)
                Top().skipUnits = state_.unicodeSkip;
        } else if (word == "uc" && hasValue) {
            if (state_.unicodeSkip != std::max(value, 0))
                Top().unicodeSkip = std::max(value, 0);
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
        if (!(next == state_.chars)) {
            Flush();
            Top().chars = next;
        }
    }

    void Paragraph()
    {
        Flush();
        ++pendingPars_;
        ++paragraphEnds_;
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
        Characters(QString::fromStdString(Cp1251ToUtf8(bytes)));
    }

    // Text that may hold characters a document takes as the end of a paragraph (line feed,
    // carriage return, paragraph separator) or of a frame: those end the paragraph here, where
    // they are counted, and the frame marks are shown as unknown characters.
    void Characters(QString text)
    {
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == FrameStart || c == FrameEnd) {
                text[i] = QChar::ReplacementCharacter;
            } else if (c == '\n' || c == '\r' || c == ParagraphSeparator) {
                if (i > from)
                    Text(text.mid(from, i - from));
                Paragraph();
                from = i + 1;
            }
        }
        if (from == 0)
            Text(text);
        else if (from < text.size())
            Text(text.mid(from));
    }

    void Text(const QString& text)
    {
        if (!pendingBytes_.empty())
            Flush();
        const CharState& chars = state_.chars;
        if (pendingPars_ > 0 || runs_.empty() || !(runs_.back().chars == chars)) {
            if (pendingPars_ > 0) {
                CheckParagraph();
                paragraphRun_ = runs_.size();
                paragraph_ = paragraphEnds_ + 1;
                paragraphChars_ = 0;
            }
            if (runs_.size() >= MaxFormatRuns)
                throw ERichTextError("Текст не открыт: в нем больше " +
                                     std::to_string(MaxFormatRuns) + " смен оформления");
            runs_.push_back({pendingPars_, chars, {}});
            pendingPars_ = 0;
        }
        // A paragraph longer than its weight allows is refused before it is read whole.
        paragraphChars_ += static_cast<size_t>(text.size());
        if (paragraphChars_ > MaxParagraphWeight)
            throw ERichTextError(TooLongParagraph(paragraph_));
        runs_.back().text += text;
    }

    // Checks the weight of the paragraph read last: the runs from `paragraphRun_` on.
    void CheckParagraph()
    {
        if (paragraphRun_ >= runs_.size())
            return;
        QString text;
        text.reserve(static_cast<qsizetype>(paragraphChars_));
        std::vector<qsizetype> formatChanges;
        for (size_t i = paragraphRun_; i < runs_.size(); ++i) {
            if (i > paragraphRun_)
                formatChanges.push_back(text.size());
            text += runs_[i].text;
        }
        CheckParagraphCost(text, formatChanges, paragraph_);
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
    Group state_;                 // of the group being read
    size_t depth_ = 0;            // of groups open
    std::deque<Saved> saved_;     // the states to restore, innermost last
    std::vector<QColor> colors_;  // entry 0 of the table first; an invalid one is "auto"
    QColor color_ = QColor(0, 0, 0);
    bool colorSeen_ = false;
    std::string pendingBytes_;
    int pendingPars_ = 0;
    size_t lineEnds_ = 0;       // paragraph ends and line breaks so far
    size_t paragraphEnds_ = 0;  // paragraph ends so far
    size_t paragraph_ = 1;      // the number of the paragraph being read
    size_t paragraphRun_ = 0;   // its first run
    size_t paragraphChars_ = 0;
    std::vector<Run> runs_;
    bool strayClose_ = false;
    std::vector<std::string> problems_;
};

// Counts the line ends of plain text against the limit: CR LF, a bare CR or a bare LF each end
// one line.
void CheckPlainLines(const QString& text)
{
    size_t lineEnds = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (++lineEnds > MaxTextLines)
            throw ERichTextError(TooManyLines());
    }
}

TParagraphCost CostOf(const QString& text, const TLetters& letters)
{
    TParagraphCost cost;
    cost.Chars = static_cast<size_t>(text.size());
    cost.Foreign = letters.Foreign;
    cost.Changes = letters.Changes.size();
    cost.Weight = letters.Weight;
    std::vector<std::pair<qsizetype, qsizetype>> longWords;
    if (!text.isEmpty()) {
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        qsizetype from = 0;
        for (qsizetype at = breaks.toNextBoundary(); at > 0; at = breaks.toNextBoundary()) {
            const auto word = static_cast<size_t>(at - from);
            cost.LongestWord = std::max(cost.LongestWord, word);
            if (word > ShortWordChars) {
                longWords.emplace_back(from, at);
                cost.Weight += LongWordWeight(word);
            }
            from = at;
        }
    }
    // A change of script or format inside a long word costs the more, as the word is laid out
    // by trial.
    auto longWord = longWords.begin();
    for (const qsizetype at : letters.Changes) {
        while (longWord != longWords.end() && longWord->second <= at)
            ++longWord;
        const bool inWord = longWord != longWords.end() && longWord->first < at;
        cost.Weight += inWord ? ChangeInWordWeight : ChangeWeight;
    }
    return cost;
}

}  // namespace

TParagraphCost ParagraphCost(const QString& text, const std::vector<qsizetype>& formatChanges)
{
    return CostOf(text, WeighLetters(text, formatChanges));
}

std::string ReadTextFileBytes(const fs::path& file)
{
    const std::string limit = std::to_string(MaxTextFileBytes / 1024) + " КБ";
    // Not blocking: opening a pipe would wait for its writer.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0)
        throw FileFailure("Не удалось открыть", file, errno);
    if (!S_ISREG(status.st_mode))
        throw ERichTextError("Текст " + file.string() + " не открыт: это не файл");
    // The size first: a larger file is refused before a byte of it is read.
    const auto size = static_cast<uintmax_t>(status.st_size);
    if (size > MaxTextFileBytes)
        throw ERichTextError("Текст " + file.string() + " не открыт: в нем " +
                             std::to_string((size + 1023) / 1024) + " КБ, больше " + limit);
    // One byte more than the size, to see the end; a file that grows meanwhile is read on up
    // to the limit.
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() > MaxTextFileBytes)
                throw ERichTextError("Текст " + file.string() +
                                     " не открыт: он вырос при чтении больше " + limit);
            bytes.resize(std::min(bytes.size() * 2, MaxTextFileBytes + 1));
        }
        const ssize_t count = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw FileFailure("Не удалось прочитать", file, errno);
        if (count == 0)
            break;
        done += static_cast<size_t>(count);
    }
    bytes.resize(done);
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

TTextRuns DocumentRuns(const QTextDocument& document)
{
    TTextRuns runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int newBlocks = block == document.begin() ? 0 : 1;
        if (block.begin().atEnd()) {
            runs.push_back({newBlocks, {}, {}});
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.push_back({it == block.begin() ? newBlocks : 0, it.fragment().charFormat(),
                            it.fragment().text()});
    }
    return runs;
}

void AppendRuns(QTextDocument& document, const TTextRuns& runs)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const TTextRun& run : runs) {
        for (int block = 0; block < run.NewBlocks; ++block)
            cursor.insertBlock();
        if (!run.Text.isEmpty())
            cursor.insertText(run.Text, run.Format);
    }
    cursor.endEditBlock();
}

TTextFiller::TTextFiller(TTextRuns runs) : runs_(std::move(runs)), paragraphs_(runs_.size())
{
    size_t begins = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
        if (i > 0 && runs_[i].NewBlocks > 0)
            begins = i;
        paragraphs_[begins].Chars += static_cast<size_t>(runs_[i].Text.size());
        ++paragraphs_[begins].Runs;
    }
}

bool TTextFiller::Step(QTextDocument& document)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    size_t chars = 0;
    size_t blocks = 0;
    size_t runs = 0;
    while (next_ < runs_.size()) {
        const int newBlocks = runs_[next_].NewBlocks;
        // The empty paragraphs before the run's own, as many as the slice has room for.
        for (; blocksDone_ + 1 < newBlocks && blocks < SliceBlocks; ++blocksDone_, ++blocks)
            cursor.insertBlock();
        if (blocksDone_ + 1 < newBlocks)
            break;
        // The paragraph the run begins goes whole, into the next slice when it would make
        // this one too large.
        const Paragraph& paragraph = paragraphs_[next_];
        const size_t ownBlock = newBlocks > 0 ? 1 : 0;
        const bool empty = chars == 0 && blocks == 0 && runs == 0;
        if (!empty && (chars + paragraph.Chars > SliceChars || blocks + ownBlock > SliceBlocks ||
                       runs + paragraph.Runs > SliceRuns))
            break;
        if (ownBlock)
            cursor.insertBlock();
        for (size_t end = next_ + paragraph.Runs; next_ < end; ++next_)
            if (!runs_[next_].Text.isEmpty())
                cursor.insertText(runs_[next_].Text, runs_[next_].Format);
        blocksDone_ = 0;
        chars += paragraph.Chars;
        blocks += ownBlock;
        runs += paragraph.Runs;
    }
    cursor.endEditBlock();
    ++steps_;
    return Done();
}

std::vector<std::string> RtfToDocument(std::string_view rtf, QTextDocument& document)
{
    std::vector<std::string> mended;
    const TTextRuns runs = RtfToRuns(rtf, DefaultHalfPointsOf(document), mended);
    document.clear();
    AppendRuns(document, runs);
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
// empty line of its own. A paragraph separator ends a line as well, and frame marks are shown
// as unknown characters, so that every paragraph of the document is a counted line.
QString PlainLines(std::string_view text)
{
    QString plain = QString::fromStdString(Utf8OrCp1251ToUtf8(text));
    for (QChar& c : plain) {
        if (c.unicode() == ParagraphSeparator)
            c = u'\n';
        else if (c.unicode() == FrameStart || c.unicode() == FrameEnd)
            c = QChar::ReplacementCharacter;
    }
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
            CheckParagraphCost(runs.back().Text, {}, runs.size());
            start = i + 1;
        }
    return runs;
}

void PlainTextToDocument(std::string_view text, QTextDocument& document)
{
    const TTextRuns runs = PlainTextToRuns(text);
    document.clear();
    AppendRuns(document, runs);
}

TTextRuns ReadTextFile(const fs::path& file, int defaultHalfPoints,
                       std::vector<std::string>& mended)
{
    const std::string bytes = ReadTextFileBytes(file);
    if (!IsRichTextFile(file))
        return PlainTextToRuns(bytes);
    // A text just created is an empty file: an empty text, not a broken one.
    if (Trim(bytes).empty())
        return {};
    try {
        return RtfToRuns(bytes, defaultHalfPoints, mended);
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
        throw FileFailure("Не удалось сохранить", file, renamed ? renamed.value() : error);
    }
}

void ShowTextDocument(QTextEdit& editor, std::unique_ptr<QTextDocument> document)
{
    // The editor frees only the document it made itself (at once); one handed over before is
    // ours to free.
    QTextDocument* previous = editor.document();
    const bool ours = previous->parent() == &editor;
    document->moveToThread(editor.thread());
    document->setParent(&editor);
    editor.setDocument(document.release());
    if (ours)
        previous->deleteLater();
}

bool ReadsAtOnce(const std::filesystem::path& file)
{
    // A size that cannot be known is a file whose reading fails at once too.
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error || size <= ReadAtOnceBytes;
}
