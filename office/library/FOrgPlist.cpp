/*
 * Builds the one library window: a splitter with the workbench panel on the left and a tab for
 * each source page on the right. The workbench and extra pages are handed in through
 * SetWorkbenchPanel and SetLibraryPage, which must run before the window is made, because the
 * constructor reads them once. Switching tabs runs PC1Change, which starts the page now in front,
 * while a timer drives Tick. Closing asks the workbench first, then stores the window's place and
 * takes leave of the pages; the window then deletes itself, and the next ShowLibraryWindow builds
 * a new one.
 */
#include "office/library/FOrgPlist.h"

#include <algorithm>
#include <array>
#include <map>

#include <QCloseEvent>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "office/library/DragSource.h"
#include "office/library/FR_Guide.h"
#include "office/library/FR_Pocket.h"
#include "office/library/FrOrg.h"
#include "office/library/Fr_Jingles.h"
#include "office/library/Fr_VoiceT.h"
#include "office/shell/OfficeTypes.h"
#include "platform/ui/WindowPlace.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"

namespace {

constexpr int LibraryPlaceIndex = 1;
// Turns null by itself when the window is deleted after closing, so no code here has to reset it.
QPointer<TOrgPlist> OpenWindow;
TWorkbenchPanel WorkbenchHooks;
std::map<TLibraryPageSlot, TLibraryPage> HandedPages;

}  // namespace

void SetWorkbenchPanel(TWorkbenchPanel panel) { WorkbenchHooks = std::move(panel); }

void SetLibraryPage(TLibraryPageSlot slot, TLibraryPage page)
{
    if (page.Create)
        HandedPages[slot] = std::move(page);
    else
        HandedPages.erase(slot);
}

// With a workbench asking 900, songs 600, a screen of 1280 and a handle of 6, the left side gets
// 1280 - 600 - 6 = 674. On an 800 screen the same sum is 194, so the minimum of 430 wins. A screen
// width of 0 means unknown and skips the cap.
int LibraryListsStartWidth(int workbenchWidth, int songsWidth, int screenWidth, int splitterWidth)
{
    constexpr int ListsMinimum = 430;
    constexpr int OrgsMinimum = 370;
    int width = std::max(ListsMinimum, workbenchWidth);
    // A window wider than the screen would hide the song browser past its edge; the browser
    // keeps the width its buttons' captions need, the workbench's step buttons read whole
    // in less.
    if (screenWidth > 0)
        width =
            std::min(width, std::max(ListsMinimum, screenWidth - std::max(OrgsMinimum, songsWidth) -
                                                       splitterWidth));
    return width;
}

std::string LibraryWindowCaption(int stationCount, const std::string& stationName)
{
    std::string caption = "Плейлисты и база песен";
    if (stationCount > 1)
        caption += " " + stationName;
    return caption;
}

