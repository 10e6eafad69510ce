/*
 * Builds the manager's tabbed window, keeps track of the one that is open and passes control
 * between its pages. The constructor creates the pages over one shared catalogue, restores the
 * window's place, runs the daily clean-up and only then initialises the pages; after that each tab
 * change runs the page it shows. The media plan and tariff pages come from makers that have to be
 * set before the window is built. Closing stores the place, closes the pages and forgets the
 * window, so the next request builds a new one.
 */
#include "office/advertising/AdvMain.h"

#include <algorithm>
#include <array>

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "office/advertising/AdvCleanup.h"
#include "office/advertising/AdvNet.h"
#include "office/advertising/FAdvClient.h"
#include "office/advertising/FOrder.h"
#include "office/advertising/F_Agent.h"
#include "office/advertising/F_ClearAdvStore.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/Selradio.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowPlace.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {
// Set once a constructor has finished, and cleared on closing or destruction; it does not own the
// window, which deletes itself when closed.
TFAdvMain* OpenWindow = nullptr;
// The maker is a static inside the function, built at first use, so a setter may be called before
// this file's own globals are set up.
TAdvPageMaker& MediaPlanPageMaker()
{
    static TAdvPageMaker maker;
    return maker;
}
TAdvPageMaker& TariffPageMaker()
{
    static TAdvPageMaker maker;
    return maker;
}
TAdvOrderOpener& MediaPlanOrderOpener()
{
    static TAdvOrderOpener opener;
    return opener;
}
}  // namespace

void SetMediaPlanPageMaker(TAdvPageMaker maker)
{
    MediaPlanPageMaker() = std::move(maker);
}

void SetTariffPageMaker(TAdvPageMaker maker)
{
    TariffPageMaker() = std::move(maker);
}

// The orders page is hooked to the opener while the window is being built, so one set later does
// not reach a window already open.
void SetMediaPlanOrderOpener(TAdvOrderOpener opener)
{
    MediaPlanOrderOpener() = std::move(opener);
}

