#include "studio/shell/PageReading.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "platform/rtl/StoredPath.h"
#include "platform/ui/Dialogs.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/panels/EListBeats.h"
#include "studio/panels/ElementBrowsers.h"
#include "studio/panels/Fr_BaseOrg.h"
#include "studio/panels/Fr_Effect.h"
#include "studio/panels/Fr_Guide.h"
#include "studio/panels/Fr_Jingles.h"
#include "studio/panels/Fr_PlayBack.h"
#include "studio/panels/Fr_Text.h"
#include "studio/panels/PanelsTestStation.h"
#include "studio/shell/StudioMonitor.h"

namespace fs = std::filesystem;

namespace {

// A page as the test drives it: its window, a tick of whatever timer reads it again (at the
// current clock's tick) and whether it shows the rows of its table.
struct PageRig {
    std::shared_ptr<QWidget> Window;
    std::function<void()> Tick;
    std::function<bool()> Shows;
};

// A page started as the studio starts it, ticked by the host at the clock's tick.
template <class Page>
PageRig HostedPage(std::function<bool(Page&)> shows)
{
    auto page = std::make_shared<Page>();
    page->Init();
    page->Run();
    TPresenterPanel& panel = *page;
    return {page, [&panel] { panel.Tick(CurrentClock().TickMs()); },
            [page, shows] { return shows(*page); }};
}

// A window with a timer of its own, which reads again at the clock's tick.
PageRig TimedWindow(std::shared_ptr<QWidget> window, QTimer* timer, std::function<bool()> shows)
{
    return {window,
            [timer] {
                if (timer)
                    QMetaObject::invokeMethod(timer, "timeout");
            },
            shows};
}

// The texts page, ticked by hand rather than by its own timer.
PageRig TextsPage(std::function<bool(TF_Text&)> shows)
{
    auto page = std::make_shared<TF_Text>();
    page->Init();
    page->Run();
    page->Stop();
    return {page, [page] { page->TimerTimer(); }, [page, shows] { return shows(*page); }};
}

struct PageCase {
    const char* Name;
    int Table;           // the table made unreadable
    std::string Unread;  // what the page says, the cause after it
    std::string Page;    // the page's name in the work monitor
    std::function<void(PanelsTestStation&)> Rows;
    std::function<PageRig(PanelsTestStation&)> Open;
};

void AddPadEffect(const std::string& name, int number)
{
    AddStationRow(kEffectsTable, {{"FGroup", std::string("Fx")},
                                  {"FName", name},
                                  {"FPath", "\\" + name + ".WAV"},
                                  {"FTime", int64_t(2000)}});
    AddStationRow(kDJEffectTable, {{"FNumber", int64_t(number)}, {"FName", name}});
}

std::vector<PageCase> PageCases()
{
    return {
        {"songs, category table", kUseStyleTable, "База песен не читается", "Страница песен",
         [](PanelsTestStation&) {
             AddStationRow(kBaseSongTable, {{"FName", std::string("Alpha")},
                                            {"FArtist", std::string("Ann")},
                                            {"FCategory", std::string("Rock")},
                                            {"FPath", std::string("\\Alpha.WAV")},
                                            {"FTime", int64_t(180000)}});
         },
         [](PanelsTestStation&) {
             return HostedPage<TF_BaseOrg>([](TF_BaseOrg& page) {
                 return page.ListSong->count() == 1 && page.ListSong->item(0)->text() == "Alpha";
             });
         }},
        {"jingles", kJinglesTable, "Джинглы не читаются", "Страница джинглов",
         [](PanelsTestStation&) {
             AddStationRow(kJinglesTable, {{"FGroup", std::string("Ids")},
                                           {"FName", std::string("Morning id")},
                                           {"FPath", std::string("\\Morning id.WAV")},
                                           {"FTime", int64_t(5000)}});
         },
         [](PanelsTestStation&) {
             return HostedPage<TF_Jingles>([](TF_Jingles& page) {
                 return page.ListJing->count() == 1 &&
                        page.ListJing->item(0)->text() == "Morning id" &&
                        page.ListRoot->count() == 2;
             });
         }},
        {"beds", kUnderlaysTable, "Подложки не читаются", "Страница подложек",
         [](PanelsTestStation&) {
             AddStationRow(kUnderlaysTable, {{"FGroup", std::string("Soft")},
                                             {"FName", std::string("Bed A")},
                                             {"FPath", std::string("\\Bed A.WAV")}});
         },
         [](PanelsTestStation&) {
             return HostedPage<TF_PlayBack>([](TF_PlayBack& page) {
                 return page.SGPlist->count() == 1 && page.SGPlist->item(0)->text() == "Bed A" &&
                        page.SGCategory->count() == 2;
             });
         }},
        {"effects pads", kDJEffectTable, "Эффекты не читаются", "Страница эффектов",
         [](PanelsTestStation&) { AddPadEffect("Laser", 3); },
         [](PanelsTestStation&) {
             auto page = std::make_shared<TF_Effect>();
             page->Init();
             page->Run();
             page->Timer->stop();
             return TimedWindow(page, page->Timer,
                                [page] { return page->Pad.Pads[3].Title.str() == "Laser"; });
         }},
        {"effects list", kEffectsTable, "Эффекты не читаются", "Список эффектов",
         [](PanelsTestStation&) { AddPadEffect("Laser", 3); },
         [](PanelsTestStation&) {
             auto form = std::make_shared<TFBackForm>();
             form->SelectName("Laser");
             return TimedWindow(form, form->findChild<QTimer*>(), [form] {
                 return form->ListBeats->count() == 1 && form->ListBeats->currentRow() == 0;
             });
         }},
        {"texts, schedule", kTextSetTable, "Расписание объявлений не читается", "Страница текстов",
         [](PanelsTestStation& station) {
             StudioSettings.TextMsg = station.Folder("Texts");
             fs::create_directories(StudioSettings.TextMsg);
             std::ofstream(fs::path(StudioSettings.TextMsg) / "NEWS.TXT") << "Новости\r\n";
             ASSERT_TRUE(CreateTable(GetTablePath(kTextSetTable), kTextSetTable));
             const TDateTime at = std::ceil(Now() * 1440 + 10) / 1440;
             AddStationRow(kTextSetTable, {{"FDate", int64_t(std::floor(at))},
                                           {"FTime", at - std::floor(at)},
                                           {"FNumber", int64_t(0)},
                                           {"FName", std::string("NEWS.TXT")}});
         },
         [](PanelsTestStation&) {
             return TextsPage([](TF_Text& page) {
                 return page.SGTime->count() == 1 && !page.SGTime->item(0)->text().isEmpty() &&
                        page.SGText->item(0)->text() == "NEWS.TXT";
             });
         }},
        {"texts, effect buttons", kDJEffectTable, "Эффекты кнопок не читаются", "Страница текстов",
         [](PanelsTestStation& station) {
             StudioSettings.TextMsg = station.Folder("Texts");
             fs::create_directories(StudioSettings.TextMsg);
             ASSERT_TRUE(CreateTable(GetTablePath(kTextSetTable), kTextSetTable));
             AddPadEffect("Gong", 1024);
         },
         [](PanelsTestStation&) {
             return TextsPage([](TF_Text& page) { return page.SB[0]->text() == "Gong"; });
         }},
        {"file guide", kBaseSongTable, "База песен не читается", "Страница проводника",
         [](PanelsTestStation& station) {
             station.Tone("Music", "SONG.WAV", 1);
             StudioSettings.DirGuide = station.Folder("Music");
             AddStationRow(kBaseSongTable, {{"FName", std::string("Known song")},
                                            {"FArtist", std::string("Ann")},
                                            {"FPath", std::string("\\SONG.WAV")},
                                            {"FTime", int64_t(1000)}});
         },
         [](PanelsTestStation&) {
             PageRig rig = HostedPage<TFrGuide>([](TFrGuide& page) {
                 return page.Element.Title.str() == "Known song" &&
                        page.Labels[1]->text().endsWith("Known song");
             });
             auto* guide = static_cast<TFrGuide*>(rig.Window.get());
             guide->SGFiles->setCurrentCell(0, 0);
             // Meanwhile the file is what its tags and name say, and goes on air as that.
             EXPECT_EQ(guide->Element.Title.str(), "SONG");
             EXPECT_TRUE(guide->_GetToPlayList());
             return rig;
         }},
    };
}

// The page started with its table unreadable, then the fault mended.
void CheckPage(const PageCase& page, bool damaged)
{
    // Short, as the pages' own bound on the wait has a test of its own.
    const TableLockWait lockWait(50);
    PanelsTestStation station;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    ClearStudioMonitor();
    page.Rows(station);
    auto fault =
        std::make_optional<UnreadableTable>(ResolveStoredPath(GetTablePath(page.Table)), damaged);
    const PageRig rig = page.Open(station);
    const auto ticks = [&station, &rig](int count) {
        for (int i = 0; i < count; ++i) {
            station.station.clock().Advance(100);
            rig.Tick();
        }
    };
    ticks(30);
    EXPECT_TRUE(dialogs.asked().empty());
    const UnreadablePage unreadable{rig.Window->findChild<QLabel*>("LabUnread"), page.Unread,
                                    page.Page, rig.Shows};
    ExpectPageSaysWhy(unreadable, page.Table, damaged);
    fault.reset();
    ticks(20);
    ExpectPageFilled(unreadable);
}

}  // namespace

