#include "office/mediaplan/RateConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "office/advertising/AdvTestStation.h"
#include "office/mediaplan/FAdvMediaSet.h"
#include "office/mediaplan/MoneySettings.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/IniFile.h"
#include "shared/RecordFile.h"
#include "shared/ZMSetIni.h"

namespace {

namespace fs = std::filesystem;

// A station whose grids hold prices entered at a rate of 30, stored in its ini.
class RateConversionTest : public ::testing::Test {
protected:
    RateConversionTest()
    {
        OfficeSettings = TOfficeSettings{};
        OfficeSettings.Bases = station.home.path().string();
        CloseStationIni();
        ZMIni.IniFileName = (station.home.path() / "Station.ini").string();
        FillPrices();
        StoreRate(30);
        original = Prices();
    }
    static void FillPrices()
    {
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvCostTable));
        for (int hour = 0; hour < 24; ++hour)
            for (int day = 0; day < 7; ++day)
                AdvTestStation::AddRow(
                    kAdvCostTable,
                    {{"FName", SqlValue(std::string(hour % 2 ? "Дневная" : "Ночная"))},
                     {"FDayOfWeek", SqlValue(int64_t{day})},
                     {"FHour", SqlValue(int64_t{hour})},
                     {"FCost", SqlValue(300.0 + hour * 7 + day / 3.0)}});
    }
    ~RateConversionTest() override
    {
        CloseStationIni();
        ZMIni = TZMIni{};
        OfficeSettings = TOfficeSettings{};
    }
    static std::vector<double> Prices()
    {
        std::vector<double> prices;
        for (const auto& row :
             AdvTestStation::Rows(kAdvCostTable, "FCost", "FName, FDayOfWeek, FHour"))
            prices.push_back(std::get<double>(row[0]));
        return prices;
    }
    static std::vector<double> Converted(const std::vector<double>& prices, double from, double to)
    {
        std::vector<double> converted;
        for (const double price : prices)
            converted.push_back(price / from * to);
        return converted;
    }
    // Stores from a page that shows the station's settings as they stand.
    static TMoneyStoreResult Store(const TMoneySettings& edited)
    {
        return StoreMoneySettings(edited, ReadMoneySettings());
    }
    static void Convert(double oldRate, double newRate, const TRateStore& store,
                        paradox::FileLayer* files = nullptr)
    {
        TPricesHold hold(files);
        ConvertPricesToRate(hold, oldRate, newRate, store, files);
    }
    // The rate as the next start of the office reads it.
    static double StoredRate()
    {
        return TIniFile(ZMIni.IniFileName).ReadFloat("Settings", "Rate", 0);
    }
    // What is beside AdvCost of the record, of a cut-off write and of the table's journal.
    static std::vector<std::string> Leftovers()
    {
        std::vector<std::string> found;
        const std::string record = RateConversionPath().filename().string();
        const std::string journal =
            paradox::JournalPath(AdvTablePath(kAdvCostTable)).filename().string();
        for (const auto& entry : fs::directory_iterator(RateConversionPath().parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(record) || name.starts_with(journal))
                found.push_back(name);
        }
        return found;
    }

    AdvTestStation station;
    std::vector<double> original;
};

// The office killed at every step of a change from 30 to 40: each write of the record, the
// table's journal and blocks, the ini and the record's removal, a write cut in half. The next
// start finds the old rate with the old prices or the new rate with the new prices, nothing
// left beside the table, and the next change converts from the rate the prices stand at.
TEST_F(RateConversionTest, AKillAtAnyStepLeavesTheOldRateAndPricesOrTheNewOnes)
{
    const std::vector<double> converted = Converted(original, 30, 40);
    int completed = 0;
    int undone = 0;
    bool crashed = true;
    for (int allowed = 0; crashed; ++allowed) {
        SCOPED_TRACE(allowed);
        paradox::testing::CrashingFiles files(allowed, true);
        // The ini's write is one more step a kill may fall on.
        const TRateStore store = [&](double rate) {
            files.SyncFolder(station.home.path());
            StoreRate(rate);
        };
        try {
            Convert(30, 40, store, &files);
        } catch (const std::exception&) {}
        crashed = files.crashed();

        EXPECT_EQ(SettlePendingRateChange().Problem, "");  // as the office starts again
        const double rate = StoredRate();
        if (rate == 30) {
            EXPECT_EQ(Prices(), original);
            ++undone;
        } else {
            EXPECT_EQ(rate, 40);
            EXPECT_EQ(Prices(), converted);
            ++completed;
        }
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});

        // The next change converts from the rate the prices stand at; then back to 30.
        EXPECT_EQ(Store({"руб.", 50, true, 0, 0, false}).Problem, "");
        EXPECT_EQ(StoredRate(), 50);
        const std::vector<double> at50 = Prices();
        for (size_t i = 0; i < original.size(); ++i)
            EXPECT_NEAR(at50[i], original[i] / 30 * 50, 1e-9);
        StoreRate(30);
        FillPrices();
        ASSERT_EQ(Prices(), original);
    }
    EXPECT_GT(completed, 1);
    EXPECT_GT(undone, 1);
}

