/*
 * Checks the wording that tells the user what a marking mode will mark, first from MarkingModeText
 * alone and then through the panel's run button. The second test needs an opened plan and a batch,
 * and reads the message from the dialogs its test station records.
 */
#include "office/mediaplan/MediaPlanMarksPanel.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

TEST(MarkingModeText, EachViewSaysWhatIsMarkedAndHowToGoOn)
{
    const struct {
        TMarkView view;
        const char* text;
    } cases[] = {
        {mvRollInOrder,
         "текущий ролик в ЭТОМ заказе.\r\rДля выбора другого ролика выбирайте его в списке "
         "роликов."},
        {mvRollAllOrders,
         "текущий ролик во ВСЕХ заказах.\r\rДля выбора другого ролика выбирайте его в списке "
         "роликов."},
        {mvOrder,
         "все ролики текущего ЗАКАЗА.\r\rДля отметки роликов в других заказах используйте "
         "переход по заказам."},
        {mvClient,
         "все ролики текущего КЛИЕНТА.\r\rДля отметки роликов других клиентов используйте "
         "переход по заказам."},
        {mvAll, "все ролики в блоке.\r\rБудьте предельно аккуратны с отметков блоков!"},
        {mvSameMode,
         "все ролики, совпадающите по \"Соки\"\r\rРекомендуется переключить режим."},
    };
    // "Соки" goes to each view though one expected text contains it, so a view that wrongly quoted
    // it would fail.
    for (const auto& c : cases)
        EXPECT_EQ(MarkingModeText(c.view, "Соки"), c.text) << int(c.view);
}

TEST(MarksPanel, StartingToMarkTellsTheMode)
{
    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    s.Open(plan);
    TMediaPlanBatch batch(plan);
    TMarksPanel panel(batch, [] { return std::pair{0, 0}; }, [] {});
    panel.CurrentAdvertises = [] { return std::string("Соки"); };
    // Passing the view as an index relies on the box listing the modes in TMarkView order.
    panel.CBShowMarks->setCurrentIndex(mvSameMode);
    panel.SBSelect_Run->click();
    // Stops the test here if no dialog came, as asked()[0] below needs one.
    ASSERT_EQ(s.station.dialogs.asked().size(), 1u);
    const auto& message = s.station.dialogs.asked()[0].message;
    EXPECT_EQ(message.type, mtInformation);
    EXPECT_EQ(message.text, "Будет отмечено: " + MarkingModeText(mvSameMode, "Соки"));
    EXPECT_TRUE(batch.Marking);
}

}  // namespace
