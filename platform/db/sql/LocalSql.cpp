/*
 * Rewrites one statement of the local SQL dialect as SQLite's SQL; CREATE, ALTER and DROP become a
 * table path and column lists instead. The text is cut into tokens, and the Translator then goes
 * over them several times without changing them. FindTables comes first, because the later passes
 * look columns up in the tables it records. The marking passes note by token index what to add
 * around a token and which column kind a value takes, and Emit writes the result in one last walk.
 * Whatever the code refuses is thrown as EDatabaseError.
 */
#include "platform/db/sql/LocalSql.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "platform/db/sql/DB.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"

namespace {

// The two quote styles stay apart because only a double-quoted text can name a table or a column;
// everywhere else both end up as text literals.
enum class TokenType { Word, Number, DqString, SqString, Param, Symbol };

struct Token {
    TokenType type;
    std::string text;  // words and symbols as written; strings unquoted; params without ':'
    size_t position;   // 0-based offset in the statement, for messages
};

// Being noreturn, it can close a branch of a function that must return a value, as the last else
// of Run's choice of statement does.
[[noreturn]] void Fail(const std::string& what) { throw EDatabaseError("Invalid SQL: " + what); }

// Bytes from 0x80 up count as letters, so names in a national alphabet form words. The parameter
// is unsigned because isalpha is undefined for negative values other than EOF, which a plain char
// may hold.
bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

std::string Upper(std::string_view s) { return UpperCaseAscii(s); }

// A quoted text; a doubled quote inside stands for one.
std::string ReadQuoted(std::string_view text, size_t& i, char quote)
{
    // On entry i stands on the opening quote, on return one past the closing one, where Tokenize
    // goes on. The text 'it''s' yields it's. The start is kept so that the message points at the
    // opening quote and not at the end of the statement.
    size_t start = i++;
    std::string value;
    for (;;) {
        if (i >= text.size())
            Fail("unterminated text starting at position " + std::to_string(start + 1));
        char c = text[i++];
        if (c != quote) {
            value += c;
        } else if (i < text.size() && text[i] == quote) {
            value += quote;
            ++i;
        } else {
            return value;
        }
    }
}

std::vector<Token> Tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t start = i;
        if (std::isspace(c)) {
            ++i;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos)
                Fail("unterminated comment");
            i = end + 2;
        } else if (IsWordStart(c)) {
            while (i < text.size() && IsWordChar(static_cast<unsigned char>(text[i])))
                ++i;
            tokens.push_back({TokenType::Word, std::string(text.substr(start, i - start)), start});
        } else if (std::isdigit(c) ||
                   (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
                ++i;
            if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                // j looks ahead and i moves only once a digit is found after the "e" and its
                // optional sign. "1e-5" is one number, while "1e" gives the number 1 followed by
                // the word e.
                size_t j = i + 1;
                if (j < text.size() && (text[j] == '+' || text[j] == '-'))
                    ++j;
                if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                    i = j;
                    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                        ++i;
                }
            }
            tokens.push_back({TokenType::Number, std::string(text.substr(start, i - start)), start});
        } else if (c == '"' || c == '\'') {
            std::string value = ReadQuoted(text, i, static_cast<char>(c));
            tokens.push_back({c == '"' ? TokenType::DqString : TokenType::SqString, value, start});
        } else if (c == ':' && i + 1 < text.size() && IsWordChar(static_cast<unsigned char>(text[i + 1]))) {
            // The name may begin with a digit, since IsWordChar is asked and not IsWordStart: ":1"
            // is a parameter. A colon with no such character after it falls through to the symbols
            // and is refused there.
            ++i;
            while (i < text.size() && IsWordChar(static_cast<unsigned char>(text[i])))
                ++i;
            tokens.push_back({TokenType::Param, std::string(text.substr(start + 1, i - start - 1)), start});
        } else {
            static const char* const twoChar[] = {"<>", "<=", ">=", "!=", "||"};
            std::string symbol(1, static_cast<char>(c));
            // At most one of the pairs can match at a position. The check after it looks at single
            // characters only, so "||" and "!=" pass while a lone "|" or "!" is refused.
            for (const char* op : twoChar)
                if (text.substr(i, 2) == op)
                    symbol = op;
            if (symbol.size() == 1 && std::string_view("=<>+-*/(),.;%").find(static_cast<char>(c)) ==
                                          std::string_view::npos)
                Fail("unexpected character '" + symbol + "' at position " + std::to_string(start + 1));
            i += symbol.size();
            tokens.push_back({TokenType::Symbol, symbol, start});
        }
    }
    // One statement only: a closing ";" is allowed, anything after it is not.
    for (size_t t = 0; t < tokens.size(); ++t)
        if (tokens[t].type == TokenType::Symbol && tokens[t].text == ";") {
            if (t + 1 != tokens.size())
                Fail("only one statement can be run at a time");
            // Only a ";" in the last place gets here, so removing it also ends the loop.
            tokens.pop_back();
        }
    // Tested after the closing ";" has gone, so ";" alone is refused as well. The Translator
    // relies on this: it reads the first token without asking whether there is one.
    if (tokens.empty())
        Fail("the statement is empty");
    return tokens;
}

// The word to compare with must be given in capitals, because only the token's side is converted.
// Quoted texts never match, so "FROM" in quotes is not taken for the keyword.
bool IsWord(const Token& t, std::string_view upperWord)
{
    return t.type == TokenType::Word && Upper(t.text) == upperWord;
}

bool IsSymbol(const Token& t, std::string_view symbol)
{
    return t.type == TokenType::Symbol && t.text == symbol;
}

