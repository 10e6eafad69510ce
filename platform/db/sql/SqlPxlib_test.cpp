// pxlib (Debian's pxlib-dev) as an outside reader: values written through SQL statements
// land in the file as another Paradox reader expects them.
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <string>

#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/TempFolder.h"

namespace {

// pxlib gives a date as a day count that is larger than the TDateTime one by this constant. For 12
// May 2024 it reads 739018, and 739018 - 693594 = 45424.
constexpr long ParadoxDayOfTDateTimeZero = 693594;

// Owns one pxlib document and gathers what pxlib reports about it. The constructor hands pxlib the
// object's own address for Handler, so the object has to stay where it was built.
struct PxDoc {
    std::string messages;
    pxdoc_t* doc = nullptr;
    static void Handler(pxdoc_t*, int, const char* message, void* data)
    {
        static_cast<PxDoc*>(data)->messages += std::string(message) + "\n";
    }
    PxDoc()
    {
        PX_boot();
        doc = PX_new3(Handler, nullptr, nullptr, nullptr, this);
    }
    ~PxDoc()
    {
        PX_close(doc);
        PX_delete(doc);
    }
};

TEST(SqlPxlib, ValuesWrittenBySqlReadBackInPxlib)
{
    TempFolder folder;
    // The double quotes let a full path, with its slashes and dot, stand as a table name in the
    // statements.
    std::string t = "\"" + folder.file("Rep_2405.db").string() + "\"";
    {
        TQuery q;
        q.SQL.Add("Create TABLE " + t + " (\nFDate DATE,\nFTime TIME,\nFType SMALLINT,\nFSize FLOAT,\n"
                  "FName Char(64),\nFOn Boolean);");
        q.ExecSQL();
        q.SQL.Clear();
        q.SQL.Add("INSERT INTO " + t + " (FDate, FTime, FType, FSize, FName, FOn)");
        // 01:30 is 90 minutes, read back as 5400000 milliseconds. The empty string given for the
        // SMALLINT is expected back as a blank, not as 0.
        q.SQL.Add("VALUES (\"12.05.2024\", \"01:30\", \"\", 2.5, \"Песня ёжика\", TRUE)");
        q.ExecSQL();
        q.SQL.Clear();
        q.SQL.Add("INSERT INTO " + t + " VALUES (:d, :t, :ty, :sz, :n, :on)");
        // Noon is given to a DATE field, so the half day has to be dropped: 45425 is expected.
        q.ParamByName("d").SetAsDateTime(EncodeDate(2024, 5, 13) + 0.5);
        // The last millisecond of a day: 24 * 3600 * 1000 - 1 = 86399999.
        q.ParamByName("t").SetAsTime(EncodeTime(23, 59, 59, 999));
        q.ParamByName("ty").SetAsInteger(-7);
        q.ParamByName("sz").SetAsFloat(-0.25);
        q.ParamByName("n").SetAsString("Last");
        q.ParamByName("on").SetAsBoolean(false);
        q.ExecSQL();
    }

    PxDoc px;
    ASSERT_EQ(PX_open_file(px.doc, folder.file("Rep_2405.db").c_str()), 0) << px.messages;
    PX_set_targetencoding(px.doc, "UTF-8");
    ASSERT_EQ(PX_get_num_records(px.doc), 2);
    struct Expected {
        long date, time;
        bool typeBlank;
        long type;
        double size;
        const char* name;
        bool on;
    } expected[] = {{45424, 5400000, true, 0, 2.5, "Песня ёжика", true},
                    {45425, 86399999, false, -7, -0.25, "Last", false}};
    for (int r = 0; r < 2; ++r) {
        pxval_t** v = PX_retrieve_record(px.doc, r);
        ASSERT_NE(v, nullptr) << px.messages;
        const Expected& e = expected[r];
        EXPECT_EQ(v[0]->value.lval - ParadoxDayOfTDateTimeZero, e.date);
        EXPECT_EQ(v[1]->value.lval, e.time);
        EXPECT_EQ(v[2]->isnull != 0, e.typeBlank);
        if (!e.typeBlank) {
            EXPECT_EQ(v[2]->value.lval, e.type);
        }
        EXPECT_EQ(v[3]->value.dval, e.size);
        EXPECT_EQ(std::string(v[4]->value.str.val), e.name);
        EXPECT_EQ(v[5]->value.lval != 0, e.on);
        for (int f = 0; f < 6; ++f) {
            // A text value is a separate allocation inside the field's value, so it is freed
            // before the value that points to it.
            if (v[f]->type == pxfAlpha)
                free(v[f]->value.str.val);
            free(v[f]);
        }
        free(v);
    }
    EXPECT_EQ(px.messages, "");
}

}  // namespace
