#include "office/advertising/AdvComm.h"

#include <cmath>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"

namespace {

std::string NumberWord(const TLanguageList* numbers, char letter, int number)
{
    if (!numbers)
        return {};
    const std::string key = std::string(1, letter) + "." + std::to_string(number);
    for (const tZMLanguage_Rec& rec : *numbers)
        if (rec.Key == key)
            return rec.Value;
    return {};
}

// Words joined by single blanks; an empty word (an empty key, such as the word for no
// units) leaves no double blank behind.
class TWords {
public:
    explicit TWords(const TLanguageList* numbers) : numbers_(numbers) {}
    void Add(char letter, int number)
    {
        std::string word = Trim(NumberWord(numbers_, letter, number));
        if (word.empty())
            return;
        if (!text_.empty())
            text_ += ' ';
        text_ += word;
    }
    const std::string& Text() const { return text_; }

private:
    const TLanguageList* numbers_;
    std::string text_;
};

// A group of three digits counted by a group word (thousands, millions, milliards): the
// count, then the word's form for it. Thousands are counted in feminine words ("одна",
// "две"), millions and milliards in masculine ones ("один", "два").
// The hundreds and tens of a group of three digits; `last` becomes what is left to say (0..19)
// and `form` 3 when a word was said, else 0.
void AddHundredsAndTens(TWords& words, int group, int& form, int& last)
{
    const int d2 = group / 100;
    const int d1 = group / 10 % 10;
    const int d0 = group % 10;
    form = 0;
    if (d2 > 0) {
        words.Add('H', d2);
        form = 3;
    }
    last = d1 * 10 + d0;
    if (d1 >= 2) {
        words.Add('D', d1);
        form = 3;
        last = d0;
    }
}

void AddCountedGroup(TWords& words, int group, char groupLetter, bool masculine)
{
    int form = 0;
    int last = 0;
    AddHundredsAndTens(words, group, form, last);
    if (last == 1)
        form = 1;
    else if (last >= 2 && last <= 4)
        form = 2;
    else if (last >= 5)
        form = 3;
    if (form == 0)
        return;
    if (masculine && (last == 1 || last == 2))
        words.Add('F', last);
    else
        words.Add('E', last);
    words.Add(groupLetter, form);
}

void AddUnits(TWords& words, int group, uint8_t mode)
{
    int form = 0;
    int units = 0;
    AddHundredsAndTens(words, group, form, units);
    if (units < 3)
        form = 1;
    if (mode == 0 && (form == 1 || form == 2))
        words.Add('F', units);
    else
        words.Add('E', units);
}

std::string UpperFirst(const std::string& text)
{
    if (text.empty())
        return text;
    const std::string first = CharLeft(text, 1);
    return AnsiUpperCase(first) + text.substr(first.size());
}

}  // namespace

TMoney RoundMoney(double amount)
{
    const double quotient = amount / 0.01;
    // 2^63 kopecks; beyond it (or not a number) no kopeck count exists.
    if (!std::isfinite(quotient) || std::fabs(quotient) >= 9.2e18)
        throw ERangeError("Сумма вне допустимых пределов");
    // nearbyint rounds in the default mode, to nearest with halves to even.
    return {static_cast<int64_t>(std::nearbyint(quotient))};
}

namespace {

std::string SpellAmount(uint8_t mode, bool negative, uint64_t n, const TLanguageList* numbers)
{
    TWords words(numbers);
    if (negative)
        words.Add('N', 1);
    const size_t signLength = words.Text().size();
    // Milliards are the largest group word: a thousand milliards and more have no words.
    if (n >= 1000000000000ULL)
        throw ERangeError("Сумма прописью: не более 999 999 999 999");
    const uint64_t milliards = n / 1000000000ULL;
    AddCountedGroup(words, static_cast<int>(milliards), 'G', true);
    AddCountedGroup(words, static_cast<int>(n / 1000000 % 1000), 'M', true);
    AddCountedGroup(words, static_cast<int>(n / 1000 % 1000), 'T', false);
    AddUnits(words, static_cast<int>(n % 1000), mode);
    std::string text = words.Text();
    if (text.size() == signLength) {
        words.Add('N', 0);
        text = words.Text();
    }
    return UpperFirst(text);
}

}  // namespace

std::string AmountInWords(uint8_t mode, int64_t units, const TLanguageList* numbers)
{
    // The magnitude as unsigned, so that the most negative amount has one too.
    const uint64_t n = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    return SpellAmount(mode, units < 0, n, numbers);
}

std::string AmountInWords(uint8_t mode, int64_t units)
{
    TLanguageListVar numbers;
    if (Lang)
        Lang->LoadSection("Numbers", numbers);
    std::string text = AmountInWords(mode, units, numbers.get());
    if (Lang)
        Lang->FreeSection(numbers);
    return text;
}

std::string SumToPayLine(TMoney amount, std::string_view currency, const TLanguageList* numbers)
{
    const uint8_t mode = AnsiUpperCase(CharLeft(currency, 3)) == "ГРН" ? 1 : 0;
    const bool negative = amount.kopecks < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(amount.kopecks)
                                        : static_cast<uint64_t>(amount.kopecks);
    const int cents = static_cast<int>(magnitude % 100);
    // Less than one unit below zero still reads as a negative amount.
    const std::string line = SpellAmount(mode, negative, magnitude / 100, numbers);
    return line + " " + std::string(currency) + Format(" %2.2d коп.", {cents});
}

std::string SumToPayLine(TMoney amount, std::string_view currency)
{
    TLanguageListVar numbers;
    if (Lang)
        Lang->LoadSection("Numbers", numbers);
    std::string line = SumToPayLine(amount, currency, numbers.get());
    if (Lang)
        Lang->FreeSection(numbers);
    return line;
}

bool PhoneDigitAllowed(char c, int mode)
{
    const bool digit = c >= '0' && c <= '9';
    const bool sign = c == ' ' || c == '(' || c == ')' || c == '-';
    return (mode == 0 && (digit || sign)) || (mode == 1 && digit);
}

std::string FilterPhoneDigits(std::string_view text, int mode, size_t maxLength)
{
    std::string kept;
    for (char c : Trim(text)) {
        if (kept.size() >= maxLength)
            break;
        if (PhoneDigitAllowed(c, mode))
            kept += c;
    }
    return kept;
}
