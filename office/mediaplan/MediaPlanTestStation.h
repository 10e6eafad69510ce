#pragma once

// Test helper of the media plan tests: the advertising test station with one client, its
// order 1/2026 accepted to air, two spots of 30 s, and a block at 10:00 every weekday whose
// template lasts three minutes. The clock stands at Monday 16.03.2026 12:00.

#include <stdexcept>

#include "office/advertising/AdvTestStation.h"
#include "office/mediaplan/MediaPlan.h"

class MediaPlanTestStation {
public:
    static constexpr double TenOClock = 10.0 / 24;

    MediaPlanTestStation()
    {
        TAdvShapeRec shape = NewAdvShape("Блок");  // 03:00
        WriteAdvShape(shape);
        AdvTestStation::AddClient("Клиент");
        AdvTestStation::AddClient("Другой");
        AdvTestStation::AddOrder("Клиент", 1, 2026, true, station.Today());
        AdvTestStation::AddOrder("Клиент", 2, 2026, true, station.Today());
        AdvTestStation::AddOrder("Другой", 3, 2026, false, station.Today());
        AdvTestStation::AddRoll("Клиент", "Ролик А");
        AdvTestStation::AddRoll("Клиент", "Ролик Б");
        AdvTestStation::AddRoll("Другой", "Чужой");
        for (int day = 0; day < 7; ++day)
            AddBlock(day, TenOClock);
        Load();
    }

    static void AddBlock(int day, double time, const std::string& shape = "Блок")
    {
        AdvTestStation::AddRow(kAdvNetTable, {{"FDayOfWeek", SqlValue(int64_t{day})},
                                              {"FTime", SqlValue(time)},
                                              {"FColor", SqlValue(int64_t{0xFF})},
                                              {"FAdvShape", SqlValue(shape)}});
    }
    void Load()
    {
        lists.SetAllFlags();
        lists.Updater();
    }
    // A plan of order 1 (or another) over Tuesday 17.03 .. Monday 23.03 with spot `roll`.
    void Open(TAdvMediaPlan& plan, const std::string& roll = "Ролик А", int order = 1)
    {
        plan.UpdateShapeAndConnect();
        plan.GoToOrder(lists.FindOrder(order, 2026));
        for (size_t i = 0; i < plan.OrderRolls().size(); ++i)
            if (plan.OrderRolls()[i]->Name == roll)
                plan.CurrentRoll = static_cast<int>(i);
        plan.SetPeriod(station.Today() + 1, station.Today() + 7);
    }
    // A placement of `roll` for order/2026 at 10:00 of the date.
    static void Place(TStationTable table, TDateTime date, const std::string& roll, int order = 1)
    {
        AdvTestStation::AddRow(table, {{"FDate", SqlValue(static_cast<int64_t>(date))},
                                       {"FTime", SqlValue(int64_t{36000000})},
                                       {"FName", SqlValue(roll)},
                                       {"FNumber", SqlValue(int64_t{1})},
                                       {"FOrder", SqlValue(int64_t{order})},
                                       {"FYearOrder", SqlValue(int64_t{2026})}});
    }
    static std::vector<std::vector<SqlValue>> Placements()
    {
        return AdvTestStation::Rows(kAdvBlockTable, "FDate, FName, FNumber, FOrder, FPlanPos",
                                    "FDate, FName");
    }

    AdvTestStation station;
    TAdvCatalogue lists;
};
