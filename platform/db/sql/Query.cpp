/*
 * Runs SQL text through the current session and presents the result as the records of a dataset.
 * Every change of the text raises a version number, which tells when the parameters must be read
 * again and whether an open result still belongs to the text. Open binds the parameters and keeps
 * either the whole result in memory or, for a unidirectional query, a cursor and its current row.
 * Reading, fetching and posting all work on that stored result. Database errors from running,
 * fetching or posting are thrown again with the query's name in front.
 */
#include "platform/db/sql/Query.h"

#include <cctype>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/OperationWaits.h"
#include "platform/db/sql/ParadoxVtab.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/rtl/Text.h"

// ---- SQL lines ----------------------------------------------------------------------------

void TSqlLines::Clear()
{
    lines_.clear();
    // Whoever caches something made from the lines compares this number, so every method that
    // changes them must raise it.
    ++version_;
}

void TSqlLines::Add(std::string_view line)
{
    lines_.emplace_back(line);
    ++version_;
}

std::string TSqlLines::Text() const
{
    // Every line ends with a newline, the last one too. SetText adds no empty line for a final
    // newline, so the text can go through both and give the same lines.
    std::string text;
    for (const std::string& line : lines_)
        text += line + "\n";
    return text;
}

void TSqlLines::SetText(std::string_view text)
{
    // Splits at newlines and drops one carriage return before each: "a\r\n\r\nb" gives "a", "" and
    // "b". An empty text leaves no lines.
    lines_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines_.emplace_back(line);
        start = end + 1;
    }
    ++version_;
}

// ---- query ----------------------------------------------------------------------------------

struct TQuery::Result {
    // For a live query this also holds the table path and the record number of each row, which
    // PostRecord needs.
    SqlResult data;
    // A unidirectional query: its cursor, the current row (data.rows[0]) and the rows reached.
    std::unique_ptr<SqlCursor> cursor;
    // Counts from one, so the current record's index is reached - 1; zero means that the cursor
    // had no row.
    size_t reached = 0;
};

// Constructor and destructor are defined here because destroying result_ needs the full Result
// type, which only this file has.
TQuery::TQuery() = default;
TQuery::~TQuery() = default;

std::string TQuery::DisplayName() const
{
    // Lines are joined only until the text has 60 characters, so a long statement is not gathered
    // whole. The last line added may be long itself, hence the cut at 120.
    std::string text = Trim(SQL.Count() ? SQL[0] : std::string());
    for (int i = 1; i < SQL.Count() && CharCount(text) < 60; ++i)
        text += " " + Trim(SQL[i]);
    return "Query \"" + CharLeft(text, 120) + "\"";
}

// The names after ":" outside quoted texts, each once, in order of appearance.
void TQuery::ReadParams()
{
    // Costs nothing while the text is unchanged, so every method that touches the parameters can
    // call this first.
    if (paramsVersion_ == SQL.Version())
        return;
    std::string text = SQL.Text();
    // The new list is built beside the old one, which is still needed for the values it holds.
    std::vector<std::unique_ptr<TParam>> params;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            // A doubled quote inside a text closes it and opens it again at once, so 'it''s :x'
            // gives no parameter.
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ':' && i + 1 < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_' ||
                    static_cast<unsigned char>(text[i + 1]) >= 0x80)) {
            // Bytes from 0x80 up count as part of the name, so names in UTF-8 letters work. For
            // ":id)" the name is "id", and the scan goes on at the bracket.
            size_t end = i + 1;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' ||
                                         text[end] == '$' || static_cast<unsigned char>(text[end]) >= 0x80))
                ++end;
            std::string name = text.substr(i + 1, end - i - 1);
            bool known = false;
            for (const auto& p : params)
                known = known || SameText(p->Name(), name);
            if (!known) {
                auto param = std::make_unique<TParam>(name);
                // A parameter keeps its value when the text around it changes.
                for (const auto& old : params_)
                    if (SameText(old->Name(), name))
                        *param = *old;
                params.push_back(std::move(param));
            }
            // The loop adds one, which lands on the first character after the name.
            i = end - 1;
        }
    }
    // Destroys the old parameters, so a reference got from Params or ParamByName must not be used
    // after the SQL has changed and the parameters were read again.
    params_ = std::move(params);
    paramsVersion_ = SQL.Version();
}

