/*
 * Shows the song base as two lists of field values that narrow a list of songs, with commands to
 * find, play, add, edit and delete them. A choice in the first list refills the second, and that
 * in turn reads the songs again through ShowSong. TBrowserSongLoader counts, reads a first screen
 * of cards, then the rest in steps run by a zero-interval timer, so code that needs the whole list
 * calls CompleteSongList first. Row i of the song list shows card i of the global LibrarySongList,
 * and updating_ keeps the signal handlers quiet while code changes the widgets.
 */
#include "office/library/FrOrg.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/AddGroups.h"
#include "office/library/F_FindDBLSNG.h"
#include "office/library/F_SmallPlayer.h"
#include "office/library/FrOrgCommands.h"
#include "office/library/Fr_Org_Delete.h"
#include "office/library/LibraryColors.h"
#include "office/library/LibraryTables.h"
#include "office/library/SongEdStyle.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/HugePages.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/WholeCaption.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMTDate.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/StationCodes.h"

namespace fs = std::filesystem;

// Card i belongs to row i of the song list. During a load it holds just the first screen, and when
// it is empty the list may still show one row without a card, so a row number must be checked
// against this size before it is used.
std::vector<TSongCard> LibrarySongList;
// 1 sorts by play length and 2 by last use; CompareSongs takes other values as title order, and
// Init turns them into 0.
int SongSortMode = 0;
bool HideSecondList = false;
// Pairs of a song's path and an hour of the working day. One path may stand here several times,
// and LastUseText lists the hour of each entry.
std::vector<std::pair<std::string, int>> WorkingListIndex;

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
std::string S(const QString& text) { return text.toStdString(); }

// These roles carry from the items to BrowserRowDelegate what a row shows besides its text. A role
// left unset is simply not drawn: no side text, no square, no mark.
constexpr int RightTextRole = Qt::UserRole;
constexpr int SquareColourRole = Qt::UserRole + 1;
constexpr int WorkingDayRole = Qt::UserRole + 2;
constexpr int AutoMixMarkRole = Qt::UserRole + 3;

bool IsDateCode(int code) { return code == sfDateAdded || code == sfDateMark; }
// Dates and years are listed newest first, other fields in rising order.
bool DescendingCode(int code) { return IsDateCode(code) || code == sfReleaseYear; }

// A column name cannot be a bound parameter, so it is joined into the statement text; values go
// through Bind instead.
std::string Column(int code)
{
    std::string name;
    SongFieldName(code, name);
    return name;
}

// " WHERE col = :name" (or IS NULL for a blank date or year) with the parameter bound later.
std::string Condition(const TBrowserFilter& filter, const std::string& name)
{
    const std::string column = Column(filter.Code);
    // In SQL a comparison with NULL is not true even for NULL itself, so a blank value needs its
    // own test, and that test has no parameter.
    if (filter.Value.Null)
        return column + " IS NULL";
    return column + " = :" + name;
}

// Must mirror Condition: a null value put no parameter into the statement, so there is nothing to
// set. Otherwise the type follows the field, with dates and years taken from Number and the rest
// from Text.
void Bind(TQuery& query, const TBrowserFilter& filter, const std::string& name)
{
    if (filter.Value.Null)
        return;
    TParam& param = query.ParamByName(name);
    if (IsDateCode(filter.Code))
        param.SetAsDateTime(filter.Value.Number);
    else if (filter.Code == sfReleaseYear)
        param.SetAsInteger(static_cast<int64_t>(filter.Value.Number));
    else
        param.SetAsString(filter.Value.Text);
}

// Byte order. The sort in FillValues and the binary search in FindValue both rest on it, so they
// have to change together.
int CompareValues(const std::string& a, const std::string& b) { return a.compare(b); }

std::string Cut64(const std::string& text) { return CharLeft(text, 64); }

// Binary search, so `values` must be sorted by CompareValues. The text is cut to 64 because
// FillValues stores the names cut that way; without the cut a longer value would not be found. The
// pointer returned leads into the vector and lasts until the vector changes; null means no such
// value.
TBrowserValue* FindValue(std::vector<TBrowserValue>& values, const std::string& text)
{
    const std::string key = Cut64(text);
    auto found = std::lower_bound(values.begin(), values.end(), key,
                                  [](const TBrowserValue& v, const std::string& k) { return CompareValues(v.Text, k) < 0; });
    return found != values.end() && found->Text == key ? &*found : nullptr;
}

bool InWorkingList(const std::string& path)
{
    return std::any_of(WorkingListIndex.begin(), WorkingListIndex.end(),
                       [&](const auto& pair) { return pair.first == path; });
}

// A song row of the browser: its title, length and whether the working day holds it.
void FillSongItem(QListWidgetItem& item, const TSongCard& card)
{
    item.setText(Q(card.Element.Title.view()));
    item.setData(RightTextRole, Q(DurationToText(3, GetPlayLength(card.Element)) + "  "));
    item.setData(WorkingDayRole, InWorkingList(card.Element.Path.str()));
    item.setData(AutoMixMarkRole, !card.Element.Mix.NoAutoMix);
}

// The small green square of a song mixed automatically, just left of its length text
// (which here is right-aligned, so the square follows the text rather than a fixed place),
// 8 to 4 pixels above the row's bottom.
void DrawAutoMixMark(QPainter& painter, const QRect& row, int timeLeft)
{
    // QRect::bottom() is the last row of pixels, hence the + 1. In a row with top 0 and height 16
    // the square covers y 8 to 11, and with timeLeft 65 it covers x 61 to 64.
    painter.fillRect(QRect(timeLeft - 4, row.bottom() + 1 - 8, 4, 4), ToQColor(clGreen));
}

// Draws a row's own colours, its text and a right-aligned text beside an optional square.
class BrowserRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Works from the right edge to the left: the square takes its place first, then the side text,
    // and the main text gets what remains. Each part moves the limit for the next, so their order
    // matters.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TRowColors colours = SongRowColors(
            option.state & QStyle::State_Selected, index.data(WorkingDayRole).toBool(),
            option.state & QStyle::State_Enabled, FromQColor(option.palette.color(QPalette::Base)),
            FromQColor(option.palette.color(QPalette::Highlight)));
        painter->fillRect(option.rect, ToQColor(colours.Back));
        painter->setPen(ToQColor(colours.Text));
        QRect rect = option.rect;
        int right = rect.right() - 4;
        if (const QVariant square = index.data(SquareColourRole); square.isValid()) {
            // With rect.right() at 99 the box covers x 87 to 95, and the limit for the texts
            // becomes 83.
            const QRect box(rect.right() - 12, rect.top() + 3, 9, rect.height() - 6);
            painter->fillRect(box, square.value<QColor>());
            right = box.left() - 4;
        }
        const QString side = index.data(RightTextRole).toString();
        if (!side.isEmpty())
            painter->drawText(QRect(rect.left(), rect.top(), right - rect.left(), rect.height()),
                              Qt::AlignRight | Qt::AlignVCenter, side);
        // With no square and rect.right() at 99, `right` is 95; a side text 30 wide starts at 65
        // and textRight is 61. The mark then fills 61 to 64 and the main text ends at 60, so the
        // three do not overlap.
        const int textRight = side.isEmpty() ? right : right - painter->fontMetrics().horizontalAdvance(side) - 4;
        if (index.data(AutoMixMarkRole).toBool())
            DrawAutoMixMark(*painter, rect, textRight + 4);
        // A text cut by the count beside it ends with "…": clipped, "Исполнитель 10" read as
        // "Исполнитель 1".
        const QRect textRect(rect.left() + 2, rect.top(), textRight - rect.left() - 2,
                             rect.height());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideRight, textRect.width()));
    }
};

}  // namespace

// The position of a caption is its field code: the combo boxes are filled in this order and their
// currentIndex() is used as the code, so a caption moved here would choose another column.
const std::vector<std::string>& BrowserFieldCaptions()
{
    static const std::vector<std::string> captions = {
        "Категория",       "Исполнитель",     "Стиль",         "Настроение", "Темп",
        "Язык исполнения", "Пол исполнителя", "Дата поступления", "Часы суток песен", "Автор музыки",
        "Автор текста",    "Источник",        "Дата разметки", "Год релиза"};
    return captions;
}

// Brings both codes into range and makes them differ, so that the two lists do not show the same
// field. A combo with nothing chosen gives -1, so -1 and -1 become 0 and 0, then 0 and 1.
void CheckFieldCodes(int& root, int& second)
{
    root = std::max(root, 0);
    second = std::max(second, 0);
    if (root == second)
        second = root + 1;
    if (root >= BrowserFieldCount)
        root = 0;
    // If BrowserFieldCount is 14, both codes at 13 first give 13 and 14, and the second wraps
    // round to 0 here.
    if (second >= BrowserFieldCount)
        second = 0;
    // The wrap can make the codes equal again: root 0 with a second code past the end gives 0 and
    // 0, which becomes 0 and 1.
    if (root == second)
        second = root + 1;
}