// Words that are never column names or aliases.
const std::set<std::string>& Keywords()
{
    // The list is what ends the search for an alias: in FROM "a.db" WHERE the word WHERE is not
    // one. DATE and TIME are left out, so columns may bear those names. The set is built once, at
    // the first call.
    static const std::set<std::string> words = {
        "ALL",    "AND",    "AS",     "ASC",      "BETWEEN", "BY",       "CASE",    "CAST",
        "COLLATE", "CROSS", "DELETE", "DESC",     "DISTINCT", "ELSE",    "END",     "ESCAPE",
        "EXCEPT", "EXISTS", "FALSE",  "FROM",     "FULL",    "GROUP",    "HAVING",  "IN",
        "INNER",  "INSERT", "INTERSECT", "INTO",  "IS",      "JOIN",     "LEFT",    "LIKE",
        "LIMIT",  "NATURAL", "NOT",   "NULL",     "OFFSET",  "ON",       "OR",      "ORDER",
        "OUTER",  "RIGHT",  "SELECT", "SET",      "THEN",    "TRUE",     "UNION",   "UPDATE",
        "USING",  "VALUES", "WHEN",   "WHERE"};
    return words;
}

bool IsKeyword(const Token& t) { return t.type == TokenType::Word && Keywords().count(Upper(t.text)); }

// LIKE is a word and not among these, so the text after it gets no column kind and is written as
// the text it is.
bool IsComparison(const Token& t)
{
    return t.type == TokenType::Symbol &&
           (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" || t.text == "<=" ||
            t.text == ">" || t.text == ">=");
}

struct TableRef {
    std::string sqliteName;
    std::string alias;  // empty when none
    // Borrowed from the resolver, whose column list must stay in place until Run has returned.
    const std::vector<SqlColumn>* columns;
};

// Serves a single statement: Run moves the result out at its end, so a second Run on the same
// object would begin from a moved-from result.
class Translator {
public:
    // The three vectors get one entry per token. They take their size from tokens_ and not from
    // the parameter, which has been moved from by then; this works because tokens_ is declared
    // before them and so is initialised first.
    Translator(std::vector<Token> tokens, SqlTableResolver& tables, bool live)
        : tokens_(std::move(tokens)), tables_(tables), wantLive_(live), before_(tokens_.size()),
          after_(tokens_.size()), coerce_(tokens_.size())
    {
    }

    // Picks the kind of statement and runs the passes in an order that matters. MarkComparisons
    // precedes MarkOrderBy because both append after a token: for ORDER BY FName IS NULL the added
    // blank test and its closing parenthesis must come before the COLLATE. Emit is last, as it
    // reads what the others noted.
    LocalSqlStatement Run()
    {
        std::string first = Upper(tokens_[0].text);
        if (tokens_[0].type != TokenType::Word)
            Fail("a statement must begin with a keyword");
        if (first == "CREATE" || first == "ALTER" || first == "DROP")
            return Ddl(first);
        if (first == "SELECT")
            result_.kind = SqlStatementKind::Select;
        else if (first == "INSERT")
            result_.kind = SqlStatementKind::Insert;
        else if (first == "UPDATE")
            result_.kind = SqlStatementKind::Update;
        else if (first == "DELETE")
            result_.kind = SqlStatementKind::Delete;
        else
            Fail("statement " + tokens_[0].text + " is not supported");

        FindTables();
        MarkComparisons();
        if (result_.kind == SqlStatementKind::Insert)
            MarkInsertValues();
        if (result_.kind == SqlStatementKind::Update)
            MarkUpdateValues();
        MarkOrderBy();
        if (result_.kind == SqlStatementKind::Select)
            MarkDerivedColumns();
        if (wantLive_ && result_.kind == SqlStatementKind::Select)
            MarkLive();
        Emit();
        return std::move(result_);
    }

private:
    // ---- tables ---------------------------------------------------------------------

    // A double-quoted text right after FROM, INTO, UPDATE, JOIN or a comma of a FROM list,
    // or before a ".", names a table file.
    void FindTables()
    {
        // A stack with one flag per open parenthesis, telling whether a FROM list is being read at
        // that depth. In FROM "a.db" A, "b.db" B WHERE X IN ("u", "v") the comma before "b.db" is
        // at depth 0 with the flag set, so a table follows; "v" is at depth 1 with the flag clear
        // and stays a text.
        std::vector<bool> fromList(1, false);
        size_t depth = 0;
        for (size_t i = 0; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            if (IsSymbol(t, "(")) {
                ++depth;
                fromList.push_back(false);
                continue;
            }
            if (IsSymbol(t, ")")) {
                if (depth == 0)
                    Fail("unbalanced ')' at position " + std::to_string(t.position + 1));
                --depth;
                fromList.pop_back();
                continue;
            }
            if (t.type == TokenType::Word) {
                std::string w = Upper(t.text);
                if (w == "FROM")
                    fromList[depth] = true;
                else if (w == "WHERE" || w == "GROUP" || w == "ORDER" || w == "HAVING" || w == "UNION" ||
                         w == "EXCEPT" || w == "INTERSECT" || w == "LIMIT" || w == "SET" || w == "VALUES" ||
                         w == "SELECT")
                    fromList[depth] = false;
            }
            if (t.type != TokenType::DqString)
                continue;
            // A path before a "." may come ahead of the FROM that lists it, as in SELECT
            // "a.db".FName FROM "a.db", so it is recognised by the dot and not by tables already
            // seen.
            bool qualifier = i + 1 < tokens_.size() && IsSymbol(tokens_[i + 1], ".");
            bool tablePosition = false;
            if (i > 0) {
                const Token& p = tokens_[i - 1];
                tablePosition = IsWord(p, "FROM") || IsWord(p, "INTO") || IsWord(p, "UPDATE") ||
                                IsWord(p, "JOIN") || (IsSymbol(p, ",") && fromList[depth]);
            }
            if (!tablePosition && !qualifier)
                continue;
            if (i > 0 && IsSymbol(tokens_[i - 1], "."))
                continue;  // a quoted column name after a qualifier
            std::filesystem::path file = tables_.TablePath(t.text);
            std::string name = tables_.SqliteName(file);
            // A qualifier is noted here and gets its SQLite name, but adds nothing to refs_. Each
            // entry of refs_ therefore stands for one place where a table is listed, which
            // MarkLive counts and ColumnAt searches for ambiguous names.
            isTable_.insert(i);
            tableName_[i] = name;
            if (!tablePosition)
                continue;
            TableRef ref{name, {}, &tables_.Columns(name)};
            // A word right after the path, with or without AS, is the alias unless it is a
            // keyword: "Clients.db" C gives C, "Clients.db" WHERE gives none.
            size_t next = i + 1;
            if (next < tokens_.size() && IsWord(tokens_[next], "AS"))
                ++next;
            if (next < tokens_.size() && tokens_[next].type == TokenType::Word && !IsKeyword(tokens_[next]))
                ref.alias = tokens_[next].text;
            refs_.push_back(ref);
            // In DELETE FROM "t" the path is token 2, and a later FROM belongs to a subquery. Only
            // the first target counts. It is kept as an index because refs_ may still grow and
            // move its entries.
            bool target = IsWord(tokens_[i - 1], "INTO") || IsWord(tokens_[i - 1], "UPDATE") ||
                          (result_.kind == SqlStatementKind::Delete && i == 2);
            if (target && result_.table.empty()) {
                result_.table = file;
                targetRef_ = refs_.size() - 1;
            }
        }
        if (depth != 0)
            Fail("unbalanced '('");
        if (result_.kind != SqlStatementKind::Select && result_.table.empty())
            Fail("the table written by " + Upper(tokens_[0].text) + " must be a file path in double quotes");
    }

