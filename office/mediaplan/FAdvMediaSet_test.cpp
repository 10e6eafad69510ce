#include "office/mediaplan/FAdvMediaSet.h"

#include <gtest/gtest.h>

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
#include "office/shell/OfficeSettings.h"
#include "platform/testing/TypeKeys.h"
#include "shared/ZMSetIni.h"

namespace {

TEST(AdvMediaSetTest, TaxRatesOfAHundredPerCentAreRefusedWithAMessage)
{
    AdvTestStation station;
    OfficeSettings = TOfficeSettings{};
    TAdvMediaSet page;
    page.UseTAC->setChecked(true);
    page.ETAC->setValue(80);
    page.UseTAA->setChecked(true);
    page.ETAA->setValue(20);
    page.SBStoreClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtError);
    EXPECT_EQ(OfficeSettings.TAC, 0);
    page.UseTAC->setChecked(false);  // unchecked: no VAT
    EXPECT_EQ(page.Edited().TAC, 0);
    EXPECT_EQ(page.Edited().TAA, 20);
}

TEST(AdvMediaSetTest, ARateThatRoundsToZeroIsRefusedAndNoPriceChanges)
{
    AdvTestStation station;
    OfficeSettings = TOfficeSettings{};
    OfficeSettings.Rate = 30;
    OfficeSettings.UseRate = true;
    AdvTestStation::AddRow(kAdvCostTable,
                           {{"FName", SqlValue(std::string("Сетка"))}, {"FCost", SqlValue(300.0)}});
    TAdvMediaSet page;
    page.ERate->setValue(0.004);
    page.SBStoreClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtError);
    EXPECT_EQ(OfficeSettings.Rate, 30);
    EXPECT_EQ(AdvTestStation::Rows(kAdvCostTable, "FCost")[0][0], SqlValue(300.0));
}

TEST(AdvMediaSetTest, TickingPricesByTheUnitWithoutItsRateIsRefusedWithAMessage)
{
    AdvTestStation station;
    OfficeSettings = TOfficeSettings{};
    TAdvMediaSet page;
    page.ERate->setValue(0);
    page.CBUseRate->setChecked(true);
    page.SBStoreClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtError);
    EXPECT_FALSE(OfficeSettings.UseRate) << "nothing stored";
}

TEST(AdvMediaSetTest, MoneyTypedPastItsFieldsRangeIsRefusedNamingTheRange)
{
    AdvTestStation station;
    TAdvMediaSet page;
    page.ECost->setValue(120);
    page.show();
    page.activateWindow();
    // The rate's lowest value reads "не задан": a rate typed starts at 0.01.
    const QString lowestRate = "от 0" + page.ERate->locale().decimalPoint() + "01 до 100000";
    const struct {
        QDoubleSpinBox* edit;
        const char* typed;
        QString range;
    } cases[] = {
        {page.ECost, "99999999999", "от 0 до 99999999"},
        {page.EUP[0], "99999", "от 0 до 999"},
        {page.ERate, "1000000", lowestRate},
        {page.ERate, "0", lowestRate},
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
