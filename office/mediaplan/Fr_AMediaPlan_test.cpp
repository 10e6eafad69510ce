#include "office/mediaplan/Fr_AMediaPlan.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include "office/advertising/AdvMain.h"
#include "office/advertising/AdvOrderOps.h"
#include "office/advertising/AdvTables.h"
#include "office/advertising/FAddRolls.h"
#include "office/advertising/FAdvClient.h"
#include "office/advertising/FAdvRolls.h"
#include "office/mediaplan/BlockAnalysis.h"
#include "office/mediaplan/FAdvMediaSet.h"
#include "office/mediaplan/FrAdvDouble.h"
#include "office/mediaplan/FrBlockPanel.h"
#include "office/mediaplan/Fr_AccOrderParm.h"
#include "office/mediaplan/Fr_Account_Print.h"
#include "office/mediaplan/MediaGridMenu.h"
#include "office/mediaplan/MediaPlanTestStation.h"
#include "office/shell/ExchangeRate.h"
#include "office/shell/OfficeSettings.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "platform/testing/ChildProcess.h"
#include "platform/ui/Grids.h"
#include "shared/ZMSetIni.h"

namespace {

TEST(Fr_AMediaPlanTest, AWeekPlacedByDoubleClickShowsInTheGridAndTheAccount)
{
    MediaPlanTestStation s;
    s.lists.FindOrder(1, 2026)->PayTable = "Сетка";
    AdvTestStation::AddRow(kAdvCostTable, {{"FName", SqlValue(std::string("Сетка"))},
                                           {"FType", SqlValue(int64_t{0})},
                                           {"FFSize", SqlValue(int64_t{3599})},
                                           {"FDayOfWeek", SqlValue(int64_t{2})},
                                           {"FHour", SqlValue(int64_t{10})},
                                           {"FCost", SqlValue(250.0)},
                                           {"FMode", SqlValue(int64_t{2})}});
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    ASSERT_EQ(page.Plan().Order(), s.lists.FindOrder(1, 2026));
    ASSERT_EQ(page.ListRoll->rowCount(), 2);
    ASSERT_EQ(page.SGMedia->rowCount(), 1);
    page.RBEvery->setChecked(true);
    page.SGMediaDblClick(0, 1);  // tomorrow, then every day of the period
    EXPECT_EQ(page.SGMedia->item(0, 1)->text(), "1");
    EXPECT_EQ(page.SGMedia->item(0, 0)->text(), "");  // today's block has passed
    EXPECT_EQ(MediaPlanTestStation::Placements().size(),
              static_cast<size_t>(page.SGMedia->columnCount() - 1));
    EXPECT_NE(page.Lab_Roll_MPlan->text().indexOf("Роликов: " +
                                                  QString::number(page.SGMedia->columnCount() - 1)),
              -1);
    // Wednesdays at 10:00 cost 250 each, every other block nothing: 18.03 to 15.04, five.
    EXPECT_EQ(page.Account()->Total.kopecks, 5 * 25000);
}

// An order no grid prices (a new order names none) shows its sum of nothing with the reason
// and where to choose a grid; an order of a known grid shows none.
TEST(Fr_AMediaPlanTest, AnOrderNoGridPricesSaysWhyItsSumIsNothing)
{
    const struct {
        const char* grid;
        const char* reason;  // nullptr: none
    } cases[] = {
        {"", "(сетка расценок заказа не указана: выберите её в «Параметры счета»)"},
        {"Старая",
         "(сетки расценок «Старая» нет среди расценок: выберите другую в «Параметры "
         "счета»)"},
        {"Сетка", nullptr},
    };
    MediaPlanTestStation s;
    AdvTestStation::AddFlatPriceGrid("Сетка", 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        s.lists.FindOrder(1, 2026)->PayTable = c.grid;
        TFr_AMediaPlan page(s.lists);
        page.Run();
        page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
        const std::string shown = page.LAccount->text().toStdString();
        EXPECT_EQ(shown.rfind("Сумма: 0.00", 0), 0u) << shown;
        if (c.reason) {
            EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown.find("сетк"), std::string::npos) << shown;
        }
    }
}