    // ---- columns --------------------------------------------------------------------

    struct ColumnRef {
        size_t end;  // one past the last token
        const SqlColumn* column;
    };

    const SqlColumn* FindColumn(const TableRef& ref, std::string_view name) const
    {
        for (const SqlColumn& c : *ref.columns)
            if (CompareTextAscii(c.name, name) == 0)
                return &c;
        return nullptr;
    }

    // A column reference starting at i: NAME, QUALIFIER.NAME or "path".NAME, where NAME is
    // a column of exactly one of the statement's tables.
    std::optional<ColumnRef> ColumnAt(size_t i) const
    {
        if (i >= tokens_.size())
            return std::nullopt;
        const Token& t = tokens_[i];
        bool qualified = i + 2 < tokens_.size() && IsSymbol(tokens_[i + 1], ".") &&
                         (tokens_[i + 2].type == TokenType::Word || tokens_[i + 2].type == TokenType::DqString);
        // A path is compared by its SQLite name, a word by alias or SQLite name. When nothing
        // fits, the search ends here and does not fall back to a bare column name, since the
        // qualifier asked for a particular table.
        if (qualified && (t.type == TokenType::Word || isTable_.count(i))) {
            const std::string& columnName = tokens_[i + 2].text;
            for (const TableRef& ref : refs_) {
                bool matches = isTable_.count(i) ? ref.sqliteName == tableName_.at(i)
                                                 : (!ref.alias.empty() && CompareTextAscii(ref.alias, t.text) == 0) ||
                                                       CompareTextAscii(ref.sqliteName, t.text) == 0;
                if (matches)
                    if (const SqlColumn* c = FindColumn(ref, columnName))
                        return ColumnRef{i + 3, c};
            }
            return std::nullopt;
        }
        if (t.type != TokenType::Word || IsKeyword(t))
            return std::nullopt;
        // A word before "(" is a function's name, and one before a "." that got this far is a
        // qualifier without a column name after it, as in A.*.
        if (i + 1 < tokens_.size() && (IsSymbol(tokens_[i + 1], "(") || IsSymbol(tokens_[i + 1], ".")))
            return std::nullopt;
        // The tail of a qualified name that was not found must not be taken for a bare column of
        // some other table.
        if (i > 0 && IsSymbol(tokens_[i - 1], "."))
            return std::nullopt;
        // Goes through all the tables even after a hit, to notice a second one. A table joined
        // with itself has each bare name twice, so such names stay unresolved and their operands
        // are not converted.
        const SqlColumn* found = nullptr;
        for (const TableRef& ref : refs_)
            if (const SqlColumn* c = FindColumn(ref, t.text)) {
                if (found)
                    return std::nullopt;  // ambiguous: SQLite will say so
                found = c;
            }
        if (!found)
            return std::nullopt;
        return ColumnRef{i + 1, found};
    }

    // A literal or parameter standing alone as an operand: its length in tokens, 0 if none.
    size_t SimpleOperandAt(size_t i) const
    {
        if (i >= tokens_.size())
            return 0;
        const Token& t = tokens_[i];
        // Table paths are double-quoted texts too and have to be ruled out before the token's type
        // is looked at.
        if (isTable_.count(i))
            return 0;
        if (t.type == TokenType::DqString || t.type == TokenType::SqString || t.type == TokenType::Param ||
            t.type == TokenType::Number)
            return 1;
        // The tokenizer never makes a negative number: -5 is a symbol and a number, hence the
        // length of 2.
        if (IsSymbol(t, "-") && i + 1 < tokens_.size() && tokens_[i + 1].type == TokenType::Number)
            return 2;
        return 0;
    }

