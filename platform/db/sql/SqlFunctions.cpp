#include "platform/db/sql/SqlFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/db/sql/DB.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/rtl/Text.h"

namespace {

int CompareCp1251Texts(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return CompareCp1251(std::string_view(static_cast<const char*>(a), static_cast<size_t>(lengthA)),
                         std::string_view(static_cast<const char*>(b), static_cast<size_t>(lengthB)));
}

// The length of the UTF-8 sequence a lead byte starts (1 for a byte that starts none).
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

// UPPER and LOWER run on every row a filter reads: the text is mapped into a buffer kept
// for the next row, ASCII letters in place and every other character through the runtime's
// mapping one at a time (a result of a few bytes needs no memory of its own).
template <std::string (*Convert)(std::string_view), char From, char To>
void CaseFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string_view text(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(argv[0])));
    thread_local std::string result;
    result.clear();
    for (size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        if (static_cast<unsigned char>(c) < 0x80) {
            result += c >= From && c <= To ? static_cast<char>(c ^ 0x20) : c;
            ++pos;
            continue;
        }
        // A sequence cut short is mapped byte by byte, as the whole text's mapping would.
        size_t length = std::min(SequenceLength(static_cast<unsigned char>(c)), text.size() - pos);
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80)
                length = 1;
        result += Convert(text.substr(pos, length));
        pos += length;
    }
    sqlite3_result_text64(context, result.data(), result.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK)
        throw EDatabaseError(std::string("Cannot register ") + what + ": " + sqlite3_errmsg(db));
}

}  // namespace

void RegisterSqlFunctions(sqlite3* db)
{
    Check(db, sqlite3_create_collation(db, Cp1251CollationName, SQLITE_UTF8, nullptr, CompareCp1251Texts),
          "the collation");
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    Check(db, sqlite3_create_function(db, "upper", 1, flags, nullptr, CaseFunction<AnsiUpperCase, 'a', 'z'>, nullptr, nullptr),
          "UPPER");
    Check(db, sqlite3_create_function(db, "lower", 1, flags, nullptr, CaseFunction<AnsiLowerCase, 'A', 'Z'>, nullptr, nullptr),
          "LOWER");
}
