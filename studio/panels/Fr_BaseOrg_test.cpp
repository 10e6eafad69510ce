#include "studio/panels/Fr_BaseOrg.h"

#include <optional>

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QToolButton>

#include "platform/rtl/StoredPath.h"
#include "platform/ui/Dialogs.h"
#include "shared/WholeCaption.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/panels/ElementListItems.h"
#include "studio/panels/PanelsTestStation.h"
#include "studio/shell/PageNote.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/ZMStudio_Main.h"

namespace {

void AddSong(const std::string& title, const std::string& artist, const std::string& category)
{
    AddStationRow(kBaseSongTable, {{"FName", title},
                                   {"FArtist", artist},
                                   {"FCategory", category},
                                   {"FPath", "\\" + title + ".WAV"},
                                   {"FTime", int64_t(180000)}});
}

int CountOf(const QListWidget& list, const QString& value)
{
    for (int i = 1; i < list.count(); ++i)
        if (list.item(i)->text() == value)
            return list.item(i)->data(Qt::UserRole + 1).toInt();
    return -1;
}

// The page on the screen, wide enough for the strip's two halves, started and its songs read.
void StartShown(TF_BaseOrg& panel)
{
    panel.resize(800, 600);
    panel.show();
    panel.Init();
    panel.Run();
    panel.Tick(1000);
}

}  // namespace

TEST(LibraryPanel, EachValueShowsHowManySongsItHoldsAfterTheSongsLoad)
{
    PanelsTestStation station;
    AddSong("Alpha", "Ann", "Rock");
    AddSong("Beta", "Ann", "Pop");
    AddSong("Gamma", "Bob", "Pop");
    TF_BaseOrg panel;
    panel.CBRoot->setCurrentIndex(sfArtist);
    panel.CBSec->setCurrentIndex(sfCategory);
    panel.ShowRoot();
    panel.ShowSecond();
    panel.ShowSong();
    EXPECT_EQ(CountOf(*panel.ListRoot, "Ann"), 2);
    EXPECT_EQ(CountOf(*panel.ListRoot, "Bob"), 1);
    EXPECT_EQ(CountOf(*panel.ListSec, "Pop"), 2);
}

TEST(LibraryPanel, TheInformationStripStartsFoldedAndItsButtonShowsEveryLine)
{
    PanelsTestStation station;
    AddSong("Alpha", "Ann", "Rock");
    TF_BaseOrg panel;
    StartShown(panel);
    ASSERT_EQ(panel.ListSong->count(), 1);
    panel.ListSong->setCurrentRow(0);
    const std::vector<QLabel*> lines = {panel.LPath, panel.LArt,  panel.LCat,  panel.LSty,
                                        panel.LMoo,  panel.LTemp, panel.LLang, panel.LChd,
                                        panel.LUsed, panel.LIOu,  panel.LTime};
    EXPECT_TRUE(panel.InfoFolded());
    for (QLabel* line : lines)
        EXPECT_EQ(!line->isHidden(), line == panel.LPath || line == panel.LLang)
            << line->objectName().toStdString();
    panel.SBMinimize->click();
    EXPECT_FALSE(panel.InfoFolded());
    for (QLabel* line : lines)
        EXPECT_FALSE(line->isHidden()) << line->objectName().toStdString();
    EXPECT_EQ(panel.LArt->text().toStdString(), "Исполнитель: Ann");
    EXPECT_EQ(panel.LCat->text().toStdString(), "Категория (Схождение): Rock ( 0 )");
    panel.SBMinimize->click();
    EXPECT_TRUE(panel.LArt->isHidden());
}

// A base without songs says so in one item of the song list, however often the page is resized.
TEST(LibraryPanel, AnEmptyBaseSaysSoInOneItemWhateverTheResizes)
{
    PanelsTestStation station;
    TF_BaseOrg panel;
    StartShown(panel);
    for (int width : {700, 900, 800})
        panel.resize(width, 600);
    EXPECT_EQ(panel.ListSong->count(), 1);
    EXPECT_FALSE(panel.ListSong->isEnabled());
}

TEST(LibraryPanel, ANarrowStripStandsItsLinesInOneColumnAndFoldsToThePath)
{
    PanelsTestStation station;
    TF_BaseOrg panel;
    panel.resize(300, 600);
    panel.show();
    panel.Init();
    const std::vector<QLabel*> lines = {panel.LPath, panel.LArt,  panel.LCat,  panel.LSty,
                                        panel.LMoo,  panel.LTemp, panel.LLang, panel.LChd,
                                        panel.LUsed, panel.LIOu,  panel.LTime};
    for (QLabel* line : lines)
        EXPECT_EQ(!line->isHidden(), line == panel.LPath) << line->objectName().toStdString();
    panel.SBMinimize->click();
    for (QLabel* line : lines)
        EXPECT_FALSE(line->isHidden()) << line->objectName().toStdString();
    // One under the other, each as wide as the strip allows.
    panel.layout()->activate();
    panel.PanView->layout()->activate();
    EXPECT_LT(panel.LArt->geometry().top(), panel.LLang->geometry().top());
    EXPECT_EQ(panel.LLang->geometry().left(), panel.LPath->geometry().left());
}

