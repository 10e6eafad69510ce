/*
 * Converts an element to and from single-letter tagged text. Reading cuts the text at TABs and
 * hands each field to ApplyElementTag; writing asks ElementTagValue for one tag at a time and
 * DayFileTagLines joins them in a fixed order. Both directions find time and whole-number fields
 * through the same two lookups, TimeField and WholeField, and treat the remaining letters in their
 * own switches.
 */
#include "shared/media/ElementTags.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/rtl/Text.h"

namespace {

// Used by IsElementTag alone; reading and writing decide by their switches, so a new letter has to
// be added here as well as there. Case matters: 't' is the length, 'T' the title.
constexpr std::string_view kTags = "PTACYOXENMLDtrfevxbiolamsq";

// A plain decimal conversion: the leading number of the text, 0 when there is none.
int64_t Number(std::string_view text)
{
    int64_t value = 0;
    // On failure or overflow from_chars leaves value untouched, hence the 0. It skips no leading
    // blanks and accepts no plus sign, so such texts give 0 too, while "12a" gives 12.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

float Seconds(std::string_view text)
{
    return static_cast<float>(static_cast<double>(Number(text)) / 1000.0);
}

// The time field of a tag, for a changeable or a read-only mix block.
template <class Mix>
auto TimeField(Mix& mix, char tag) -> decltype(&mix.Length)
{
    // A null result means "not a time" and lets the callers go on to the next kind of field. The
    // return type follows the constness of the block, so one switch serves both reading and
    // writing.
    switch (tag) {
        case 't':
            return &mix.Length;
        case 'r':
            return &mix.Start;
        case 'f':
            return &mix.FadeIn;
        case 'e':
            return &mix.FadeOut;
        case 'v':
            return &mix.MixIn;
        case 'x':
            return &mix.MixOut;
        case 'b':
            return &mix.Abort;
        case 'i':
            return &mix.Intro;
        case 'o':
            return &mix.Outro;
        case 'l':
            return &mix.LinerTime;
        default:
            return nullptr;
    }
}

// Whole numbers that are stored as written, without the division by 1000 that times get.
template <class Mix>
auto WholeField(Mix& mix, char tag) -> decltype(&mix.LinerMute)
{
    switch (tag) {
        case 'm':
            return &mix.LinerMute;
        case 's':
            return &mix.StartVolume;
        case 'q':
            return &mix.EndVolume;
        default:
            return nullptr;
    }
}

}  // namespace

int64_t TagMilliseconds(double seconds, TTagTimes times)
{
    const double ms = seconds * 1000.0;
    // The float 2.3 is slightly below 2.3 once widened, so it gives 2299 when cut and 2300 when
    // rounded. Halves round away from zero: -1.5 ms is -2 rounded but -1 cut.
    return static_cast<int64_t>(times == TTagTimes::Nearest ? std::llround(ms) : std::trunc(ms));
}

bool IsElementTag(char tag)
{
    return tag != '\0' && kTags.find(tag) != std::string_view::npos;
}

bool ApplyElementTag(TMediaFileRec& element, char tag, std::string_view value)
{
    TMixParams& mix = element.Mix;
    if (float* time = TimeField(mix, tag)) {
        *time = Seconds(value);
        return true;
    }
    if (int32_t* whole = WholeField(mix, tag)) {
        *whole = static_cast<int32_t>(Number(value));
        return true;
    }
    switch (tag) {
        case 'P':
            element.Path = value;
            return true;
        case 'T':
            element.Title = value;
            return true;
        case 'A':
            element.Artist = value;
            return true;
        case 'C':
            element.Category = value;
            return true;
        case 'Y':
            element.Style = value;
            return true;
        case 'O':
            element.Mood = value;
            return true;
        case 'X':
            element.Sex = value;
            return true;
        case 'E':
            element.Tempo = value;
            return true;
        case 'N':
            element.Language = value;
            return true;
        case 'L':
            mix.Liner = value;
            return true;
        case 'D':
            // An empty value also sets the flag.
            mix.NoAutoMix = value != "0";
            return true;
        case 'M': {
            const int64_t kind = Number(value);
            // A kind outside 16 bits becomes 0 instead of wrapping; 70000 would otherwise turn
            // into 4464.
            element.Kind = kind >= 0 && kind <= 0xFFFF ? static_cast<uint16_t>(kind) : uint16_t(0);
            return true;
        }
        case 'a':
            // The low 16 bits are taken as signed: 40000 becomes -25536, which is -255.36 dB.
            mix.Amplification =
                static_cast<float>(HundredthsToFloat(static_cast<int16_t>(Number(value) & 0xFFFF)));
            return true;
        default:
            return false;
    }
}

void ReadElementTags(std::string_view text, TMediaFileRec& element, std::string_view skip)
{
    // The views below point into this copy, so it has to outlive the loop.
    const std::string trimmed = Trim(text);
    const std::string_view rest(trimmed);
    size_t start = 0;
    while (start < rest.size()) {
        // The last field has no TAB after it; find then returns npos, which min cuts to the end of
        // the text. Setting start one past that ends the loop.
        const size_t end = std::min(rest.find('\t', start), rest.size());
        const std::string_view field = rest.substr(start, end - start);
        start = end + 1;
        if (field.empty() || skip.find(field[0]) != std::string_view::npos)
            continue;
        // The result is ignored on purpose of the format: an unknown letter changes nothing and
        // the following fields are still read.
        ApplyElementTag(element, field[0], field.substr(1));
    }
}

std::string ElementTagValue(char tag, const TMediaFileRec& element, TTagTimes times)
{
    const TMixParams& mix = element.Mix;
    if (const float* time = TimeField(mix, tag))
        return std::to_string(TagMilliseconds(*time, times));
    if (const int32_t* whole = WholeField(mix, tag))
        return std::to_string(*whole);
    switch (tag) {
        case 'P':
            return element.Path.str();
        case 'T':
            return element.Title.str();
        case 'A':
            return element.Artist.str();
        case 'C':
            return element.Category.str();
        case 'Y':
            return element.Style.str();
        case 'O':
            return element.Mood.str();
        case 'X':
            return element.Sex.str();
        case 'E':
            return element.Tempo.str();
        case 'N':
            return element.Language.str();
        case 'L':
            return mix.Liner.str();
        case 'D':
            return mix.NoAutoMix ? "1" : "0";
        case 'M':
            return std::to_string(element.Kind);
        case 'a':
            // The conversion throws for a value that does not fit 16-bit hundredths, and the
            // exception passes through DayFileTagLines to its caller.
            return std::to_string(FloatToHundredths(mix.Amplification));
        default:
            return {};
    }
}

std::array<std::string, 3> DayFileTagLines(const TMediaFileRec& element)
{
    auto join = [&element](std::string_view tags) {
        std::string line = "=";
        for (const char tag : tags) {
            // Only the "=" is there before the first field, so a TAB goes between fields and none
            // follows the "=".
            if (line.size() > 1)
                line += '\t';
            line += tag;
            line += ElementTagValue(tag, element);
        }
        return line;
    };
    std::string second = join("CbaD");
    if (element.Kind == etMusic) {
        // join begins each list with "=", which must go when the list is appended to a line that
        // already has one.
        second += '\t' + join("io").substr(1);
        // The liner's name, time and mute level are written together or not at all, and for music
        // only.
        if (!element.Mix.Liner.empty())
            second += '\t' + join("Llm").substr(1);
    }
    return {join("trfevxsq"), second, join("YOXEN")};
}