TFAdvMain::TFAdvMain(QWidget* parent)
    : QWidget(parent, Qt::Window), lists_(std::make_unique<TAdvCatalogue>())
{
    setObjectName("FAdvMain");
    // Qt deletes the window some time after it closes, so closeEvent() clears OpenWindow itself
    // and does not leave that to the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8("Менеджер рекламы"));
    setMinimumSize(MinWidth, MinHeight);
    lists_->AdvFolder = OfficeSettings.Advertisting;

    PC = new QTabWidget(this);
    PC->setObjectName("PC");
    TabNet = new TAdvNet(PC);
    F_AdvClient = new TF_AdvClient(*lists_, PC);
    // Without a maker an empty page stands in, so this tab exists either way; the media plan's tab
    // is left out without its maker.
    TabSetMedia = TariffPageMaker() ? TariffPageMaker()(*lists_, PC) : new QWidget(PC);
    TabSetMedia->setObjectName("TabSetMedia");
    Fr_Agent = new TFr_Agent(*lists_, PC);
    TabClear = new TFr_ClearAdvStore(PC);
    PC->addTab(TabNet, QString::fromUtf8("Рекламная сетка"));
    PC->addTab(F_AdvClient, QString::fromUtf8("Работа с клиентами"));
    if (MediaPlanPageMaker()) {
        TabMediaPlan = MediaPlanPageMaker()(*lists_, PC);
        PC->addTab(TabMediaPlan, QString::fromUtf8("Медиаплан"));
        if (MediaPlanOrderOpener())
            F_AdvClient->Fr_Order->OnEditMediaPlan = [this](TAdvOrderRec& order) {
                OpenMediaPlan(order);
            };
    }
    PC->addTab(TabSetMedia, QString::fromUtf8("Расценки рекламы"));
    PC->addTab(Fr_Agent, QString::fromUtf8("Агенты"));
    PC->addTab(TabClear, QString::fromUtf8("Очистка"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PC);
    texts_.Translate(*this);
    texts_.TranslateTabs(*PC, {{TabNet, "TabNet"},
                               {F_AdvClient, "TabClient"},
                               {TabSetMedia, "TabSetMedia"},
                               {Fr_Agent, "TabAgent"},
                               {TabClear, "TabClear"}});
    // Added after the translation, so that the station's name follows the translated title.
    if (SeveralStations)
        setWindowTitle(windowTitle() + " " + QString::fromStdString(ZMIni.StationName));

    std::array<int, 4> place{0, 0, 900, 760};
    ReadWindowPos(PlaceIndex, place);
    // Stored as the frame's corner and the client's size (as closing keeps them); put back
    // fitted on the screen it is opened on, which may be smaller than the one it was left on.
    resize(std::max(place[2], MinWidth), std::max(place[3], MinHeight));
    // Placed after the resize, because fitting the frame on the screen depends on the window's
    // size.
    PlaceWindowFrame(*this, QPoint(place[0], place[1]));

    PC->setCurrentWidget(F_AdvClient);
    // Runs before any page is initialised, so the pages start from tables the clean-up has already
    // dealt with.
    const TDailyCleanupResult cleanup = ClearOldBlocks(
        lists_->AdvFolder, Date(),
        [](const std::string& text, int percent) {
            ShowProgress(text, static_cast<float>(percent));
        },
        [this](std::string_view key, std::string_view builtIn) {
            return texts_.Msg(key, builtIn);
        });
    // The clean-up's progress window goes in every outcome, also when the clean-up gave up
    // early on a table it could not read.
    ShowProgress("", -1);
    // A failed move is told, but the window still opens; the other outcomes pass without a
    // message.
    if (cleanup.Outcome == TDailyCleanup::MovingFailed) {
        texts_.Dialog("Error", mtError, mbOKOnly,
                      "Не удалось перенести прошедшие рекламные блоки в архив: %s",
                      {cleanup.MovingFailure});
    }
    TabNet->Init();
    F_AdvClient->Init();
    Fr_Agent->Init();
    TabClear->Init();
    // The signal is connected just below, after the pages are initialised, so no page runs before
    // its Init(); the first page is therefore run by hand.
    PCTabChange(PC->currentIndex());
    connect(PC, &QTabWidget::currentChanged, this, &TFAdvMain::PCTabChange);
}

// A new manager may have been opened before this one is deleted, so the pointer is cleared only if
// it is still this window's. The catalogue, a member, is destroyed before QWidget deletes the
// child pages, so a page's destructor must not read it.
TFAdvMain::~TFAdvMain()
{
    if (OpenWindow == this)
        OpenWindow = nullptr;
}

// Pages are told apart by pointer, since the optional media plan tab shifts the indexes after it.
// That page and the tariff page have no Run() here, and an index of -1 gives a null page that
// matches none.
void TFAdvMain::PCTabChange(int index)
{
    QWidget* page = PC->widget(index);
    if (page == TabNet)
        TabNet->Run();
    else if (page == F_AdvClient)
        F_AdvClient->Run();
    else if (page == Fr_Agent)
        Fr_Agent->Run();
    else if (page == TabClear)
        TabClear->Run();
}

void TFAdvMain::OpenMediaPlan(TAdvOrderRec& order)
{
    if (!TabMediaPlan || !MediaPlanOrderOpener())
        return;
    PC->setCurrentWidget(TabMediaPlan);
    MediaPlanOrderOpener()(TabMediaPlan, order);
}

void TFAdvMain::closeEvent(QCloseEvent* event)
{
    const std::array<int, 4> place{x(), y(), width(), height()};
    WriteWindowPos(PlaceIndex, place);
    // The pages are closed while the catalogue they share still exists.
    TabNet->Close();
    F_AdvClient->Close();
    Fr_Agent->Close();
    TabClear->Close();
    if (OpenWindow == this)
        OpenWindow = nullptr;
    event->accept();
}

TFAdvMain* AdvManagerWindow()
{
    return OpenWindow;
}

void ShowAdvManager()
{
    // A manager that fails to open (a table it cannot read) leaves no open window behind, so
    // the next request tries again, and no progress window; the failure is not swallowed but
    // goes on to the program's general error report.
    if (!OpenWindow) {
        try {
            // The assignment happens after the constructor has returned, so an exception leaves
            // OpenWindow null.
            OpenWindow = new TFAdvMain;
        } catch (...) {
            ShowProgress("", -1);
            throw;
        }
    }
    OpenWindow->show();
    // Showing a window that is already visible does not bring it forward, hence the raise and the
    // activation.
    OpenWindow->raise();
    OpenWindow->activateWindow();
}

void CloseAdvManager()
{
    if (OpenWindow)
        OpenWindow->close();
}