    // An operand followed by something that ends it (so "x = 'a' || FName" is left alone).
    size_t StandaloneOperandAt(size_t i) const
    {
        // The end of the statement, a comma, a closing parenthesis or any word ends the operand,
        // so in X = 'a' AND Y = 'b' both texts qualify. Any other symbol means the text is part of
        // a larger expression, whose value is not the column's.
        size_t n = SimpleOperandAt(i);
        if (n == 0)
            return 0;
        size_t next = i + n;
        if (next < tokens_.size()) {
            const Token& t = tokens_[next];
            if (t.type == TokenType::Symbol && t.text != "," && t.text != ")")
                return 0;
        }
        return n;
    }

    // For every column reference, gives the literals and parameters it is compared with the
    // column's kind, and widens its IS NULL tests. Emit uses the kind to convert quoted texts and
    // to report parameters; numbers are marked as well but written as they stand.
    void MarkComparisons()
    {
        for (size_t i = 0; i < tokens_.size(); ++i) {
            std::optional<ColumnRef> ref = ColumnAt(i);
            if (!ref)
                continue;
            ColumnKind kind = ref->column->kind;
            size_t j = ref->end;
            // operand op column
            if (i >= 2 && IsComparison(tokens_[i - 1])) {
                // The operand left of the operator is one token, or two with a minus sign. In
                // "1.2.2000" <= FDate the text is marked. In 'a' || 'b' = FName the token before
                // 'b' is an operator, so 'b' is only the end of an expression and stays unmarked.
                size_t start = i - 2;
                if (tokens_[start].type == TokenType::Number && start >= 1 && IsSymbol(tokens_[start - 1], "-"))
                    --start;
                bool operandEnds = start + SimpleOperandAt(start) == i - 1;
                bool standsAlone = start == 0 || !(tokens_[start - 1].type == TokenType::Symbol &&
                                                   tokens_[start - 1].text != "(" && tokens_[start - 1].text != ",");
                if (operandEnds && standsAlone)
                    coerce_[start] = kind;
            }
            if (j >= tokens_.size()) {
                i = j - 1;
                continue;
            }
            const Token& op = tokens_[j];
            if (IsComparison(op)) {
                if (StandaloneOperandAt(j + 1)) {
                    coerce_[j + 1] = kind;
                    // Keeps the operator as written, because Emit must find that very text again
                    // when the operand proves to be blank.
                    nullComparison_[j + 1] = op.text;
                }
            } else {
                size_t k = j;
                bool negated = IsWord(tokens_[k], "NOT");
                if (negated)
                    ++k;
                if (k < tokens_.size() && IsWord(tokens_[k], "BETWEEN")) {
                    // The low bound counts only when AND follows it directly. With the column at
                    // token 0 and BETWEEN at 1, the low bound is token 2, AND is 3 and the high
                    // bound 4, which is k + 2 + n for k = 1 and n = 1. A negative low bound has n
                    // = 2 and moves the high one along.
                    if (size_t n = SimpleOperandAt(k + 1); n && k + 1 + n < tokens_.size() &&
                                                           IsWord(tokens_[k + 1 + n], "AND")) {
                        coerce_[k + 1] = kind;
                        if (StandaloneOperandAt(k + 2 + n))
                            coerce_[k + 2 + n] = kind;
                    }
                } else if (k < tokens_.size() && IsWord(tokens_[k], "IN") && k + 1 < tokens_.size() &&
                           IsSymbol(tokens_[k + 1], "(")) {
                    // Takes the items one by one and stops at the first that is not a plain
                    // literal or parameter; a subquery stops it at once at SELECT. Items before
                    // that point keep their mark. The step of n + 1 passes the item and its comma.
                    for (size_t m = k + 2; m < tokens_.size();) {
                        size_t n = SimpleOperandAt(m);
                        if (!n || m + n >= tokens_.size())
                            break;
                        const Token& after = tokens_[m + n];
                        if (!IsSymbol(after, ",") && !IsSymbol(after, ")"))
                            break;
                        coerce_[m] = kind;
                        if (IsSymbol(after, ")"))
                            break;
                        m += n + 1;
                    }
                } else if (!negated && IsWord(op, "IS")) {
                    // A blank Alpha reads as '': IS NULL must find it too.
                    size_t n = j + 1;
                    bool isNot = n < tokens_.size() && IsWord(tokens_[n], "NOT");
                    if (isNot)
                        ++n;
                    if (n < tokens_.size() && IsWord(tokens_[n], "NULL")) {
                        // The column is written out a second time, so a path used as its qualifier
                        // has to go through TokenText to become the SQLite name.
                        std::string column;
                        for (size_t m = i; m < j; ++m)
                            column += TokenText(m);
                        // FName IS NULL becomes (FName IS NULL OR FName = ''), and IS NOT NULL
                        // becomes (FName IS NOT NULL AND FName <> ''). Without the parentheses the
                        // added OR would bind more loosely than an AND beside the test and change
                        // the whole condition.
                        before_[i] += "(";
                        after_[n] += isNot ? " AND " + column + " <> '')" : " OR " + column + " = '')";
                    }
                }
            }
            // The loop's own step then lands right after the reference, so a name of three tokens
            // is not examined again from its middle. The operator and what follows are still
            // visited, and in A.X = B.Y both sides get their turn.
            i = j - 1;
        }
    }

