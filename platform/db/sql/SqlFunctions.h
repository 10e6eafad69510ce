#pragma once

struct sqlite3;

// Registers on the connection the collation CP1251 (code page 1251 byte order, the one the
// program's own comparisons use) and UPPER/LOWER by Unicode rules, Cyrillic included.
void RegisterSqlFunctions(sqlite3* db);