TEST_F(RateConversionTest, AWrittenRecordIsSettledByThePricesAsTheyStand)
{
    struct Case {
        const char* what;
        int allowed;  // file changes before the kill
        double rate;  // settled
    };
    // The record's writes: its part file, sync, rename, folder; then the table's statement.
    const Case cases[] = {
        {"killed just after the record was written", 4, 30},
        {"killed before the rate was stored", 1000, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paradox::testing::CrashingFiles files(c.allowed, false);
        const TRateStore dies = [](double) { throw EInOutError("killed"); };
        try {
            Convert(30, 40, dies, &files);
        } catch (const std::exception&) {}
        ASSERT_TRUE(fs::exists(RateConversionPath()));
        // Opening the tariff page settles it and says so.
        TAdvMediaSet page;
        ASSERT_FALSE(station.dialogs.asked().empty());
        EXPECT_NE(station.dialogs.asked().back().message.text.find("был прерван"),
                  std::string::npos);
        EXPECT_EQ(StoredRate(), c.rate);
        EXPECT_EQ(Prices(), c.rate == 30 ? original : Converted(original, 30, c.rate));
        EXPECT_FALSE(fs::exists(RateConversionPath()));
        StoreRate(30);
        FillPrices();
    }
}

TEST_F(RateConversionTest, ADamagedRecordStopsTheChangeWithItsReasonAndStays)
{
    std::ofstream(RateConversionPath()) << "ZMRATE01 not a record";
    const TMoneyStoreResult result = Store({"руб.", 40, true, 0, 0, false});
    EXPECT_NE(result.Problem.find("повреждена"), std::string::npos) << result.Problem;
    EXPECT_EQ(StoredRate(), 30);
    EXPECT_EQ(Prices(), original);
    EXPECT_TRUE(fs::exists(RateConversionPath()));
}

// A conversion record naming a rate no station may set, as another program could leave one:
// settling refuses it in the words the money page gives a typed rate, stores nothing and
// leaves the record.
TEST_F(RateConversionTest, ARecordWithARateOutsideTheRangeIsRefusedAndNothingStored)
{
    const double impossible[] = {std::nan(""), 0, -40, 1e308, HUGE_VAL};
    for (const double bad : impossible) {
        for (const bool asNew : {true, false}) {
            SCOPED_TRACE(std::to_string(bad) + (asNew ? " as the new rate" : " as the old rate"));
            // No price in it: the prices read as converted, so the new rate would be stored;
            // one price standing as before: the old one.
            TRecordWriter record;
            record.F64(asNew ? 30 : bad);
            record.F64(asNew ? bad : 30);
            record.U64(asNew ? 0 : 1);
            if (!asNew) {
                record.Text("Ночная");  // Monday 00-01: 300.00, type and range blank
                for (const int64_t part : {0, 0, 0, 0})
                    record.I64(part);
                record.F64(300);
                record.F64(400);
            }
            WriteRecordFile(RateConversionPath(), "ZMRATE01", record.Bytes());
            const TMoneyStoreResult settled = SettlePendingRateChange();
            EXPECT_NE(settled.Problem.find(RatePairProblem(bad, true)), std::string::npos)
                << settled.Problem;
            EXPECT_EQ(StoredRate(), 30);
            EXPECT_EQ(Prices(), original);
            EXPECT_TRUE(fs::exists(RateConversionPath()));
            RemoveRecordFile(RateConversionPath());
        }
    }
}

// The smallest rate, 0.01, is taken as it stands wherever it is typed: on the money page, or
// handed to the conversion. The prices are converted by 0.01, the rate the ini then holds.
TEST_F(RateConversionTest, TheSmallestRateIsTakenWhereverItComesFrom)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"typed on the money page",
         [] {
             ASSERT_EQ(Store({"руб.", 0.01, true, 0, 0, false}).Problem, "");
         }},
        {"handed to the conversion", [] { Convert(30, 0.01, StoreRate); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(StoredRate(), 0.01);
        EXPECT_EQ(Prices(), Converted(original, 30, 0.01));
        EXPECT_FALSE(fs::exists(RateConversionPath()));
        StoreRate(30);
        FillPrices();
    }
}

