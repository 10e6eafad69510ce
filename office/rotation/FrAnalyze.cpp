/*
 * Keeps the placement records in step with edits of the day and turns one record into rows for
 * display. Records are found by hour and position, not by their place in the list, so delete,
 * insert and move renumber the positions within the hour. The view keeps a pointer to the record
 * it loaded, and its detail lookup goes through that pointer; after the list has been edited,
 * LoadPosition must be called again before details are read.
 */
#include "office/rotation/FrAnalyze.h"

#include <algorithm>

#include "platform/rtl/Text.h"
#include "shared/media/MediaConversions.h"

namespace {

const TSlotAnalysis* FindRecord(const TPlayListerData& data, int hour, int position)
{
    for (const TSlotAnalysis& record : data.Analysis)
        if (record.Hour == hour && record.Position == position)
            return &record;
    return nullptr;
}

// Resets the whole record, so candidates and penalties of an earlier automatic choice do not
// survive. With a total of 0, AnalysisPenaltyText shows nothing for it.
void MakeManual(TSlotAnalysis& record, int hour, int position)
{
    record = TSlotAnalysis{};
    record.Reason = arManual;
    record.Hour = static_cast<uint8_t>(hour);
    record.Position = static_cast<int16_t>(position);
    record.BestTotal = 0;
}

}  // namespace

std::string UnderStandProtect(int code)
{
    switch (code) {
    case 0: return "Повтор исполнителя";
    case 1: return "Повтор стиля";
    case 2: return "Повтор настроения";
    case 3: return "Повтор языка";
    case 4: return "Повтор пола";
    case 5: return "Повтор темпа";
    case 6: return "Название песни";
    case 7: return "Час суток. Песня";
    case 8: return "Час суток. Исполнитель";
    case 9: return "Песня в соседние часы";
    case 10: return "Песня в это время суток";
    case 11: return "Песня в этот день недели";
    case 20: return "Разные исполнители";
    case 21: return "Разные стили";
    case 22: return "Разные настроения";
    case 23: return "Разные языки";
    case 24: return "Разные полы";
    case 25: return "Разные темпы";
    case kPenaltyDayPart: return "Выход не разрешен";
    case kPenaltyRotationHours: return "Коэффициент ротации";
    // Codes without a case of their own, such as 12 to 19, also end up with this text.
    default: return "Поставлен вручную";
    }
}

std::string AnalysisPenaltyText(int hour, int position, const TPlayListerData& data)
{
    const TSlotAnalysis* record = FindRecord(data, hour, position);
    return record && record->BestTotal > 0 ? std::to_string(record->BestTotal) : std::string();
}

void AnalysisDeletePosition(int hour, int position, TPlayListerData& data)
{
    auto& list = data.Analysis;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const TSlotAnalysis& r) { return r.Hour == hour && r.Position == position; });
    if (it == list.end())
        return;
    // After the erase the later records of the hour close the gap: with records at 2, 3 and 4,
    // deleting 3 leaves 2 and 3. Other hours are not touched.
    list.erase(it);
    for (TSlotAnalysis& r : list)
        if (r.Hour == hour && r.Position > position)
            --r.Position;
}

void AnalysisSetManual(int hour, int position, bool insert, TPlayListerData& data)
{
    auto& list = data.Analysis;
    // Room is made before the new record is added, otherwise the new one would be shifted too.
    // Inserting at 2 into records 1, 2, 3 turns them into 1, 3, 4 and adds the new 2.
    if (insert) {
        for (TSlotAnalysis& r : list)
            if (r.Hour == hour && r.Position >= position)
                ++r.Position;
        MakeManual(list.emplace_back(), hour, position);
        return;
    }
    for (TSlotAnalysis& r : list)
        if (r.Hour == hour && r.Position == position) {
            MakeManual(r, hour, position);
            return;
        }
    // A replaced position may have no record yet, and then one is appended; the place in the list
    // does not matter to the lookup.
    MakeManual(list.emplace_back(), hour, position);
}

void AnalysisMovePosition(int hour, int from, int to, TPlayListerData& data)
{
    if (from == to)
        return;
    // Each record moves at most once, whatever the list's order.
    for (TSlotAnalysis& r : data.Analysis) {
        if (r.Hour != hour)
            continue;
        // The moved record takes the target and those in between shift one towards the freed
        // place. From 1 to 3: 1 becomes 3, 2 becomes 1, 3 becomes 2. From 3 to 1: 3 becomes 1, 1
        // becomes 2, 2 becomes 3.
        if (r.Position == from)
            r.Position = static_cast<int16_t>(to);
        else if (from < to && r.Position > from && r.Position <= to)
            --r.Position;
        else if (from > to && r.Position >= to && r.Position < from)
            ++r.Position;
    }
}

bool TAnalyzeView::LoadPosition(int hour, int position)
{
    // The old rows go first, so a position without a record leaves the view empty and not on the
    // previous one.
    rows_.clear();
    record_ = FindRecord(data_, hour, position);
    if (!record_)
        return false;
    if (record_->Reason == arManual) {
        rows_.push_back({"", "", "", "Вручную"});
        return true;
    }
    int number = 0;
    for (const TCandidate& c : record_->Candidates) {
        Row row{std::to_string(++number), "", "", std::to_string(c.Total)};
        // A candidate whose index is out of range still gets a row, with blank title and artist.
        // Row i must stay candidate i, because Details() uses the row number as the candidate
        // index.
        if (c.TitleArtistIndex >= 0 && static_cast<size_t>(c.TitleArtistIndex) < data_.TitleArtists.size()) {
            const TTitleArtist& ta = data_.TitleArtists[static_cast<size_t>(c.TitleArtistIndex)];
            row.Title = ta.Title;
            row.Artist = ta.Artist;
        }
        rows_.push_back(std::move(row));
    }
    return true;
}

std::vector<TAnalyzeView::Detail> TAnalyzeView::Details(int row) const
{
    std::vector<Detail> details;
    // A manual record has one display row but no candidate behind it, so it gives no details, and
    // neither does a row out of range.
    if (!record_ || record_->Reason == arManual || row < 0 || static_cast<size_t>(row) >= record_->Candidates.size())
        return details;
    for (const TPenaltyEntry& e :
         record_->PenaltiesOf(record_->Candidates[static_cast<size_t>(row)]))
        details.push_back({UnderStandProtect(e.Code), std::to_string(e.Value)});
    return details;
}

int TAnalyzeView::Find(int from, std::string_view name, std::string_view artist) const
{
    const std::string n = UpperCaseText(Trim(name));
    const std::string a = UpperCaseText(Trim(artist));
    // Two empty prefixes would match every row, so this case is answered before the search.
    if (n.empty() && a.empty())
        return -1;
    auto startsWith = [](const std::string& text, const std::string& prefix) {
        return prefix.empty() || UpperCaseText(text).rfind(prefix, 0) == 0;
    };
    for (int i = std::max(0, from); i < static_cast<int>(rows_.size()); ++i)
        if (startsWith(rows_[static_cast<size_t>(i)].Title, n) && startsWith(rows_[static_cast<size_t>(i)].Artist, a))
            return i;
    return -1;
}