TEST(Fr_AMediaPlanTest, TheDayHeaderGrowsToItsTotalLine)
{
    MediaPlanTestStation s;
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    page.show();
    QApplication::processEvents();
    // Nothing placed yet: the day headers have no total line. Once a day has a total, the
    // header is high enough for all three lines (weekday, day, total).
    page.RBEvery->setChecked(true);
    page.SGMediaDblClick(0, 1);
    QApplication::processEvents();
    QHeaderView* header = page.SGMedia->horizontalHeader();
    const QFontMetrics metrics(header->font());
    EXPECT_GE(header->height(), 3 * metrics.height());
    EXPECT_GE(page.SGMedia->viewport()->y(), header->y() + 3 * metrics.height());
}

TEST(Fr_AMediaPlanTest, TheGridMenuCarriesBlocksAndSetsTheSpotOverARange)
{
    MediaPlanTestStation s;
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    TMediaGridMenu& menu = *page.GridMenu;
    page.SGMedia->setRangeSelected(QTableWidgetSelectionRange(0, 1, 0, 3), true);
    menu.PopupMediaPopup();
    EXPECT_TRUE(menu.NMassSet->isVisible());
    EXPECT_FALSE(menu.NCutBlock->isVisible()) << "block items are for one cell";
    menu.NMassSet->trigger();
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 3u);

    page.SGMedia->clearSelection();
    page.SGMedia->setCurrentCell(0, 1);
    menu.PopupMediaPopup();
    EXPECT_TRUE(menu.NCutBlock->isEnabled());
    EXPECT_FALSE(menu.NPasteBlock->isVisible()) << "nothing copied yet";
    menu.NCutBlock->trigger();
    page.SGMedia->setCurrentCell(0, 5);
    menu.PopupMediaPopup();
    ASSERT_TRUE(menu.NPasteBlock->isVisible());
    ASSERT_TRUE(menu.NPasteBlock->isEnabled());
    menu.NPasteBlock->trigger();
    EXPECT_EQ(page.SGMedia->item(0, 1)->text(), "") << "the cut block is empty";
    EXPECT_EQ(page.SGMedia->item(0, 5)->text(), "1");

    // The space key on one cell places the spot as a double click does.
    page.SGMedia->setCurrentCell(0, 6);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(page.SGMedia, &space);
    EXPECT_EQ(page.SGMedia->item(0, 6)->text(), "1");
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 4u);
}

TEST(Fr_AMediaPlanTest, TheRepeatsListLeadsToItsBlock)
{
    MediaPlanTestStation s;
    s.lists.FindRoll("Ролик А")->Mode = "Хлеб";
    s.lists.FindRoll("Ролик Б")->Mode = "Хлеб";
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    const auto out = [&](const char* name) {
        return TAdvOutput{s.lists.RollIndex(name), 1, 2026, 1, 0};
    };
    page.Plan().Plan.Rows[0].Blocks[4].Outputs[0] = {out("Ролик А"), out("Ролик Б")};
    page.SBCheckErrorModeClick();
    ASSERT_EQ(page.SGErrorMode->rowCount(), 1);
    EXPECT_EQ(page.SGErrorMode->item(0, 1)->text(), "10:00");
    EXPECT_EQ(page.SGErrorMode->item(0, 3)->text(), QString::fromUtf8("Хлеб"));
    page.SGErrorModeDblClick(0);
    EXPECT_EQ(page.SGMedia->currentColumn(), 4);
    EXPECT_EQ(page.SGMedia->currentRow(), 0);
}