// Each page that reads a table, started with the table held by another workplace's process or
// with a damaged header: no question is asked, the page says why in the error report's words
// instead of its rows, the work monitor is told once, and the page reads the table again every
// second until it can, then fills by itself and the monitor is told so.
TEST(PageReading, APageThatCannotReadItsTableSaysWhyAndFillsOnceItCan)
{
    for (const PageCase& page : PageCases())
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(std::string(page.Name) + (damaged ? ", damaged" : ", locked"));
            CheckPage(page, damaged);
        }
}

// A bed fetched for the hour playlist while another workplace holds the beds table: none comes,
// the page says why where its beds were and tells the work monitor; once the table can be read
// again the list is back and the bed comes.
TEST(PageReading, ABedThatCannotBeReadForThePlaylistIsSaidAndComesOnceItCan)
{
    const TableLockWait lockWait(50);
    PanelsTestStation station;
    ClearStudioMonitor();
    AddStationRow(kUnderlaysTable, {{"FGroup", std::string("Soft")},
                                    {"FName", std::string("Bed A")},
                                    {"FPath", std::string("\\Bed A.WAV")}});
    TF_PlayBack page;
    page.Init();
    page.Run();
    page.SGPlist->setCurrentRow(0);
    auto fault = std::make_optional<UnreadableTable>(
        ResolveStoredPath(GetTablePath(kUnderlaysTable)), false);
    EXPECT_FALSE(page._GetToPlayList());
    const QLabel* note = page.findChild<QLabel*>("LabUnread");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text().toStdString(),
              "Подложки не читаются: " + UnreadableTableCause(kUnderlaysTable, false));
    EXPECT_TRUE(MonitorSaid("Страница подложек: " + UnreadableTableCause(kUnderlaysTable, false)));

    fault.reset();
    TPresenterPanel& panel = page;
    for (int i = 0; i < 20; ++i) {
        station.station.clock().Advance(100);
        panel.Tick(CurrentClock().TickMs());
    }
    EXPECT_TRUE(note->isHidden());
    page.SGPlist->setCurrentRow(0);
    const TAirBlockPtr block = page._GetToPlayList();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Name.str(), "Bed A");
}

