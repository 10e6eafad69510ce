#include "office/mediaplan/FAdvMediaSet.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

#include "office/shell/FDialog.h"

#include "office/advertising/AdvTestStation.h"
#include "office/shell/ExchangeRate.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Format.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TypeKeys.h"
#include "shared/ZMSetIni.h"

namespace {

// The advertising test station with a station ini holding the money settings.
class MoneyPageTest : public ::testing::Test {
protected:
    MoneyPageTest()
    {
        CloseStationIni();
        ZMIni.IniFileName = (station.home.path() / "Station.ini").string();
    }
    ~MoneyPageTest() override
    {
        CloseStationIni();
        ZMIni = TZMIni{};
    }
    static double Price()
    {
        return std::get<double>(AdvTestStation::Rows(kAdvCostTable, "FCost")[0][0]);
    }
    // Types `text` over the whole field and presses Enter, or (`save`) "Сохранить значения".
    static void TypeRate(TAdvMediaSet& page, const QString& text, bool save = false)
    {
        page.ERate->setFocus();
        page.ERate->selectAll();
        if (text.isEmpty()) {
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(page.ERate, &erase);
        } else {
            TypeKeys(*page.ERate, text);
        }
        if (save) {
            page.SBStoreClick();
            return;
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(page.ERate, &enter);
    }

    AdvTestStation station;
};

TEST_F(MoneyPageTest, TaxRatesOfAHundredPerCentAreRefusedWithAMessage)
{
    TAdvMediaSet page;
    page.UseTAC->setChecked(true);
    page.ETAC->setValue(80);
    page.UseTAA->setChecked(true);
    page.ETAA->setValue(20);
    page.SBStoreClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtError);
    EXPECT_EQ(ReadMoneySettings().TAC, 0);
    page.UseTAC->setChecked(false);  // unchecked: no VAT
    EXPECT_EQ(page.Edited().TAC, 0);
    EXPECT_EQ(page.Edited().TAA, 20);
}

TEST_F(MoneyPageTest, ARateThatRoundsToZeroIsRefusedAndNoPriceChanges)
{
    WriteMoneySettings({"руб.", 30, true, 0, 0, false});
    AdvTestStation::AddRow(kAdvCostTable,
                           {{"FName", SqlValue(std::string("Сетка"))}, {"FCost", SqlValue(300.0)}});
    TAdvMediaSet page;
    page.ERate->setValue(0.004);
    page.SBStoreClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtError);
    EXPECT_EQ(ReadMoneySettings().Rate, 30);
    EXPECT_EQ(Price(), 300);
}

TEST_F(MoneyPageTest, TickingPricesByTheUnitWithoutItsRateIsRefusedWithAMessage)
{
    TAdvMediaSet page;
    page.ERate->setValue(0);
    page.CBUseRate->setChecked(true);
    page.SBStoreClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtError);
    EXPECT_FALSE(ReadMoneySettings().UseRate) << "nothing stored";
}