    // INSERT INTO "t" [(c1, c2 ...)] VALUES (v1, v2 ...)[, (...)]: each value is read as
    // its column's value.
    void MarkInsertValues()
    {
        const TableRef& target = refs_[targetRef_];
        // INSERT, INTO and the path are tokens 0 to 2, so the alias, the column list or VALUES
        // begins at 3.
        size_t i = 3;
        while (i < tokens_.size() && tokens_[i].type == TokenType::Word && !IsKeyword(tokens_[i]))
            ++i;  // alias
        std::vector<const SqlColumn*> columns;
        if (i < tokens_.size() && IsSymbol(tokens_[i], "(")) {
            for (++i; i < tokens_.size() && !IsSymbol(tokens_[i], ")"); ++i) {
                if (IsSymbol(tokens_[i], ","))
                    continue;
                const SqlColumn* c = FindColumn(target, tokens_[i].text);
                if (!c)
                    Fail("column " + tokens_[i].text + " is not in the table");
                columns.push_back(c);
            }
            ++i;
        } else {
            // Without a column list the values go to the table's columns in the order the resolver
            // gives them.
            for (const SqlColumn& c : *target.columns)
                columns.push_back(&c);
        }
        if (i >= tokens_.size() || !IsWord(tokens_[i], "VALUES"))
            return;  // INSERT ... SELECT: the table converts what it receives
        ++i;
        // Each turn reads one row in parentheses, so every row of a longer VALUES list is marked
        // and counted by itself.
        while (i < tokens_.size() && IsSymbol(tokens_[i], "(")) {
            size_t column = 0;
            ++i;
            while (i < tokens_.size() && !IsSymbol(tokens_[i], ")")) {
                // Only a value standing alone takes the column's kind; in 'a' || 'b' neither text
                // does. Surplus values have no column to look up, so they are just counted here
                // and refused below.
                size_t n = StandaloneOperandAt(i);
                if (n && column < columns.size())
                    coerce_[i] = columns[column]->kind;
                // Skip the value expression to the comma that ends it.
                int depth = 0;
                // Commas inside parentheses belong to a call: in (SUBSTR('abc', 1, 2), 5) the walk
                // finds two values. At the closing parenthesis of the row i stays where it is,
                // which ends the loop around this one.
                for (; i < tokens_.size(); ++i) {
                    if (IsSymbol(tokens_[i], "("))
                        ++depth;
                    else if (IsSymbol(tokens_[i], ")")) {
                        if (depth == 0)
                            break;
                        --depth;
                    } else if (IsSymbol(tokens_[i], ",") && depth == 0) {
                        ++i;
                        break;
                    }
                }
                ++column;
            }
            // Two columns and VALUES (1) stop here with a message giving both counts.
            if (column != columns.size())
                Fail("INSERT gives " + std::to_string(column) + " values for " + std::to_string(columns.size()) +
                     " columns");
            ++i;
            if (i < tokens_.size() && IsSymbol(tokens_[i], ","))
                ++i;
        }
    }

    // UPDATE "t" SET c = v, ...: each value standing alone is read as its column's value.
    void MarkUpdateValues()
    {
        // Names are looked up in the written table alone. ColumnAt would give up on a name that a
        // subquery's table has as well.
        const TableRef& target = refs_[targetRef_];
        size_t i = 0;
        while (i < tokens_.size() && !IsWord(tokens_[i], "SET"))
            ++i;
        int depth = 0;
        // True only at the start of an assignment, so a later "=" inside a value does not make the
        // word before it a target. In SET A = ROUND(2, 1), B = 3 the comma inside ROUND is at
        // depth 1 and does not set it again; the one before B does.
        bool expectColumn = true;
        for (++i; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            if (IsSymbol(t, "("))
                ++depth;
            else if (IsSymbol(t, ")"))
                --depth;
            // The conditions after WHERE are not assignments; their values were marked by
            // MarkComparisons.
            if (depth == 0 && IsWord(t, "WHERE"))
                break;
            if (depth == 0 && IsSymbol(t, ",")) {
                expectColumn = true;
                continue;
            }
            if (expectColumn && depth == 0 && t.type == TokenType::Word && i + 1 < tokens_.size() &&
                IsSymbol(tokens_[i + 1], "=")) {
                expectColumn = false;
                const SqlColumn* c = FindColumn(target, t.text);
                if (!c)
                    Fail("column " + t.text + " is not in the table");
                // The value must be followed by the end, a comma or WHERE. In SET FSum = 2 + FSum
                // the 2 is only part of an expression and is left alone.
                size_t n = SimpleOperandAt(i + 2);
                if (n && (i + 2 + n == tokens_.size() || IsSymbol(tokens_[i + 2 + n], ",") ||
                          IsWord(tokens_[i + 2 + n], "WHERE")))
                    coerce_[i + 2] = c->kind;
                ++i;
            }
        }
    }

