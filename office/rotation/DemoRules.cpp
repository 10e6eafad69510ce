#include "office/rotation/DemoRules.h"

#include <array>
#include <tuple>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RuleTables.h"
#include "office/rotation/UseCategory.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/DateTime.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

namespace {

struct DemoCategory {
    const char* name;
    const char* slip;
    int priority;
    int slipping;   // the plays a song of the category has before it moves on
    int firstSong;  // the plays the category's first demo song has left
};

// A new song moves to the hits after two to three weeks on air (its 400th play; the hour
// plays 5 new songs and 23 hours a day count); hits and gold keep theirs for over a year.
// The first new song has only 50 plays left: it moves on the third day, so that the demo's
// first week shows the window of songs that changed category once.
constexpr std::array<DemoCategory, 3> kCategories = {{
    {"Хиты", "Хиты", 30, 9999, 9999},
    {"Новинки", "Хиты", 20, 400, 50},
    {"Золото", "Золото", 10, 9999, 9999},
}};
constexpr const char* kDemoHour = "Демо час";
constexpr const char* kDemoProtect = "Демо защита";
// The music hour by categories' index: 15 songs of at least 242 seconds fill an hour (60:30),
// so accepting a day does not ask about short hours.
constexpr std::array<int, 15> kHourSlots = {0, 1, 2, 0, 1, 0, 2, 1, 0, 1, 2, 0, 1, 0, 2};
constexpr int kSongsPerCategory = 5;
constexpr double kShortestSong = 242;

bool HasRows(int table, const std::function<bool(const TRuleTable&, size_t)>& test)
{
    TRuleTable t(table);
    for (size_t id = 0; id < t.Count(); ++id)
        if (test(t, id))
            return true;
    return false;
}

}  // namespace

std::string MakeDemoRules(const std::filesystem::path& bases, const std::filesystem::path& music,
                          const TToneWriter& writeTone)
{
    try {
        SetTableFolders({bases.string(), (bases / "Report").string()});
        for (int table : std::initializer_list<int>{
                 kWeekAirTable, kPatternsTable, kHourTable, kFormatHourTable, kUseStyleTable,
                 kCatCombyTable, kProtectTable, kPreferencesTable, kDayPartTable, kBaseSongTable,
                 kSongGrpArtTable, kJinglesTable, kPlayListTable, kHistoryTable})
            if (!std::filesystem::exists(GetTablePath(table)))
                CreateTable(GetTablePath(table), table);
        // The catalogue's own starting categories do not count: a station with songs or music
        // hours is someone's work.
        if (HasRows(kBaseSongTable, [](const TRuleTable&, size_t) { return true; }) ||
            HasRows(kHourTable, [](const TRuleTable&, size_t) { return true; }))
            return {};

        std::filesystem::create_directories(music);
        TRuleTable styles(kUseStyleTable), songs(kBaseSongTable), hours(kHourTable),
            hourSlots(kFormatHourTable), patterns(kPatternsTable), week(kWeekAirTable),
            protect(kProtectTable);
        // The demo's own protection: an artist may not come back within two places; a
        // song collecting more than five points is refused.
        for (const auto& [type, value, penalty] :
             {std::tuple{int(pcArtist), 2, 1}, std::tuple{int(pcCutOff), 5, 0}}) {
            paradox::Record row = protect.NewRow();
            protect.Set(row, "FName", kDemoProtect);
            protect.Set(row, "FNumber", int64_t{type});
            protect.Set(row, "FType", int64_t{type});
            protect.Set(row, "FValue", int64_t{value});
            protect.Set(row, "FPenalty", int64_t{penalty});
            protect.Append(std::move(row));
        }
        const int32_t colors[] = {0x004080FF, 0x0040C040, 0x0000C0FF};
        int song = 0;
        for (size_t c = 0; c < kCategories.size(); ++c) {
            const DemoCategory& category = kCategories[c];
            paradox::Record row = styles.NewRow();
            styles.Set(row, "FName", category.name);
            styles.Set(row, "FType", int64_t{usCategory});
            styles.Set(row, "FSlipping", int64_t{category.slipping});
            styles.Set(row, "FCategorySlip", category.slip);
            styles.Set(row, "FProtectName", kDemoProtect);
            styles.Set(row, "FPriority", int64_t{category.priority});
            styles.Set(row, "FColor", int64_t{colors[c]});
            styles.Append(std::move(row));
            for (int i = 0; i < kSongsPerCategory; ++i) {
                ++song;
                const std::string file = "DEMO" + std::string(song < 10 ? "0" : "") + std::to_string(song) + ".OGG";
                // A tone needs neither stereo nor a high rate: mono at 11025 Hz keeps the
                // folder small and the first start quick.
                ToneParams tone;
                tone.rate = 11025;
                tone.channels = 1;
                tone.seconds = kShortestSong + 4 * i;
                tone.frequency = 220.0 * (1 + song * 0.25);
                tone.amplitude = 0.3;
                const std::string failed = writeTone(music / file, tone);
                if (!failed.empty())
                    return failed;
                paradox::Record s = songs.NewRow();
                songs.Set(s, "FName", "Тон " + std::to_string(song));
                songs.Set(s, "FArtist", "Демо исполнитель " + std::to_string(song));
                songs.Set(s, "FPath", "\\" + file);
                songs.Set(s, "FCategory", category.name);
                songs.Set(s, "FSlipping", int64_t{i == 0 ? category.firstSong : category.slipping});
                songs.Set(s, "FTime", static_cast<int64_t>(tone.seconds * 1000));
                songs.Set(s, "FMixOut", int64_t{0});
                songs.Set(s, "FDayPart", "*");
                songs.Set(s, "FRotate", int64_t{kSongsPerCategory - i});
                songs.Set(s, "FDateAdd", int64_t(Date()));
                songs.Append(std::move(s));
            }
        }
        paradox::Record hour = hours.NewRow();
        hours.Set(hour, "FName", kDemoHour);
        hours.Set(hour, "FType", int64_t{htBroadcast});
        hours.Set(hour, "FColor", int64_t{0x00FFC080});
        hours.Append(std::move(hour));
        for (size_t i = 0; i < kHourSlots.size(); ++i) {
            paradox::Record row = hourSlots.NewRow();
            hourSlots.Set(row, "FName", kDemoHour);
            hourSlots.Set(row, "FNumber", int64_t(i));
            hourSlots.Set(row, "FType", int64_t{skCategory});
            hourSlots.Set(row, "FCategory", kCategories[size_t(kHourSlots[i])].name);
            hourSlots.Set(row, "FTypeParm", int64_t{bkNone});
            hourSlots.Append(std::move(row));
        }
        for (int h = 0; h < 24; ++h) {
            paradox::Record row = patterns.NewRow();
            patterns.Set(row, "FName", kDemoDayTemplate);
            patterns.Set(row, "FHour", int64_t{h});
            patterns.Set(row, "FNameHour", kDemoHour);
            patterns.Append(std::move(row));
        }
        for (int d = 0; d < 7; ++d) {
            paradox::Record row = week.NewRow();
            week.Set(row, "FDayOfWeek", int64_t{d});
            week.Set(row, "FDate", int64_t{d});
            week.Set(row, "FPattern", kDemoDayTemplate);
            week.Append(std::move(row));
        }
        CommitTableChanges({&protect, &styles, &songs, &hours, &hourSlots, &patterns, &week});
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}
