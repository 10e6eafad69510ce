/*
 * Prepares an empty playlist table and the global library folders for a test, then lets it write
 * and read day rows without spelling out the columns. Rows for day tables go through TDayRowCodec,
 * so they have the layout the program itself reads, while History rows are added by field name.
 * The helpers are static but open tables by number, so they need a living station that has created
 * those tables.
 */
#pragma once

// Test helper of the workbench tests: the rotation tests' station plus the accepted days'
// table, day rows added by a few values, and the rows of a day read back.

#include <string>
#include <vector>

#include "office/dayedit/DayRows.h"
#include "office/dayedit/Fr_PlistDay.h"
#include "office/library/FrOrg.h"
#include "office/rotation/RotationTestSupport.h"
#include "office/shell/OfficeSettings.h"

// The defaults let a test give just the values it cares about. Path, artist and length come first,
// so {"a.mp3", "Artist", 180} is enough for a typical element.
struct TTestElement {
    std::string Path;
    std::string Artist;
    double Length = 200;
    int Kind = etMusic;
    double MixIn = 0;
    double MixOut = 0;
    std::string Title = "Title";
    std::string Category;
};

class DayEditStation : public RotationStation {
public:
    DayEditStation()
    {
        CreateTable(GetTablePath(kPlayListTable), kPlayListTable);
        // Makes the test start from no rows, whatever the table held after creation.
        Exec("DELETE FROM \"" + GetTablePath(kPlayListTable) + "\"");
        OfficeSettings.Music = (home.path() / "music").string();
        OfficeSettings.Jingles = (home.path() / "jingles").string();
        OfficeSettings.VoiceTracks = (home.path() / "voice").string();
        // This index is global, so entries left by an earlier test would show up in this one.
        WorkingListIndex.clear();
    }
    // Resets the folder settings, which outlive the station and would keep pointing into its home
    // folder.
    ~DayEditStation()
    {
        OfficeSettings.Music.clear();
        OfficeSettings.Jingles.clear();
        OfficeSettings.VoiceTracks.clear();
    }

    // Narrows the values to the record's field types, so times may lose precision as floats.
    // Fields not set here keep the defaults of TMediaFileRec.
    static TMediaFileRec Element(const TTestElement& t)
    {
        TMediaFileRec e;
        e.Path = t.Path;
        e.Artist = t.Artist;
        e.Title = t.Title;
        e.Category = t.Category;
        e.Kind = static_cast<uint16_t>(t.Kind);
        e.Mix.Length = static_cast<float>(t.Length);
        e.Mix.MixIn = static_cast<float>(t.MixIn);
        e.Mix.MixOut = static_cast<float>(t.MixOut);
        return e;
    }

    // Appends rows of one hour (positions from `first` on) to a day table in one statement.
    static void AddHour(int table, TDateTime date, int hour, const std::vector<TTestElement>& elements, int first = 0)
    {
        auto t = DayTable(table);
        const TDayRowCodec codec(t->Fields());
        paradox::WriteStatement write(*t);
        // Positions follow the order of the vector: three elements with first = 3 get the numbers
        // 3, 4 and 5. The cast of the date drops the time of day, so 45698.5 is stored as 45698.
        for (size_t i = 0; i < elements.size(); ++i)
            write.Append(codec.ToRecord(Element(elements[i]), static_cast<int64_t>(date), hour,
                                        first + static_cast<int>(i)));
        write.Commit();
    }

    // The codec builds the row from the day number alone, so the form of a marker is defined in
    // one place.
    static void AddMarker(int table, TDateTime date)
    {
        auto t = DayTable(table);
        const TDayRowCodec codec(t->Fields());
        paradox::WriteStatement write(*t);
        write.Append(codec.Marker(static_cast<int64_t>(date)));
        write.Commit();
    }

    // Appends History rows of one hour.
    static void AddHistory(TDateTime date, int hour, const std::vector<std::string>& paths)
    {
        // Numbers start from 0 in each call, so a second call for the same date and hour repeats
        // them.
        for (size_t i = 0; i < paths.size(); ++i)
            AddRow(kHistoryTable, {{"FDate", SqlValue(static_cast<int64_t>(date))},
                                   {"FHour", SqlValue(int64_t{hour})},
                                   {"FNumber", SqlValue(static_cast<int64_t>(i))},
                                   {"FPath", SqlValue(paths[i])}});
    }

    // "hour/number/path" of every row of a day table (or History) dated `date`, in table order.
    static std::vector<std::string> DayRows(int table, TDateTime date)
    {
        auto t = DayTable(table);
        // Looks columns up by name instead of through the codec, which lets the same reader serve
        // History. The field must exist, because the result is dereferenced unchecked.
        auto field = [&t](const char* name) { return *t->FindField(name); };
        const size_t fDate = field("FDate"), fHour = field("FHour"), fNumber = field("FNumber"), fPath = field("FPath");
        auto snapshot = t->Snapshot();
        std::vector<std::string> rows;
        // Nothing is sorted here, so a comparison also checks the stored order. Hour 9, number 0
        // and path a.mp3 give "9/0/a.mp3".
        for (size_t id = 0; id < snapshot->RecordCount(); ++id)
            if (snapshot->Get(id, fDate).asInteger() == static_cast<int64_t>(date))
                rows.push_back(std::to_string(snapshot->Get(id, fHour).asInteger()) + "/" +
                               std::to_string(snapshot->Get(id, fNumber).asInteger()) + "/" +
                               snapshot->Get(id, fPath).asText());
        return rows;
    }

    // Counts the rows of all dates, markers included.
    static size_t RowCount(int table) { return DayTable(table)->RecordCount(); }
};
