// pxlib (Debian's pxlib-dev) as an independent reader and writer of Paradox files: what our
// engine writes must read back there with the same values, and what it writes must read here.
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"

namespace paradox {
namespace {

// A Julian day number less this gives Paradox's day count: 1 February 2020 is Julian day 2458881,
// so its Paradox day is 737456.
constexpr long kJulianOfParadoxDayZero = 1721425;  // pxlib's date helpers count Julian days
// Subtracted from a Paradox day to get the TDateTime day that our engine's values use: 737456 -
// 693594 = 43862, again 1 February 2020.
constexpr long kParadoxDayOfTDateTimeZero = 693594;

struct PxlibErrors {
    // Static so that it fits pxlib's C callback type; the object comes back through `data`, the
    // last argument given to PX_new3. Messages are appended, so a failed assertion can print all
    // that pxlib reported so far.
    static void Handler(pxdoc_t*, int type, const char* message, void* data)
    {
        static_cast<PxlibErrors*>(data)->messages += std::to_string(type) + ": " + message + "\n";
    }
    std::string messages;
};

// Owns one pxlib document for a scope. pxlib keeps the address of `errors`, so an object must stay
// where it was built: a copy would report into the original and close the same document twice.
struct PxDoc {
    PxlibErrors errors;
    pxdoc_t* doc = nullptr;
    PxDoc()
    {
        PX_boot();
        doc = PX_new3(PxlibErrors::Handler, nullptr, nullptr, nullptr, &errors);
    }
    ~PxDoc()
    {
        PX_close(doc);
        PX_delete(doc);
    }
};

// The field order is a contract: MakeRow fills its values by position, and the reading test uses
// the same index for our record, for pxlib's values and for this list.
std::vector<FieldDef> AllTypes()
{
    return {{"Name", FieldType::Alpha, 20},    {"Small", FieldType::Short, 2},
            {"Big", FieldType::Long, 4},       {"Amount", FieldType::Number, 8},
            {"Price", FieldType::Money, 8},    {"Flag", FieldType::Logical, 1},
            {"Day", FieldType::Date, 4},       {"Start", FieldType::Time, 4},
            {"Id", FieldType::AutoInc, 4},     {"Exact", FieldType::Bcd, 2},
            {"Stamp", FieldType::Timestamp, 8}};
}

// All zero bytes are a blank, and pxlib decodes them in these types to -2147483648. Types in
// neither quirk list must report a blank through `isnull`.
bool PxlibLongBlankQuirk(FieldType type)
{
    return type == FieldType::Long || type == FieldType::AutoInc || type == FieldType::Date ||
           type == FieldType::Time;
}

// A 0 from pxlib is ambiguous for these types, so the caller accepts it as blank only where our
// own reader says null. Price in row 0 is a real 0 and must not count as blank.
bool PxlibDoubleBlankQuirk(FieldType type)
{
    return type == FieldType::Number || type == FieldType::Money || type == FieldType::Timestamp;
}

// Values for row `i`, in the order of AllTypes. The fractions are multiples of 1/8 or 1/4, which a
// double holds exactly, so Number and Money can be compared with plain equality. Odd rows give a
// negative Exact and even rows a positive one: 3 gives -3.25 and 4 gives 4.5.
Record MakeRow(int i)
{
    // Rows 5, 102, 199 and so on are wholly null, so blanks of the various types get compared too.
    if (i % 97 == 5)
        return Record(11);  // all blank
    return {Value::Text("Запись №" + std::to_string(i)),
            Value::Integer(i % 2 ? i : -i),
            Value::Integer(int64_t{i} * 100000),
            Value::Float(i / 8.0 - 3),
            Value::Float(i * 0.25),
            Value::Bool(i % 3 == 0),
            Value::Integer(43000 + i),
            Value::Integer(int64_t{i} * 1000 + 7),
            {},
            Value::Float(i % 2 ? -(i + 0.25) : i + 0.5),
            Value::Float(43862 + i + 0.5)};
}

TEST(ParadoxPxlib, PxlibReadsWhatWeWrite)
{
    TempFolder dir;
    auto file = dir.file("ours.db");
    ParadoxTable::Create(file, AllTypes());
    std::vector<Record> expected;
    {
        auto table = ParadoxTable::Open(file);
        WriteStatement st(*table);
        for (int i = 0; i < 1500; ++i)
            st.Append(MakeRow(i));
        st.Commit();
        // Deletes and an update exercise the repacked layout too.
        WriteStatement st2(*table);
        // Ids 10, 17, 24 up to 395, 56 deletes spread over the early part of the table, so that
        // gaps arise between rows that stay.
        for (size_t id = 10; id < 400; id += 7)
            st2.Delete(id);
        // Row 3 lies below the first deleted id, and 333 % 97 is 42, so the new content is not one
        // of the blank rows.
        st2.Update(3, MakeRow(333));
        st2.Commit();
        // The expected values are what our engine reads back, not what MakeRow gave. The test thus
        // compares two readers of the same file, and the Id field needs no guess about the number
        // stored for a null.
        for (size_t r = 0; r < table->RecordCount(); ++r)
            expected.push_back(table->GetRecord(r));
    }
    ASSERT_EQ(testing::LayoutProblem(file), "");

    PxDoc px;
    ASSERT_EQ(PX_open_file(px.doc, file.c_str()), 0) << px.errors.messages;
    // Our Alpha values are UTF-8, so pxlib has to convert its text to the same encoding before the
    // two can be compared.
    PX_set_targetencoding(px.doc, "UTF-8");
    ASSERT_EQ(PX_get_num_fields(px.doc), 11);
    ASSERT_EQ(PX_get_num_records(px.doc), static_cast<int>(expected.size()));
    pxfield_t* fields = PX_get_fields(px.doc);
    for (size_t f = 0; f < 11; ++f)
        EXPECT_EQ(fields[f].px_fname, AllTypes()[f].name);
    for (size_t r = 0; r < expected.size(); ++r) {
        pxval_t** values = PX_retrieve_record(px.doc, static_cast<int>(r));
        ASSERT_NE(values, nullptr) << px.errors.messages;
        for (size_t f = 0; f < 11; ++f) {
            const Value& want = expected[r][f];
            const pxval_t& got = *values[f];
            std::string where = "record " + std::to_string(r) + " field " + AllTypes()[f].name;
            // pxlib 0.6.8 reads a blank 4-byte integer (all zero bytes) as the lowest value and
            // a blank double as 0, not as null; the lowest value cannot be stored, and a stored
            // 0 must come back as 0 here, so both are checked.
            FieldType type = AllTypes()[f].type;
            bool pxlibBlank = got.isnull != 0 ||
                              (PxlibLongBlankQuirk(type) && got.value.lval == -2147483648L) ||
                              (PxlibDoubleBlankQuirk(type) && got.value.dval == 0 && want.isNull());
            // Checked in both directions: a null that pxlib sees as a value fails, and so does a
            // value that it sees as blank. From here on a null has no value left to compare.
            ASSERT_EQ(pxlibBlank, want.isNull()) << where;
            if (want.isNull())
                continue;
            switch (AllTypes()[f].type) {
                case FieldType::Alpha:
                    EXPECT_EQ(std::string(got.value.str.val), want.asText()) << where;
                    break;
                case FieldType::Bcd:
                    // pxlib hands over a BCD value as decimal text, so it is parsed before the
                    // comparison.
                    EXPECT_DOUBLE_EQ(std::atof(got.value.str.val), want.asFloat()) << where;
                    break;
                case FieldType::Number:
                case FieldType::Money:
                    EXPECT_EQ(got.value.dval, want.asFloat()) << where;
                    break;
                case FieldType::Timestamp:
                    // pxlib gives milliseconds since Paradox day zero. Noon on 1 February 2020 is
                    // 63716241600000; divided by 86400000 that is 737456.5, and less 693594 it is
                    // 43862.5. The tolerance of 1e-8 day is just under a millisecond.
                    EXPECT_NEAR(got.value.dval / 86400000.0 - kParadoxDayOfTDateTimeZero,
                                want.asFloat(), 1e-8)
                        << where;
                    break;
                case FieldType::Date:
                    EXPECT_EQ(got.value.lval - kParadoxDayOfTDateTimeZero, want.asInteger())
                        << where;
                    break;
                case FieldType::Logical:
                    EXPECT_EQ(got.value.lval != 0, want.asBool()) << where;
                    break;
                // Short, Long, Time and AutoInc: both sides give the same plain integer, for Time
                // the milliseconds since midnight.
                default:
                    EXPECT_EQ(got.value.lval, want.asInteger()) << where;
                    break;
            }
        }
        // The caller owns what PX_retrieve_record returns. The strings go first, then each value,
        // then the array, since each is reached through the next. Alpha and BCD are the types here
        // whose value is a separate string.
        for (size_t f = 0; f < 11; ++f) {
            if (values[f]->type == pxfAlpha || values[f]->type == pxfBCD)
                free(values[f]->value.str.val);
            free(values[f]);
        }
        free(values);
    }
    EXPECT_EQ(px.errors.messages, "");
}

// pxlib writes Alpha, Short, Long, Number, Money, Logical, Date, Time, Timestamp, AutoInc and
// BCD; the text is given to it in code page 1251, as it stores the bytes it gets.
TEST(ParadoxPxlib, WeReadWhatPxlibWrites)
{
    TempFolder dir;
    auto file = dir.file("theirs.db");
    const char* names[] = {"Name", "Small", "Big",   "Amount", "Price", "Flag",
                           "Day",  "Start", "Stamp", "Id",     "Exact"};
    const char types[] = {pxfAlpha, pxfShort, pxfLong,      pxfNumber,  pxfCurrency, pxfLogical,
                          pxfDate,  pxfTime,  pxfTimestamp, pxfAutoInc, pxfBCD};
    // Bytes of each field in the record, 80 in all. The steps of `p` below must follow these
    // widths and this order, which differs from AllTypes: Stamp comes before Id.
    const int lengths[] = {20, 2, 4, 8, 8, 1, 4, 4, 8, 4, 17};
    const int rows = 700;
    {
        // The scope ends before our engine opens the file, so that pxlib has closed it by then.
        PxDoc px;
        auto* fields =
            static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * 11));  // pxlib frees it
        for (int i = 0; i < 11; ++i) {
            fields[i].px_fname = strdup(names[i]);
            fields[i].px_ftype = types[i];
            fields[i].px_flen = lengths[i];
            fields[i].px_fdc = types[i] == pxfBCD ? 2 : 0;
        }
        ASSERT_EQ(PX_create_file(px.doc, fields, 11, file.c_str(), pxfFileTypNonIndexDB), 0)
            << px.errors.messages;
        PX_set_value(px.doc, "codepage", 1251);
        std::vector<char> record(static_cast<size_t>(PX_get_recordsize(px.doc)));
        for (int r = 0; r < rows; ++r) {
            // Zero bytes mean blank, so a field that is skipped below reads as null instead of
            // keeping the previous row's bytes.
            std::fill(record.begin(), record.end(), 0);
            char* p = record.data();
            std::string name = Utf8ToCp1251("Ёлка " + std::to_string(r));
            if (r % 50 != 7)
                PX_put_data_alpha(px.doc, p, 20, name.data());  // some left blank
            p += 20;
            PX_put_data_short(px.doc, p, 2, static_cast<short>(r - 100));
            p += 2;
            PX_put_data_long(px.doc, p, 4, r * 1000);
            p += 4;
            PX_put_data_double(px.doc, p, 8, r / 4.0);
            p += 8;
            PX_put_data_double(px.doc, p, 8, r * 1.25);
            p += 8;
            PX_put_data_byte(px.doc, p, 1, r % 2 ? 1 : 0);
            p += 1;
            // Row 0 is Paradox day 737456, 1 February 2020, and each row is one day later.
            PX_put_data_long(
                px.doc, p, 4,
                static_cast<int>(PX_GregorianToSdn(2020, 2, 1) - kJulianOfParadoxDayZero + r));
            p += 4;
            PX_put_data_long(px.doc, p, 4, 3601000 + r);
            p += 4;
            // Day 737456 times 86400000, plus 3601000 milliseconds: 01:00:01 on 1 February 2020,
            // the time the Start field also begins with. Each row adds one second.
            PX_put_data_double(px.doc, p, 8, 63716202001000.0 + r * 1000.0);
            p += 8;
            PX_put_data_long(px.doc, p, 4, r + 1);
            p += 4;
            std::string bcd = std::to_string(r) + ".25";
            // The 2 is the number of decimals, as in `px_fdc`, not the field's 17 bytes.
            PX_put_data_bcd(px.doc, p, 2, bcd.data());
            ASSERT_GE(PX_put_record(px.doc, record.data()), 0) << px.errors.messages;
        }
    }

