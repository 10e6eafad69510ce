/*
 * Builds the clock manager window, with the rule pages on outer tabs and the three category pages
 * on a nested set that forms the last tab. A change of either tab runs the page that comes to the
 * front. One open window is remembered in OpenWindow, which ShowClockManager sets and the
 * destructor clears. Closing stores the window's place, clears the launcher's flag and tells pages
 * to finish through Bye.
 */
#include "office/rotation/UseNetBroad.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

#include "office/rotation/FFlowCategoryWindow.h"
#include "office/rotation/FPreferenceWindow.h"
#include "office/rotation/FProtectWindow.h"
#include "office/rotation/Fr_ADJWindow.h"
#include "office/rotation/Fr_DayWindow.h"
#include "office/rotation/Fr_PatternWindow.h"
#include "office/rotation/UseCategoryWindow.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/Zelmora.h"
#include "platform/ui/WindowPlace.h"

namespace {

constexpr int kClocksPlace = 2;  // the window section "Clocks"
constexpr int kClocksFlag = 0;   // the launcher's open flag of the music clocks
TFUseNetBroad* OpenWindow = nullptr;

}  // namespace

TFUseNetBroad::TFUseNetBroad(QWidget* parent) : QWidget(parent)
{
    setObjectName("FUseNetBroad");
    setWindowTitle("Менеджер музыкальных часов");
    // Qt deletes the window after it closes, so the pages go with it and a later ShowClockManager
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(MinWidth + 1, MinHeight + 1);
    auto* layout = new QVBoxLayout(this);
    PCNetUse = new QTabWidget(this);
    PCNetUse->setObjectName("PCNetUse");
    FrDay = new TFr_Day(PCNetUse);
    FrPattern = new TFR_Pattern(PCNetUse);
    FrADJ = new TFr_ADJ(PCNetUse);
    FrPreference = new TFr_Preference(PCNetUse);
    FrProtect = new TFr_Protect(PCNetUse);
    PCCategory = new QTabWidget(PCNetUse);
    PCCategory->setObjectName("PCCategory");
    FrCategory = new TFUseCategory(PCCategory);
    FrFlow = new TFr_Flow(PCCategory);
    FrUnion = new TFr_Union(PCCategory);
    PCCategory->addTab(FrCategory, "Обычные категории");
    PCCategory->addTab(FrFlow, "Плавающие");
    PCCategory->addTab(FrUnion, "Объединенные");
    PCNetUse->addTab(FrDay, "Эфирная неделя");
    PCNetUse->addTab(FrPattern, "Сутки");
    PCNetUse->addTab(FrADJ, "Музыкальные часы");
    PCNetUse->addTab(FrPreference, "Предпочтения");
    PCNetUse->addTab(FrProtect, "Защита");
    PCNetUse->addTab(PCCategory, "Редактор категорий");
    layout->addWidget(PCNetUse);

    // Picks the hours page while no signal is connected yet, so no page runs before its Init; the
    // direct PCNetUseChange call below starts it.
    PCNetUse->setCurrentIndex(2);
    std::array<int, 4> place{};
    ReadWindowPos(kClocksPlace, place);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Two thirds of the screen, or what the pages need to show their lists whole when that is more.
    const int screenWidth = screen ? screen->availableGeometry().width() : 1500;
    // On a screen 1500 wide, two thirds are 1000; pages that ask for 1200 get 1200, and a wish
    // above 1500 is cut to 1500. The minimum applied afterwards wins even over a narrow screen.
    const int width = std::min(screenWidth, std::max(screenWidth / 3 * 2, sizeHint().width()));
    resize(std::max(width, MinWidth + 1), std::max(place[3], MinHeight + 1));
    // A stored position of 0, 0 counts as no position, and the placing is left to the window
    // system.
    if (place[0] != 0 || place[1] != 0)
        PlaceWindowFrame(*this, QPoint(place[0], place[1]));
    FrDay->Init();
    FrPattern->Init();
    FrADJ->Init();
    FrPreference->Init();
    FrProtect->Init();
    FrCategory->Init();
    FrFlow->Init();
    FrUnion->Init();
    PCNetUseChange();
    // Connected last, because adding the first tab and setting the index also emit currentChanged.
    connect(PCNetUse, &QTabWidget::currentChanged, this, [this] { PCNetUseChange(); });
    connect(PCCategory, &QTabWidget::currentChanged, this, [this] { PCCategoryChange(); });
}

TFUseNetBroad::~TFUseNetBroad()
{
    // The test keeps a window built by other means from clearing the pointer to the open one.
    if (OpenWindow == this)
        OpenWindow = nullptr;
}

void TFUseNetBroad::PCNetUseChange()
{
    switch (PCNetUse->currentIndex()) {
    case 0: FrDay->ViewDays(); break;
    case 1: FrPattern->ViewAll(); break;
    case 2: FrADJ->Run(); break;
    case 3: FrPreference->Run(); break;
    case 4: FrProtect->Run(); break;
    // The categories tab hands over to its nested tabs, so the visible inner page is the one that
    // runs.
    default: PCCategoryChange(); break;
    }
}

void TFUseNetBroad::PCCategoryChange()
{
    switch (PCCategory->currentIndex()) {
    case 1: FrFlow->Run(); break;
    case 2: FrUnion->Run(); break;
    default: FrCategory->Run(); break;
    }
}

void TFUseNetBroad::FormClose()
{
    // A widget can receive more than one close event; the flag makes the saving and the Bye calls
    // happen once.
    if (closed_)
        return;
    closed_ = true;
    // The frame's place and the client's size, as the opening takes them back: a stored frame
    // size taken as the client's would grow the window by its frame at every opening.
    const QPoint frame = WindowFramePosition(*this);
    const std::array<int, 4> place = {frame.x(), frame.y(), width(), height()};
    WriteWindowPos(kClocksPlace, place);
    OpenFlags[kClocksFlag] = false;
    FrADJ->Bye();
    FrFlow->Bye();
    FrUnion->Bye();
    FrCategory->Bye();
    FrPreference->Bye();
    FrProtect->Bye();
}

void TFUseNetBroad::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// Null until ShowClockManager has built a window and again once that window is destroyed, so
// callers must test the result.
TFUseNetBroad* ClockManager() { return OpenWindow; }

void ShowClockManager()
{
    if (!OpenWindow) {
        OpenWindow = new TFUseNetBroad;
        OpenFlags[kClocksFlag] = true;
    }
    OpenWindow->show();
    OpenWindow->raise();
    OpenWindow->activateWindow();
}

// Goes through the close event, so the place is saved and the pages get their Bye as when the user
// closes the window.
void CloseClockManager()
{
    if (OpenWindow)
        OpenWindow->close();
}