// The order's page over three spots, two of which advertise the same thing: a block holding
// them side by side is a conflict the analysis finds.
struct ConflictingSpots {
    ConflictingSpots()
    {
        AdvTestStation::AddRoll("Клиент", "Ролик В");
        s.Load();
        s.lists.FindRoll("Ролик А")->Mode = "Хлеб";
        s.lists.FindRoll("Ролик Б")->Mode = "Хлеб";
        s.lists.FindRoll("Ролик В")->Mode = "Молоко";
        page.Run();
        page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    }
    TAdvOutput Out(const char* name) { return TAdvOutput{s.lists.RollIndex(name), 1, 2026, 1, 0}; }
    // Spots А, Б and В in that order in the first row's block of the day.
    void Crowd(size_t day)
    {
        page.Plan().Plan.Rows[0].Blocks[day].Outputs[0] = {Out("Ролик А"), Out("Ролик Б"),
                                                           Out("Ролик В")};
    }

    MediaPlanTestStation s;
    TFr_AMediaPlan page{s.lists};
};

TEST(Fr_AMediaPlanTest, ThePopupAnalysesTheBlocksAndArrangesTheSelectedOne)
{
    ConflictingSpots spots;
    MediaPlanTestStation& s = spots.s;
    TFr_AMediaPlan& page = spots.page;
    page.NAnalyze->trigger();
    EXPECT_TRUE(AdvConflictList.empty());
    EXPECT_EQ(s.station.dialogs.asked().back().message.type, mtInformation);
    spots.Crowd(3);
    auto& list = page.Plan().Plan.Rows[0].Blocks[3].Outputs[0];
    // The conflict list window shows the one conflict; "Перейти" selects its block.
    int listed = 0;
    s.station.dialogs.AnswerForm([&listed](QDialog& form) {
        auto& window = static_cast<TFr_AdvDouble&>(form);
        listed = window.ListDbl->rowCount();
        window.ListDbl->setCurrentCell(0, 0);
        window.SBGoClick();
        return mrOk;
    });
    page.NAnalyze->trigger();
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(AdvConflictList.empty());  // spent when the window closed
    EXPECT_EQ(page.SGMedia->currentColumn(), 3);
    page.nMenuIntellect->trigger();
    EXPECT_EQ(list[1].Roll, s.lists.RollIndex("Ролик В"));
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 3u);
    EXPECT_EQ(Analyze(page.Plan()), 0u);
}

TEST(Fr_AMediaPlanTest, ResolvingAllConflictsWritesTheArrangedBlocksAtOnce)
{
    ConflictingSpots spots;
    MediaPlanTestStation& s = spots.s;
    TFr_AMediaPlan& page = spots.page;
    for (size_t day : {2u, 4u})
        spots.Crowd(day);
    int listed = 0;
    s.station.dialogs.AnswerForm([&listed](QDialog& form) {
        auto& window = static_cast<TFr_AdvDouble&>(form);
        listed = window.ListDbl->rowCount();
        window.SBIntAllClick();  // both arranged: the window closes with its last entry
        return mrOk;
    });
    page.NAnalyze->trigger();
    EXPECT_EQ(listed, 2);
    EXPECT_TRUE(AdvConflictList.empty());
    EXPECT_EQ(Analyze(page.Plan()), 0u);
    for (size_t day : {2u, 4u})
        EXPECT_EQ(page.Plan().Plan.Rows[0].Blocks[day].Outputs[0][1].Roll,
                  s.lists.RollIndex("Ролик В"));
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 6u);
}