    auto table = ParadoxTable::Open(file);
    EXPECT_EQ(table->Damage(), "");
    ASSERT_EQ(table->RecordCount(), static_cast<size_t>(rows));
    for (size_t f = 0; f < 11; ++f)
        EXPECT_EQ(table->Fields()[f].name, names[f]);
    const double feb1 = 43862;  // 01.02.2020 as TDateTime
    for (int r = 0; r < rows; ++r) {
        Record got = table->GetRecord(static_cast<size_t>(r));
        std::string where = "record " + std::to_string(r);
        if (r % 50 == 7)
            EXPECT_TRUE(got[0].isNull()) << where;
        else
            EXPECT_EQ(got[0].asText(), "Ёлка " + std::to_string(r)) << where;
        EXPECT_EQ(got[1].asInteger(), r - 100) << where;
        EXPECT_EQ(got[2].asInteger(), r * 1000) << where;
        EXPECT_EQ(got[3].asFloat(), r / 4.0) << where;
        EXPECT_EQ(got[4].asFloat(), r * 1.25) << where;
        EXPECT_EQ(got[5], Value::Bool(r % 2 != 0)) << where;
        EXPECT_EQ(got[6].asInteger(), static_cast<int64_t>(feb1) + r) << where;
        EXPECT_EQ(got[7].asInteger(), 3601000 + r) << where;
        EXPECT_NEAR(got[8].asFloat(), feb1 + (3601.0 + r) / 86400, 1e-8) << where;
        EXPECT_EQ(got[9].asInteger(), r + 1) << where;
        EXPECT_DOUBLE_EQ(got[10].asFloat(), r + 0.25) << where;
    }