    // Every ORDER BY term sorts text in code page 1251 order.
    void MarkOrderBy()
    {
        // Looks at every ORDER BY in the statement, those of subqueries included, and closes each
        // of its terms through endTerm.
        for (size_t i = 0; i + 1 < tokens_.size(); ++i) {
            if (!IsWord(tokens_[i], "ORDER") || !IsWord(tokens_[i + 1], "BY"))
                continue;
            int depth = 0;
            bool hasCollate = false;
            size_t j = i + 2;
            // Adds the collation after the term's last token unless the term already has one, then
            // clears the flag for the next term.
            auto endTerm = [&](size_t last) {
                if (!hasCollate)
                    after_[last] += std::string(" COLLATE ") + Cp1251CollationName;
                hasCollate = false;
            };
            for (; j < tokens_.size(); ++j) {
                const Token& t = tokens_[j];
                if (IsSymbol(t, "(")) {
                    ++depth;
                } else if (IsSymbol(t, ")")) {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (depth == 0) {
                    if (IsWord(t, "COLLATE")) {
                        hasCollate = true;
                    } else if (IsSymbol(t, ",")) {
                        endTerm(j - 1);
                    } else if (IsWord(t, "ASC") || IsWord(t, "DESC")) {
                        // SQLite wants COLLATE before ASC or DESC, so the term is closed at the
                        // token before the direction. FName DESC, FDate gets the collation after
                        // FName and after FDate; the flag set next keeps the comma from adding a
                        // second one behind DESC.
                        endTerm(j - 1);
                        hasCollate = true;  // the term's collation is placed
                    } else if (IsWord(t, "LIMIT") || IsWord(t, "UNION")) {
                        break;
                    }
                }
            }
            // The last term has no comma to close it. The test keeps an ORDER BY with nothing
            // after it from putting a collation behind BY.
            if (j > i + 2)
                endTerm(j - 1);
            i = j;
        }
    }

    // MIN(column) and MAX(column) in the select list keep the column's kind. Only where no
    // "*" makes the positions uncertain.
    void MarkDerivedColumns()
    {
        // Token 0 is SELECT. The items are numbered from 0 as the result's columns are: SELECT
        // FName, MAX(FDate) FROM ... records position 1 with the column FDate.
        size_t i = 1;
        if (i < tokens_.size() && (IsWord(tokens_[i], "DISTINCT") || IsWord(tokens_[i], "ALL")))
            ++i;
        size_t item = 0;
        size_t itemStart = i;
        int depth = 0;
        for (; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            // A star opening an item or following a "." stands for a number of columns not counted
            // here, so later positions would be wrong; those recorded before it still hold. The
            // star of COUNT(*) is at depth 1 and the one in 2 * FSum is inside an item, so neither
            // stops the walk.
            if (IsSymbol(t, "*") && depth == 0 && (i == itemStart || IsSymbol(tokens_[i - 1], ".")))
                return;
            if (IsSymbol(t, "("))
                ++depth;
            else if (IsSymbol(t, ")"))
                --depth;
            bool endOfItem = depth == 0 && (IsSymbol(t, ",") || IsWord(t, "FROM"));
            if (!endOfItem)
                continue;
            const Token& first = tokens_[itemStart];
            std::string function = Upper(first.text);
            if (first.type == TokenType::Word && (function == "MIN" || function == "MAX") &&
                itemStart + 1 < i && IsSymbol(tokens_[itemStart + 1], "(")) {
                // The column must be followed directly by the closing parenthesis: MAX(FSum + 1)
                // is a computed value and is not recorded.
                std::optional<ColumnRef> ref = ColumnAt(itemStart + 2);
                if (ref && ref->end < i && IsSymbol(tokens_[ref->end], ")"))
                    result_.derivedColumns.push_back({item, *ref->column});
            }
            if (IsWord(t, "FROM"))
                return;
            ++item;
            itemStart = i + 1;
        }
    }

    // A live SELECT reads one table, without DISTINCT, grouping, aggregates or UNION; its
    // rows then carry the record id as one more column.
    void MarkLive()
    {
        // A join or a subquery with its own FROM adds an entry, and then one record id could not
        // stand for the row. Paths used as qualifiers are not in refs_ and do no harm here.
        if (refs_.size() != 1)
            return;
        // 0 can mean "not found" because token 0 is SELECT. Only a FROM outside parentheses
        // counts, and the first one wins.
        size_t from = 0;
        int depth = 0;
        for (size_t i = 0; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            if (IsSymbol(t, "("))
                ++depth;
            else if (IsSymbol(t, ")"))
                --depth;
            if (IsWord(t, "DISTINCT") || IsWord(t, "GROUP") || IsWord(t, "UNION") || IsWord(t, "HAVING"))
                return;
            // These names count only before a parenthesis, so a column called Count does not keep
            // the query from being live.
            if (t.type == TokenType::Word && i + 1 < tokens_.size() && IsSymbol(tokens_[i + 1], "(")) {
                std::string w = Upper(t.text);
                if (w == "COUNT" || w == "SUM" || w == "AVG" || w == "MIN" || w == "MAX" || w == "TOTAL")
                    return;
            }
            if (t.type == TokenType::DqString && isTable_.count(i) && depth != 0)
                return;  // a subquery
            if (depth == 0 && from == 0 && IsWord(t, "FROM"))
                from = i;
        }
        if (from == 0)
            return;
        const TableRef& ref = refs_[0];
        // Once a table has an alias SQLite knows it by that name only, so the alias must be used
        // when there is one.
        std::string qualifier = ref.alias.empty() ? QuoteIdentifier(ref.sqliteName) : ref.alias;
        // Placed after the last item of the select list, so the statement's own columns keep their
        // positions and the record id comes last: SELECT FName FROM "Clients.db" C becomes SELECT
        // FName, C.rowid FROM and so on.
        after_[from - 1] += ", " + qualifier + ".rowid";
        // TableRef does not keep the path, so it is resolved again from a token that bears the
        // same SQLite name.
        for (const auto& [index, name] : tableName_)
            if (name == ref.sqliteName)
                result_.table = tables_.TablePath(tokens_[index].text);
        result_.live = true;
    }

    // ---- output ---------------------------------------------------------------------

    std::string PlainText(const Token& t) const
    {
        switch (t.type) {
        case TokenType::Word:
        case TokenType::Number:
        case TokenType::Symbol:
            return t.text;
        case TokenType::SqString:
            return SqlLiteral(t.text);
        // SQLite would take a double-quoted text for an identifier first, so a text of this
        // dialect has to be written as a literal.
        case TokenType::DqString:
            return SqlLiteral(t.text);
        case TokenType::Param:
            return ":" + t.text;
        }
        return t.text;
    }

    // A token as SQLite reads it, parameters and coerced literals aside.
    std::string TokenText(size_t i) const
    {
        // What a double-quoted text becomes depends on its place: a table path gives the quoted
        // SQLite name, a text after a "." a quoted column name, and any other a text literal. The
        // path test comes first because FindTables has already settled those tokens.
        const Token& t = tokens_[i];
        if (isTable_.count(i))
            return QuoteIdentifier(tableName_.at(i));
        if (i > 0 && IsSymbol(tokens_[i - 1], ".") && t.type == TokenType::DqString)
            return QuoteIdentifier(t.text);
        return PlainText(t);
    }

    // Joins the tokens with the marks of the earlier passes into result_.sql. The comments and
    // line breaks of the source were dropped by the tokenizer and do not come back.
    void Emit()
    {
        std::string sql;
        for (size_t i = 0; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            std::string text;
            if (t.type == TokenType::Param) {
                // Every occurrence gets its own number and entry, even when the name repeats,
                // because each may meet another kind of column: FDate >= :D AND FName = :D gives
                // ?1 with FDate's kind and ?2 with FName's. Whoever binds the values must fill
                // both.
                result_.params.push_back({t.text, coerce_[i].value_or(ColumnKind::Unknown)});
                text = "?" + std::to_string(result_.params.size());
            } else if (coerce_[i] && (t.type == TokenType::DqString || t.type == TokenType::SqString)) {
                SqlValue value = ToComparableValue(t.text, *coerce_[i]);
                text = SqlLiteral(value);
                // "FNumber = """ asks for a blank number.
                if (IsNull(value) && nullComparison_.count(i)) {
                    const std::string& op = nullComparison_.at(i);
                    if (op == "=" || op == "<>" || op == "!=") {
                        // The operator was emitted already: replace it in place.
                        sql.erase(sql.rfind(op));
                        while (!sql.empty() && sql.back() == ' ')
                            sql.pop_back();
                        text = op == "=" ? "IS NULL" : "IS NOT NULL";
                    }
                }
            } else {
                text = TokenText(i);
            }
            // Tokens are kept apart by a blank except around a ".", which joins a qualifier to its
            // column. The blank also keeps two minus signs in a row from turning into a comment.
            if (!sql.empty() && !(IsSymbol(t, ".") || (i > 0 && IsSymbol(tokens_[i - 1], "."))))
                sql += ' ';
            sql += before_[i] + text + after_[i];
        }
        result_.sql = std::move(sql);
    }

    // ---- CREATE, ALTER, DROP ---------------------------------------------------------

    size_t pos_ = 0;

    // Takes one token and steps past it; a statement that ends too early is refused with the name
    // of what was wanted. The reference stays good, since the tokens do not change after
    // construction.
    const Token& Next(const char* what)
    {
        if (pos_ >= tokens_.size())
            Fail(std::string("the statement ends where ") + what + " was expected");
        return tokens_[pos_++];
    }

    // Takes a token that has to be there and throws on any other. The word is given in capitals,
    // as IsWord needs it.
    void Expect(std::string_view upperWordOrSymbol)
    {
        const Token& t = Next(std::string(upperWordOrSymbol).c_str());
        if (!(IsWord(t, upperWordOrSymbol) || IsSymbol(t, upperWordOrSymbol)))
            Fail("'" + std::string(upperWordOrSymbol) + "' expected at position " + std::to_string(t.position + 1) +
                 " instead of '" + t.text + "'");
    }

    // For optional parts: moves on only when the token fits, otherwise leaves it for the next
    // reader.
    bool Accept(std::string_view upperWordOrSymbol)
    {
        if (pos_ < tokens_.size() &&
            (IsWord(tokens_[pos_], upperWordOrSymbol) || IsSymbol(tokens_[pos_], upperWordOrSymbol))) {
            ++pos_;
            return true;
        }
        return false;
    }

    // A bare word will do as well: DROP TABLE Clients leads to Clients.db, as ResolveTablePath
    // adds the extension. Clients.db without quotes is three tokens, so reading stops after the
    // first and the "." is refused by what comes next.
    std::filesystem::path TablePath()
    {
        const Token& t = Next("the table's path");
        if (t.type != TokenType::DqString && t.type != TokenType::SqString && t.type != TokenType::Word)
            Fail("a table path in double quotes expected at position " + std::to_string(t.position + 1));
        return ResolveTablePath(t.text);
    }

    std::string ColumnName()
    {
        const Token& t = Next("a column name");
        if (t.type != TokenType::Word && t.type != TokenType::DqString)
            Fail("a column name expected at position " + std::to_string(t.position + 1));
        return t.text;
    }

    // At most six digits are let through, so stoi cannot overflow an int. "2.5" and "1e3" are
    // single number tokens and are refused for the character that is not a digit.
    int Number()
    {
        const Token& t = Next("a number");
        if (t.type != TokenType::Number || t.text.find_first_not_of("0123456789") != std::string::npos ||
            t.text.size() > 6)
            Fail("a whole number expected at position " + std::to_string(t.position + 1));
        return std::stoi(t.text);
    }

    // Reads a name and a type, with the length a text column must have. Other kinds leave the size
    // at its default.
    SqlColumn ColumnDefinition()
    {
        SqlColumn column;
        column.name = ColumnName();
        const Token& type = Next("a column type");
        std::string name = Upper(type.text);
        if (type.type != TokenType::Word)
            Fail("a column type expected at position " + std::to_string(type.position + 1));
        if (name == "CHAR" || name == "CHARACTER" || name == "VARCHAR" || name == "ALPHA") {
            column.kind = ColumnKind::Alpha;
            Expect("(");
            column.size = Number();
            Expect(")");
            if (column.size < 1 || column.size > 255)
                Fail("column " + column.name + ": a text column holds 1 to 255 characters");
        } else if (name == "NUMERIC" || name == "DECIMAL") {
            // A number with a scale is a Number column: the engine's float class.
            column.kind = ColumnKind::Number;
            // Precision and scale are read for their form only: NUMERIC(10, 2) and plain NUMERIC
            // give the same column.
            if (Accept("(")) {
                Number();
                if (Accept(","))
                    Number();
                Expect(")");
            }
        } else {
            static const std::map<std::string, ColumnKind> simple = {
                {"SMALLINT", ColumnKind::Short},  {"INTEGER", ColumnKind::Long},      {"INT", ColumnKind::Long},
                {"AUTOINC", ColumnKind::AutoInc}, {"FLOAT", ColumnKind::Number},      {"DOUBLE", ColumnKind::Number},
                {"MONEY", ColumnKind::Money},     {"BOOLEAN", ColumnKind::Logical},   {"DATE", ColumnKind::Date},
                {"TIME", ColumnKind::Time},       {"TIMESTAMP", ColumnKind::Timestamp}};
            auto found = simple.find(name);
            if (found == simple.end())
                Fail("column " + column.name + ": type " + type.text + " is not supported");
            column.kind = found->second;
            // The second word is optional; left unread, it would make the caller fail where it
            // looks for a comma or a parenthesis.
            if (name == "DOUBLE")
                Accept("PRECISION");
        }
        return column;
    }

    // Refuses leftovers, so DROP TABLE "a.db" CASCADE fails and the extra word is not silently
    // ignored.
    void ExpectEnd()
    {
        if (pos_ < tokens_.size())
            Fail("unexpected '" + tokens_[pos_].text + "' at position " + std::to_string(tokens_[pos_].position + 1));
    }

    // Reads the statement from left to right instead of marking tokens, and leaves result_.sql
    // empty: the caller gets the kind, the path and the column lists. Reading starts at token 1
    // because Run has already looked at the verb.
    LocalSqlStatement Ddl(const std::string& verb)
    {
        pos_ = 1;
        Expect("TABLE");
        result_.table = TablePath();
        if (verb == "DROP") {
            result_.kind = SqlStatementKind::DropTable;
        } else if (verb == "CREATE") {
            result_.kind = SqlStatementKind::CreateTable;
            Expect("(");
            do {
                // Asked before a column is read, since PRIMARY is not in the keyword list and
                // would pass as a column's name, with KEY failing as its type.
                if (pos_ < tokens_.size() && IsWord(tokens_[pos_], "PRIMARY"))
                    Fail("keyed tables are not created; make the table without PRIMARY KEY");
                result_.columns.push_back(ColumnDefinition());
            } while (Accept(","));
            Expect(")");
        } else {
            result_.kind = SqlStatementKind::AlterTable;
            // ADD and DROP may be mixed, separated by commas. They are gathered in two lists, so
            // the order between an added and a dropped column is not kept.
            do {
                if (Accept("ADD")) {
                    Accept("COLUMN");
                    result_.columns.push_back(ColumnDefinition());
                } else if (Accept("DROP")) {
                    Accept("COLUMN");
                    result_.droppedColumns.push_back(ColumnName());
                } else {
                    Fail("ADD or DROP expected in ALTER TABLE");
                }
            } while (Accept(","));
        }
        ExpectEnd();
        // Compared in capitals, so Name and NAME are the same column. For ALTER TABLE this covers
        // the added columns among themselves, not those the table already has.
        std::set<std::string> names;
        for (const SqlColumn& c : result_.columns)
            if (!names.insert(Upper(c.name)).second)
                Fail("column " + c.name + " is named twice");
        if (result_.kind == SqlStatementKind::CreateTable && result_.columns.empty())
            Fail("a table needs at least one column");
        return std::move(result_);
    }

    std::vector<Token> tokens_;
    SqlTableResolver& tables_;
    bool wantLive_;
    // Text that Emit puts directly before and after the token of the same index. Passes append to
    // it, so several can add to one token.
    std::vector<std::string> before_;
    std::vector<std::string> after_;
    // The column kind by which a value is read, set at the operand's first token; empty means the
    // token is written as it stands.
    std::vector<std::optional<ColumnKind>> coerce_;
    std::map<size_t, std::string> nullComparison_;  // operand index -> the operator before it
    // Indexes of the tokens that are table paths, in a FROM list or as qualifiers. tableName_ has
    // an entry for exactly these.
    std::set<size_t> isTable_;
    std::map<size_t, std::string> tableName_;
    std::vector<TableRef> refs_;
    // Index in refs_ of the table the statement writes. It means something only once FindTables
    // has found a target, which it insists on for INSERT, UPDATE and DELETE.
    size_t targetRef_ = 0;
    LocalSqlStatement result_;
};

}  // namespace