// Reads the different values of one field, or those found among the songs of `within`. A blank
// column comes back as a value of its own with Null set, which Condition later turns into IS NULL.
std::vector<TBrowserValue> LoadBrowserValues(int code, const std::optional<TBrowserFilter>& within)
{
    const std::string column = Column(code);
    TQuery query;
    std::string sql = "SELECT DISTINCT " + column + " FROM " + BaseSongTable();
    if (within)
        sql += " WHERE " + Condition(*within, "R");
    sql += " ORDER BY " + column + (DescendingCode(code) ? " DESC" : "");
    query.SQL.Add(sql);
    if (within)
        Bind(query, *within, "R");
    query.Open();
    std::vector<TBrowserValue> values;
    for (; !query.Eof(); query.Next()) {
        TField& field = query.Fields(0);
        TBrowserValue value;
        value.Null = field.IsNull();
        // Number keeps the date as read, to be bound in a later filter, while Text is what the row
        // shows and what the counts are matched by.
        if (IsDateCode(code)) {
            value.Number = field.AsDateTime();
            value.Text = DateToStr(value.Number);
        } else if (code == sfReleaseYear) {
            value.Number = static_cast<double>(field.AsInteger());
            value.Text = IntToStr(static_cast<int64_t>(value.Number));
        } else {
            value.Text = field.AsString();
        }
        values.push_back(std::move(value));
    }
    return values;
}

std::string CleanFilterText(std::string_view typed)
{
    std::string text(typed);
    // Removing single bytes cannot break a UTF-8 character, since the bytes of a longer character
    // are never equal to an ASCII quote. For example, a"b'c becomes abc.
    std::erase_if(text, [](char c) { return c == '"' || c == '\''; });
    return text;
}

namespace {
// The difference in whole milliseconds, cut towards zero: 180.0025 against 180 gives 2, while
// 180.0004 against 180 counts as equal.
int ComparePlayLengths(double a, double b) { return static_cast<int>(std::trunc((a - b) * 1000)); }
// The values are days, so the difference is in whole hours: half a day gives 12, and half an hour
// counts as equal.
int CompareLastUses(double a, double b) { return static_cast<int>(std::trunc((a - b) * 24)); }
}  // namespace

// Negative, zero or positive, as with a string compare. Titles compare by their bytes, so upper
// and lower case letters sort apart.
int CompareSongs(const TSongCard& a, const TSongCard& b, int sortMode)
{
    if (sortMode == 1)
        return ComparePlayLengths(GetPlayLength(a.Element), GetPlayLength(b.Element));
    if (sortMode == 2)
        return CompareLastUses(a.LastUse, b.LastUse);
    return a.Element.Title.view().compare(b.Element.Title.view());
}

namespace {

// " WHERE ..." for the chosen values (empty when none), with `extra` joined to it.
std::string Where(const std::optional<TBrowserFilter>& root, const std::optional<TBrowserFilter>& second,
                  const std::string& extra = {})
{
    // The names R and S are fixed here, and BindWhere sets the same two. With both values and an
    // extra condition the result reads " WHERE a = :R AND b = :S AND extra".
    std::vector<std::string> terms;
    if (root)
        terms.push_back(Condition(*root, "R"));
    if (second)
        terms.push_back(Condition(*second, "S"));
    if (!extra.empty())
        terms.push_back(extra);
    std::string where;
    for (const std::string& term : terms)
        where += (where.empty() ? " WHERE " : " AND ") + term;
    return where;
}

void BindWhere(TQuery& query, const std::optional<TBrowserFilter>& root, const std::optional<TBrowserFilter>& second)
{
    if (root)
        Bind(query, *root, "R");
    if (second)
        Bind(query, *second, "S");
}

// The text a card shows for the field (as GetSongFieldText gives it) of a grouped value.
std::string ValueText(int code, TField& field)
{
    // Has to give the same text as LoadBrowserValues does for the date, because FindValue matches
    // the group to its row by that text.
    if (IsDateCode(code))
        return DateToStr(field.AsDateTime());
    if (code == sfReleaseYear)
        return IntToStr(static_cast<int16_t>(field.AsInteger()));
    return field.AsString();
}

// Adds the songs of each value of the field among the chosen rows to its count in `values`
// (SQL groups them, reading that one column); returns the number of rows. Texts group by
// their bytes, as the counts compare them; table texts all have code page 1251 codes, so
// that order would group them alike, only slower.
int CountValues(const std::optional<TBrowserFilter>& root, const std::optional<TBrowserFilter>& second, int code,
                std::vector<TBrowserValue>& values)
{
    const std::string column = Column(code);
    TQuery query;
    // The groups are read once from first to last, so no row needs to be kept for going back.
    query.UniDirectional = true;
    query.SQL.Add("SELECT " + column + ", COUNT(*) FROM " + BaseSongTable() + Where(root, second) + " GROUP BY " +
                  column + " COLLATE BINARY");
    BindWhere(query, root, second);
    query.Open();
    int rows = 0;
    for (; !query.Eof(); query.Next()) {
        const int songs = query.Fields(1).AsInteger();
        // Counts the group even if its value is not in the list, so the sum is the number of
        // chosen songs and can stand in for a separate COUNT(*).
        rows += songs;
        // Added, not set: several groups can lead to one value, such as long texts alike in their
        // first 64 characters. The counts must therefore be zero beforehand, as FillValues leaves
        // them.
        if (TBrowserValue* value = FindValue(values, ValueText(code, query.Fields(0))))
            value->Count += songs;
    }
    return rows;
}

int CountSongs(const std::optional<TBrowserFilter>& root, const std::optional<TBrowserFilter>& second)
{
    TQuery query;
    query.SQL.Add("SELECT COUNT(*) FROM " + BaseSongTable() + Where(root, second));
    BindWhere(query, root, second);
    query.Open();
    return query.Fields(0).AsInteger();
}

}  // namespace

namespace {

// Titles sort by their bytes (SQLite's BINARY is the order CompareSongs gives), songs of one
// title in the table's order: the first screen's statement and the whole list's agree.
constexpr char TitleOrder[] = " ORDER BY FName COLLATE BINARY, rowid";

// Seconds of a time column as the card reader converts them, so that a sort key read alone
// equals the card's.
float ColumnSeconds(TField& field) { return static_cast<float>(DaysToSeconds(field.AsDateTime())); }

// The play length of GetPlayLength, from the mix values alone.
double MixPlayLength(const TMixParams& m) { return double(m.Length) - m.Start - m.MixIn - m.MixOut; }

// The display order of songs by their keys in table order (play lengths or last uses): one
// sort serves the first screen and the whole list, so both give the same order, ties included.
std::vector<size_t> SortOrder(const std::vector<double>& keys, int sortMode)
{
    // Place i of the result holds the index of the card to show there: by play length, keys 3, 1,
    // 2 give the order 1, 2, 0.
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return sortMode == 1 ? ComparePlayLengths(keys[a], keys[b]) < 0 : CompareLastUses(keys[a], keys[b]) < 0;
    });
    return order;
}

// Puts the cards in `order`, moving each once: sorting the large cards themselves would copy
// each of them many times.
void ApplyOrder(std::vector<TSongCard>& songs, std::vector<size_t> order)
{
    // With cards A, B, C and the order 1, 2, 0, A is set aside, B goes to place 0, C to place 1,
    // and A to place 2 when the cycle closes. `order` is a copy of the caller's vector because it
    // is overwritten on the way.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        // Follows the cycle through `start`: position i takes the card from order[i], the
        // card of `start` waiting aside until the cycle closes.
        const TSongCard first = songs[start];
        size_t i = start;
        while (order[i] != start) {
            songs[i] = songs[order[i]];
            const size_t next = order[i];
            // A filled place points to itself, so the outer loop passes over it instead of walking
            // the same cycle again.
            order[i] = i;
            i = next;
        }
        songs[i] = first;
        order[i] = i;
    }
}

}  // namespace

// Counts at once but reads no cards yet; FirstRows, Step or Take do that. The count vectors are
// used here and not kept, and must be sorted by text with their counts at zero. The filter is put
// into upper case once, because the statement compares it with UPPER(FName).
TBrowserSongLoader::TBrowserSongLoader(const std::optional<TBrowserFilter>& root,
                                       const std::optional<TBrowserFilter>& second, const std::string& filterText,
                                       int sortMode, std::vector<TBrowserValue>* rootCounts, int rootCode,
                                       std::vector<TBrowserValue>* secondCounts, int secondCode,
                                       std::vector<TSongCard> memory)
    : root_(root), second_(second), filter_(UpperText(filterText)), sortMode_(sortMode)
{
    // The counts cover every chosen song, before the title filter.
    std::optional<int> chosen;
    // Both groupings run over the same chosen songs, so either one gives the total; a plain count
    // is made when neither is wanted.
    if (rootCounts)
        chosen = CountValues(root, second, rootCode, *rootCounts);
    if (secondCounts)
        chosen = CountValues(root, second, secondCode, *secondCounts);
    total_ = chosen ? *chosen : CountSongs(root, second);
    result_.Songs = std::move(memory);
    // clear() keeps the vector's capacity, so the reserve in Step can reuse the memory handed in.
    result_.Songs.clear();
}