int TQuery::ParamCount()
{
    ReadParams();
    return static_cast<int>(params_.size());
}

TParam& TQuery::Params(int index)
{
    ReadParams();
    if (index < 0 || index >= static_cast<int>(params_.size()))
        throw EDatabaseError(DisplayName() + ": parameter index " + std::to_string(index) + " out of range");
    return *params_[static_cast<size_t>(index)];
}

TParam& TQuery::ParamByName(std::string_view name)
{
    ReadParams();
    for (auto& param : params_)
        if (SameText(param->Name(), name))
            return *param;
    throw EDatabaseError(DisplayName() + ": parameter '" + std::string(name) + "' not found");
}

namespace {

// Values for the statement's parameter occurrences, each read for the column it meets.
std::vector<SqlValue> BindValues(const LocalSqlStatement& statement, const std::vector<std::unique_ptr<TParam>>& params,
                                 const std::string& queryName)
{
    std::vector<SqlValue> values;
    // Gives one value per occurrence, in the order of the statement's slots, not one per name. A
    // parameter used twice, against a date column and a text column, is converted twice, each time
    // for its own target.
    for (const SqlParamSlot& slot : statement.params) {
        const TParam* found = nullptr;
        for (const auto& p : params)
            if (SameText(p->Name(), slot.name))
                found = p.get();
        // A parameter that was never given a value is an error here; it is not passed on as NULL.
        if (!found || !found->Bound())
            throw EDatabaseError(queryName + ": no value for parameter '" + slot.name + "'");
        values.push_back(found->ValueFor(slot.target));
    }
    return values;
}

}  // namespace

void TQuery::Open()
{
    // Changing the SQL closes the query, as in the original.
    if (Active() && openedVersion_ == SQL.Version())
        return;
    // Reached with an open query only when its SQL has changed. New parameter values alone do not
    // count as a change: the caller must Close first to run the query with them.
    Close();
    ReadParams();
    SqlSession& session = SqlSession::Current();
    try {
        auto result = std::make_unique<Result>();
        // The session calls this with the translated statement, because the kind of statement and
        // the columns its parameters meet are known only then.
        auto bind = [&](const LocalSqlStatement& statement) {
            if (statement.kind != SqlStatementKind::Select)
                throw EDatabaseError("Open needs a SELECT; use ExecSQL for other statements");
            return BindValues(statement, params_, DisplayName());
        };
        if (UniDirectional) {
            if (RequestLive)
                throw EDatabaseError("a unidirectional query cannot be live");
            result->cursor = session.Open(SQL.Text(), false, bind);
            result->data.columns = result->cursor->Columns();
            // The first row is read at once, so an opened query has a current record. When there
            // is none, rows stays empty and reached stays zero.
            if (!result->cursor->Eof()) {
                result->cursor->ReadRow(result->data.rows.emplace_back());
                result->reached = 1;
            }
        } else {
            result->data = session.Run(SQL.Text(), RequestLive, bind);
        }
        // Stored only after everything above succeeded, so a failed Open leaves the query closed.
        result_ = std::move(result);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(DisplayName() + ": " + e.message(), e);
    }
    std::vector<TFieldDef> defs;
    std::vector<ColumnKind> kinds;
    std::vector<int> sizes;
    for (const SqlResultColumn& column : result_->data.columns) {
        defs.push_back(MakeFieldDef(column.name, column.kind, column.size));
        kinds.push_back(column.kind);
        sizes.push_back(column.size);
    }
    SetColumns(defs, kinds, sizes);
    SetState(TDataSetState::dsBrowse);
    // Ties the result to this text; the next Open compares it to decide whether the result can
    // stay.
    openedVersion_ = SQL.Version();
    First();
}

void TQuery::Close()
{
    result_.reset();
    ClearColumns();
}

void TQuery::ExecSQL()
{
    // An open result is dropped even if the statement then fails. In that case rowsAffected_ keeps
    // its earlier value, since it is assigned only after a successful run.
    Close();
    ReadParams();
    SqlSession& session = SqlSession::Current();
    try {
        rowsAffected_ = session
                            .Run(SQL.Text(), false,
                                 [&](const LocalSqlStatement& statement) {
                                     return BindValues(statement, params_, DisplayName());
                                 })
                            .rowsAffected;
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(DisplayName() + ": " + e.message(), e);
    }
}

