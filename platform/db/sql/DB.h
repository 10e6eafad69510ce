#pragma once

// The data-access shapes the system's code uses: fields, field definitions, parameters
// and the walking part shared by queries and tables. Values follow the model of
// SqlValue.h; the field objects give dates and times as TDateTime.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/sql/SqlValue.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

// A database operation failed; the message names the table and what failed.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// The field classes the original engine reported.
enum class TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
    ftTime, ftDateTime, ftBytes, ftAutoInc, ftBlob, ftMemo, ftFmtMemo, ftGraphic
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// One column as the table holds it. `Size` is the declared length of a string (0 for fixed
// types); `DataSize` is the bytes the original engine reported for it: a string's length + 1,
// 2 for Smallint and Boolean, 4 for Integer, AutoInc, Date and Time, 8 for the floats and
// DateTime.
struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
    int DataSize = 0;
};

class TFieldDefs {
public:
    int Count() const { return static_cast<int>(defs_.size()); }
    const TFieldDef& Items(int index) const { return defs_.at(static_cast<size_t>(index)); }
    const TFieldDef& operator[](int index) const { return Items(index); }
    // -1 when there is no field of that name (letter case ignored).
    int IndexOf(std::string_view name) const;
    const TFieldDef* Find(std::string_view name) const;

    // Filled by the data sets.
    void Assign(std::vector<TFieldDef> defs) { defs_ = std::move(defs); }
    auto begin() const { return defs_.begin(); }
    auto end() const { return defs_.end(); }

private:
    std::vector<TFieldDef> defs_;
};

TFieldType FieldTypeOf(ColumnKind kind);
TFieldDef MakeFieldDef(std::string name, ColumnKind kind, int size);

class TDataSet;

// A field of the current record. Reading a blank gives "", 0, 0.0, false or TDateTime 0;
// writing needs the data set in Edit or Insert state and converts the value to the
// column's kind (an EDatabaseError names the field when it cannot).
class TField {
public:
    TField(TDataSet& owner, size_t index, std::string name, ColumnKind kind, int size);

    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return FieldTypeOf(kind_); }
    int Size() const { return IsTextKind(kind_) ? size_ : 0; }
    int Index() const { return static_cast<int>(index_); }
    ColumnKind Kind() const { return kind_; }

    // Blank. A blank string counts as Null, as in the original engine.
    bool IsNull() const;
    std::string AsString() const;
    // What AsString gives, without a copy where the value is a text: valid until the data
    // set moves or changes, or this field is read again.
    std::string_view AsStringView() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;  // Date, Time and DateTime fields: the TDateTime
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // The value in the SQL model.
    SqlValue Value() const;

    void SetAsString(std::string_view value);
    void SetAsInteger(int64_t value);
    void SetAsFloat(double value);
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);
    void SetValue(const SqlValue& value);
    void Clear();

private:
    TDataSet& owner_;
    size_t index_;
    std::string name_;
    ColumnKind kind_;
    int size_;
    mutable std::string shown_;  // AsStringView's text of a value that is not one
};

enum class TLocateOption { loCaseInsensitive, loPartialKey };
struct TLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
    TLocateOptions() = default;
    TLocateOptions(std::initializer_list<TLocateOption> options);
};

// What queries and tables share: the current record, its fields, walking and the edit
// buffer. Records are numbered 0 .. RecordCount()-1 in the data set's order.
class TDataSet {
public:
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    bool Active() const { return state_ != TDataSetState::dsInactive; }
    TDataSetState State() const { return state_; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return RecordCount() == 0; }
    virtual int RecordCount() const = 0;
    // 1-based number of the current record, 0 when there is none.
    int RecNo() const;

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index);
    // Throws EDatabaseError naming the data set when there is no such field.
    TField& FieldByName(std::string_view name);
    // nullptr when there is no such field (letter case ignored).
    TField* FindField(std::string_view name);
    // A field that older tables may lack: its value, or the fallback where the field is
    // missing or null.
    std::string StringOr(std::string_view name, const std::string& fallback = {});
    int IntegerOr(std::string_view name, int fallback = 0);
    bool BooleanOr(std::string_view name, bool fallback = false);
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }

    // Posts a record being edited, then moves to the first record whose fields (names separated by
    // ";") hold the values; false (and the position unchanged) when there is none.
    bool Locate(std::string_view keyFields, const std::vector<SqlValue>& keyValues,
                TLocateOptions options = {});

    // Editing an empty data set starts a new record, as in the original.
    void Edit();
    void Post();
    void Cancel();

    // Name for messages: the table file or the query's first line.
    virtual std::string DisplayName() const = 0;

protected:
    TDataSet() = default;

    // The current record's value of a field (the edit buffer while editing).
    friend class TField;
    const SqlValue& CurrentValue(size_t field) const;
    void WriteValue(size_t field, SqlValue value);

    // For the subclasses: the columns and rows they show.
    void SetColumns(const std::vector<TFieldDef>& defs, const std::vector<ColumnKind>& kinds,
                    const std::vector<int>& sizes);
    void ClearColumns();
    void SetState(TDataSetState state) { state_ = state; }
    size_t Position() const { return position_; }
    void SetPosition(size_t record);
    std::vector<SqlValue>& EditBuffer() { return buffer_; }
    void StartInsert();

    virtual const SqlValue& RecordValue(size_t record, size_t field) const = 0;
    // A data set that reads its records as it walks reads the next one after the last it
    // has; true when there was one (RecordCount has grown by it).
    virtual bool FetchRecord() { return false; }
    // Writes the edit buffer (Edit or Insert state) to where the record lives.
    virtual void PostRecord(std::vector<SqlValue>& values, bool inserting) = 0;
    // A chance to read the table again before a search from the top.
    virtual void BeforeLocate() {}
    void CheckActive() const;
    void CheckBrowse(const char* operation);

private:
    void UpdateBounds();

    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<ColumnKind> kinds_;
    TFieldDefs fieldDefs_;
    TDataSetState state_ = TDataSetState::dsInactive;
    size_t position_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    std::vector<SqlValue> buffer_;
};

// A named parameter of a query (the original's typed parameters).
class TParam {
public:
    explicit TParam(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    TFieldType DataType() const { return type_; }
    bool IsNull() const { return !bound_ || ::IsNull(value_); }
    bool Bound() const { return bound_; }
    const SqlValue& Value() const { return value_; }

    void SetAsString(std::string_view value);
    void SetAsInteger(int64_t value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(TDateTime value);
    void SetAsDate(TDateTime value);
    void SetAsTime(TDateTime value);
    void Clear();

    // The value as SQL takes it where it meets a column of kind `target` (Unknown: none).
    SqlValue ValueFor(ColumnKind target) const;

private:
    std::string name_;
    TFieldType type_ = TFieldType::ftUnknown;
    SqlValue value_;
    bool bound_ = false;
};