TBrowserSongLoader::~TBrowserSongLoader() = default;

// The statement contains :F just when the filter is not empty, so the test here must agree with
// the one in SongsWhere.
void TBrowserSongLoader::Bind(TQuery& query) const
{
    BindWhere(query, root_, second_);
    if (!filter_.empty())
        query.ParamByName("F").SetAsString(filter_);
}

namespace {

// The title filter runs in SQL, so that only the songs it lets through are read whole; the
// typed text is a parameter and matches as it stands (no wildcards), in any case.
std::string SongsWhere(const std::optional<TBrowserFilter>& root, const std::optional<TBrowserFilter>& second,
                       const std::string& filter)
{
    // INSTR gives the position counted from 1, or 0 when the text is not found.
    return Where(root, second, filter.empty() ? std::string() : "INSTR(UPPER(FName), :F) > 0");
}

}  // namespace

// Finds the rowids of the first `rows` songs in display order without reading whole cards. For
// titles SQL sorts and stops at the limit; for the other modes the keys of every matching song are
// read and sorted here, because their order comes from SortOrder and not from SQL.
std::vector<int64_t> TBrowserSongLoader::FirstRowIds(size_t rows) const
{
    const std::string where = SongsWhere(root_, second_, filter_);
    TQuery query;
    query.UniDirectional = true;
    std::vector<int64_t> ids;
    if (sortMode_ == 0) {
        query.SQL.Add("SELECT rowid FROM " + BaseSongTable() + where + TitleOrder + " LIMIT " + std::to_string(rows));
        Bind(query);
        for (query.Open(); !query.Eof(); query.Next())
            ids.push_back(query.Fields(0).AsInteger());
        return ids;
    }
    // Only the columns of the sort key are read, in the table's order as the whole list is.
    query.SQL.Add(std::string("SELECT rowid, ") + (sortMode_ == 1 ? "FTime, FStartTime, FMixIn, FMixOut" : "FDateUsed, FHourUsed") +
                  " FROM " + BaseSongTable() + where);
    Bind(query);
    std::vector<int64_t> all;
    std::vector<double> keys;
    for (query.Open(); !query.Eof(); query.Next()) {
        all.push_back(query.Fields(0).AsInteger());
        if (sortMode_ == 1) {
            TMixParams mix;
            mix.Length = ColumnSeconds(query.Fields(1));
            mix.Start = ColumnSeconds(query.Fields(2));
            mix.MixIn = ColumnSeconds(query.Fields(3));
            mix.MixOut = ColumnSeconds(query.Fields(4));
            keys.push_back(MixPlayLength(mix));
        } else {
            // The last use as the card reader composes it.
            keys.push_back(query.Fields(1).AsDateTime() + static_cast<double>(query.Fields(2).AsInteger()) / 24.0);
        }
    }
    const std::vector<size_t> order = SortOrder(keys, sortMode_);
    for (size_t i = 0; i < order.size() && i < rows; ++i)
        ids.push_back(all[order[i]]);
    return ids;
}

// Returns copies of the first cards in display order, at most `rows` of them. It may also finish
// the whole load, so the caller checks Done() afterwards and calls Take if it is set.
std::vector<TSongCard> TBrowserSongLoader::FirstRows(size_t rows)
{
    // total_ counts songs before the title filter. With 80 songs and a screen of 100 the whole
    // list is read at once, as two passes would gain nothing.
    if (done_ || static_cast<size_t>(total_) <= rows) {
        while (!Step(SIZE_MAX)) {
        }
        const size_t count = std::min(rows, result_.Songs.size());
        return {result_.Songs.begin(), result_.Songs.begin() + static_cast<std::ptrdiff_t>(count)};
    }
    std::vector<TSongCard> first;
    // Room for the whole screen in advance, so that adding a card does not move the large ones
    // already read.
    first.reserve(rows);
    TQuery card;
    card.SQL.Add("SELECT * FROM " + BaseSongTable() + " WHERE rowid = :I");
    const std::vector<int64_t> ids = FirstRowIds(rows);
    for (const int64_t id : ids) {
        card.ParamByName("I").SetAsInteger(id);
        card.Open();
        // A song deleted after its rowid was found gives no row and is left out.
        if (!card.Eof())
            TSongRecordReader(card).Read(first.emplace_back());
        card.Close();
    }
    // Fewer songs than the screen holds passed the title filter: they are the whole list.
    if (ids.size() < rows) {
        // The test is on the rowids and not on the cards, so a song that vanished between the two
        // statements does not make the list look complete.
        result_.Songs.assign(first.begin(), first.end());
        Finish();
    }
    return first;
}

// Closes a load whichever way it came to its end, from FirstRows or from Step. One card with an
// added date but no mark date, or with a release year up to 1900, is enough to ask for the
// correction.
void TBrowserSongLoader::Finish()
{
    for (const TSongCard& card : result_.Songs)
        if ((card.DateMark == 0 || card.ReleaseYear <= 1900) && card.DateAdded > 0)
            result_.NeedsCorrection = true;
    // total_ was counted before the filter, so 40 cards out of 300 mean that the filter hid some.
    // A filter that lets every title through leaves the flag unset.
    if (!filter_.empty())
        result_.Filtered = static_cast<int>(result_.Songs.size()) < total_;
    done_ = true;
}

// Reads up to `rows` more cards and returns true once the list is whole and in order. The query
// and reader stay open between calls, so reading goes on where it stopped; SIZE_MAX reads to the
// end.
bool TBrowserSongLoader::Step(size_t rows)
{
    if (done_)
        return true;
    if (!query_) {
        query_ = std::make_unique<TQuery>();
        query_->UniDirectional = true;
        // The filter is the one FirstRowIds uses, so both see the same songs. In the other sort
        // modes the rows come in table order and are sorted at the end.
        query_->SQL.Add("SELECT * FROM " + BaseSongTable() + SongsWhere(root_, second_, filter_) +
                        (sortMode_ == 0 ? TitleOrder : ""));
        Bind(*query_);
        query_->Open();
        // Cards are large: each is read in its place, and the list never moves them. The
        // list is built in the memory of the last one when it is large enough: a whole base's
        // cards take hundreds of megabytes, which fresh memory first has to fault in.
        result_.Songs.reserve(static_cast<size_t>(total_));
        // Comes after the reserve, which may have moved the block to another address.
        AdviseHugePages(result_.Songs.data(), result_.Songs.capacity() * sizeof(TSongCard));
        reader_ = std::make_unique<TSongRecordReader>(*query_);
    }
    for (size_t read = 0; read < rows && !query_->Eof(); ++read, query_->Next())
        reader_->Read(result_.Songs.emplace_back());
    // Tested after the loop has moved on, so a base of 1000 songs read with a step of 1000
    // finishes in the first call and needs no empty second one.
    if (!query_->Eof())
        return false;
    // The reader was built on the query, so it goes first.
    reader_.reset();
    query_.reset();
    // The order is found on the keys and the cards moved once each.
    if (sortMode_ != 0) {
        std::vector<double> keys;
        keys.reserve(result_.Songs.size());
        for (const TSongCard& card : result_.Songs)
            keys.push_back(sortMode_ == 1 ? MixPlayLength(card.Element.Mix) : card.LastUse);
        ApplyOrder(result_.Songs, SortOrder(keys, sortMode_));
    }
    Finish();
    return true;
}

// Finishes the reading if need be and moves the result out, so it is called once and the loader is
// dropped afterwards.
TBrowserSongs TBrowserSongLoader::Take()
{
    while (!Step(SIZE_MAX)) {
    }
    return std::move(result_);
}

// Stops a load midway. The cards returned may be an incomplete list: they are given back for their
// memory, which the next loader clears and fills again. With done_ set, a later Step does nothing.
std::vector<TSongCard> TBrowserSongLoader::Abandon()
{
    reader_.reset();
    query_.reset();
    done_ = true;
    return std::move(result_.Songs);
}