TEST(Fr_AMediaPlanTest, ViewModesTheBlockPanelAndTheHourFilter)
{
    MediaPlanTestStation s;
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    page.SGMediaDblClick(0, 1);
    ASSERT_EQ(MediaPlanTestStation::Placements().size(), 1u);

    page.CBShowMode->setCurrentIndex(pvFill);
    ASSERT_EQ(page.CBiNum->count(), 3);  // count, percentage, seconds
    page.CBiNum->setCurrentIndex(page.CBiNum->findData(pnSeconds));
    EXPECT_EQ(page.SGMedia->item(0, 1)->text(), "30");
    EXPECT_EQ(page.SGMedia->item(0, 2)->text(), "");

    page.SGMedia->setCurrentCell(0, 1);
    ASSERT_EQ(page.PanBlock->ListSetRoll->rowCount(), 1);
    EXPECT_EQ(page.PanBlock->ListSetRoll->item(0, 1)->text(), QString::fromUtf8("Ролик А"));
    EXPECT_EQ(page.PanBlock->ERolls->text(), "00:30.0 (1)");
    EXPECT_EQ(page.PanBlock->EFree->text(), "02:30.0");

    const size_t asked = s.station.dialogs.asked().size();  // order 3 was offered for air
    page.SBShowFiltersClick();
    for (int h = 0; h < 24; ++h)
        page.RXFClock->item(h)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(page.SBFilterSetClick());  // no hour: refused, nothing reloaded
    EXPECT_EQ(page.SGMedia->rowCount(), 1);
    ASSERT_EQ(s.station.dialogs.asked().size(), asked + 1);
    EXPECT_EQ(s.station.dialogs.asked()[asked].message.type, mtError);
    page.RXFClock->item(9)->setCheckState(Qt::Checked);
    EXPECT_TRUE(page.SBFilterSetClick());
    EXPECT_EQ(page.SGMedia->rowCount(), 0);  // the 10:00 row is filtered out
    page.SBShowFiltersClick();               // closing the filters shows everything again
    EXPECT_EQ(page.SGMedia->rowCount(), 1);
    EXPECT_EQ(s.station.dialogs.asked().size(), asked + 2);  // "FiltersOff"
}

TEST(Fr_AMediaPlanTest, TheBlockPanelFoldsItsPanelsListsMinilistsAndPreListens)
{
    MediaPlanTestStation s;
    s.lists.AdvFolder = "/data/adv";
    s.lists.FindRoll("Ролик А")->Path = "\\КЛИЕНТ\\А.MP3";
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    page.SGMediaDblClick(0, 1);
    TFrBlockPanel& panel = *page.PanBlock;
    EXPECT_EQ(panel.ETotalRolls->text(), "1");  // the order's outputs in the period
    page.SGMedia->setCurrentCell(0, 2);
    EXPECT_EQ(panel.ListSetRoll->currentRow(), -1);  // the spot is not in that block
    EXPECT_TRUE(panel.EType->text().isEmpty());
    page.SGMedia->setCurrentCell(0, 1);  // the current spot's line is chosen at once
    EXPECT_EQ(panel.ListSetRoll->currentRow(), 0);
    EXPECT_EQ(panel.EClient->text(), QString::fromUtf8("Клиент"));

    TMediaMinilist after;
    after.Name = "Анонсы";
    after.Total = 15.0 / 86400;
    after.Items = {{"Анонс", 5, 10.0 / 86400}, {"Джингл", 5 | kmRandom, 5.0 / 86400}};
    page.Plan().Plan.Rows[0].Blocks[1].After = after;
    panel.ViewBlock(1, 0);
    ASSERT_EQ(panel.ListSetRoll->rowCount(), 2);
    EXPECT_EQ(panel.ListSetRoll->item(1, 0)->text(), "ML");
    panel.ListSetRollDblClick(1);
    ASSERT_EQ(panel.ListSetRoll->rowCount(), 4);
    EXPECT_EQ(panel.ListSetRoll->item(2, 0)->text(), "J ->");
    EXPECT_EQ(panel.ListSetRoll->item(3, 2)->text(), "-?-");
    EXPECT_EQ(panel.ListSetRoll->currentRow(), 1);
    panel.ListSetRollDblClick(1);
    EXPECT_EQ(panel.ListSetRoll->rowCount(), 2);

    std::vector<TMediaFileRec> played;
    panel.Play = [&played](const TMediaFileRec& file) { played.push_back(file); };
    panel.resize(400, 600);
    const QPoint at = panel.ListSetRoll->visualItemRect(panel.ListSetRoll->item(0, 1)).center();
    QMouseEvent right(QEvent::MouseButtonPress, at, panel.ListSetRoll->viewport()->mapToGlobal(at),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.ListSetRoll->viewport(), &right);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].Title.str(), "Ролик А");
    EXPECT_EQ(played[0].Path.str(), SpotFileOnDisk("/data/adv", "\\КЛИЕНТ\\А.MP3"));
    panel.APlan_CallPlay(1);  // a minilist line plays nothing
    EXPECT_EQ(played.size(), 1u);

    for (size_t i = 0; i < panel.PanInfo.size(); ++i) {
        const int full = panel.PanInfo[i]->maximumHeight();
        ASSERT_GE(full, 20);
        panel.SBMR[i]->click();
        EXPECT_LT(panel.PanInfo[i]->maximumHeight(), 20);
        panel.SBMR[i]->click();
        EXPECT_EQ(panel.PanInfo[i]->maximumHeight(), full);
    }
}