    // Our first write compacts pxlib's layout into ours; pxlib still reads the result.
    {
        // One record goes and one comes, so the count must still be `rows` at the end. `table`
        // stays open while pxlib reads the file again, so the commit alone must have put
        // everything there.
        WriteStatement st(*table);
        st.Delete(0);
        st.Append({Value::Text("Новая")});
        st.Commit();
    }
    EXPECT_EQ(testing::LayoutProblem(file), "");
    PxDoc px;
    ASSERT_EQ(PX_open_file(px.doc, file.c_str()), 0);
    EXPECT_EQ(PX_get_num_records(px.doc), rows);
}

// Memo and BLOB values pxlib writes into the leader or the .MB file read back whole here.
TEST(ParadoxPxlib, WeReadMemosAndBlobsPxlibWrites)
{
    TempFolder dir;
    auto file = dir.file("memo.db");
    // Lengths grow with the square of `r` and wrap at 4500: 0 for record 0, 13 for record 1, 4212
    // for record 18, 193 for record 19. The first letter shifts with `r`, so a value taken from
    // another record does not match. ASCII letters keep the text independent of the code page.
    auto memoText = [](int r) {
        std::string text;
        for (int i = 0; i < r * r * 13 % 4500; ++i)
            text += static_cast<char>('a' + (i + r) % 26);
        return text;
    };
    const int rows = 25;
    {
        PxDoc px;
        auto* fields = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * 3));
        fields[0] = {strdup("Id"), pxfLong, 4, 0};
        fields[1] = {strdup("Note"), pxfMemoBLOb, 20, 0};
        fields[2] = {strdup("Data"), pxfBLOb, 15, 0};
        ASSERT_EQ(PX_create_file(px.doc, fields, 3, file.c_str(), pxfFileTypNonIndexDB), 0);
        PX_set_value(px.doc, "codepage", 1251);
        // Our Open gets only the path of memo.db, so the .MB file has to carry the same base name
        // beside it.
        ASSERT_EQ(PX_set_blob_file(px.doc, dir.file("memo.mb").c_str()), 0) << px.errors.messages;
        // 4 + 20 + 15 bytes; Note therefore starts at offset 4 and Data at 24.
        std::vector<char> record(39);
        for (int r = 0; r < rows; ++r) {
            std::fill(record.begin(), record.end(), 0);
            std::string text = memoText(r);
            PX_put_data_long(px.doc, record.data(), 4, r);
            if (!text.empty())
                PX_put_data_blob(px.doc, record.data() + 4, 20, text.data(),
                                 static_cast<int>(text.size()));
            if (r % 3 != 0 && text.size() >= 2)
                PX_put_data_blob(px.doc, record.data() + 24, 15, text.data(),
                                 static_cast<int>(text.size() / 2));
            ASSERT_GE(PX_put_record(px.doc, record.data()), 0) << px.errors.messages;
        }
    }
    auto table = ParadoxTable::Open(file);
    EXPECT_EQ(table->Damage(), "");
    ASSERT_EQ(table->RecordCount(), static_cast<size_t>(rows));
    // Our engine opens this table with memo fields for reading only, so no write follows here as
    // it does in the test above.
    EXPECT_FALSE(table->IsWritable());
    for (int r = 0; r < rows; ++r) {
        std::string text = memoText(r);
        EXPECT_EQ(table->Get(static_cast<size_t>(r), 0).asInteger(), r);
        EXPECT_EQ(table->Get(static_cast<size_t>(r), 1).asText(), text) << "memo of record " << r;
        // Must repeat the condition used when writing: each third record has no BLOB, and its
        // blank is expected to read as empty text. Halves round down, so 13 bytes of memo give 6
        // of BLOB.
        std::string half = r % 3 != 0 && text.size() >= 2 ? text.substr(0, text.size() / 2) : "";
        EXPECT_EQ(table->Get(static_cast<size_t>(r), 2).asText(), half) << "BLOB of record " << r;
    }
}

}  // namespace
}  // namespace paradox
