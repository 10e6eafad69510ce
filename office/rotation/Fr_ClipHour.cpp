#include "office/rotation/Fr_ClipHour.h"

#include "office/shell/DataBase.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "shared/Engine.h"

namespace {

constexpr int kChartsTable = 16;
constexpr int kPresetGroupType = 1;

std::string Charts() { return "\"" + GetTablePath(kChartsTable) + "\""; }

}  // namespace

std::vector<TMediaFileRec> ReadClipHour(const std::string& name)
{
    TQuery q;
    q.SQL.Add("SELECT FType, FName, FArtist, FPath, FTime FROM " + Charts() +
              " WHERE FGroup = :G AND FGroupType = 1 ORDER BY FNumber");
    q.ParamByName("G").SetAsString(name);
    q.Open();
    std::vector<TMediaFileRec> items;
    for (; !q.Eof(); q.Next()) {
        TMediaFileRec& e = items.emplace_back();
        e.Kind = static_cast<uint16_t>(q.Fields(0).AsInteger());
        e.Title = q.Fields(1).AsString();
        e.Artist = q.Fields(2).AsString();
        e.Path = q.Fields(3).AsString();
        e.Mix.Length = static_cast<float>(DateTimeToSeconds(q.Fields(4).AsDateTime()));
    }
    return items;
}

void WriteClipHour(const std::string& name, const std::vector<TMediaFileRec>& items)
{
    {
        TQuery q;
        q.SQL.Add("DELETE FROM " + Charts() + " WHERE FGroup = :G AND FGroupType = 1");
        q.ParamByName("G").SetAsString(name);
        q.ExecSQL();
    }
    if (items.empty())
        return;
    TTable table;
    table.TableName = GetTablePath(kChartsTable);
    table.Open();
    for (size_t n = 0; n < items.size(); ++n) {
        const TMediaFileRec& e = items[n];
        table.Append();
        table.FieldByName("FGroup").SetAsString(name);
        table.FieldByName("FGroupType").SetAsInteger(kPresetGroupType);
        table.FieldByName("FNumber").SetAsInteger(static_cast<int64_t>(n));
        table.FieldByName("FType").SetAsInteger(e.Kind);
        table.FieldByName("FName").SetAsString(e.Title.str());
        table.FieldByName("FArtist").SetAsString(e.Artist.str());
        table.FieldByName("FPath").SetAsString(e.Path.str());
        table.FieldByName("FTime").SetAsDateTime(SecondsToDateTime(e.Mix.Length));
        table.Post();
    }
}

int CountHourBreaks(const std::vector<TMediaFileRec>& items)
{
    int breaks = 0;
    for (const TMediaFileRec& e : items)
        breaks += e.Kind == kHourBreak ? 1 : 0;
    return breaks;
}

std::string ClipHourOverflowQuestion(int startHour, int breaks)
{
    if (startHour + breaks <= 23)
        return {};
    return "При экспорте плейлиста, начиная с " + std::to_string(startHour) +
           " часа, произойдет выход за пределы суток.\rЧасть заготовки не будет экспортирована. Продолжить?";
}

std::string ClipHourExportQuestion(int startHour, int breaks)
{
    if (breaks <= 0)
        return "Вы действительно хотите экспортировать заготовку в " + std::to_string(startHour) +
               " час текущего плейлиста?";
    return "Вы действительно хотите экспортировать заготовку c " + std::to_string(startHour) + " до " +
           std::to_string(startHour + breaks) + " часов текущего плейлиста?";
}

std::vector<int> ExportClipHour(const std::vector<TMediaFileRec>& items, int startHour, bool clear,
                                const TClipHourTarget& target)
{
    std::vector<int> written;
    int hour = startHour;
    std::vector<TMediaFileRec> list = clear ? std::vector<TMediaFileRec>{} : target.LoadHour(hour);
    bool added = false;
    for (const TMediaFileRec& e : items) {
        if (e.Kind != kHourBreak) {
            list.push_back(e);
            added = true;
            continue;
        }
        target.RecordHour(hour, list);
        written.push_back(hour);
        added = false;
        if (hour == 23)
            return written;
        ++hour;
        list = clear ? std::vector<TMediaFileRec>{} : target.LoadHour(hour);
    }
    if (added) {
        target.RecordHour(hour, list);
        written.push_back(hour);
    }
    return written;
}