// While the page is hidden, the client page reads the spots again (as after the import) and
// then deletes the order the page shows. Shown again, the page holds no freed record and
// nothing that named a spot by its old place in the list: it shows the order again with its
// spots read anew, and once the order is gone another one.
TEST(Fr_AMediaPlanTest, ShownAgainThePageHoldsNoRecordFreedMeanwhile)
{
    MediaPlanTestStation s;
    TFr_AMediaPlan page(s.lists);
    page.SelectOrder(s.lists.FindOrder(1, 2026));
    ASSERT_EQ(page.Plan().Current(), s.lists.FindRoll("Ролик А"));
    page.SGMediaDblClick(0, 1);
    page.SGMedia->setCurrentCell(0, 1);
    page.GridMenu->Clipboard().CutBlock(1, 0);
    ASSERT_TRUE(page.GridMenu->Clipboard().Held.Filled);
    s.station.dialogs.clear();

    ASSERT_FALSE(page.PanBlock->Items().empty());
    AdvTestStation::AddRoll("Клиент", "Ааа");  // first in the list: the others move down
    s.lists.ReadRolls();
    EXPECT_TRUE(page.PanBlock->Items().empty()) << "its lines named the spots by their places";
    page.Run();
    ASSERT_EQ(page.Plan().Order(), s.lists.FindOrder(1, 2026));
    EXPECT_EQ(page.Plan().Current(), s.lists.FindRoll("Ролик А"));
    EXPECT_FALSE(page.GridMenu->Clipboard().Held.Filled) << "it named the spot by its old place";
    page.SGMediaDblClick(0, 2);
    const auto placed = MediaPlanTestStation::Placements();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1][1], SqlValue(std::string("Ролик А")));

    DeleteOrder(s.lists, *s.lists.FindOrder(1, 2026), true);
    page.Run();
    EXPECT_EQ(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")), -1);
    ASSERT_NE(page.Plan().Order(), nullptr);
    EXPECT_EQ(page.Plan().Order(),
              s.lists.FindOrder(page.Plan().Order()->Order, page.Plan().Order()->Year));
    EXPECT_TRUE(s.station.dialogs.asked().empty()) << "nothing asked about a gone order";
}

TEST(Fr_AMediaPlanTest, LeavingAnOrderNotAcceptedOffersToAcceptIt)
{
    MediaPlanTestStation s;
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Другой: 3/2026")));
    s.station.dialogs.Answer(mrYes);
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    EXPECT_TRUE(s.lists.FindOrder(3, 2026)->Exec);
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FExec", "FOrder")[2][0], SqlValue(int64_t{1}));
    page.Confirmation_Change(1);
    EXPECT_EQ(page.Plan().Confirm, 2);
    page.Confirmation_Change(1);
    EXPECT_EQ(page.Plan().Confirm, 0);
}

