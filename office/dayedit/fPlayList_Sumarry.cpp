/*
 * Builds two reports for the day workbench. The hour summary sorts the music elements of an hour
 * by each of six attributes, merges equal values and shows one attribute per tab; the language
 * quota counts the long enough songs of a stored day by language and time window. Both go in the
 * same steps: a Calculate function gathers the numbers, a Rows function turns them into text cells
 * with shares, and `Fill` puts the cells under a title row.
 */
#include "office/dayedit/fPlayList_Sumarry.h"

#include <QDialog>
#include <QLabel>
#include <QResizeEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "office/dayedit/DayRows.h"
#include "office/dayedit/Fr_PlistDay.h"
#include "office/rotation/PlayLister_Types.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

namespace {

// The order must match the cases of `ValueOf` and is the tab order too.
const char* const kDimensions[6] = {"Категория", "Стиль", "Язык", "Настроение", "Темп", "Пол"};

std::string ValueOf(const TMediaFileRec& e, int dimension)
{
    switch (dimension) {
    case 0: return e.Category.str();
    case 1: return e.Style.str();
    case 2: return e.Language.str();
    case 3: return e.Mood.str();
    case 4: return e.Tempo.str();
    default: return e.Sex.str();
    }
}

// `whole` must not be zero; HourSummaryRows checks that before it calls. The number is
// left-aligned in five places: 1 of 4 gives "25.00%", 1 of 20 gives "5.00 %".
std::string Share(double part, double whole)
{
    return Format("%-5.2f", {part * 100.0 / whole}) + "%";
}

}  // namespace

std::array<TSummaryDimension, 6> CalculateHourSummary(const std::vector<TMediaFileRec>& hour)
{
    std::array<TSummaryDimension, 6> dimensions;
    for (int d = 0; d < 6; ++d) {
        TSummaryDimension& dim = dimensions[static_cast<size_t>(d)];
        dim.Name = kDimensions[d];
        std::vector<TSummaryEntry> entries;
        // Values are cut to 64 bytes before merging, so two that differ only further on end in one
        // row.
        for (const TMediaFileRec& e : hour)
            if (e.Kind == etMusic)
                entries.push_back({ValueOf(e, d).substr(0, 64), 1, GetPlayLength(e)});
        // Equal texts also sort together when other texts differing only in letter case
        // lie between them, so that each text ends as one row.
        std::stable_sort(entries.begin(), entries.end(), [](const TSummaryEntry& a, const TSummaryEntry& b) {
            // The upper-cased text decides first and the exact text breaks ties: rock, Pop, Rock,
            // rock becomes Pop, Rock, rock, rock.
            const std::string ua = UpperText(a.Text), ub = UpperText(b.Text);
            return ua != ub ? ua < ub : a.Text < b.Text;
        });
        for (TSummaryEntry& entry : entries) {
            // Comparing with the last row is enough because the sort put equal texts side by side.
            if (!dim.Entries.empty() && dim.Entries.back().Text == entry.Text) {
                dim.Entries.back().Count += entry.Count;
                dim.Entries.back().Seconds += entry.Seconds;
            } else {
                dim.Entries.push_back(std::move(entry));
            }
        }
        for (const TSummaryEntry& entry : dim.Entries) {
            dim.Count += entry.Count;
            dim.Seconds += entry.Seconds;
        }
    }
    return dimensions;
}

// The share cells stay blank where the total is zero, for example when the songs have no playing
// time, which avoids a division by zero.
std::vector<std::array<std::string, 5>> HourSummaryRows(const TSummaryDimension& dim)
{
    std::vector<std::array<std::string, 5>> rows;
    for (const TSummaryEntry& e : dim.Entries)
        rows.push_back({e.Text, std::to_string(e.Count), DurationToText(4, e.Seconds),
                        dim.Count == 0 ? "" : Share(e.Count, dim.Count),
                        dim.Seconds > 0 ? Share(e.Seconds, dim.Seconds) : ""});
    rows.push_back({"", std::to_string(dim.Count), DurationToText(4, dim.Seconds), "", ""});
    return rows;
}

std::vector<TQuotaLanguage> CalculateLanguageQuota(TDateTime date)
{
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    auto snapshot = table->Snapshot();
    std::vector<paradox::Record> rows;
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        paradox::Record row = snapshot->GetRecord(id);
        // `floor` drops a time of day from `date`; rows with a negative number are passed over.
        if (codec.Date(row) == static_cast<int64_t>(std::floor(date)) && codec.Number(row) >= 0 &&
            codec.Kind(row) == etMusic)
            rows.push_back(std::move(row));
    }
    // Equal languages must be neighbours, since the loop below opens a new entry whenever the
    // language changes.
    std::stable_sort(rows.begin(), rows.end(), [&codec](const paradox::Record& a, const paradox::Record& b) {
        return a[codec.fLanguage].asText() < b[codec.fLanguage].asText();
    });
    std::vector<TQuotaLanguage> languages;
    for (const paradox::Record& row : rows) {
        // The fields are in milliseconds: 95000 - 0 - 5000 = 90000 just counts, 95100 - 0 - 5200 =
        // 89900 does not. The limit is checked before an entry is opened, so a language with short
        // songs alone gets no row.
        const int64_t sounding =
            row[codec.fTime].asInteger() - row[codec.fStartTime].asInteger() - row[codec.fMixOut].asInteger();
        const int hour = codec.Hour(row);
        if (sounding < 90000 || hour < 0 || hour > 23)
            continue;
        const std::string& language = row[codec.fLanguage].asText();
        if (languages.empty() || languages.back().Language != language)
            languages.push_back({language.substr(0, 64), {}});
        auto& counts = languages.back().Counts;
        ++counts[0];
        // Hours are whole, so 7..13 means 07:00 up to 14:00. A song in hour 14 or 22 raises the
        // day's count alone.
        if (hour >= 7 && hour <= 13)
            ++counts[1];
        if (hour >= 15 && hour <= 21)
            ++counts[2];
    }
    return languages;
}

