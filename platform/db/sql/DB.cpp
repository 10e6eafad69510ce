/*
 * Gives typed access to the fields of a data set, moves and searches through its records, edits
 * them, and holds typed query parameters. A TField keeps no value of its own: it reads through
 * CurrentValue and writes through WriteValue of its owner, which choose between the edit buffer
 * and the stored record by the data set's state. Edit or StartInsert fills the buffer, field
 * setters change it, and Post hands it to PostRecord, while Cancel drops it. Moving and Locate
 * post a pending edit first. Dates and times pass between TDateTime and the SQL model on the way.
 */
#include "platform/db/sql/DB.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"

namespace {

// Cuts at semicolons and commas, trims each piece and drops empty ones: "Name; Hour;" gives "Name"
// and "Hour". The loop ends because the last piece sets start to one past the size.
std::vector<std::string> SplitFieldNames(std::string_view names)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find_first_of(";,", start);
        if (end == std::string_view::npos)
            end = names.size();
        std::string name = Trim(names.substr(start, end - start));
        if (!name.empty())
            result.push_back(name);
        start = end + 1;
    }
    return result;
}

bool IsDateKind(ColumnKind kind)
{
    return kind == ColumnKind::Date || kind == ColumnKind::Time || kind == ColumnKind::Timestamp;
}

// A TDateTime in the SQL model of a column of that kind.
SqlValue FromDateTime(TDateTime value, ColumnKind kind)
{
    switch (kind) {
    // The day, or the milliseconds of the day, as a value written into such a column.
    case ColumnKind::Date:
    case ColumnKind::Time: return ToComparableValue(value, kind);
    case ColumnKind::Alpha:
        // The whole-day test comes first, so 0 is shown as a date and not as midnight. 0.5 is
        // shown as a time, 1.5 as both.
        return value == std::trunc(value) ? DateToStr(value) : std::fabs(value) < 1 ? TimeToStr(value)
                                                                                      : DateTimeToStr(value);
    // Other kinds get the TDateTime as a plain double.
    default: return value;
    }
}

}  // namespace

// ---- field definitions ----------------------------------------------------------------