// The whole load in one blocking call, for use without a first screen.
TBrowserSongs LoadBrowserSongs(const std::optional<TBrowserFilter>& root, const std::optional<TBrowserFilter>& second,
                               const std::string& filterText, int sortMode, std::vector<TBrowserValue>* rootCounts,
                               int rootCode, std::vector<TBrowserValue>* secondCounts, int secondCode,
                               std::vector<TSongCard> memory)
{
    return TBrowserSongLoader(root, second, filterText, sortMode, rootCounts, rootCode, secondCounts, secondCode,
                              std::move(memory))
        .Take();
}

// LastUse is a day number with the hour as a fraction of the day, so 45000.25 means day 45000 at 6
// o'clock. Day 0 stands for a song not yet used.
std::string LastUseText(const TSongCard& card)
{
    const int day = static_cast<int>(std::floor(card.LastUse));
    std::string text;
    if (day == 0) {
        text = "Не использовалась";
    } else {
        // An hour divided by 24 is seldom exact in binary, so 7 hours may come back as 6.9999999;
        // the small addition keeps floor from giving 6.
        const int hour = static_cast<int>(std::floor((card.LastUse - day) * 24 + 1e-6));
        // The special modes are stored as day numbers going down from kStandbyDay: that day takes
        // name 0, and two days lower takes name 2. The upper limit is included, so
        // SpecialModeNames needs kSpecialModeCount + 1 entries.
        const int k = kStandbyDay - day;
        const std::string when = k >= 0 && k <= kSpecialModeCount
                                     ? std::string(SpecialModeNames[static_cast<size_t>(k)])
                                     : DateToStr(day);
        text = when + " в " + std::to_string(hour) + " ч.";
    }
    std::string hours;
    // Paths must match exactly. Entries at 9 and 14 give "9, 14".
    for (const auto& [path, hour] : WorkingListIndex)
        if (path == card.Element.Path.str())
            hours += (hours.empty() ? "" : ", ") + std::to_string(hour);
    if (!hours.empty())
        text += " (Редакт. в " + hours + " ч.)";
    return text;
}

// Eleven texts in the order of ParamLabels, which EchoFileParam fills by index, so both branches
// must keep the same count and order. Without a card the captions stand alone.
std::vector<std::string> SongParameterTexts(const TSongCard* card)
{
    if (!card)
        return {"Путь к файлу:", "Испол.:", "Категория: ", "Стиль: ", "Настроение: ", "Темп: ",
                "Язык/Пол: ", "В плейлисте: ", "Добавлен: ", "Интро-Оутро:", "Время звучания:"};
    const TMediaFileRec& e = card->Element;
    return {"Путь к файлу:" + e.Path.str(),
            "Испол.:" + e.Artist.str(),
            "Категория: " + e.Category.str() + " ( " + std::to_string(card->Slipping) + " )",
            "Стиль: " + e.Style.str(),
            "Настроение: " + e.Mood.str(),
            "Темп: " + e.Tempo.str(),
            "Язык/Пол: " + e.Language.str() + "/" + e.Sex.str(),
            "В плейлисте: " + LastUseText(*card),
            "Добавлен: " + DateToStr(card->DateAdded),
            "Интро: " + DurationToText(3, e.Mix.Intro) + " с. Оутро: " + DurationToText(3, e.Mix.Outro) + " с.",
            "Время звучания:" + DurationToText(6, GetPlayLength(e))};
}

// ---------------------------------------------------------------------------------------

namespace {

// False before the first Init and after FormClose. Init sets the default fields when it is false
// and otherwise keeps the ones chosen.
bool LibraryListExists = false;
TSongCard BrowserCardBuffer;  // the editor's last stored card between edits

}  // namespace

