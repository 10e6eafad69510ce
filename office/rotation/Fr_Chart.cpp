/*
 * Checks whether a chart fits between its start hour and the end of the day, words the
 * confirmation question, and writes the chart into the day one hour at a time. Hour breaks split
 * the items, and each segment goes one hour further than the one before it. The hours are reached
 * only through the target's load and record callbacks.
 */
#include "office/rotation/Fr_Chart.h"

std::string ChartPlacementError(const std::vector<TMediaFileRec>& items, int startHour)
{
    if (startHour < 0 || startHour > 23)
        return "Невозможно расставить плейлист: неверно указан начальный час";
    // Start 22 with one break ends in hour 23 and passes; start 23 with one break would need hour
    // 24.
    if (startHour + CountHourBreaks(items) > 23)
        return "Невозможно расставить плейлист: выход за пределы суток";
    for (const TMediaFileRec& e : items)
        if (e.Kind != kHourBreak && e.Category.empty())
            return "В чарте есть несуществующие файлы! Откорректируйте чарт";
    return {};
}

std::string ChartPlacementQuestion(int startHour)
{
    return "Вы действительно хотите расставить чарт \rначиная с " + std::to_string(startHour) +
           " часа в текущий плейлист?";
}

std::vector<int> PlaceChart(const std::vector<TMediaFileRec>& items, int startHour, bool addMode,
                            const TClipHourTarget& target)
{
    std::vector<int> written;
    // One segment exists from the outset, so an empty chart still records an empty start hour when
    // not adding.
    std::vector<std::vector<TMediaFileRec>> segments(1);
    for (const TMediaFileRec& e : items) {
        if (e.Kind == kHourBreak)
            segments.emplace_back();
        else
            segments.back().push_back(e);
    }
    // A trailing hour break begins an hour without items that changes nothing.
    if (!items.empty() && items.back().Kind == kHourBreak)
        segments.pop_back();
    for (size_t s = 0; s < segments.size(); ++s) {
        const int hour = startHour + static_cast<int>(s);
        if (hour > 23)
            break;
        if (addMode && segments[s].empty())
            continue;
        std::vector<TMediaFileRec> list = segments[s];
        if (addMode) {
            const std::vector<TMediaFileRec> existing = target.LoadHour(hour);
            list.insert(list.end(), existing.begin(), existing.end());
        }
        target.RecordHour(hour, list);
        written.push_back(hour);
    }
    return written;
}