int TFieldDefs::IndexOf(std::string_view name) const
{
    for (size_t i = 0; i < defs_.size(); ++i)
        if (SameText(defs_[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const
{
    int index = IndexOf(name);
    return index < 0 ? nullptr : &defs_[static_cast<size_t>(index)];
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later; until it is listed, such a kind comes out as ftUnknown.
TFieldType FieldTypeOf(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Alpha: return TFieldType::ftString;
    case ColumnKind::Short: return TFieldType::ftSmallint;
    case ColumnKind::Long: return TFieldType::ftInteger;
    case ColumnKind::AutoInc: return TFieldType::ftAutoInc;
    case ColumnKind::Number: return TFieldType::ftFloat;
    case ColumnKind::Money: return TFieldType::ftCurrency;
    case ColumnKind::Bcd: return TFieldType::ftBCD;
    case ColumnKind::Logical: return TFieldType::ftBoolean;
    case ColumnKind::Date: return TFieldType::ftDate;
    case ColumnKind::Time: return TFieldType::ftTime;
    case ColumnKind::Timestamp: return TFieldType::ftDateTime;
    case ColumnKind::Memo: return TFieldType::ftMemo;
    case ColumnKind::Blob: return TFieldType::ftBlob;
    case ColumnKind::Bytes: return TFieldType::ftBytes;
    case ColumnKind::Unknown: break;
    }
    return TFieldType::ftUnknown;
}

// Size is kept just for Alpha and Bytes, the kinds with a declared length. DataSize of Alpha is
// one more than Size, so a size of 10 gives 11. Kinds that fall to the default keep what TFieldDef
// starts with.
TFieldDef MakeFieldDef(std::string name, ColumnKind kind, int size)
{
    TFieldDef def;
    def.Name = std::move(name);
    def.DataType = FieldTypeOf(kind);
    switch (kind) {
    case ColumnKind::Alpha:
        def.Size = size;
        def.DataSize = size + 1;
        break;
    case ColumnKind::Bytes:
        def.Size = size;
        def.DataSize = size;
        break;
    case ColumnKind::Short:
    case ColumnKind::Logical: def.DataSize = 2; break;
    case ColumnKind::Long:
    case ColumnKind::AutoInc:
    case ColumnKind::Date:
    case ColumnKind::Time: def.DataSize = 4; break;
    case ColumnKind::Number:
    case ColumnKind::Money:
    case ColumnKind::Timestamp: def.DataSize = 8; break;
    case ColumnKind::Bcd: def.DataSize = 34; break;
    default: break;
    }
    return def;
}

// ---- fields ---------------------------------------------------------------------------

TField::TField(TDataSet& owner, size_t index, std::string name, ColumnKind kind, int size)
    : owner_(owner), index_(index), name_(std::move(name)), kind_(kind), size_(size)
{
}

SqlValue TField::Value() const { return owner_.CurrentValue(index_); }

// Empty text counts as null too. StartInsert fills text columns with empty strings, so an
// untouched text field of a new record reads as null here.
bool TField::IsNull() const
{
    const SqlValue& v = owner_.CurrentValue(index_);
    // The :: is needed: inside the class the plain name would find this method and not the free
    // function.
    if (::IsNull(v))
        return true;
    const auto* text = std::get_if<std::string>(&v);
    return text && text->empty();
}

// A value held as text is returned as it is, whatever the column's kind. Kind matters only for
// numbers: a Logical 1 becomes "True", and dates and times are formatted through AsDateTime.
std::string TField::AsString() const
{
    const SqlValue& v = owner_.CurrentValue(index_);
    if (::IsNull(v))
        return {};
    if (const auto* text = std::get_if<std::string>(&v))
        return *text;
    switch (kind_) {
    case ColumnKind::Logical: return AsBoolean() ? "True" : "False";
    case ColumnKind::Date: return DateToStr(AsDateTime());
    case ColumnKind::Time: return TimeToStr(AsDateTime());
    case ColumnKind::Timestamp: return DateTimeToStr(AsDateTime());
    default: break;
    }
    if (const auto* i = std::get_if<int64_t>(&v))
        return IntToStr(*i);
    // Null, text and int64_t are ruled out by now, so a double is what remains.
    return FloatToStr(std::get<double>(v));
}

// For text the view points straight into the value the data set holds, so it must not outlive a
// change of that value. For the rest it points into shown_, which the next such call on this field
// overwrites.
std::string_view TField::AsStringView() const
{
    if (const auto* text = std::get_if<std::string>(&owner_.CurrentValue(index_)))
        return *text;
    shown_ = AsString();
    return shown_;
}

int64_t TField::AsLargeInt() const
{
    const SqlValue& v = owner_.CurrentValue(index_);
    if (::IsNull(v))
        return 0;
    if (const auto* i = std::get_if<int64_t>(&v))
        return *i;
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (const auto* d = std::get_if<double>(&v))
        return std::llround(*d);
    const std::string& text = std::get<std::string>(v);
    // Blank text reads as 0, like null, and does not reach the parser, whose failure would become
    // an error.
    if (Trim(text).empty())
        return 0;
    try {
        return StrToInt64(text);
    } catch (const Exception& e) {
        throw EDatabaseError("Field " + name_ + " of " + owner_.DisplayName() + ": " + e.message());
    }
}

// The range is checked on the 64-bit value before the cast, so a number too large raises an error
// naming the field and is not cut short.
int TField::AsInteger() const
{
    int64_t value = AsLargeInt();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EDatabaseError("Field " + name_ + " of " + owner_.DisplayName() + ": " + IntToStr(value) +
                             " does not fit an Integer");
    return static_cast<int>(value);
}

double TField::AsFloat() const
{
    // Date kinds go through AsDateTime so that a time comes back as a fraction of a day and not as
    // its stored milliseconds.
    if (IsDateKind(kind_))
        return AsDateTime();
    const SqlValue& v = owner_.CurrentValue(index_);
    if (::IsNull(v))
        return 0;
    if (const auto* i = std::get_if<int64_t>(&v))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    const std::string& text = std::get<std::string>(v);
    if (Trim(text).empty())
        return 0;
    double result = 0;
    if (!TryStrToFloat(text, result))
        throw EDatabaseError("Field " + name_ + " of " + owner_.DisplayName() + ": '" + text +
                             "' is not a valid floating point value");
    return result;
}

TDateTime TField::AsDateTime() const
{
    const SqlValue& v = owner_.CurrentValue(index_);
    if (::IsNull(v))
        return 0;
    // An integer in a Time column is milliseconds of the day, elsewhere a count of days. The cast
    // comes before the division to keep the fraction: 21600000 ms gives 0.25, which is 06:00.
    if (const auto* i = std::get_if<int64_t>(&v))
        return kind_ == ColumnKind::Time ? static_cast<double>(*i) / MSecsPerDay : static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    const std::string& text = std::get<std::string>(v);
    if (Trim(text).empty())
        return 0;
    double stamp = 0;
    int64_t ms = 0;
    // Text is tried as a timestamp first and as a time only if that fails; a time gives just the
    // fraction of a day.
    if (ParseSqlTimestamp(text, stamp))
        return stamp;
    if (ParseSqlTime(text, ms))
        return static_cast<double>(ms) / MSecsPerDay;
    throw EDatabaseError("Field " + name_ + " of " + owner_.DisplayName() + ": '" + text +
                         "' is not a valid date and time");
}

bool TField::AsBoolean() const
{
    const SqlValue& v = owner_.CurrentValue(index_);
    if (::IsNull(v))
        return false;
    if (const auto* i = std::get_if<int64_t>(&v))
        return *i != 0;
    if (const auto* d = std::get_if<double>(&v))
        return *d != 0;
    // Only text gets this far. The conversion to Logical decides which words count as true or
    // false; if it yields neither a number nor null, the text is reported as invalid.
    SqlValue flag = ToComparableValue(v, ColumnKind::Logical);
    if (const auto* i = std::get_if<int64_t>(&flag))
        return *i != 0;
    if (::IsNull(flag))
        return false;
    throw EDatabaseError("Field " + name_ + " of " + owner_.DisplayName() + ": '" + std::get<std::string>(v) +
                         "' is not a valid Boolean value");
}

// The value is converted to the column's kind and size before anything is written, so a value that
// does not fit leaves the edit buffer as it was. An Unknown column takes the value unconverted.
// WriteValue then refuses it if the data set is not being edited.
void TField::SetValue(const SqlValue& value)
{
    SqlValue stored;
    try {
        stored = kind_ == ColumnKind::Unknown ? value : ToColumnValue(value, kind_, size_);
    } catch (const Exception& e) {
        throw EDatabaseError("Field " + name_ + " of " + owner_.DisplayName() + ": " + e.message());
    }
    owner_.WriteValue(index_, std::move(stored));
}

void TField::SetAsString(std::string_view value) { SetValue(std::string(value)); }
void TField::SetAsInteger(int64_t value) { SetValue(value); }

void TField::SetAsFloat(double value)
{
    // The counterpart of AsFloat: for a date kind the number is a TDateTime and has to be brought
    // into the column's own form.
    if (IsDateKind(kind_))
        SetAsDateTime(value);
    else
        SetValue(value);
}

void TField::SetAsDateTime(TDateTime value) { SetValue(FromDateTime(value, kind_)); }

void TField::SetAsBoolean(bool value)
{
    // Text columns get the same words that AsString gives for a Logical one; other kinds get 1 or
    // 0.
    if (kind_ == ColumnKind::Alpha)
        SetValue(std::string(value ? "True" : "False"));
    else
        SetValue(static_cast<int64_t>(value));
}

void TField::Clear() { SetValue(SqlValue{}); }

TLocateOptions::TLocateOptions(std::initializer_list<TLocateOption> options)
{
    for (TLocateOption option : options) {
        if (option == TLocateOption::loCaseInsensitive)
            caseInsensitive = true;
        else
            partialKey = true;
    }
}

// ---- data sets --------------------------------------------------------------------------

TDataSet::~TDataSet() = default;

void TDataSet::CheckActive() const
{
    if (state_ == TDataSetState::dsInactive)
        throw EDatabaseError(DisplayName() + ": cannot perform this operation on a closed dataset");
}

// Stricter than CheckActive: it also refuses while an edit or insert is pending, and does not post
// it. The operation's name goes into the message.
void TDataSet::CheckBrowse(const char* operation)
{
    CheckActive();
    if (state_ != TDataSetState::dsBrowse)
        throw EDatabaseError(DisplayName() + ": " + operation + " while a record is being edited; Post or Cancel first");
}

// Acts only on an empty data set, where both ends are true at once. Otherwise the flags stay as
// the caller set them.
void TDataSet::UpdateBounds()
{
    int count = RecordCount();
    if (count == 0) {
        eof_ = bof_ = true;
        position_ = 0;
    }
}

// A record past the end is pulled back to the last one: with 5 records, 9 becomes 4. Both end
// flags are cleared unless the data set is empty, so callers that want one set must do so
// afterwards.
void TDataSet::SetPosition(size_t record)
{
    int count = RecordCount();
    position_ = count == 0 ? 0 : std::min(record, static_cast<size_t>(count - 1));
    eof_ = bof_ = count == 0;
}

void TDataSet::First()
{
    // Saves a pending edit before the cursor leaves the record, and throws on a closed data set.
    // If the save fails, the cursor does not move.
    Post();
    BeforeLocate();
    SetPosition(0);
    bof_ = true;
    UpdateBounds();
}

void TDataSet::Last()
{
    Post();
    BeforeLocate();
    int count = RecordCount();
    SetPosition(count == 0 ? 0 : static_cast<size_t>(count - 1));
    eof_ = true;
}

void TDataSet::Next()
{
    Post();
    bof_ = false;
    // FetchRecord is asked only when the records counted so far are used up. If it has none, the
    // cursor stays on the last record and only eof_ changes: with 3 records, a Next from position
    // 2 remains at 2. A loop therefore has to test eof after Next.
    if (static_cast<int>(position_) + 1 < RecordCount() || FetchRecord())
        ++position_;
    else
        eof_ = true;
    // On an empty data set this puts back the bof_ cleared above.
    UpdateBounds();
}

void TDataSet::Prior()
{
    Post();
    eof_ = false;
    // As with Next, the cursor stays on the first record when there is nothing before it, and bof_
    // tells that the step failed.
    if (position_ > 0 && RecordCount() > 0)
        --position_;
    else
        bof_ = true;
    UpdateBounds();
}

// Counts from 1, while position_ counts from 0; a closed or empty data set gives 0.
int TDataSet::RecNo() const
{
    return state_ == TDataSetState::dsInactive || RecordCount() == 0 ? 0 : static_cast<int>(position_) + 1;
}

TField& TDataSet::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(DisplayName() + ": field index " + std::to_string(index) + " out of range");
    return *fields_[static_cast<size_t>(index)];
}

// Returns null when there is no such field. The data set owns the result, and SetColumns and
// ClearColumns destroy it, so the pointer must not be kept across them.
TField* TDataSet::FindField(std::string_view name)
{
    for (auto& field : fields_)
        if (SameText(field->FieldName(), name))
            return field.get();
    return nullptr;
}

// The fallback serves for a missing field as well as a null one; empty text is null by
// TField::IsNull, so it gives the fallback too.
std::string TDataSet::StringOr(std::string_view name, const std::string& fallback)
{
    TField* field = FindField(name);
    return field && !field->IsNull() ? field->AsString() : fallback;
}

int TDataSet::IntegerOr(std::string_view name, int fallback)
{
    TField* field = FindField(name);
    return field && !field->IsNull() ? field->AsInteger() : fallback;
}

bool TDataSet::BooleanOr(std::string_view name, bool fallback)
{
    TField* field = FindField(name);
    return field && !field->IsNull() ? field->AsBoolean() : fallback;
}

TField& TDataSet::FieldByName(std::string_view name)
{
    if (TField* field = FindField(name))
        return *field;
    throw EDatabaseError(DisplayName() + ": field '" + std::string(name) + "' not found");
}

// While editing, the buffer hides the stored record. Since a reference is returned, a closed or
// empty data set needs the static blank to refer to.
const SqlValue& TDataSet::CurrentValue(size_t field) const
{
    static const SqlValue blank;
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return buffer_.at(field);
    if (state_ == TDataSetState::dsInactive || RecordCount() == 0)
        return blank;
    return RecordValue(position_, field);
}

// Changes the buffer alone; the record sees the value when Post runs.
void TDataSet::WriteValue(size_t field, SqlValue value)
{
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError(DisplayName() + ": dataset not in edit or insert mode");
    buffer_.at(field) = std::move(value);
}

// The three lists run in parallel, and kinds and sizes must be at least as long as defs. Field
// objects from an earlier call are destroyed.
void TDataSet::SetColumns(const std::vector<TFieldDef>& defs, const std::vector<ColumnKind>& kinds,
                          const std::vector<int>& sizes)
{
    fields_.clear();
    for (size_t i = 0; i < defs.size(); ++i)
        fields_.push_back(std::make_unique<TField>(*this, i, defs[i].Name, kinds[i], sizes[i]));
    kinds_ = kinds;
    fieldDefs_.Assign(defs);
}

// Puts the data set into its closed state. A pending edit is dropped without being posted.
void TDataSet::ClearColumns()
{
    fields_.clear();
    kinds_.clear();
    fieldDefs_.Assign({});
    buffer_.clear();
    state_ = TDataSetState::dsInactive;
    position_ = 0;
    eof_ = bof_ = true;
}

void TDataSet::Edit()
{
    CheckActive();
    // A second Edit must not reload the buffer, or the changes made so far would be lost.
    if (state_ != TDataSetState::dsBrowse)
        return;
    // As in the original: editing an empty data set starts a new record.
    if (RecordCount() == 0) {
        StartInsert();
        return;
    }
    buffer_.clear();
    // The whole record is copied, so fields that are not changed go back to PostRecord with their
    // old values.
    for (size_t i = 0; i < fields_.size(); ++i)
        buffer_.push_back(RecordValue(position_, i));
    state_ = TDataSetState::dsEdit;
}

void TDataSet::StartInsert()
{
    // A record still being edited is saved first, because its buffer is about to be reused.
    Post();
    buffer_.assign(fields_.size(), SqlValue{});
    for (size_t i = 0; i < fields_.size(); ++i)
        if (IsTextKind(kinds_[i]))
            buffer_[i] = std::string();
    state_ = TDataSetState::dsInsert;
}

void TDataSet::Post()
{
    CheckActive();
    if (state_ == TDataSetState::dsBrowse)
        return;
    // State and buffer are reset only after this returns. If it throws, the edit is still open
    // with its values, and the caller can correct them or Cancel.
    PostRecord(buffer_, state_ == TDataSetState::dsInsert);
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
}

void TDataSet::Cancel()
{
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
        state_ = TDataSetState::dsBrowse;
        buffer_.clear();
    }
}

// Scans from the first record and stops at the first one where all the keys match. If none does,
// the cursor stays where it was, though a pending edit has been posted by then.
bool TDataSet::Locate(std::string_view keyFields, const std::vector<SqlValue>& keyValues, TLocateOptions options)
{
    Post();
    std::vector<std::string> names = SplitFieldNames(keyFields);
    if (names.empty() || names.size() != keyValues.size())
        throw EDatabaseError(DisplayName() + ": Locate needs one value for each of the fields '" +
                             std::string(keyFields) + "'");
    std::vector<size_t> indexes;
    std::vector<SqlValue> wanted;
    for (size_t k = 0; k < names.size(); ++k) {
        TField& field = FieldByName(names[k]);
        indexes.push_back(static_cast<size_t>(field.Index()));
        const SqlValue& given = keyValues[k];
        SqlValue value = ToComparableValue(given, kinds_[indexes.back()]);
        // Field objects give dates and times as TDateTime; compare in the SQL model.
        if (const auto* d = std::get_if<double>(&given); d && IsDateKind(kinds_[indexes.back()]))
            value = FromDateTime(*d, kinds_[indexes.back()]);
        // The wanted text is put in upper case once here; the record's text follows at each
        // comparison.
        if (const auto* text = std::get_if<std::string>(&value); text && IsTextKind(kinds_[indexes.back()]) &&
                                                               options.caseInsensitive)
            value = AnsiUpperCase(*text);
        wanted.push_back(std::move(value));
    }
    BeforeLocate();
    int count = RecordCount();
    for (int r = 0; r < count; ++r) {
        bool match = true;
        for (size_t k = 0; k < indexes.size() && match; ++k) {
            const SqlValue& have = RecordValue(static_cast<size_t>(r), indexes[k]);
            const SqlValue& want = wanted[k];
            const auto* haveText = std::get_if<std::string>(&have);
            const auto* wantText = std::get_if<std::string>(&want);
            if (haveText && wantText) {
                std::string compared = options.caseInsensitive ? AnsiUpperCase(*haveText) : *haveText;
                // With partialKey the record's text only has to begin with the wanted one: "Sm"
                // finds "Smith". This holds for every text key, not just the last, and an empty
                // wanted text matches any text.
                match = options.partialKey ? compared.compare(0, wantText->size(), *wantText) == 0
                                           : compared == *wantText;
            } else if (::IsNull(want)) {
                // Looking for null also finds empty text, in line with TField::IsNull.
                match = ::IsNull(have) || (haveText && haveText->empty());
            } else if (::IsNull(have) || haveText || wantText) {
                match = false;
            } else {
                auto number = [](const SqlValue& v) {
                    const auto* i = std::get_if<int64_t>(&v);
                    return i ? static_cast<double>(*i) : std::get<double>(v);
                };
                // Both sides are compared as double, so an integer 5 matches a stored 5.0.
                match = number(have) == number(want);
            }
        }
        if (match) {
            SetPosition(static_cast<size_t>(r));
            return true;
        }
    }
    return false;
}

// ---- parameters ---------------------------------------------------------------------------

void TParam::SetAsString(std::string_view value)
{
    type_ = TFieldType::ftString;
    value_ = std::string(value);
    bound_ = true;
}

void TParam::SetAsInteger(int64_t value)
{
    type_ = TFieldType::ftInteger;
    value_ = value;
    bound_ = true;
}

void TParam::SetAsFloat(double value)
{
    type_ = TFieldType::ftFloat;
    value_ = value;
    bound_ = true;
}

void TParam::SetAsBoolean(bool value)
{
    type_ = TFieldType::ftBoolean;
    // Kept as 1 or 0, the integer form that AsBoolean reads.
    value_ = static_cast<int64_t>(value);
    bound_ = true;
}

void TParam::SetAsDateTime(TDateTime value)
{
    // The three dated setters store the same double and differ in type_ alone, which ValueFor uses
    // when the target column is not known.
    type_ = TFieldType::ftDateTime;
    value_ = value;
    bound_ = true;
}

void TParam::SetAsDate(TDateTime value)
{
    type_ = TFieldType::ftDate;
    value_ = value;
    bound_ = true;
}

void TParam::SetAsTime(TDateTime value)
{
    type_ = TFieldType::ftTime;
    value_ = value;
    bound_ = true;
}

void TParam::Clear()
{
    // Emplacing the empty alternative rather than assigning a temporary variant keeps GCC 12
    // from a false "maybe uninitialized" warning inside std::variant in optimised builds.
    value_.emplace<std::monostate>();
    // Null counts as a bound value. type_ keeps what an earlier setter gave it.
    bound_ = true;
}

// Gives the value in the form of the column it is meant for. A known target decides over the
// parameter's own type: a date and time meant for a Date column gives just the day.
SqlValue TParam::ValueFor(ColumnKind target) const
{
    bool dated = type_ == TFieldType::ftDateTime || type_ == TFieldType::ftDate || type_ == TFieldType::ftTime;
    // The type alone is not enough: after Clear it may still be a dated one while the value is
    // null, and std::get would throw.
    if (dated && std::holds_alternative<double>(value_)) {
        TDateTime value = std::get<double>(value_);
        if (target != ColumnKind::Unknown)
            return FromDateTime(value, target);
        // With no target known, the setter used decides: a date or a time is converted to its
        // column form, a full date and time stays a double.
        if (type_ == TFieldType::ftDate)
            return FromDateTime(value, ColumnKind::Date);
        if (type_ == TFieldType::ftTime)
            return FromDateTime(value, ColumnKind::Time);
        return value;
    }
    // No conversion for an Alpha target: a parameter set to the integer 5 is passed on as an
    // integer, not as text.
    if (target == ColumnKind::Unknown || target == ColumnKind::Alpha)
        return value_;
    return ToComparableValue(value_, target);
}