// Builds the widgets, lays them out and connects them, but leaves reading the base to Init.
TOrgFrame::TOrgFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName("OrgFrame");
    auto tool = [this](const char* name, const char* text, const char* hint) {
        return NamedToolButton(this, name, text, hint);
    };
    auto list = [this](const char* name, int rowHeight) {
        auto* box = new QListWidget(this);
        box->setObjectName(name);
        // setItemDelegate does not take ownership, so the box is made the delegate's parent and
        // deletes it.
        box->setItemDelegate(new BrowserRowDelegate(box));
        // Lets the view measure one row in place of a whole base's rows. It relies on the fixed
        // height that the style sheet gives: 14 makes rows 17 pixels high, and 13 makes them 16.
        box->setUniformItemSizes(true);
        box->setStyleSheet(QString("QListWidget::item { height: %1px; }").arg(rowHeight + 3));
        // Keys pressed in the lists and fields go through TOrgFrame::eventFilter, where F4 and
        // typing into a list are handled.
        box->installEventFilter(this);
        return box;
    };
    auto edit = [this](const char* name) {
        auto* line = new QLineEdit(this);
        line->setObjectName(name);
        line->installEventFilter(this);
        return line;
    };
    auto counter = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    CBRoot = new QComboBox(this);
    CBRoot->setObjectName("CBRoot");
    CBSec = new QComboBox(this);
    CBSec->setObjectName("CBSec");
    for (QComboBox* combo : {CBRoot, CBSec}) {
        for (const std::string& caption : BrowserFieldCaptions())
            combo->addItem(Q(caption));
        combo->setPlaceholderText(Q("Режим"));
        combo->setMaxVisibleItems(14);
        combo->installEventFilter(this);
        KeepChoiceWhole(*combo);
    }
    ListRoot = list("ListRoot", 14);
    ListSec = list("ListSec", 14);
    ListSong = list("ListSong", 13);
    ListSong->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SrRoot = edit("SrRoot");
    SrSec = edit("SrSec");
    SrSong = edit("SrSong");
    EFilter = edit("EFilter");
    EFilter->setPlaceholderText(Q("Фильтр"));
    PanRoot = counter("PanRoot");
    PanSec = counter("PanSec");
    PanSong = counter("PanSong");
    SBN = tool("SBN", "Имя", "Сортировка по имени");
    SBT = tool("SBT", "Время", "Сортировка по времени");
    SBR = tool("SBR", "Ротация", "Сортировка по ротации");
    // Checkable buttons of one parent with auto-exclusive set work as a group: checking one
    // releases the others, so SortClick needs to check just its own.
    for (QToolButton* button : {SBN, SBT, SBR}) {
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    SBHideSec = tool("SBHideSec", "<<", "");
    SBRefresh = tool("SBRefresh", "↻", "Обновить состояние");
    SBAdd = tool("SBAdd", "Добавить", "Добавить группу песен");
    SBEdit = tool("SBEdit", "Изменить", "Изменить параметры композиции");
    SBDel = tool("SBDel", "Удалить", "Удалить выделенную песню");
    for (QToolButton* button : {SBAdd, SBEdit, SBDel})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    SBFindDBL = tool("SBFindDBL", "Дубли", "Найти дублирующиеся песни");
    SBSetMix = tool("SBSetMix", "M", "Настроить миксы для этих записей");
    SBHistory = tool("SBHistory", "H", "История песни");
    SBExport = tool("SBExport", "Экспорт", "Экспортировать информацию и разметку выделенных файлов");
    Label1 = new QLabel(Q("Редактирование запрещено"), this);
    Label1->setObjectName("Label1");
    // Object names in the order of the texts from SongParameterTexts.
    static const char* const labelNames[] = {"LPath", "LArt",  "LCat", "LSty", "LMoo", "LTemp",
                                             "LLang", "LUsed", "LChD", "LIOu", "LTime"};
    auto* params = new QWidget(this);
    params->setObjectName("PanParms");
    auto* paramGrid = new QGridLayout(params);
    paramGrid->setContentsMargins(4, 2, 4, 2);
    paramGrid->setVerticalSpacing(1);
    // Path across; artist, category, style, mood, tempo on the left; the rest from the middle.
    for (int i = 0; i < 11; ++i) {
        auto* label = new QLabel(params);
        label->setObjectName(labelNames[i]);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ParamLabels.push_back(label);
    }
    paramGrid->addWidget(ParamLabels[0], 0, 0, 1, 2);
    // Indices into ParamLabels for grid rows 1 to 5. Grid row 2 gets the labels 2 and 8, category
    // and date added, and 7, the last use, stands below the date added.
    const int left[] = {1, 2, 3, 4, 5};
    const int right[] = {6, 8, 7, 9, 10};
    for (int row = 0; row < 5; ++row) {
        paramGrid->addWidget(ParamLabels[static_cast<size_t>(left[row])], row + 1, 0);
        paramGrid->addWidget(ParamLabels[static_cast<size_t>(right[row])], row + 1, 1);
    }
    ParamLabels[7]->setToolTip(Q("Двойной клик - сброс данных"));

    // The song column, the second list and the first list side by side.
    auto* sortBar = new QHBoxLayout;
    sortBar->setSpacing(1);
    for (QToolButton* button : {SBN, SBT, SBR})
        sortBar->addWidget(button);
    auto* songSearch = new QHBoxLayout;
    songSearch->addWidget(SrSong, 2);
    songSearch->addWidget(EFilter, 1);
    auto* commands = new QHBoxLayout;
    commands->setSpacing(1);
    commands->addWidget(SBAdd);
    commands->addWidget(SBEdit, 2);
    commands->addWidget(SBDel);
    auto* songColumn = new QVBoxLayout;
    songColumn->addLayout(commands);
    songColumn->addWidget(Label1);
    songColumn->addWidget(ListSong, 1);
    songColumn->addLayout(sortBar);
    songColumn->addLayout(songSearch);
    auto* songCounter = new QHBoxLayout;
    songCounter->setSpacing(1);
    songCounter->addWidget(SBHistory);
    songCounter->addWidget(SBExport);
    songCounter->addWidget(PanSong, 1);
    songCounter->addWidget(SBSetMix);
    songColumn->addLayout(songCounter);
    auto* secHeader = new QHBoxLayout;
    secHeader->addWidget(CBSec, 1);
    secHeader->addWidget(SBHideSec);
    auto* secColumn = new QVBoxLayout;
    secColumn->addLayout(secHeader);
    secColumn->addWidget(ListSec, 1);
    secColumn->addWidget(SrSec);
    secColumn->addWidget(PanSec);
    auto* rootCounter = new QHBoxLayout;
    rootCounter->addWidget(SBFindDBL);
    rootCounter->addWidget(PanRoot, 1);
    rootCounter->addWidget(SBRefresh);
    auto* rootColumn = new QVBoxLayout;
    rootColumn->addWidget(CBRoot);
    rootColumn->addWidget(ListRoot, 1);
    rootColumn->addWidget(SrRoot);
    rootColumn->addLayout(rootCounter);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(2);
    columns->addLayout(songColumn, 1);
    columns->addLayout(secColumn, 1);
    columns->addLayout(rootColumn, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(columns, 1);
    layout->addWidget(params);

    // activated comes from the user's choice and not from setCurrentIndex, so CheckCBs can correct
    // the combos without setting off these handlers again.
    connect(CBRoot, &QComboBox::activated, this, &TOrgFrame::CBRootChange);
    connect(CBSec, &QComboBox::activated, this, &TOrgFrame::CBSecChange);
    connect(ListRoot, &QListWidget::itemClicked, this, &TOrgFrame::ListRootClick);
    connect(ListSec, &QListWidget::itemClicked, this, &TOrgFrame::ListSecClick);
    ListSong->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListSong, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Below the last row itemAt gives null and row() then -1. The upper limit keeps out the
        // row shown for an empty list, which has no card.
        const int row = ListSong->row(ListSong->itemAt(at));
        if (row < 0 || row >= static_cast<int>(LibrarySongList.size()))
            return;
        // Clearing and choosing would each signal a selection change; held back here,
        // ListSongClick runs once at the end.
        updating_ = true;
        ListSong->clearSelection();
        ListSong->setCurrentRow(row);
        updating_ = false;
        ChkSelect();
        RunSmallPlay(row);
        ListSongClick();
    });
    connect(ListSong, &QListWidget::itemSelectionChanged, this, [this] {
        if (!updating_)
            ListSongClick();
    });
    connect(SBN, &QToolButton::clicked, this, [this] { SortClick(0); });
    connect(SBT, &QToolButton::clicked, this, [this] { SortClick(1); });
    connect(SBR, &QToolButton::clicked, this, [this] { SortClick(2); });
    connect(SBRefresh, &QToolButton::clicked, this, &TOrgFrame::SBRefreshClick);
    connect(SBHideSec, &QToolButton::clicked, this, &TOrgFrame::SBHideSecClick);
    connect(SBAdd, &QToolButton::clicked, this, &TOrgFrame::SBAddClick);
    connect(SBEdit, &QToolButton::clicked, this, &TOrgFrame::SBEditClick);
    connect(SBDel, &QToolButton::clicked, this, &TOrgFrame::SBDelClick);
    connect(EFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        FilterText = CleanFilterText(S(text));
        // Each change of the text starts the wait again, so songs are read after a pause in typing
        // and not for every letter. Tick counts it down.
        RefreshCountdown = 15;
    });
    // Typing in a search field moves its list to the first match and then acts as a click on that
    // row. updating_ covers the move alone, since the click handler tests it before writing the
    // row's whole text back into the field.
    auto search = [this](QLineEdit* field, QListWidget* box, auto click) {
        connect(field, &QLineEdit::textChanged, this, [this, field, box, click] {
            if (updating_)
                return;
            updating_ = true;
            const bool moved = ListBoxFindPrefix(*box, S(field->text()));
            updating_ = false;
            if (moved)
                (this->*click)();
        });
    };
    search(SrRoot, ListRoot, &TOrgFrame::ListRootClick);
    search(SrSec, ListSec, &TOrgFrame::ListSecClick);
    connect(SrSong, &QLineEdit::textChanged, this, [this] {
        if (updating_)
            return;
        // A title past the rows listed so far could not be found, so the rest is read and listed
        // first.
        CompleteSongList();
        updating_ = true;
        const bool moved = ListBoxFindPrefix(*ListSong, S(SrSong->text()));
        if (moved && ListSong->currentRow() >= 0) {
            ListSong->clearSelection();
            ListSong->currentItem()->setSelected(true);
        }
        updating_ = false;
        if (moved)
            ListSongClick();
    });
    loadTimer_ = new QTimer(this);
    // A zero interval fires when the event loop has nothing else waiting, so loading goes on
    // between the user's actions.
    loadTimer_->setInterval(0);
    connect(loadTimer_, &QTimer::timeout, this, [this] { LoadSongStep(false); });
    WireCommands();
    // Hiding SBEdit also turns off F4, because eventFilter asks whether the button is visible.
    const bool editingAllowed = OfficeSettings.AccMode != 1;
    for (QToolButton* button : {SBAdd, SBEdit, SBDel})
        button->setVisible(editingAllowed);
    Label1->setVisible(!editingAllowed);
    SBHideSec->setFont([this] {
        QFont font = SBHideSec->font();
        font.setPointSize(10);
        return font;
    }());
    if (Lang)
        Lang->Translate(*this);
}

TOrgFrame::~TOrgFrame() = default;

// Reads the colours of the categories for the squares in the value lists. Names are cut to 64 as
// in FillValues, which compares them in that form.
void TOrgFrame::LoadColors()
{
    colours_.clear();
    TQuery query;
    query.SQL.Add("SELECT FName,FType,FColor FROM \"" + LibraryTable(kUseStyleTable) +
                  "\" WHERE FType=" + std::to_string(usCategory));
    query.Open();
    for (; !query.Eof(); query.Next())
        colours_.emplace_back(CharLeft(query.Fields(0).AsString(), 64), static_cast<TColor>(query.Fields(2).AsInteger()));
}

void TOrgFrame::CheckCBs()
{
    int root = CBRoot->currentIndex();
    int second = CBSec->currentIndex();
    CheckFieldCodes(root, second);
    CBRoot->setCurrentIndex(root);
    CBSec->setCurrentIndex(second);
    // Field 0 is the category, the one field whose rows show a colour, so the colours are read
    // afresh when either list shows it.
    if (root == 0 || second == 0)
        LoadColors();
}

// The second list depends on the row chosen in the first, so the first is filled before
// ListRootClick refills the second and reads the songs. That also covers a second field changed by
// CheckCBs.
void TOrgFrame::CBRootChange()
{
    CheckCBs();
    ShowRoot();
    ListRootClick();
}

// The first list does not depend on the second, so it stays as it is.
void TOrgFrame::CBSecChange()
{
    CheckCBs();
    ShowSecond();
    ListSecClick();
}

// Puts the browser into its starting state: no title filter, both lists on their first row and the
// songs read. ShowRoot and ShowSecond come before SortClick, because SortClick ends in ShowSong,
// which uses their chosen rows and fills their counts.
void TOrgFrame::Init()
{
    if (!LibraryListExists) {
        LibraryListExists = true;
        LibrarySongList.clear();
        CBRoot->setCurrentIndex(sfCategory);
        CBSec->setCurrentIndex(sfArtist);
    }
    RootValues.clear();
    SecValues.clear();
    updating_ = true;
    EFilter->clear();
    updating_ = false;
    FilterText.clear();
    // Must follow EFilter->clear(): the field's change handler does not look at updating_ and
    // starts the countdown, which would read the songs a second time.
    RefreshCountdown = 0;
    if (CBRoot->currentIndex() < 0)
        CBRoot->setCurrentIndex(sfCategory);
    if (CBSec->currentIndex() < 0)
        CBSec->setCurrentIndex(sfArtist);
    LoadColors();
    ShowRoot();
    ShowSecond();
    SortClick(SongSortMode == 1 || SongSortMode == 2 ? SongSortMode : 0);
    SBHideSec->setText(Q(HideSecondList ? ">>" : "<<"));
    for (QWidget* widget : std::initializer_list<QWidget*>{ListSec, CBSec, SrSec, PanSec})
        widget->setVisible(!HideSecondList);
}