TEST(Fr_AMediaPlanTest, TheAccountAndExportButtonsOpenTheirWindows)
{
    MediaPlanTestStation s;
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    s.station.dialogs.clear();
    page.SBSetAccount->click();
    page.SBPrintAccount->click();
    page.SBExportTxt->click();
    const auto& asked = s.station.dialogs.asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].formCaption, "Заказ 1/2026");
    EXPECT_EQ(asked[1].formName, "Account_Print");
    EXPECT_EQ(asked[2].formName, "FAdvExpTxtPGForm");
}

// The media plan bills order 1/2026 with 5 % off; another office sets 8 %; this office types 9
// in "Параметры счета", saves, answers "Перечитать" (the dialog shows the 8 read) and closes the
// dialog: the media plan's totals show the 8 % the dialog read, as the printed account does.
TEST(Fr_AMediaPlanTest, ADiscountReReadInTheAccountParametersShowsInThePlansTotals)
{
    MediaPlanTestStation s;
    AdvTestStation::AddFlatPriceGrid("Сетка", 600);  // a 30 s spot: 300.00
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvOrderTable) +
                         " SET FPayTable = 'Сетка', FDiscount = 5 WHERE FOrder = 1");
    TAdvOrderRec& order = *s.lists.FindOrder(1, 2026);
    order.PayTable = "Сетка";
    order.Discount = 5;
    MediaPlanTestStation::Place(kAdvBlockTable, s.station.Today() + 2, "Ролик А");
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    ASSERT_NE(page.LAccount->text().indexOf("Скидка: 15.00  Итого к оплате: 285.00"), -1)
        << page.LAccount->text().toStdString();
    ASSERT_TRUE(RunInChildProcess([] {
        TAdvCatalogue lists;
        lists.SetAllFlags();
        lists.Updater();
        return StoreAccountParams(*lists.FindOrder(1, 2026), "Сетка", 8, false).saved;
    }));
    s.station.dialogs.clear();
    s.station.dialogs.AnswerForm([&](QDialog& form) {
        auto& dialog = static_cast<TF_AccOrderParm&>(form);
        dialog.EDiscount->setValue(9);
        s.station.dialogs.Answer(mrNo);  // "Перечитать"
        dialog.findChild<QPushButton*>("SBSave")->click();
        EXPECT_DOUBLE_EQ(dialog.EDiscount->value(), 8);
        dialog.findChild<QPushButton*>("SBClose")->click();
        return static_cast<TModalResult>(dialog.result());
    });
    page.SBSetAccount->click();
    EXPECT_EQ(s.station.dialogs.asked().size(), 2u) << "the dialog and its question";
    EXPECT_EQ(order.Discount, 8);
    EXPECT_NE(page.LAccount->text().indexOf("Скидка: 24.00  Итого к оплате: 276.00"), -1)
        << page.LAccount->text().toStdString();
}

