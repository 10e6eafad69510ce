#pragma once

// What the rule editors share: a table read for a change of several rows, a change of
// several tables written as one (every table or none, the user told when it fails), and the
// check of a name typed for a rule table.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "office/rotation/TableChanges.h"

class TRuleTable : public TTableChange {
public:
    // The table of that catalogue number.
    explicit TRuleTable(int table);

    size_t Count() const { return Snapshot().RecordCount(); }
    std::string Text(size_t id, const char* field) const;
    int64_t Int(size_t id, const char* field) const;
    paradox::Record Row(size_t id) const { return Snapshot().GetRecord(id); }
    // A blank row of the table.
    paradox::Record NewRow() const { return paradox::Record(Width()); }
    void Set(paradox::Record& row, const char* field, const std::string& text) const;
    void Set(paradox::Record& row, const char* field, int64_t value) const;
    void SetBool(paradox::Record& row, const char* field, bool value) const;
    // Ids of the rows for which the test holds, in table order.
    std::vector<size_t> Where(const std::function<bool(size_t)>& test) const;
};

// Writes the tables' changes as one. False, after an error message naming what failed, when
// any table refused: every table then holds what it held before.
bool CommitRuleChange(const std::vector<TTableChange*>& changes);
// Tests stop a change here: called before each table's statement is committed.
extern std::function<void(size_t)> RuleChangeFault;

// Empty when the typed name can be stored in a column of `maxChars` characters and is none
// of the reserved names (letter case ignored); else the message that refuses it.
std::string RuleNameProblem(const std::string& name, size_t maxChars,
                            std::initializer_list<const char*> reserved = {});
// Shows the problem of a name as an error; true when the name is fine.
bool CheckRuleName(const std::string& name, size_t maxChars, std::initializer_list<const char*> reserved = {});

// A typed name as the editors take it: one pair of surrounding double quotes removed, trimmed.
std::string TypedName(const std::string& answer);
void RuleError(const std::string& text);
void RuleWarning(const std::string& text);
bool RuleConfirm(const std::string& text);