// Meant to be called at regular intervals. A countdown set to 15 reaches 1 after 14 calls and
// reads the songs then; the next call takes it to 0, where it rests.
void TOrgFrame::Tick()
{
    if (RefreshCountdown >= 1) {
        --RefreshCountdown;
        if (RefreshCountdown == 1)
            ShowSong();
    }
}

void TOrgFrame::FormClose()
{
    // First, so that no further step runs on a loader that is being dropped.
    loadTimer_->stop();
    // The cards' memory stays for the next load, as a whole list's does.
    if (loader_)
        LibrarySongList = loader_->Abandon();
    loader_.reset();
    loading_ = false;
    listedRows_ = 0;
    CloseFindDuplicates();
    RootValues.clear();
    SecValues.clear();
    LibrarySongList.clear();
    // The next Init then starts again from the default fields.
    LibraryListExists = false;
}

// Keeps the values in two forms. rootRows_ or secRows_ holds them whole in display order, for
// Chosen to look up by row; `values` holds them cut to 64, with zero counts and sorted by text,
// for FindValue. `list` decides which row vector is used, so it must be ListRoot or ListSec.
void TOrgFrame::FillValues(QListWidget* list, QLabel* counter, std::vector<TBrowserValue>& values, int code,
                           const std::optional<TBrowserFilter>& within)
{
    std::vector<TBrowserValue>& rows = list == ListRoot ? rootRows_ : secRows_;
    rows = LoadBrowserValues(code, within);
    list->clear();
    // Row 0 stands for no restriction, so value i is shown in row i + 1.
    list->addItem(Q(AllValuesRow));
    for (const TBrowserValue& value : rows) {
        auto* item = new QListWidgetItem(Q(value.Text));  // filled first, as in ShowSong
        if (code == sfCategory) {
            // A category without a colour of its own gets the background colour, so on an
            // unselected row its square blends in. If a name occurs twice in colours_, the later
            // one wins.
            TColor colour = FromQColor(list->palette().color(QPalette::Base));
            for (const auto& [name, own] : colours_)
                if (name == CharLeft(value.Text, 64))
                    colour = own;
            item->setData(SquareColourRole, ToQColor(colour));
        }
        list->addItem(item);
    }
    values.clear();
    for (const TBrowserValue& value : rows)
        values.push_back({CharLeft(value.Text, 64), 0, value.Null, value.Number});
    // The display order may be falling dates or years, so this copy is sorted separately for the
    // binary search.
    std::sort(values.begin(), values.end(),
              [](const TBrowserValue& a, const TBrowserValue& b) { return CompareValues(a.Text, b.Text) < 0; });
    list->setCurrentRow(0);
    counter->setText(Q("Всего: " + std::to_string(rows.size())));
}

// The fresh values have zero counts; the flag asks the next ShowSong to fill them.
void TOrgFrame::ShowRoot()
{
    FillValues(ListRoot, PanRoot, RootValues, CBRoot->currentIndex(), std::nullopt);
    rootCountsPending_ = true;
}

// Reads the values that occur with the row chosen in the first list, so that row must be set
// before the call.
void TOrgFrame::ShowSecond()
{
    FillValues(ListSec, PanSec, SecValues, CBSec->currentIndex(), Chosen(ListRoot, CBRoot));
    secCountsPending_ = true;
}

// Nothing for the first row, for no current row and for a row past the values; row 3 gives the
// value at index 2. The filter is a copy, so refilling the lists later does not change it.
std::optional<TBrowserFilter> TOrgFrame::Chosen(QListWidget* list, QComboBox* combo) const
{
    const int row = list->currentRow();
    const std::vector<TBrowserValue>& rows = list == ListRoot ? rootRows_ : secRows_;
    if (row < 1 || row > static_cast<int>(rows.size()))
        return std::nullopt;
    return TBrowserFilter{combo->currentIndex(), rows[static_cast<size_t>(row - 1)]};
}

// Also called from code when the row was set there, since setCurrentRow does not raise
// itemClicked. The search field is written under updating_, or its change handler would start a
// search of its own.
void TOrgFrame::ListRootClick()
{
    if (!updating_) {
        updating_ = true;
        SrRoot->setText(ListRoot->currentRow() > 0 ? ListRoot->currentItem()->text() : QString());
        updating_ = false;
    }
    ShowSecond();
    ListSecClick();
}

void TOrgFrame::ListSecClick()
{
    if (!updating_) {
        updating_ = true;
        SrSec->setText(ListSec->currentRow() > 0 ? ListSec->currentItem()->text() : QString());
        updating_ = false;
    }
    ShowSong();
}

// Finds the count of each row by its shown text and skips the first row. A value without songs, or
// one not counted yet, shows nothing.
void TOrgFrame::PaintCounts()
{
    auto paint = [](QListWidget* list, std::vector<TBrowserValue>& values) {
        for (int row = 1; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            const TBrowserValue* value = FindValue(values, S(item->text()));
            item->setData(RightTextRole, value && value->Count > 0 ? Q("(" + std::to_string(value->Count) + ")") : QString());
        }
    };
    paint(ListRoot, RootValues);
    paint(ListSec, SecValues);
}

int TOrgFrame::FirstScreenRows() const
{
    // An empty list has no row to measure and gives -1, so 16 is the least height used, which also
    // rules out a division by zero.
    const int rowHeight = std::max(ListSong->sizeHintForRow(0), 16);
    // At least 100 rows: 800 pixels of 16-pixel rows need 51 and still give 100, while 2000 pixels
    // give 126. The + 1 is for a row partly in view.
    return std::max(100, ListSong->viewport()->height() / rowHeight + 1);
}

// Starts a new reading of the songs for the chosen values, filter and sort, dropping one still
// under way. It returns with the first screen shown, or with the full list if that was short; the
// timer brings the rest through LoadSongStep.
void TOrgFrame::ShowSong()
{
    // Taken before the list is replaced, so that the same title can be made current again in the
    // new one.
    const int current = ListSong->currentRow();
    std::optional<std::string> title;
    if (current >= 0 && current < static_cast<int>(LibrarySongList.size()))
        title = LibrarySongList[static_cast<size_t>(current)].Element.Title.str();
    loadTimer_->stop();
    ListSong->setEnabled(false);
    PanSong->setText(Q("... Чтение базы ..."));
    IdleStep();
    // While a load runs the large block belongs to the loader, otherwise to LibrarySongList. It is
    // passed on, so that the next load need not allocate it anew.
    std::vector<TSongCard> memory = loader_ ? loader_->Abandon() : std::move(LibrarySongList);
    loader_.reset();
    LibrarySongList.clear();
    loading_ = true;
    // Counts are made once for newly filled values, because CountValues adds to what is there.
    // They are also left out while the list has a value chosen: the songs are then limited to it,
    // and the other values would count as none.
    const bool countRoot = ListRoot->currentRow() < 1 && rootCountsPending_;
    const bool countSec = ListSec->currentRow() < 1 && secCountsPending_;
    loader_ = std::make_unique<TBrowserSongLoader>(Chosen(ListRoot, CBRoot), Chosen(ListSec, CBSec), FilterText,
                                                   SongSortMode, countRoot ? &RootValues : nullptr,
                                                   CBRoot->currentIndex(), countSec ? &SecValues : nullptr,
                                                   CBSec->currentIndex(), std::move(memory));
    rootCountsPending_ = false;
    secCountsPending_ = false;
    // The loader's constructor has already made the counts, so they appear before the first card
    // is read.
    PaintCounts();
    std::vector<TSongCard> first = loader_->FirstRows(static_cast<size_t>(FirstScreenRows()));
    updating_ = true;
    ListSong->clear();
    // Has to go to zero together with the rows, because TakeLoadedSongs and AddSongItems treat it
    // as the number of rows present.
    listedRows_ = 0;
    if (loader_->Done())
        TakeLoadedSongs();
    else
        LibrarySongList = std::move(first);
    AddSongItems(LibrarySongList.size());
    ListSong->setCurrentRow(-1);
    ListSong->clearSelection();
    // Kept for SongsListed, which looks again in the whole list if the song is not on the first
    // screen.
    keptTitle_ = title;
    if (title)
        for (size_t i = 0; i < LibrarySongList.size(); ++i)
            if (LibrarySongList[i].Element.Title.str() == *title) {
                ListSong->setCurrentRow(static_cast<int>(i));
                keptTitle_.reset();
                break;
            }
    updating_ = false;
    // TakeLoadedSongs has dropped the loader, so the list is whole and no idle steps are needed.
    if (!loader_) {
        SongsListed();
        return;
    }
    // The first screen: the rest follows in idle steps.
    ListSong->setEnabled(true);
    // With a filter the loader's total still includes the songs it hides, so no number is shown
    // until the reading ends.
    PanSong->setText(FilterText.empty() ? Q(std::to_string(loader_->Total()) + " песен") : Q("... Чтение базы ..."));
    ListSongClick();
    loadTimer_->start();
}

