#include "studio/panels/Fr_Effect.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QTabBar>

#include "platform/ui/Dialogs.h"
#include "shared/ImageBtn.h"
#include "studio/panels/PanelsTestStation.h"

// The effects page headless: a pad plays on air, a pad whose file is gone says so in an
// error box and the air goes on, and list pads show their titles.
TEST(EffectsPage, PadsPlayAndAMissingFileGivesAClearMessage)
{
    PanelsTestStation station;
    for (const auto& [name, path, number] :
         {std::tuple{"Horn", station.Tone("Effect", "HORN.WAV", 1), 0},
          {"Gone", std::string("\\GONE.WAV"), 1},
          {"Listed", station.Tone("Effect", "LIST.WAV", 1), 31}}) {
        AddStationRow(
            kEffectsTable,
            {{"FGroup", std::string("Fx")}, {"FName", std::string(name)}, {"FPath", path}});
        AddStationRow(kDJEffectTable, {{"FNumber", int64_t(number)}, {"FName", std::string(name)}});
    }
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    TF_Effect page;
    page.Pad.Player = [] { return StudioPlayers[AirPlayer].get(); };
    page.Init();
    page.Run();
    EXPECT_EQ(page.PanEffects->Button(0)->caption, "Horn");
    EXPECT_EQ(page.SGEffects->item(1)->text().toStdString(), "Listed");
    page.RunEffect(0);
    EXPECT_EQ(page.Pad.Current, 0);
    EXPECT_TRUE(page.PanEffects->Button(0)->on);
    page.RunEffect(1);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtError);
    EXPECT_NE(dialogs.asked()[0].message.text.find("GONE.WAV"), std::string::npos);
    // The effect that was playing goes on.
    EXPECT_EQ(page.Pad.Current, 0);
    page.SGEffects->setCurrentRow(1);
    TAirBlockPtr block = page._GetToPlayList();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Name.str(), "Listed");
    page.Stop();
    page.Bye();
}

TEST(EffectsPage, TabCaptionsShrinkAndThenLoseLettersToFit)
{
    const QFont font;
    const TF_Effect::TTabCaption whole = TF_Effect::FitTabCaption("3", font, 40);
    EXPECT_EQ(whole.PointSize, 10);
    EXPECT_EQ(whole.Text, "3");
    QFont eight = font;
    eight.setPointSize(8);
    const QString name = "Утро";
    const int eightWidth = QFontMetrics(eight).horizontalAdvance(name);
    EXPECT_EQ(TF_Effect::FitTabCaption(name, font, eightWidth).PointSize, 8);
    const TF_Effect::TTabCaption cut = TF_Effect::FitTabCaption("Утренние эффекты", font, 20);
    EXPECT_EQ(cut.PointSize, 6);
    EXPECT_FALSE(cut.Text.isEmpty());
    EXPECT_TRUE(QString("Утренние эффекты").startsWith(cut.Text));
    QFont six = font;
    six.setPointSize(6);
    EXPECT_LE(QFontMetrics(six).horizontalAdvance(cut.Text), 20);
}

TEST(EffectsPage, PadsKeepTheirMarginsAndTheFixedRowLinesUpWithThePage)
{
    PanelsTestStation station;
    TF_Effect page;
    page.Init();
    page.resize(256, 600);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.PanEffects->Margins(), QMargins(2, 2, 2, 2));
    EXPECT_EQ(page.PanBtnFix->Margins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(page.PanEffects->Spacing(), QPoint(2, 2));
    EXPECT_EQ(page.PanBtnFix->Spacing(), QPoint(2, 2));
    const QPoint pageFirst =
        page.PanEffects->mapTo(&page, page.PanEffects->Button(0)->rect.topLeft());
    const QPoint fixedFirst =
        page.PanBtnFix->mapTo(&page, page.PanBtnFix->Button(EffectButtonPads)->rect.topLeft());
    EXPECT_EQ(fixedFirst.x(), pageFirst.x()) << "the fixed pads line up with the page's";
    EXPECT_GE(fixedFirst.x(), 2) << "no pad touches the page's edge";
    // All ten page tabs are there at once, side by side within the row.
    for (int tab = 0; tab < EffectPages; ++tab)
        EXPECT_LE(page.TabEffect->tabRect(tab).right(), page.TabEffect->width()) << tab;
    page.Bye();
}

TEST(EffectsPage, TheListRowsShareItsHeightInTheLargestFontThatFits)
{
    QFont font;
    font.setBold(true);
    const auto height = [&](int size) {
        QFont sized = font;
        sized.setPointSize(size);
        return QFontMetrics(sized).height();
    };
    EXPECT_EQ(TF_Effect::ListFontSize(font, height(14) + 6), 14);
    EXPECT_EQ(TF_Effect::ListFontSize(font, height(26) + 60), 26) << "26 at most";
    EXPECT_EQ(TF_Effect::ListFontSize(font, 8), 8) << "none fits";

    PanelsTestStation station;
    TF_Effect page;
    page.Init();
    page.resize(256, 640);
    page.show();
    QCoreApplication::processEvents();
    const int rowHeight = page.SGEffects->viewport()->height() / 20;
    EXPECT_EQ(page.SGEffects->visualItemRect(page.SGEffects->item(19)).height(), rowHeight);
    EXPECT_LE(page.SGEffects->visualItemRect(page.SGEffects->item(19)).bottom(),
              page.SGEffects->viewport()->height())
        << "all 20 rows show at once";
    page.Bye();
}