TOrgPlist::TOrgPlist(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("OrgPlist");
    setAttribute(Qt::WA_DeleteOnClose);
    std::unique_ptr<std::vector<std::string>> stations;
    ReadStationNames(stations);
    setWindowTitle(QString::fromStdString(
        LibraryWindowCaption(stations ? static_cast<int>(stations->size()) : 0, ZMIni.StationName)));

    Splitter = new QSplitter(this);
    Splitter->setObjectName("Splitter");
    Splitter->setChildrenCollapsible(false);
    PanLists = new QWidget(Splitter);
    PanLists->setObjectName("PanLists");
    PanLists->setMinimumSize(430, 530);
    int workbenchWidth = 0;
    if (WorkbenchHooks.Create) {
        auto* lists = new QVBoxLayout(PanLists);
        lists->setContentsMargins(0, 0, 0, 0);
        Workbench = WorkbenchHooks.Create(PanLists);
        lists->addWidget(Workbench);
        if (WorkbenchHooks.HookFullView)
            WorkbenchHooks.HookFullView(Workbench, [this](bool full) { SetFullViewMode(full); });
        workbenchWidth = Workbench->sizeHint().width();
    }
    PanOrgs = new QWidget(Splitter);
    PanOrgs->setObjectName("PanOrgs");
    PC1 = new QTabWidget(PanOrgs);
    PC1->setObjectName("PC1");
    // Tabs keep their whole captions; where they do not all fit, the bar scrolls.
    PC1->setElideMode(Qt::ElideNone);
    PC1->setUsesScrollButtons(true);
    OrgFrame1 = new TOrgFrame(PC1);
    FRGuide1 = new TFrGuide(PC1);
    F_Jingles1 = new TF_Jingles(PC1);
    F_PlayBack1 = new TF_PlayBack(PC1);
    F_Voice1 = new TF_Voice(PC1);
    FrPocket1 = new TFrPocket(PC1);
    // The library's own pages and those handed in, in the order of their slots.
    std::map<TLibraryPageSlot, std::pair<QWidget*, std::string>> pages{
        {lpBaseSongs, {OrgFrame1, "База песен"}}, {lpJingles, {F_Jingles1, "Джинглы"}},
        {lpVoice, {F_Voice1, "VoiceTrack"}},      {lpPlayback, {F_PlayBack1, "Подложки"}},
        {lpGuide, {FRGuide1, "Проводник"}},       {lpPocket, {FrPocket1, "Карман"}}};
    for (const auto& [slot, page] : HandedPages) {
        QWidget* frame = page.Create(PC1);
        // Assigning by slot lets a handed page take over a tab the library would fill itself, and
        // puts the others in enum order.
        pages[slot] = {frame, page.Caption};
        handedFrames_.emplace_back(frame, page.Init);
        if (slot == lpERotate)
            Fr_EditRotate1 = frame;
    }
    for (const auto& [slot, page] : pages)
        PC1->addTab(page.first, QString::fromStdString(page.second));
    // A new field choice changes the room the browser needs.
    OrgFrame1->installEventFilter(this);
    // Needed once by hand, as the filter acts on later layout requests.
    KeepBrowserWhole();
    auto* orgs = new QVBoxLayout(PanOrgs);
    orgs->setContentsMargins(0, 0, 0, 0);
    orgs->addWidget(PC1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);
    // Both sides start whole where the screen allows it; the least widths stay 430 and 370, so
    // the splitter can move.
    const QScreen* screen = this->screen();
    const int listsWidth = LibraryListsStartWidth(
        workbenchWidth,
        OrgFrame1->sizeHint().width() + PC1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * 2,
        screen ? screen->availableGeometry().width() : 0, Splitter->handleWidth());

    // Holds x, y, width, height and the left side's width. A left width below 430 gives way to the
    // computed start width.
    std::array<int, 5> place{0, 0, 1200, 720, 700};
    ReadWindowPos(LibraryPlaceIndex, place);
    place[2] = std::max(place[2], 800);
    place[3] = std::max(place[3], 530);
    place[4] = place[4] >= 430 ? place[4] : listsWidth;
    PlaceWindow(*this, QRect(place[0], place[1], place[2], place[3]));
    // Runs after PlaceWindow because it uses the width the window really got: 1200 with 700 on the
    // left leaves 500 for the pages.
    Splitter->setSizes({place[4], std::max(width() - place[4], 370)});

    // Connected after the tabs are in, since adding the first one already changes the current page
    // and would start it before the window is translated.
    connect(PC1, &QTabWidget::currentChanged, this, &TOrgPlist::PC1Change);
    if (Lang) {
        TLanguageListVar texts;
        Lang->TranslateForm(*this, texts);
        // The pages are the frames themselves: their tabs take the keys of the tab sheets.
        Lang->TranslateTabs(*PC1, texts.get(),
                            {{OrgFrame1, "BaseSongs"},
                             {F_Jingles1, "TabJingles"},
                             {F_Voice1, "TabVoice"},
                             {F_PlayBack1, "TabPlayback"},
                             {FRGuide1, "TabGuide"},
                             {Fr_EditRotate1, "TabERotate"},
                             {FrPocket1, "TabPocket"}});
    }
    PC1->setCurrentIndex(0);
    // PC1Change has no branch for the pocket, so it is started here once. Page 0 is already
    // current, so setCurrentIndex sends no signal and PC1Change has to be called directly.
    FrPocket1->Init();
    PC1Change();
}

