#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/sql/DB.h"

// The SQL lines of a query, kept as the original's string list.
class TSqlLines {
public:
    void Clear();
    void Add(std::string_view line);
    // Lines joined by line breaks.
    std::string Text() const;
    void SetText(std::string_view text);
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_.at(static_cast<size_t>(index)); }
    // Grows with every change, so the query knows when to read its parameters again.
    uint64_t Version() const { return version_; }

private:
    std::vector<std::string> lines_;
    uint64_t version_ = 0;
};

// A query in the original's local SQL (see LocalSql.h). Open runs a SELECT (again when SQL
// changed since, as the original closed a query whose SQL changed) and reads its whole
// result, so RecordCount is known and other statements may run while it is walked; ExecSQL
// runs the other statements. With RequestLive set before Open, a SELECT over one table
// without DISTINCT, grouping or aggregates gives an editable result: Edit and Post write the
// row back to its table record, which must still hold what was read (else EDatabaseError).
// Open, ExecSQL, Post and each row a unidirectional query reads wait for tables another
// workplace holds one table lock's wait at most, however many tables they name
// (TOperationWaits).
class TQuery : public TDataSet {
public:
    TQuery();
    ~TQuery() override;

    TSqlLines SQL;
    bool RequestLive = false;
    // Set before Open: the rows are read one by one as Next reaches them, and only the
    // current one is held, so a large result costs no memory and stopping early saves the
    // rest. Only First and Next walk it; RecordCount is the number of rows reached so far.
    // It cannot be live; writes may run meanwhile, and it keeps to the rows it found on Open.
    bool UniDirectional = false;

    // The parameters named in SQL (":name"); a name used twice is one parameter, and its
    // value goes to every place it is used.
    int ParamCount();
    TParam& Params(int index);
    // Throws EDatabaseError when SQL names no such parameter.
    TParam& ParamByName(std::string_view name);

    void Open();
    void Close();
    void ExecSQL();
    // Rows inserted, changed or deleted by the last ExecSQL.
    int RowsAffected() const { return rowsAffected_; }

    int RecordCount() const override;
    std::string DisplayName() const override;

protected:
    const SqlValue& RecordValue(size_t record, size_t field) const override;
    bool FetchRecord() override;
    void PostRecord(std::vector<SqlValue>& values, bool inserting) override;

private:
    struct Result;
    void ReadParams();
    std::vector<SqlValue> ParamValues();

    std::vector<std::unique_ptr<TParam>> params_;
    uint64_t paramsVersion_ = ~uint64_t{0};
    uint64_t openedVersion_ = 0;
    std::unique_ptr<Result> result_;
    int rowsAffected_ = 0;
};