int TQuery::RecordCount() const
{
    if (!result_)
        return 0;
    // With a cursor this is the number of rows reached so far, not the size of the result: one
    // after Open, two after the first successful FetchRecord.
    return static_cast<int>(result_->cursor ? result_->reached : result_->data.rows.size());
}

const SqlValue& TQuery::RecordValue(size_t record, size_t field) const
{
    if (result_->cursor) {
        // After two fetches reached is 3 and only record 2 can be read. The returned reference
        // points into the single row buffer, which the next FetchRecord overwrites.
        if (record + 1 != result_->reached)
            throw EDatabaseError(DisplayName() + ": a unidirectional query holds its current row only");
        return result_->data.rows.front().at(field);
    }
    return result_->data.rows.at(record).at(field);
}

bool TQuery::FetchRecord()
{
    // A result held in memory has nothing more to fetch. The end test also covers an empty cursor,
    // so rows has its one row whenever the code below fills it.
    if (!result_ || !result_->cursor || result_->cursor->Eof())
        return false;
    const TOperationWaits waits;
    try {
        result_->cursor->Next();
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(DisplayName() + ": " + e.message(), e);
    }
    // At the end neither the row nor reached is touched, so the last record stays readable.
    if (result_->cursor->Eof())
        return false;
    result_->cursor->ReadRow(result_->data.rows.front());
    ++result_->reached;
    return true;
}

// Writes an edited row back to its table record. The record must still hold what the query
// read (another user may have changed or removed it since); it is found again by its values
// when the table moved under the query.
void TQuery::PostRecord(std::vector<SqlValue>& values, bool inserting)
{
    SqlResult& data = result_->data;
    // Only changes to existing rows of a live result can be posted; inserts are refused even then.
    if (inserting || data.liveTable.empty())
        throw EDatabaseError(DisplayName() + ": the result cannot be modified (set RequestLive before Open)");
    size_t row = Position();
    std::vector<SqlValue>& original = data.rows.at(row);
    const TOperationWaits waits;
    try {
        paradox::ParadoxTable& table = SqlSession::Current().Table(data.liveTable);
        // Maps each result column to its table field. A column without an origin, such as a
        // computed one, has no field, and is neither compared nor written.
        std::vector<std::optional<size_t>> fieldOf;
        for (const SqlResultColumn& column : data.columns)
            fieldOf.push_back(column.origin.empty() ? std::nullopt : table.FindField(column.origin));

        paradox::WriteStatement write(table);
        const paradox::TableSnapshot& base = write.Base();
        // Compares only the fields that the query selected. A change by another user in some other
        // field does not stop the post, and that field's new value is kept.
        auto holdsOriginal = [&](size_t id) {
            for (size_t c = 0; c < fieldOf.size(); ++c) {
                if (!fieldOf[c])
                    continue;
                bool same = FromEngineValue(base.Get(id, *fieldOf[c]), data.columns[c].kind) == original[c];
                if (!same)
                    return false;
            }
            return true;
        };
        size_t count = base.RecordCount();
        // The remembered record number is tried first. If that record is gone or holds other
        // values, the whole table is searched, with count standing for "not found".
        auto id = static_cast<size_t>(data.recordIds.at(row));
        if (id >= count || !holdsOriginal(id)) {
            id = count;
            for (size_t r = 0; r < count && id == count; ++r)
                if (holdsOriginal(r))
                    id = r;
            if (id == count)
                throw EDatabaseError("the record was changed or deleted by another user");
        }
        // Starts from the record as the table holds it now and replaces only the selected fields,
        // so the others are written back unchanged.
        paradox::Record record = base.GetRecord(id);
        for (size_t c = 0; c < fieldOf.size(); ++c) {
            if (!fieldOf[c])
                continue;
            record[*fieldOf[c]] = ToEngineValue(values[c], data.columns[c].kind);
        }
        write.Update(id, record);
        write.Commit();
        // Remembers where the record was found, so the next post of this row tries that number
        // first.
        data.recordIds[row] = static_cast<int64_t>(id);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(DisplayName() + ": " + data.liveTable.string() + ": " + e.message(),
                             e);
    } catch (const std::exception& e) {
        throw EDatabaseError(DisplayName() + ": " + e.what(), e);
    }
    // Done only after the commit: the row now holds what the table holds, and the next post
    // compares against it. After a failure the old values remain.
    original = values;
}