std::vector<std::array<std::string, 4>> LanguageQuotaRows(const std::vector<TQuotaLanguage>& languages)
{
    std::array<int, 3> totals{};
    for (const TQuotaLanguage& l : languages)
        for (size_t i = 0; i < 3; ++i)
            totals[i] += l.Counts[i];
    if (totals[0] == 0)
        return {{"", "", "", ""}};
    // The windows too are shares of the whole day's count, so the two window columns need not add
    // up to 100%.
    auto cell = [&totals](int count) {
        return Format("%4.1f", {count * 100.0 / totals[0]}) + "%  |  " + std::to_string(count);
    };
    std::vector<std::array<std::string, 4>> rows;
    for (const TQuotaLanguage& l : languages)
        rows.push_back({l.Language, cell(l.Counts[0]), cell(l.Counts[1]), cell(l.Counts[2])});
    auto window = [&totals](int count) {
        return Format("%4.1f", {count * 100.0 / totals[0]}) + "%  | " + std::to_string(count);
    };
    rows.push_back({"* Всього *", "100%  |  " + std::to_string(totals[0]), window(totals[1]), window(totals[2])});
    return rows;
}

namespace {

template <size_t N>
void Fill(TStringGrid& grid, const std::array<const char*, N>& titles, const std::vector<std::array<std::string, N>>& rows)
{
    grid.SetColCount(static_cast<int>(N));
    grid.SetFixedCols(0);
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t c = 0; c < N; ++c)
        grid.SetCells(static_cast<int>(c), 0, titles[c]);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < N; ++c)
            grid.SetCells(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
}

class TfPlayList_SumarryForm : public QDialog {
public:
    explicit TfPlayList_SumarryForm(const std::vector<TMediaFileRec>& hour) : dims_(CalculateHourSummary(hour))
    {
        setObjectName("fPlayList_SumarryForm");
        setWindowTitle("Сводка по песням часа");
        setMinimumSize(300, 140);
        resize(520, 320);
        auto* layout = new QVBoxLayout(this);
        TabC = new QTabBar;
        for (const TSummaryDimension& d : dims_)
            TabC->addTab(QString::fromStdString(d.Name));
        layout->addWidget(TabC);
        PanMode = new QLabel;
        layout->addWidget(PanMode);
        SGOut = new TStringGrid(this);
        layout->addWidget(SGOut, 1);
        // Connected after the tabs are added: the first addTab already changes the current tab,
        // and the slot needs the grid, which is created later.
        connect(TabC, &QTabBar::currentChanged, this, [this] { TabCChange(); });
    }
    void TabCChange()
    {
        const TSummaryDimension& d = dims_[static_cast<size_t>(std::clamp(TabC->currentIndex(), 0, 5))];
        PanMode->setText(QString::fromStdString(d.Name));
        Fill<5>(*SGOut, {"Наименование", "Кол-во", "Времени", "% кол-ва", "% времени"}, HourSummaryRows(d));
        GridSetColPercents(SGOut, {40, 15, 15, 15, 15});
    }
    QTabBar* TabC;
    QLabel* PanMode;
    TStringGrid* SGOut;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QDialog::resizeEvent(event);
        GridSetColPercents(SGOut, {40, 15, 15, 15, 15});
    }

private:
    std::array<TSummaryDimension, 6> dims_;
};

}  // namespace

void ShowHourSummary(const std::vector<TMediaFileRec>& hour, int& tab)
{
    if (hour.empty())
        return;
    TfPlayList_SumarryForm form(hour);
    form.TabC->setCurrentIndex(std::clamp(tab, 0, 5));
    // Setting tab 0 on a new bar changes nothing and sends no signal, so the grid is filled by
    // this direct call.
    form.TabCChange();
    Dialogs().RunModal(form);
    // Written back however the window was closed, so the caller can open on the same tab next
    // time.
    tab = form.TabC->currentIndex();
}

void ShowLanguageQuota(TDateTime date)
{
    QDialog form;
    form.setObjectName("FPlayList_QuoteForm");
    form.setWindowTitle("Інформація по мовних квотах");
    form.setMinimumSize(400, 200);
    form.resize(560, 300);
    auto* layout = new QVBoxLayout(&form);
    auto* grid = new TStringGrid(&form);
    layout->addWidget(grid);
    Fill<4>(*grid, {"Мова", "Доба", "07:00-14:00", "15:00-22:00"}, LanguageQuotaRows(CalculateLanguageQuota(date)));
    GridSetColPercents(grid, {40, 20, 20, 20});
    Dialogs().RunModal(form);
}