TOrgPlist::~TOrgPlist() = default;

void TOrgPlist::PC1Change()
{
    if (PC1->currentWidget() == OrgFrame1)
        OrgFrame1->Init();
    else if (PC1->currentWidget() == FRGuide1)
        FRGuide1->Init();
    else if (PC1->currentWidget() == F_Jingles1)
        F_Jingles1->Init();
    else if (PC1->currentWidget() == F_PlayBack1)
        F_PlayBack1->Init();
    else if (PC1->currentWidget() == F_Voice1)
        F_Voice1->Init();
    // Init may be empty, and calling an empty std::function throws.
    for (const auto& [frame, init] : handedFrames_)
        if (PC1->currentWidget() == frame && init)
            init(frame);
}

// Ticks these frames whether or not their page is in front; the pocket and the handed pages get
// none.
void TOrgPlist::Tick()
{
    OrgFrame1->Tick();
    FRGuide1->Tick();
    F_Jingles1->Tick();
    F_PlayBack1->Tick();
    F_Voice1->Tick();
}

void TOrgPlist::SetFullViewMode(bool full)
{
    FullView = full;
    PanOrgs->setVisible(!full);
    if (!full) {
        // A window 1200 wide with a 6 pixel handle and 500 for the pages gives 694 on the left. At
        // 700 wide the left would get 194 and is held at 430, the right at 370.
        const int lists =
            std::max(430, width() - Splitter->handleWidth() - std::max(PanOrgs->width(), 370));
        Splitter->setSizes({lists, std::max(width() - lists, 370)});
    }
}

// Counts the tab frame on both edges: a browser needing 400 inside a 2 pixel frame makes 404.
void TOrgPlist::KeepBrowserWhole()
{
    PanOrgs->setMinimumSize(
        std::max(370, OrgFrame1->minimumSizeHint().width() +
                          PC1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * 2),
        530);
}

bool TOrgPlist::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == OrgFrame1 && event->type() == QEvent::LayoutRequest)
        KeepBrowserWhole();
    // The event is passed on, so the browser still does its own layout.
    return QWidget::eventFilter(watched, event);
}

void TOrgPlist::closeEvent(QCloseEvent* event)
{
    // Asked before anything is stored or shut down, so a refusal leaves the window and its pages
    // running as they were.
    if (Workbench && WorkbenchHooks.Close && !WorkbenchHooks.Close(Workbench)) {
        event->ignore();
        return;
    }
    const QRect frame = WindowFrameRect(*this);
    const std::array<int, 5> place{frame.x(), frame.y(), frame.width(), frame.height(),
                                   PanLists->width()};
    WriteWindowPos(LibraryPlaceIndex, place);
    FRGuide1->Bye();
    F_Voice1->Bye();
    FrPocket1->Bye();
    OrgFrame1->FormClose();
    event->accept();
}

TOrgPlist* LibraryWindow() { return OpenWindow.data(); }

bool LibrarySelectedElement(int code, TMediaFileRec& element)
{
    if (!OpenWindow)
        return false;
    if (code == DragJingles)
        return OpenWindow->F_Jingles1->GetSelectedJingle(element);
    if (code == DragBeds)
        return OpenWindow->F_PlayBack1->GetSelectedBack(element);
    if (code == DragVoiceTracks)
        return OpenWindow->F_Voice1->GetSelectedVoice(element);
    if (code == DragPocket)
        return OpenWindow->FrPocket1->GetSelectFile(element);
    return false;
}

void ShowLibraryWindow()
{
    if (!OpenWindow) {
        OpenWindow = new TOrgPlist;
        // The office's main timer ticks the pages' frames; here the window keeps its own.
        auto* timer = new QTimer(OpenWindow);
        // The timer belongs to the window and ends with it; 10 milliseconds give up to 100 ticks a
        // second.
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, OpenWindow.data(), &TOrgPlist::Tick);
        timer->start();
    }
    OpenWindow->show();
    OpenWindow->raise();
    OpenWindow->activateWindow();
}