// The media plan bills order 1/2026 at 300.00; another office, a real second process, doubles
// the prices. "Печать счета" prints the account at the new prices (600.00), and the media
// plan's totals behind it say the same, also once the window is closed with "Закрыть"; so do
// they after "Параметры счета" closed without a change, and after "Медиаплан в файл".
TEST(Fr_AMediaPlanTest, ThePlansTotalsFollowTheAccountItsWindowsRecalculate)
{
    const struct {
        const char* button;
        bool printed;  // the window shows the totals of the account
    } cases[] = {{"SBPrintAccount", true}, {"SBSetAccount", false}, {"SBExport", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        MediaPlanTestStation s;
        AdvTestStation::AddFlatPriceGrid("Сетка", 600);  // a 30 s spot: 300.00
        AdvTestStation::Exec("UPDATE " + AdvTable(kAdvOrderTable) +
                             " SET FPayTable = 'Сетка' WHERE FOrder = 1");
        s.lists.FindOrder(1, 2026)->PayTable = "Сетка";
        MediaPlanTestStation::Place(kAdvBlockTable, s.station.Today() + 2, "Ролик А");
        TFr_AMediaPlan page(s.lists);
        page.Run();
        page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
        ASSERT_NE(page.LAccount->text().indexOf("Итого к оплате: 300.00"), -1)
            << page.LAccount->text().toStdString();
        ASSERT_TRUE(RunInChildProcess([] {
            AdvTestStation::Exec("UPDATE " + AdvTable(kAdvCostTable) + " SET FCost = 1200");
            return true;
        }));

        std::string toPay;
        s.station.dialogs.clear();
        s.station.dialogs.AnswerForm([&](QDialog& form) {
            if (c.printed) {
                const QTableWidget& totals = *static_cast<TAccount_Print&>(form).SGTotals;
                toPay = Trim(totals.item(0, totals.columnCount() - 1)->text().toStdString());
            }
            return mrCancel;  // "Закрыть"
        });
        page.findChild<QAbstractButton*>(c.button)->click();
        ASSERT_FALSE(s.station.dialogs.asked().empty());
        if (c.printed) {
            EXPECT_EQ(toPay, "600.00");
        }
        EXPECT_NE(page.LAccount->text().indexOf("Итого к оплате: 600.00"), -1)
            << page.LAccount->text().toStdString();
    }
}

// The advertising manager as the office opens it, with its media plan and tariff pages, in
// the station's own ini.
class AdvManagerTest : public ::testing::Test {
protected:
    AdvManagerTest()
    {
        OfficeSettings = TOfficeSettings{};
        OfficeSettings.Bases = s.station.home.path().string();
        OfficeSettings.Advertisting = s.station.AdvFolder();
        CloseStationIni();
        ZMIni.IniFileName = (s.station.home.path() / "Station.ini").string();
        SetMediaPlanPageMaker([](TAdvCatalogue& lists, QWidget* parent) -> QWidget* {
            return new TFr_AMediaPlan(lists, parent);
        });
        SetTariffPageMaker(
            [](TAdvCatalogue&, QWidget* parent) -> QWidget* { return new TAdvMediaSet(parent); });
        SetMediaPlanOrderOpener([](QWidget* page, TAdvOrderRec& order) {
            qobject_cast<TFr_AMediaPlan*>(page)->SelectOrder(&order);
        });
    }
    ~AdvManagerTest() override
    {
        CloseAdvManager();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMediaPlanPageMaker({});
        SetTariffPageMaker({});
        SetMediaPlanOrderOpener({});
        CloseStationIni();
        ZMIni = TZMIni{};
        OfficeSettings = TOfficeSettings{};
    }

    MediaPlanTestStation s;
};

// The manager over a station whose prices follow the exchange rate (30).
class AdvManagerPricesTest : public AdvManagerTest {
protected:
    AdvManagerPricesTest()
    {
        StoreRate(30);
        TIniFile(ZMIni.IniFileName).WriteBool("Settings", "UseRate", true);
    }
};

// A new exchange rate stored on "Расценки рекламы" converts the prices; the media plan page of
// the same manager, and its account window, bill by them at once, without the manager being
// opened again.
TEST_F(AdvManagerPricesTest, AChangedExchangeRateBillsAtOnceInTheOpenManager)
{
    AdvTestStation::AddFlatPriceGrid("Сетка", 600);  // a 30 s spot: 300.00
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvOrderTable) +
                         " SET FPayTable = \"Сетка\" WHERE FOrder = 1");
    MediaPlanTestStation::Place(kAdvBlockTable, s.station.Today() + 2, "Ролик А");
    ShowAdvManager();
    TFAdvMain& manager = *AdvManagerWindow();
    auto& plan = *qobject_cast<TFr_AMediaPlan*>(manager.TabMediaPlan);
    auto& tariffs = *qobject_cast<TAdvMediaSet*>(manager.TabSetMedia);
    manager.OpenMediaPlan(*manager.Lists().FindOrder(1, 2026));
    ASSERT_EQ(plan.Account()->Total.kopecks, 30000);

    manager.PC->setCurrentWidget(&tariffs);
    tariffs.ERate->setValue(33);
    tariffs.SBStoreClick();
    ASSERT_EQ(ReadMoneySettings().Rate, 33);
    manager.PC->setCurrentWidget(&plan);
    EXPECT_NE(plan.LAccount->text().indexOf("Итого к оплате: 330.00"), -1)
        << plan.LAccount->text().toStdString();

    std::string toPay;
    s.station.dialogs.AnswerForm([&](QDialog& form) {
        const QTableWidget& totals = *static_cast<TAccount_Print&>(form).SGTotals;
        toPay = Trim(totals.item(0, totals.columnCount() - 1)->text().toStdString());
        return mrCancel;
    });
    plan.SBPrintAccount->click();
    EXPECT_EQ(toPay, "330.00");
}

