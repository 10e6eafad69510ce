#include "office/mediaplan/FAdvMediaSet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>

#include "office/advertising/AdvTestStation.h"
#include "office/shell/OfficeSettings.h"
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

}  // namespace
