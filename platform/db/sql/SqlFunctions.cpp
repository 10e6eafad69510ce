#include "platform/db/sql/SqlFunctions.h"

#include <sqlite3.h>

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

template <std::string (*Convert)(std::string_view)>
void CaseFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string result = Convert(std::string_view(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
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
    Check(db, sqlite3_create_function(db, "upper", 1, flags, nullptr, CaseFunction<AnsiUpperCase>, nullptr, nullptr),
          "UPPER");
    Check(db, sqlite3_create_function(db, "lower", 1, flags, nullptr, CaseFunction<AnsiLowerCase>, nullptr, nullptr),
          "LOWER");
}