TEST_F(MoneyPageTest, MoneyTypedPastItsFieldsRangeIsRefusedNamingTheRange)
{
    TAdvMediaSet page;
    page.ECost->setValue(120);
    page.show();
    page.activateWindow();
    const QString rateRange = QString::fromUtf8("Курс у.е. должен быть от 0,01 до 100000");
    const struct {
        QDoubleSpinBox* edit;
        const char* typed;
        QString range;
    } cases[] = {
        {page.ECost, "99999999999", "от 0 до 99999999"},
        {page.EUP[0], "99999", "от 0 до 999"},
        {page.ERate, "1000000", rateRange},
        {page.ERate, "0", rateRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        station.dialogs.clear();
        const double before = c.edit->value();
        c.edit->setFocus();
        c.edit->selectAll();
        TypeKeys(*c.edit, QString::fromUtf8(c.typed));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(c.edit, &enter);
        ASSERT_EQ(station.dialogs.asked().size(), 1u);
        EXPECT_NE(station.dialogs.asked()[0].message.text.find(c.range.toStdString()),
                  std::string::npos)
            << station.dialogs.asked()[0].message.text;
        EXPECT_EQ(c.edit->value(), before);
    }
}

// A rate typed on the page is told in the words of the rate's one rule, the words a restore
// gives a carried rate: more decimals than the station stores as such, a text that does not
// read as a number as not read; whether Enter, or "Сохранить значения" with the field still
// being typed in, reads it. A rate the rule takes is the field's value.
TEST_F(MoneyPageTest, ATypedRateIsToldInTheWordsOfItsRule)
{
    WriteMoneySettings({"руб.", 30, true, 0, 0, false});
    AdvTestStation::AddRow(kAdvCostTable,
                           {{"FName", SqlValue(std::string("Сетка"))}, {"FCost", SqlValue(300.0)}});
    const char* const decimals = "Курс у.е. задаётся с точностью до 0,01";
    const char* const notRead = "Курс у.е. не прочитан: это не число";
    const char* const range = "Курс у.е. должен быть от 0,01 до 100000";
    const struct {
        const char* typed;
        const char* told;  // empty: taken
        double value;      // the field's value afterwards
    } cases[] = {
        {"0.005", decimals, 30}, {"0,005", decimals, 30}, {" 0.005", decimals, 30},
        {"1e-3", decimals, 30},  {"5E-3", decimals, 30},  {"1.234", decimals, 30},
        {"nan", notRead, 30},    {"inf", notRead, 30},    {"", notRead, 30},
        {"abc", notRead, 30},    {"-5", range, 30},       {"1000000", range, 30},
        {"1.5", "", 1.5},        {"100.00", "", 100},     {"1e2", "", 100},
    };
    for (const bool save : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(save ? "saved: «" : "Enter: «") + c.typed + "»");
            TAdvMediaSet page;
            page.show();
            page.activateWindow();
            station.dialogs.clear();
            TypeRate(page, QString::fromUtf8(c.typed), save);
            if (*c.told) {
                ASSERT_EQ(station.dialogs.asked().size(), 1u);
                EXPECT_EQ(station.dialogs.asked()[0].message.text, c.told);
                EXPECT_EQ(station.dialogs.asked()[0].message.type, mtError);
            } else {
                EXPECT_TRUE(station.dialogs.asked().empty())
                    << station.dialogs.asked()[0].message.text;
            }
            EXPECT_EQ(page.ERate->value(), save ? ReadMoneySettings().Rate : c.value);
            EXPECT_EQ(ReadMoneySettings().Rate, save && !*c.told ? c.value : 30);
            EXPECT_EQ(Price(), 300 / 30.0 * ReadMoneySettings().Rate);
            // The next case from 30 again, its prices with it.
            StoreRate(30);
            AdvTestStation::Exec("UPDATE " + AdvTable(kAdvCostTable) + " SET FCost = 300");
        }
    }
}

// Rate 6, prices by it. This office's page shows 6; another office, a real second process,
// sets 12 and its prices follow (1600.00 -> 3200.00). This office's 3 is refused, naming the
// rate the prices stand at, and the page shows it; 3 typed again converts from 12 (800.00),
// never from the 6 this page showed (1600.00, every price twice too much).
TEST_F(MoneyPageTest, ARateAnotherOfficeSetMeanwhileIsToldAndConvertedFrom)
{
    WriteMoneySettings({"руб.", 6, true, 0, 0, false});
    AdvTestStation::AddRow(
        kAdvCostTable, {{"FName", SqlValue(std::string("Сетка"))}, {"FCost", SqlValue(1600.0)}});
    TAdvMediaSet page;
    page.show();
    page.activateWindow();
    ASSERT_EQ(page.ERate->value(), 6);

    ASSERT_TRUE(RunInChildProcess([] {
        TMoneySettings twelve = ReadMoneySettings();
        twelve.Rate = 12;
        return StoreMoneySettings(twelve, ReadMoneySettings()).Problem.empty();
    }));
    ASSERT_EQ(Price(), 3200);

    TypeRate(page, "3", true);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtWarning);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Курс 1 у.е.: было 6.00, теперь 12.00"),
              std::string::npos)
        << station.dialogs.asked()[0].message.text;
    EXPECT_EQ(page.ERate->value(), 12) << "the page shows the rate the prices stand at";
    EXPECT_EQ(Price(), 3200);
    EXPECT_EQ(ReadMoneySettings().Rate, 12);

    station.dialogs.clear();
    TypeRate(page, "3", true);
    EXPECT_TRUE(station.dialogs.asked().empty());
    EXPECT_EQ(Price(), 800);
    EXPECT_EQ(ReadMoneySettings().Rate, 3);
}