// However long the tables wait for a lock, a page's reading gives another workplace's lock up
// within a tick's bound; the page is due again a second later, and only once every part it
// failed on has been read does its note go and the end of the run get told.
TEST(PageReading, AReadingWaitsNoLongerThanATickAndEndsWhenEveryFailedPartIsRead)
{
    const TableLockWait tenMinutes(600000);
    PanelsTestStation station;
    ClearStudioMonitor();
    auto held =
        std::make_optional<UnreadableTable>(ResolveStoredPath(GetTablePath(kJinglesTable)), false);
    TJingleList jingles;
    TPageReading reading("Страница джинглов");
    const auto groups = [&jingles] { jingles.LoadGroups(); };
    EXPECT_FALSE(reading.Read(0, "Джинглы не читаются", groups, 5000));
    EXPECT_EQ(reading.Note(), "Джинглы не читаются: " + UnreadableTableCause(kJinglesTable, false));
    EXPECT_FALSE(reading.Due(5999));
    EXPECT_TRUE(reading.Due(6000));

    held.reset();
    EXPECT_TRUE(reading.Read(
        1, "Джинглы не читаются", [] {}, 6000));
    EXPECT_TRUE(reading.Unread(0));
    EXPECT_FALSE(reading.Note().empty());
    EXPECT_FALSE(MonitorSaid("Страница джинглов: выполнено"));
    EXPECT_TRUE(reading.Read(0, "Джинглы не читаются", groups, 6000));
    EXPECT_TRUE(reading.Note().empty());
    EXPECT_FALSE(reading.Due(9000));
    EXPECT_TRUE(MonitorSaid("Страница джинглов: выполнено"));
    EXPECT_EQ(MonitorEntriesOf("Страница джинглов"), 2u);
}