// In the page column of a 1024-pixel screen the two field choices name their lists whole, and
// the song list keeps room beside them.
TEST(LibraryPanel, TheFieldChoicesReadWholeInTheColumnOfA1024PixelScreen)
{
    PanelsTestStation station;
    AddSong("Alpha", "Ann", "Rock");
    TF_BaseOrg panel;
    panel.resize(ClockColumnWidth(1022) - 4, 600);
    panel.show();
    panel.Init();
    for (auto [root, second] : {std::pair{sfArtist, sfCategory}, std::pair{sfCategory, sfArtist}}) {
        panel.CBRoot->setCurrentIndex(root);
        panel.CBSec->setCurrentIndex(second);
        panel.layout()->activate();
        for (QComboBox* choice : {panel.CBRoot, panel.CBSec})
            EXPECT_GE(choice->width(), ComboWidthForText(*choice, choice->currentText()))
                << choice->currentText().toStdString();
        EXPECT_GE(panel.ListSong->width(), 60);
    }
}

// In the page column of a 1024-pixel screen the song titles are read whole beside their
// lengths ("Тон 10" to "Тон 15" were all "То…"): the value lists stand one above the other
// beside the song list, their field choices still whole. A wider column keeps three columns.
TEST(LibraryPanel, SongTitlesReadWholeInTheColumnOfA1024PixelScreen)
{
    PanelsTestStation station;
    for (int i = 1; i <= 15; ++i)
        AddSong("Тон " + std::to_string(i), "Демо исполнитель", "Золото");
    TF_BaseOrg panel;
    panel.resize(ClockColumnWidth(1022) - 4, 600);
    panel.show();
    panel.Init();
    panel.Run();
    panel.Tick(1000);
    panel.layout()->activate();
    ASSERT_EQ(panel.ListSong->count(), 15);
    const QFontMetrics metrics(panel.ListSong->font());
    for (int row = 0; row < panel.ListSong->count(); ++row) {
        const QString title = panel.ListSong->item(row)->text();
        const ElementRowParts parts = SplitElementRow(
            panel.ListSong->visualItemRect(panel.ListSong->item(row)),
            metrics.horizontalAdvance(ElementItemLength(panel.ListSong->model()->index(row, 0))));
        EXPECT_GE(parts.title.width(), metrics.horizontalAdvance(title)) << title.toStdString();
    }
    EXPECT_LT(panel.ListSec->geometry().bottom(), panel.ListRoot->geometry().top());
    for (QComboBox* choice : {panel.CBRoot, panel.CBSec})
        EXPECT_GE(choice->width(), ComboWidthForText(*choice, choice->currentText()))
            << choice->currentText().toStdString();

    panel.resize(ClockColumnWidth(1366) - 4, 600);
    panel.layout()->activate();
    EXPECT_LT(panel.ListSec->geometry().right(), panel.ListRoot->geometry().left());
    EXPECT_EQ(panel.ListSec->geometry().top(), panel.ListRoot->geometry().top());
}

// The music base held by another workplace's lock, or damaged, from the page's start on: no
// question is asked, the song list says why the songs are not there (in the words of the error
// report), the work monitor is told once, and the page reads the base again every second
// until it fills by itself.
TEST(LibraryPanel, AnUnreadableMusicBaseIsSaidOnThePageAndTheSongsComeOnceItCanBeRead)
{
    struct Case {
        bool damaged;
        std::string why;
    };
    for (const Case& c :
         {Case{false, "таблица «BaseSong.db» занята другим рабочим местом"},
          Case{
              true,
              "таблица «BaseSong.db» повреждена: это не таблица данных Paradox (тип файла 255)"}}) {
        SCOPED_TRACE(c.why);
        // A locked table is given up however long the wait: the tables are opened with a short
        // one.
        const TableLockWait lockWait(50);
        PanelsTestStation station;
        ScriptedDialogService dialogs;
        ScopedDialogService scope(dialogs);
        ClearStudioMonitor();
        AddSong("Alpha", "Ann", "Rock");
        AddSong("Beta", "Bob", "Pop");
        auto fault = std::make_optional<UnreadableTable>(
            ResolveStoredPath(GetTablePath(kBaseSongTable)), c.damaged);
        TF_BaseOrg panel;
        panel.Init();
        panel.Tick(1000);
        panel.Run();
        for (uint64_t now = 1001; now < 4000; now += 100)
            panel.Tick(now);
        EXPECT_TRUE(dialogs.asked().empty());
        EXPECT_EQ(panel.ListSong->count(), 0);
        EXPECT_FALSE(panel.LabUnread->isHidden());
        EXPECT_EQ(panel.LabUnread->text().toStdString(), "База песен не читается: " + c.why);
        EXPECT_FALSE(panel.ListSong->isEnabled());
        EXPECT_EQ(MonitorEntriesOf("Страница песен"), 1u);
        EXPECT_TRUE(MonitorSaid("Страница песен: " + c.why));

        fault.reset();
        for (uint64_t now = 4000; now < 6000; now += 100)
            panel.Tick(now);
        EXPECT_EQ(panel.ListSong->count(), 2);
        EXPECT_TRUE(panel.ListSong->isEnabled());
        EXPECT_TRUE(panel.LabUnread->isHidden());
        EXPECT_EQ(CountOf(*panel.ListRoot, "Ann"), 1);
        EXPECT_EQ(CountOf(*panel.ListSec, "Pop"), 1);
        EXPECT_TRUE(panel.BaseFailure().empty());
        EXPECT_TRUE(MonitorSaid("Страница песен: выполнено"));
    }
}