// Rate 6, prices by it (600.00 a minute in the first range). This office's page shows them;
// another office, a real second process, sets 12 and its prices follow (1200.00). The page
// shows the rate beside the prices that stand at it: shown again (from another tab), and after
// its own change of the rate is refused, the price grid and the chosen cell's price too.
TEST_F(MoneyPageTest, ThePageShowsTheRateBesideThePricesThatStandAtIt)
{
    const struct {
        const char* what;
        std::function<void(TAdvMediaSet&)> then;
    } cases[] = {
        {"shown again",
         [](TAdvMediaSet& page) {
             page.hide();
             page.show();
         }},
        {"a change refused", [](TAdvMediaSet& page) { TypeRate(page, "3", true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvCostTable));
        WriteMoneySettings({"руб.", 6, true, 0, 0, false});
        AdvTestStation::AddFlatPriceGrid("Сетка", 600);
        TAdvMediaSet page;
        page.show();
        page.activateWindow();
        page.SGRange->setCurrentCell(0, 0);
        page.SGRangeClick();
        page.SGRec->setCurrentCell(0, 0);
        page.SGRecClick();
        ASSERT_EQ(page.ECost->value(), 600);

        ASSERT_TRUE(RunInChildProcess([] {
            TMoneySettings twelve = ReadMoneySettings();
            twelve.Rate = 12;
            return StoreMoneySettings(twelve, ReadMoneySettings()).Problem.empty();
        }));
        station.dialogs.clear();
        c.then(page);
        EXPECT_EQ(page.ERate->value(), 12);
        EXPECT_EQ(page.SGRec->item(0, 0)->text().trimmed().toStdString(), "1200.00");
        EXPECT_EQ(page.SGRec->item(23, 6)->text().trimmed().toStdString(), "1200.00");
        EXPECT_EQ(page.ECost->value(), 1200);
    }
}

// Money settings the page's fields cannot hold, as another program stored them: a currency
// longer than its field takes, a VAT of 0.5 % in a field of 1..99, an advertising tax below
// the field's 0.001, a rate of more decimals than the field shows, one above its range. A
// store of another setting ("Расценки указаны с НДС и ННР") keeps each as it is, and no price
// changes.
TEST_F(MoneyPageTest, SettingsTheFieldsCannotHoldAreStoredAgainAsTheyAre)
{
    const TMoneySettings cases[] = {
        {"рублей РФ", 30, true, 0, 0, false},  {"руб.", 30, true, 0.5, 0, false},
        {"руб.", 30, true, 0, 0.0005, false},  {"руб.", 6.125, true, 18, 0, false},
        {"руб.", 200000, false, 18, 0, false},
    };
    AdvTestStation::AddRow(kAdvCostTable,
                           {{"FName", SqlValue(std::string("Сетка"))}, {"FCost", SqlValue(300.0)}});
    for (const TMoneySettings& stored : cases) {
        SCOPED_TRACE(stored.Currency + " " + FloatToStr(stored.Rate) + " " +
                     FloatToStr(stored.TAC) + " " + FloatToStr(stored.TAA));
        WriteMoneySettings(stored);
        TAdvMediaSet page;
        page.show();
        EXPECT_EQ(page.ECurrency->text().toStdString(), stored.Currency) << "shown whole";
        station.dialogs.clear();
        page.CBWithNDS->setChecked(true);
        page.SBStoreClick();
        EXPECT_TRUE(station.dialogs.asked().empty()) << station.dialogs.asked()[0].message.text;
        TMoneySettings expected = stored;
        expected.WithNDS = true;
        EXPECT_EQ(ReadMoneySettings(), expected);
        EXPECT_EQ(Price(), 300);
    }
}

TEST(AdvMediaSetTest, ANewGridHoldsTheSelectedCellsAndARangeOf0000IsRefused)
{
    AdvTestStation station;
    TAdvMediaSet page;
    page.Run();
    ASSERT_EQ(page.CBPay->count(), 0);
    page.SGTypeClick(1);
    page.SGRec->setRangeSelected(QTableWidgetSelectionRange(8, 2, 10, 2), true);  // Wed 8..10
    page.ECost->setValue(120);
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TFDialog&>(form);
        dialog.MyEdit->setText(QString::fromUtf8("Утро"));
        dialog.BtnSave->click();
        return dialog.result();
    });
    page.SBAddPayClick();
    EXPECT_EQ(page.CBPay->currentText(), QString::fromUtf8("Утро"));
    const auto rows =
        AdvTestStation::Rows(kAdvCostTable, "FType, FFSize, FDayOfWeek, FHour, FCost", "FHour");
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], (std::vector<SqlValue>{
                               SqlValue(int64_t{1}), SqlValue(int64_t{3599}), SqlValue(int64_t{2}),
                               SqlValue(static_cast<int64_t>(8 + i)), SqlValue(120.0)}));
    EXPECT_EQ(page.SGRec->item(9, 2)->text().trimmed(), "120.00");

    page.SBAddBlk->click();
    page.RXSCreate->setTime(QTime(0, 0));
    page.SBCreate->click();
    ASSERT_EQ(station.dialogs.asked().size(), 2u);  // the name, then "Limit"
    EXPECT_EQ(station.dialogs.asked()[1].message.type, mtError);
    EXPECT_EQ(AdvTestStation::Rows(kAdvCostTable, "FName").size(), 3u);
    page.SBAddBlk->click();
    page.RXSCreate->setTime(QTime(0, 1, 0));
    page.SBCreate->click();
    ASSERT_EQ(page.SGRange->rowCount(), 2);
    EXPECT_EQ(page.SGRange->item(0, 0)->text(), "00:00 - 01:00");
    EXPECT_EQ(page.SGRange->item(1, 0)->text(), "01:01 - 59:59");
    EXPECT_EQ(page.Editor().Bound, 60);
}

}  // namespace
