/*
 * Gives the rule editors access to a table's columns by name, a commit that covers several tables
 * at once, and the messages shown to the user. An editor reads rows from the snapshot held by a
 * TRuleTable, fills records through Set, and hands the changed tables to CommitRuleChange. Typed
 * names are checked beforehand by RuleNameProblem, and both refused names and failed commits are
 * reported through RuleError.
 */
#include "office/rotation/RuleTables.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

std::function<void(size_t)> RuleChangeFault;

TRuleTable::TRuleTable(int table) : TTableChange(GetTablePath(table)) {}

std::string TRuleTable::Text(size_t id, const char* field) const { return Snapshot().Get(id, Field(field)).asText(); }

int64_t TRuleTable::Int(size_t id, const char* field) const { return Snapshot().Get(id, Field(field)).asInteger(); }

void TRuleTable::Set(paradox::Record& row, const char* field, const std::string& text) const
{
    row[Field(field)] = paradox::Value::Text(text);
}

void TRuleTable::Set(paradox::Record& row, const char* field, int64_t value) const
{
    row[Field(field)] = paradox::Value::Integer(value);
}

void TRuleTable::SetBool(paradox::Record& row, const char* field, bool value) const
{
    row[Field(field)] = paradox::Value::Bool(value);
}

std::vector<size_t> TRuleTable::Where(const std::function<bool(size_t)>& test) const
{
    std::vector<size_t> ids;
    for (size_t id = 0; id < Count(); ++id)
        if (test(id))
            ids.push_back(id);
    return ids;
}

bool CommitRuleChange(const std::vector<TTableChange*>& changes)
{
    // The user is told here, so a caller that gets false has no message of its own to show.
    try {
        CommitTableChanges(changes, RuleChangeFault);
        return true;
    } catch (const std::exception& error) {
        // A table another workplace holds is named in words, as the error report names it.
        RuleError("Изменение не записано, таблицы остались без изменений:\r" + FailureText(error));
        return false;
    }
}

std::string RuleNameProblem(const std::string& name, size_t maxChars, std::initializer_list<const char*> reserved)
{
    const std::string stored = Utf8ToCp1251(name);
    // A character the code page lacks comes back as '?', so differing counts reveal it: "Music ♪"
    // has none typed but one stored, while "Что?" has one on both sides and passes.
    if (!IsValidUtf8(name) ||
        std::count(stored.begin(), stored.end(), '?') != std::count(name.begin(), name.end(), '?'))
        return "Название " + name + " содержит знаки, которые нельзя записать в базу";
    // The limit is in characters, not UTF-8 bytes, where a Cyrillic letter takes two.
    if (CharCount(name) > maxChars)
        return "Название " + name + " длиннее " + std::to_string(maxChars) + " знаков";
    for (const char* word : reserved)
        if (SameText(name, word))
            return "Название " + name + " зарезервировано программой";
    return {};
}

bool CheckRuleName(const std::string& name, size_t maxChars, std::initializer_list<const char*> reserved)
{
    const std::string problem = RuleNameProblem(name, maxChars, reserved);
    if (!problem.empty())
        RuleError(problem);
    return problem.empty();
}

// Trimming comes last, so spaces inside the quotes go too.
std::string TypedName(const std::string& answer) { return Trim(Unquote(answer)); }

void RuleError(const std::string& text) { DataBaseMessage(text, mtError, mbOKOnly); }

void RuleWarning(const std::string& text) { DataBaseMessage(text, mtWarning, mbOKOnly); }

bool RuleConfirm(const std::string& text) { return DataBaseMessage(text, mtConfirmation, mbYesNo) == mrYes; }