// Inner quotes are doubled, so a"b becomes "a""b" and a quote in a name cannot end the identifier
// early.
std::string QuoteIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::filesystem::path ResolveTablePath(std::string_view stored)
{
    std::string text = Trim(stored);
    if (text.empty())
        throw EDatabaseError("Invalid SQL: an empty table path");
    // The name part decides whether an extension is there (not a dot in a folder name).
    size_t slash = text.find_last_of("\\/:");
    // In data.old\Clients only Clients is examined, so ".db" is added in spite of the dot in the
    // folder; Clients.dbf stays as it is. The view points into text and must not be used once text
    // has grown.
    std::string_view name = slash == std::string::npos ? std::string_view(text) : std::string_view(text).substr(slash + 1);
    if (name.find('.') == std::string_view::npos)
        text += ".db";
    return ResolveStoredPath(text);
}

// Follows the same rule as CREATE, ALTER and DROP, so a stored name leads to the same file in both
// kinds of statement.
std::filesystem::path SqlTableResolver::TablePath(std::string_view stored)
{
    return ResolveTablePath(stored);
}

// The text is cut up completely before the Translator starts, so an unterminated text or a second
// statement is refused before the resolver is asked for a table. The live flag matters for SELECT
// only.
LocalSqlStatement TranslateLocalSql(std::string_view text, SqlTableResolver& tables, bool live)
{
    return Translator(Tokenize(text), tables, live).Run();
}