// One step of the load: first cards are read, then rows are added for them. With 10000 songs and
// 100 rows shown, ten steps read and three more list, up to 4100, 8100 and 10000. With `all` set
// both parts are finished in one call.
void TOrgFrame::LoadSongStep(bool all)
{
    // Rows per idle step: a few tens of milliseconds of reading or listing.
    constexpr size_t ReadStepRows = 1000;
    constexpr size_t ListStepRows = 4000;
    if (!loading_)
        return;
    if (loader_) {
        if (!loader_->Step(all ? SIZE_MAX : ReadStepRows))
            return;
        TakeLoadedSongs();
        // Listing waits for the next idle step, so that one step does not do both kinds of work.
        if (!all)
            return;
    }
    AddSongItems(all ? LibrarySongList.size() : std::min(LibrarySongList.size(), listedRows_ + ListStepRows));
    // Holds for an empty list as well, so that load ends too.
    if (listedRows_ >= LibrarySongList.size())
        SongsListed();
}

// Blocks until every song is read and has its row. Callers that search, count or copy rows over
// the whole list need it; it does nothing when no load is running.
void TOrgFrame::CompleteSongList()
{
    while (loading_)
        LoadSongStep(true);
}

// Moves the finished result into LibrarySongList and brings the rows already shown into line with
// it. Rows beyond those are left to AddSongItems.
void TOrgFrame::TakeLoadedSongs()
{
    TBrowserSongs loaded = loader_->Take();
    loader_.reset();
    filtered_ = loaded.Filtered;
    needsCorrection_ = loaded.NeedsCorrection;
    LibrarySongList = std::move(loaded.Songs);
    // The first screen was read by statements of its own: the rows it shows are filled again
    // from the whole list, which a change of the table in between may have moved.
    const bool wasUpdating = updating_;
    updating_ = true;
    // takeItem hands the item over to the caller, so it is deleted here. Going from the end leaves
    // the numbers of the other rows alone.
    while (listedRows_ > LibrarySongList.size())
        delete ListSong->takeItem(static_cast<int>(--listedRows_));
    for (size_t row = 0; row < listedRows_; ++row)
        FillSongItem(*ListSong->item(static_cast<int>(row)), LibrarySongList[row]);
    updating_ = wasUpdating;
}

// Adds rows up to but not including `end`, which must not exceed the number of cards.
void TOrgFrame::AddSongItems(size_t end)
{
    // The old value is put back instead of false, because ShowSong calls this with updating_
    // already set.
    const bool wasUpdating = updating_;
    updating_ = true;
    for (; listedRows_ < end; ++listedRows_) {
        // Filled before it joins the list: the list looks each changed item up by a search
        // of all its rows, which over a whole base took seconds.
        auto* item = new QListWidgetItem;
        FillSongItem(*item, LibrarySongList[listedRows_]);
        ListSong->addItem(item);
    }
    updating_ = wasUpdating;
}

// Ends a load: the song list is open for use unless it is empty, the counter shows the true
// number, and the earlier title is made current if it was not found before.
void TOrgFrame::SongsListed()
{
    loadTimer_->stop();
    // Must come before ChkSelect, which calls CompleteSongList: with the flag still set that would
    // step the load again and come back here.
    loading_ = false;
    EFilter->setStyleSheet(filtered_ ? "QLineEdit { background: yellow; }" : QString());
    ListSong->setEnabled(!LibrarySongList.empty());
    PanSong->setText(Q(std::to_string(LibrarySongList.size()) + " песен"));
    updating_ = true;
    // A row that only informs. It is not counted in listedRows_ and has no card, and the list is
    // disabled while it stands there.
    if (LibrarySongList.empty())
        ListSong->addItem(Q(NoSongsRow));
    // Unless the user chose rows meanwhile.
    if (keptTitle_ && ListSong->currentRow() < 0 && !ListSong->selectionModel()->hasSelection())
        for (size_t i = 0; i < LibrarySongList.size(); ++i)
            if (LibrarySongList[i].Element.Title.str() == *keptTitle_) {
                ListSong->setCurrentRow(static_cast<int>(i));
                break;
            }
    keptTitle_.reset();
    updating_ = false;
    if (needsCorrection_)
        CorrectDateMark();
    ChkSelect();
    ListSongClick();
}

// Draws a row again after its card changed. A card whose row is not listed yet needs nothing,
// since AddSongItems will fill the row from the card.
void TOrgFrame::PaintSongRow(int row)
{
    if (row < 0 || row >= static_cast<int>(LibrarySongList.size()) || row >= ListSong->count())
        return;
    FillSongItem(*ListSong->item(row), LibrarySongList[static_cast<size_t>(row)]);
}


// Makes sure that the current row is also selected, so that commands working on the selection
// include it, and returns the number of selected songs.
int TOrgFrame::ChkSelect()
{
    CompleteSongList();
    const int current = ListSong->currentRow();
    if (current >= 0 && current < static_cast<int>(LibrarySongList.size()) && !ListSong->item(current)->isSelected()) {
        updating_ = true;
        ListSong->item(current)->setSelected(true);
        updating_ = false;
    }
    int selected = 0;
    for (int row = 0; row < static_cast<int>(LibrarySongList.size()) && row < ListSong->count(); ++row)
        selected += ListSong->item(row)->isSelected() ? 1 : 0;
    return selected;
}

// Brings the search field, the buttons and the parameter labels into line with the current row. It
// also runs with no current row, when the labels show bare captions.
void TOrgFrame::ListSongClick()
{
    const int current = ListSong->currentRow();
    const TSongCard* card = current >= 0 && current < static_cast<int>(LibrarySongList.size())
                                ? &LibrarySongList[static_cast<size_t>(current)]
                                : nullptr;
    if (!updating_) {
        updating_ = true;
        SrSong->setText(card ? Q(card->Element.Title.view()) : QString());
        updating_ = false;
    }
    // The commands work on the selection, which may differ from the current row, so the buttons
    // follow the selection.
    bool anySelected = false;
    for (int row = 0; row < static_cast<int>(LibrarySongList.size()) && row < ListSong->count(); ++row)
        anySelected = anySelected || ListSong->item(row)->isSelected();
    for (QToolButton* button : {SBEdit, SBDel, SBSetMix, SBHistory, SBExport})
        button->setEnabled(anySelected);
    EchoFileParam();
}

void TOrgFrame::EchoFileParam()
{
    const int current = ListSong->currentRow();
    const TSongCard* card = current >= 0 && current < static_cast<int>(LibrarySongList.size())
                                ? &LibrarySongList[static_cast<size_t>(current)]
                                : nullptr;
    const std::vector<std::string> texts = SongParameterTexts(card);
    for (size_t i = 0; i < ParamLabels.size() && i < texts.size(); ++i)
        ParamLabels[i]->setText(Q(texts[i]));
}

// `mode` indexes the buttons, so it must be 0 to 2; Init checks a stored value before passing it.
// setChecked does not raise clicked, so this does not call itself. The songs are read again even
// if the mode stays the same.
void TOrgFrame::SortClick(int mode)
{
    QToolButton* buttons[] = {SBN, SBT, SBR};
    buttons[mode]->setChecked(true);
    SongSortMode = mode;
    ShowSong();
}

void TOrgFrame::RunSmallPlay(int row)
{
    if (row < 0 || row >= static_cast<int>(LibrarySongList.size()))
        return;
    // A copy, because the path is replaced by the one on disk, while the card in the list must
    // keep the stored path that songs are looked up by.
    TMediaFileRec element = LibrarySongList[static_cast<size_t>(row)].Element;
    element.Path = SongFileOnDisk(element.Path.str());
    PlaySmallPlayer(element);
}

void TOrgFrame::SBRefreshClick()
{
    // The order matters: ShowRoot goes back to the first row, ShowSecond reads its values for that
    // row, and ShowSong then counts and reads for both.
    ShowRoot();
    ShowSecond();
    ShowSong();
}

void TOrgFrame::SBHideSecClick()
{
    // Hiding the second list does not clear its chosen value, which goes on limiting the songs.
    HideSecondList = !HideSecondList;
    SBHideSec->setText(Q(HideSecondList ? ">>" : "<<"));
    for (QWidget* widget : std::initializer_list<QWidget*>{ListSec, CBSec, SrSec, PanSec})
        widget->setVisible(!HideSecondList);
}

