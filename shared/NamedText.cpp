#include "shared/NamedText.h"

#include <optional>

#include "platform/rtl/Text.h"

namespace {

// The text of `length` characters shortened to `chars` in its middle: its start and its end
// about a "…".
std::string MiddleShortened(const std::string& text, size_t length, size_t chars)
{
    const size_t kept = chars - 1;
    const size_t tail = kept / 2;
    return CharLeft(text, kept - tail) + "…" + CharCopy(text, length - tail + 1, tail);
}

bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

std::string CutAtWord(const std::string& text, size_t chars)
{
    // Every character takes a byte at the least: a text of no more bytes fits.
    if (text.size() <= chars || CharCount(text) <= chars)
        return text;
    if (chars == 0)
        return {};
    std::string kept = CharLeft(text, chars - 1);
    if (text[kept.size()] != ' ') {
        const size_t blank = kept.rfind(' ');
        if (blank != std::string::npos && blank > 0)
            kept.erase(blank);
    }
    // What ended a word before the cut ("устройство),") does not end the text.
    kept = TrimRight(kept);
    while (kept.size() > 1 && (kept.back() == ',' || kept.back() == ';' || kept.back() == ':'))
        kept = TrimRight(kept.substr(0, kept.size() - 1));
    return kept + "…";
}

std::string OneLineText(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    bool breaking = false;
    for (const char c : text) {
        if (IsBreak(c)) {
            breaking = true;
            continue;
        }
        if (breaking && !line.empty() && line.back() != ' ' && c != ' ')
            line += ' ';
        breaking = false;
        line += c;
    }
    return line;
}

void TNamedText::Add(std::string text, TKind kind)
{
    if (text.empty())
        return;
    if (!parts_.empty() && parts_.back().Kind == kind && kind != TKind::Name)
        parts_.back().Text += text;
    else
        parts_.push_back({std::move(text), kind});
}

TNamedText operator+(TNamedText text, const TNamedText& more)
{
    for (const TNamedText::TPart& part : more.parts_)
        text.Add(part.Text, part.Kind);
    return text;
}

TNamedText NamedPart(std::string name)
{
    TNamedText text;
    text.Add(std::move(name), TNamedText::TKind::Name);
    return text;
}

TNamedText CausePart(std::string cause)
{
    TNamedText text;
    text.Add(std::move(cause), TNamedText::TKind::Cause);
    return text;
}

std::string TNamedText::Whole() const
{
    std::string whole;
    for (const TPart& part : parts_)
        whole += part.Text;
    return whole;
}

std::string TNamedText::Fitted(size_t chars) const
{
    // A part may carry an error's own text, or a name, which can hold line breaks: each is one
    // line, and a line break between two parts is a blank, as one inside a part.
    std::vector<std::string> texts;
    std::vector<size_t> lengths;
    size_t total = 0;
    bool breaking = false;
    bool endsInWord = false;
    for (const TPart& part : parts_) {
        std::string text = part.Text.find_first_of("\r\n") == std::string::npos
                               ? part.Text
                               : OneLineText(part.Text);
        breaking = breaking || (!part.Text.empty() && IsBreak(part.Text.front()));
        if (breaking && endsInWord && !text.empty() && text.front() != ' ')
            text.insert(0, " ");
        if (!text.empty()) {
            breaking = false;
            endsInWord = text.back() != ' ';
        }
        breaking = breaking || (!part.Text.empty() && IsBreak(part.Text.back()));
        lengths.push_back(CharCount(text));
        total += lengths.back();
        texts.push_back(std::move(text));
    }
    // Parts of a kind give up characters, the longest first, as far as the line needs and down
    // to `least` each.
    std::vector<size_t> kept = lengths;
    const auto giveUp = [&](TKind kind, size_t least) {
        while (total > chars) {
            std::optional<size_t> longest;
            for (size_t i = 0; i < parts_.size(); ++i)
                if (parts_[i].Kind == kind && kept[i] > least &&
                    (!longest || kept[i] > kept[*longest]))
                    longest = i;
            if (!longest)
                return;
            --kept[*longest];
            --total;
        }
    };
    giveUp(TKind::Name, NameFairChars);
    giveUp(TKind::Cause, CauseLeastChars);
    giveUp(TKind::Name, NameLeastChars);
    giveUp(TKind::Cause, 1);
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (kept[i] == lengths[i])
            line += texts[i];
        else if (parts_[i].Kind == TKind::Name)
            line += MiddleShortened(texts[i], lengths[i], kept[i]);
        else
            line += CutAtWord(texts[i], kept[i]);
    }
    return CutAtWord(line, chars);
}