// The media plan page shows order 1 with "Ролик А" placed tomorrow when a step of the spots
// page gives the client's spots other places in the catalogue's list, freeing none. Shown
// again, the page knows the spot in tomorrow's block as "Ролик А", so a double click there
// takes it out, and no placement is written under the name of the spot that took its place.
class AdvManagerSpotPlacesTest : public AdvManagerTest {
protected:
    void PlaceStepAndClickAgain(const std::function<void(TAdvRolls&)>& step)
    {
        ShowAdvManager();
        TFAdvMain& manager = *AdvManagerWindow();
        auto& plan = *qobject_cast<TFr_AMediaPlan*>(manager.TabMediaPlan);
        manager.OpenMediaPlan(*manager.Lists().FindOrder(1, 2026));
        ASSERT_EQ(plan.Plan().Current()->Name, "Ролик А");
        plan.SGMediaDblClick(0, 1);
        ASSERT_EQ(MediaPlanTestStation::Placements().size(), 1u);

        TF_AdvClient& clients = *manager.F_AdvClient;
        manager.PC->setCurrentWidget(&clients);
        clients.FindRoll("Клиент", "Ролик Б");
        step(*clients.TabAdvRolls);
        ASSERT_EQ(manager.Lists().Rolls.front()->Name, "Ааа") << "the step moved no spot";

        manager.PC->setCurrentWidget(&plan);
        ASSERT_EQ(plan.Plan().Current()->Name, "Ролик А");
        plan.Plan().Confirm = 2;  // a second spot of the client placed without the question
        plan.SGMediaDblClick(0, 1);
        EXPECT_EQ(MediaPlanTestStation::Placements(), std::vector<std::vector<SqlValue>>{});
    }
};

TEST_F(AdvManagerSpotPlacesTest, ASpotRenamedToTheFrontLeavesThePlanItsSpots)
{
    PlaceStepAndClickAgain([](TAdvRolls& rolls) {
        rolls.EName->setText(QString::fromUtf8("Ааа"));
        rolls.SBRenameClick();
    });
}

TEST_F(AdvManagerSpotPlacesTest, ASpotAddedToTheFrontLeavesThePlanItsSpots)
{
    const auto file = std::filesystem::path(s.station.AdvFolder()) / "Клиент" / "Ааа.wav";
    std::filesystem::create_directories(file.parent_path());
    WriteToneFile(file, ToneParams{});
    PlaceStepAndClickAgain([this](TAdvRolls& rolls) {
        s.station.dialogs.AnswerForm([](QDialog& form) {
            auto& adding = static_cast<TFAddRollsForm&>(form);
            adding.ListRoll->SetSelection({0, 1, 1, 1});
            adding.BtnSaveClick();
            return mrCancel;
        });
        rolls.SBAddClick();
    });
}

}  // namespace