// Returns both lists to their first row. The second list is refilled just when the first has
// moved, as its values depend on that, and the songs are not read again if nothing changed.
void TOrgFrame::ShowAllBase()
{
    const bool changed = ListRoot->currentRow() != 0 || ListSec->currentRow() != 0;
    if (ListRoot->currentRow() != 0) {
        ListRoot->setCurrentRow(0);
        ShowSecond();
    }
    ListSec->setCurrentRow(0);
    if (changed)
        ShowSong();
}

void TOrgFrame::FindSongInBase(const std::string& path)
{
    ShowAllBase();
    CompleteSongList();
    // The stored paths are compared as they stand, so a match needs them to be in upper case.
    const std::string wanted = AnsiUpperCase(path);
    int found = -1;
    updating_ = true;
    for (int row = 0; row < static_cast<int>(LibrarySongList.size()); ++row) {
        const bool match = LibrarySongList[static_cast<size_t>(row)].Element.Path.str() == wanted;
        ListSong->item(row)->setSelected(match);
        // Every row with the path is selected, but the first one becomes current.
        if (match && found < 0)
            found = row;
    }
    // NoUpdate moves the current row alone and keeps the selection made in the loop.
    if (found >= 0)
        ListSong->setCurrentRow(found, QItemSelectionModel::NoUpdate);
    updating_ = false;
    if (found >= 0)
        ListSongClick();
    else
        LibraryMessage("Файл в базе песен не найден");
}

// Gives copies in display order, so they stay valid when the list is read again.
void TOrgFrame::FillList_SelectedSong(std::vector<TSongCard>& list)
{
    CompleteSongList();
    list.clear();
    for (int row = 0; row < static_cast<int>(LibrarySongList.size()) && row < ListSong->count(); ++row)
        if (ListSong->item(row)->isSelected())
            list.push_back(LibrarySongList[static_cast<size_t>(row)]);
}

// Writes changed cards back to the list; rows[i] is where cards[i] stood when it was taken. If
// that row still holds the same path the card goes straight there, otherwise it is looked for by
// path. A card whose song has left the list is dropped.
void TOrgFrame::PutBackSongs(const std::vector<int>& rows, const std::vector<TSongCard>& cards)
{
    // Points into `cards`, which outlives the map. For two cards with one path emplace keeps the
    // first.
    std::map<std::string, const TSongCard*> moved;
    for (size_t i = 0; i < rows.size() && i < cards.size(); ++i) {
        const size_t row = static_cast<size_t>(rows[i]);
        if (row < LibrarySongList.size() &&
            LibrarySongList[row].Element.Path.view() == cards[i].Element.Path.view()) {
            LibrarySongList[row] = cards[i];
            PaintSongRow(rows[i]);
        } else {
            moved.emplace(cards[i].Element.Path.str(), &cards[i]);
        }
    }
    // The list was read again meanwhile: the songs are looked for by their paths.
    for (size_t row = 0; row < LibrarySongList.size() && !moved.empty(); ++row)
        if (const auto found = moved.find(LibrarySongList[row].Element.Path.str());
            found != moved.end()) {
            LibrarySongList[row] = *found->second;
            PaintSongRow(static_cast<int>(row));
            // Each card is put back once, and the search ends as soon as none are left.
            moved.erase(found);
        }
}

void TOrgFrame::SBAddClick()
{
    // With an error code is_directory returns false for a missing or unreadable folder instead of
    // throwing.
    std::error_code error;
    if (Trim(OfficeSettings.Music).empty() || !fs::is_directory(ResolveStoredPath(OfficeSettings.Music), error)) {
        LibraryMessage("Не найдена или не указана корневая директория музыки");
        return;
    }
    if (ShowAddFilesDialog())
        SBRefreshClick();
    ListSong->setFocus();
}

// Opens the selected songs in the card editor, then reads the lists again and returns to the same
// values and title. These are remembered by text, because row numbers can shift when the lists are
// refilled.
void TOrgFrame::SBEditClick()
{
    CompleteSongList();
    std::vector<TSongCard> selected;
    FillList_SelectedSong(selected);
    if (selected.empty())
        return;
    const QString rootText = ListRoot->currentItem() ? ListRoot->currentItem()->text() : QString();
    const QString secText = ListSec->currentItem() ? ListSec->currentItem()->text() : QString();
    const int current = ListSong->currentRow();
    const std::string title =
        current >= 0 && current < static_cast<int>(LibrarySongList.size()) ? LibrarySongList[static_cast<size_t>(current)].Element.Title.str() : "";
    {
        // The inner block ends the editor's life before the lists are read again.
        std::unique_ptr<TSongEdStyleForm> editor = CreateSongCardEditor(this);
        for (TSongCard& copy : selected) {
            copy.Element.FileDate = FileDateOf(SongFileOnDisk(copy.Element.Path.str()));
            AddSongToEditor(*editor, copy, TSongOrigin::Base);
        }
        RunSongCardEditor(*editor, BrowserCardBuffer);
    }
    // Editing can change mark dates, and so the values of the first list when it shows them.
    if (CBRoot->currentIndex() == sfDateMark)
        ShowRoot();
    // Falls back to the first row if the value is gone after the edit.
    auto restore = [](QListWidget* list, const QString& text) {
        list->setCurrentRow(0);
        if (!text.isEmpty())
            if (const auto found = list->findItems(text, Qt::MatchExactly); !found.isEmpty())
                list->setCurrentItem(found.front());
    };
    restore(ListRoot, rootText);
    ShowSecond();
    restore(ListSec, secText);
    ListSecClick();
    if (!title.empty() && !LibrarySongList.empty()) {
        // Takes the first title not below the old one: among A, C and D the title B leads to C. If
        // there is none, the last card held is taken.
        int row = static_cast<int>(LibrarySongList.size()) - 1;
        for (int i = 0; i < static_cast<int>(LibrarySongList.size()); ++i)
            if (LibrarySongList[static_cast<size_t>(i)].Element.Title.str().compare(title) >= 0) {
                row = i;
                break;
            }
        ListSong->setCurrentRow(row);
        ListSongClick();
    }
    ListSong->setFocus();
}

// Deletes the selected songs one by one, working on copies, and reads the lists again after the
// loop. A song that CheckDelRecord turns down is passed over without a question.
void TOrgFrame::SBDelClick()
{
    CompleteSongList();
    const int current = ListSong->currentRow();
    TModalResult answer = mrYes;
    int mode = 0;
    std::string folder;
    // Selects the current row if it is not, so that it is among the songs collected next.
    ChkSelect();
    std::vector<TSongCard> selected;
    FillList_SelectedSong(selected);
    for (const TSongCard& card : selected) {
        const std::string path = card.Element.Path.str();
        if (!CheckDelRecord(path))
            continue;
        // After mrYes the next song is asked about again. mrYesToAll skips the dialog from then on
        // and keeps using the last mode and folder, and another answer ends the loop.
        if (answer == mrYes)
            answer = ShowOrgDeleteDialog(card.Element, mode, folder);
        if (answer != mrYes && answer != mrYesToAll)
            break;
        DelRecord(path, mode, folder);
    }
    ShowRoot();
    ShowSecond();
    ShowSong();
    // With row 9 current and 8 songs left, row 7 becomes current.
    if (current >= 0 && !LibrarySongList.empty())
        ListSong->setCurrentRow(std::min(current, static_cast<int>(LibrarySongList.size()) - 1));
    if (ListSong->currentRow() < 0)
        ListRootClick();
    else
        ListSongClick();
    ListSong->setFocus();
}

// Sees the events of the lists, fields and combos before they do. Events other than key presses go
// to CommandEvent first; a key press that returns true does not reach the widget.
bool TOrgFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CommandEvent(watched, event) || QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4) {
        // Acts just when the button could be pressed, yet F4 is swallowed in either case.
        if (SBEdit->isEnabled() && SBEdit->isVisible())
            SBEditClick();
        return true;
    }
    QListWidget* lists[] = {ListRoot, ListSec, ListSong};
    QLineEdit* fields[] = {SrRoot, SrSec, SrSong};
    for (int i = 0; i < 3; ++i) {
        if (watched != lists[i])
            continue;
        // Keys typed in a list change its search field, and the field's textChanged then does the
        // search. Backspace takes off the last character; on an empty text chop does nothing.
        if (key->key() == Qt::Key_Backspace) {
            QString text = fields[i]->text();
            text.chop(1);
            fields[i]->setText(text);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter goes round from the first list to the second, to the songs and back to the
            // first. If the next list is hidden or disabled the focus stays, but the key is still
            // used up.
            QListWidget* next = lists[(i + 1) % 3];
            if (next->isVisible() && next->isEnabled())
                next->setFocus();
            return true;
        }
        // Arrows and other keys without printable text fall through to the list's own handling.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            fields[i]->setText(fields[i]->text() + key->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