// Every way a rate comes in keeps to the one rule of a pair with prices that follow the rate,
// and a pair refused is told in the money page's words while the station keeps its own: stored
// from the money page, handed to the conversion, or named by a record whose prices stand
// converted by it (as a program killed before storing the rate, or another program, leaves
// one). A rate of more decimals than the station stores is refused: taken to two decimals, it
// would not be the rate given (0.005 against 0.01, twice the price). Accepted, the prices stand
// converted by exactly the rate stored.
TEST_F(RateConversionTest, EveryWayARateComesInKeepsToTheMoneyPagesRule)
{
    const char* const notSet = "Курс у.е. не задан";
    const char* const range = "от 0,01 до 100000";
    const char* const decimals = "с точностью до 0,01";
    struct Way {
        const char* what;
        bool record;
        std::function<std::string(double rate)> bringIn;  // what is told
    };
    const Way ways[] = {
        {"stored from the money page", false,
         [](double rate) {
             return Store({"руб.", rate, true, 0, 0, false}).Problem;
         }},
        {"handed to the conversion", false,
         [](double rate) {
             try {
                 Convert(30, rate, StoreRate);
                 return std::string();
             } catch (const EInOutError& refused) {
                 return refused.message();
             }
         }},
        {"named by a record", true,
         [](double rate) {
             // Monday 00-01 of "Ночная", 300.00 at 30, type and range blank, stands converted.
             const double after = 300 / 30.0 * rate;
             TRecordWriter record;
             record.F64(30);
             record.F64(rate);
             record.U64(1);
             record.Text("Ночная");
             for (const int64_t part : {0, 0, 0, 0})
                 record.I64(part);
             record.F64(300);
             record.F64(after);
             WriteRecordFile(RateConversionPath(), "ZMRATE01", record.Bytes());
             AdvTestStation::Exec("UPDATE " + AdvTable(kAdvCostTable) +
                                  " SET FCost = " + std::to_string(after) +
                                  " WHERE FName = \"Ночная\" AND FDayOfWeek = 0 AND FHour = 0");
             return SettlePendingRateChange().Problem;
         }},
    };
    const struct {
        double rate;
        const char* refused;        // nullptr: taken
        const char* recordRefused;  // the same for a record
        double stored;
    } rates[] = {
        {0, notSet, notSet, 0},          // never set, the prices to follow it
        {-0.0, notSet, notSet, 0},       // the same
        {0.005, decimals, decimals, 0},  // not taken as 0.01
        {1.234, decimals, decimals, 0},  // not taken as 1.23
        {1.5, nullptr, nullptr, 1.5},    // decimals as the station stores them
        {-5, range, range, 0},           // below the range
        {40, nullptr, nullptr, 40},      // a rate set
    };
    for (const Way& way : ways) {
        for (const auto& r : rates) {
            SCOPED_TRACE(std::string(way.what) + ", " + std::to_string(r.rate));
            TIniFile(ZMIni.IniFileName).WriteBool("Settings", "UseRate", true);
            const std::vector<double> before = Prices();
            const std::string told = way.bringIn(r.rate);
            const char* refused = way.record ? r.recordRefused : r.refused;
            if (refused) {
                EXPECT_NE(told.find(refused), std::string::npos) << told;
                EXPECT_EQ(StoredRate(), 30);
                EXPECT_TRUE(ReadMoneySettings().UseRate);
                EXPECT_EQ(fs::exists(RateConversionPath()), way.record) << "a record stays";
                if (!way.record) {
                    EXPECT_EQ(Prices(), before);
                }
            } else {
                EXPECT_EQ(told, "");
                EXPECT_EQ(StoredRate(), r.stored);
                EXPECT_FALSE(fs::exists(RateConversionPath()));
                if (!way.record) {
                    EXPECT_EQ(Prices(), Converted(before, 30, r.stored));
                }
            }
            std::error_code gone;
            fs::remove(RateConversionPath(), gone);
            StoreRate(30);  // the prices as they stand are the next case's at 30
        }
    }
}

// A record of 250 MB with a sound header, as the office's start and the money page meet it:
// refused for its size, which is all that is looked at (its bytes are not those of a record,
// and reading them would have found that instead).
TEST_F(RateConversionTest, AnOversizedRecordIsRefusedOnItsSizeAlone)
{
    const uint64_t size = uint64_t{250} << 20;
    TRecordWriter header;
    header.U64(size - 8 - 8 - 32);
    std::ofstream(RateConversionPath(), std::ios::binary) << "ZMRATE01" << header.Bytes();
    fs::resize_file(RateConversionPath(), size);  // sparse: no disk taken
    const TMoneyStoreResult settled = SettlePendingRateChange();
    EXPECT_NE(settled.Problem.find("размер 250 МБ больше допустимого"), std::string::npos)
        << settled.Problem;
    EXPECT_EQ(StoredRate(), 30);
    EXPECT_EQ(Prices(), original);
}

}  // namespace
