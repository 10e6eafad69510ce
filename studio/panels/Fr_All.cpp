/*
 * Hosts the presenter panels on the tabs of one tab control and passes life-cycle calls and a 100
 * ms tick on to them. AddPanel records widget and panel by name; Init then sets the captions, puts
 * a note on pages still empty and initialises the panels, so panels have to be added before it.
 * Each walks PanelCallOrder, TimerAllTimer the shorter PanelTickOrder, and both skip names without
 * a panel. The tick also repaints the intro bar from OnAirPosition. Tab order, active tab colour
 * and panel lookup all depend on the row order of PanelPages.
 */
#include "studio/panels/Fr_All.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/rtl/Format.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "studio/panels/IntroBar.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioSettings.h"

namespace {

// Position of the TF_Video row in PanelPages; the two have to move together, since Init and
// ChangeVideo pick the page by this number.
constexpr int kVideoPage = 9;

// The theme keeps red in the lowest byte, the reverse of the usual RRGGBB: 0x0000FF gives
// QColor(255, 0, 0) and 0x00FFFF gives yellow.
QColor ThemeQColor(uint32_t color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace

const std::array<TPanelPage, PanelPageCount>& PanelPages()
{
    // A row's position is its tab index, so a new or moved row shifts the tabs, pages_ and
    // kVideoPage together.
    static const std::array<TPanelPage, PanelPageCount> pages{{
        {"TabBaseSong", "Songs", "Песни", "TF_BaseOrg", 14, "♫"},
        {"TabJingle", "Jingles", "Джинглы", "TF_Jingles", 15, "★"},
        {"TabGuide", "Guide", "Проводник", "TFrGuide", 16, "▤"},
        {"TabLists", "Lists", "Листы", "TF_InfoBlk", 17, "☰"},
        {"TabBack", "Playbacks", "Подложки", "TF_PlayBack", 18, "≋"},
        {"TabDJ", "Effects", "Эффекты", "TF_Effect", 19, "✦"},
        {"TabVoice", "VoiceTrk", "Войстреки", "TFrVoice", 20, "☊"},
        {"TabAdv", "Info", "Инфо", "TF_Adv", 21, "ℹ"},
        {"TabText", "Texts", "Тексты", "TF_Text", 22, "✎"},
        {"TabVideo", "Video", "Видео", "TF_Video", 23, "▶"},
    }};
    return pages;
}

// TF_Video is left out: ChangeVideo calls its Init and TF_All::Stop its Stop by name.
const std::array<const char*, 9> PanelCallOrder = {"TF_BaseOrg",  "TF_Jingles", "TFrGuide",
                                                   "TF_PlayBack", "TF_Adv",     "TF_InfoBlk",
                                                   "TFrVoice",    "TF_Effect",  "TF_Text"};
// The beds page has a tick only to read its table again after a failure.
const std::array<const char*, 6> PanelTickOrder = {"TF_BaseOrg", "TF_Jingles", "TFrGuide",
                                                   "TF_InfoBlk", "TFrVoice",   "TF_PlayBack"};

int PanelPageIndex(const std::string& panel)
{
    for (size_t i = 0; i < PanelPageCount; ++i)
        if (panel == PanelPages()[i].Panel)
            return int(i);
    return -1;
}

std::string MissingPanelText(const TPanelPage& page)
{
    return Format(
        "Панель \"%s\" (%s) в эту студию не встроена: страница пуста, остальные панели работают.",
        {std::string(page.Caption), std::string(page.Panel)});
}

TF_All::TF_All(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_All");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PCPages = new QTabWidget(this);
    PCPages->setObjectName("PCPages");
    PCPages->tabBar()->setCursor(Qt::PointingHandCursor);
    PCPages->tabBar()->setExpanding(true);
    PCPages->tabBar()->setElideMode(Qt::ElideRight);
    QFont font = PCPages->tabBar()->font();
    font.setBold(true);
    font.setPointSize(11);
    PCPages->tabBar()->setFont(font);
    for (size_t i = 0; i < PanelPageCount; ++i) {
        auto* page = new QWidget(PCPages);
        page->setObjectName(PanelPages()[i].Name);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pages_[i] = page;
        PCPages->addTab(page, QString::fromUtf8(PanelPages()[i].Symbol));
    }
    layout->addWidget(PCPages, 1);
    PIntroView = new QLabel(this);
    PIntroView->setObjectName("PIntroView");
    PIntroView->setFixedHeight(36);
    PIntroView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The hour clock has no button that shows and hides the strip: it is shown from the start.
    layout->addWidget(PIntroView);
    TimerAll = new QTimer(this);
    TimerAll->setInterval(100);
    connect(TimerAll, &QTimer::timeout, this, &TF_All::TimerAllTimer);
    // Connected after the pages are added, because the first addTab already makes a page current
    // and would call FitTabs during construction.
    connect(PCPages, &QTabWidget::currentChanged, this, [this] { FitTabs(); });
}

TF_All::~TF_All() = default;

// The layout reparents the widget to the page, which deletes it later. A null panel is accepted:
// the page then counts as filled in Init, while Panel returns null and the steps pass it over.
void TF_All::AddPanel(const std::string& name, QWidget* widget, TPresenterPanel* panel)
{
    const int index = PanelPageIndex(name);
    if (index < 0 || !widget)
        return;
    hosted_[name] = {widget, panel};
    pages_[size_t(index)]->layout()->addWidget(widget);
}

TPresenterPanel* TF_All::Panel(const std::string& name) const
{
    const auto found = hosted_.find(name);
    return found == hosted_.end() ? nullptr : found->second.Panel;
}

// The step is a pointer to a virtual method, so the override of the hosted panel runs.
void TF_All::Each(void (TPresenterPanel::*step)())
{
    for (const char* name : PanelCallOrder)
        if (TPresenterPanel* panel = Panel(name))
            (panel->*step)();
}

void TF_All::Init()
{
    TLanguageListVar texts;
    if (Lang)
        Lang->TranslateFormAs(*this, "Pages", texts);
    missing_.clear();
    for (size_t i = 0; i < PanelPageCount; ++i) {
        const TPanelPage& page = PanelPages()[i];
        const std::string caption =
            Lang ? Lang->GetText("Page", page.CaptionKey, texts.get(), page.Caption)
                 : std::string(page.Caption);
        // Without the captions setting a tab shows its page's symbol; the caption is its hint.
        PCPages->setTabText(int(i), StudioSettings.PagesText ? QString::fromStdString(caption)
                                                             : QString::fromUtf8(page.Symbol));
        PCPages->setTabToolTip(int(i), QString::fromStdString(caption));
        if (hosted_.count(page.Panel) || i == kVideoPage)
            continue;
        // The video preview is shown only with its setting; every other page tells its gap.
        missing_.push_back(page.Panel);
        auto* note = new QLabel(QString::fromStdString(MissingPanelText(page)), pages_[i]);
        note->setObjectName("LabMissing");
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        pages_[i]->layout()->addWidget(note);
        MonitorSystemMessage(MissingPanelText(page), false);
    }
    if (Lang)
        Lang->FreeSection(texts);
    PCPages->setCurrentIndex(0);
    initialised_ = true;
    // Called outright because setCurrentIndex(0) sends no signal when page 0 is already current,
    // and FitTabs would not run. The panels therefore get UpdateColors once before their Init.
    UpdateColors();
    Each(&TPresenterPanel::Init);
}

void TF_All::Run()
{
    Each(&TPresenterPanel::Run);
    // The timer starts after the panels' Run, so no tick from it reaches a panel that has not been
    // run.
    TimerAll->start();
    ChangeVideo();
}

void TF_All::Stop()
{
    // Stopped first, so that no timer tick reaches a panel after its Stop.
    TimerAll->stop();
    Each(&TPresenterPanel::Stop);
    if (TPresenterPanel* video = Panel("TF_Video"))
        video->Stop();
}

void TF_All::Bye()
{
    Each(&TPresenterPanel::Bye);
}

// Applies the video setting, at Run and whenever it is called later. Hiding or showing the tab
// changes how many tabs share the width, so FitTabs has to follow.
void TF_All::ChangeVideo()
{
    PCPages->setTabVisible(kVideoPage, StudioSettings.EnableVideo);
    FitTabs();
    // The video page opens or closes the video window by the setting.
    if (TPresenterPanel* video = Panel("TF_Video"))
        video->Init();
}

void TF_All::UpdateColors()
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ThemeQColor(ThemeColors[tcBack]));
    setPalette(palette);
    FitTabs();
    for (const char* name : PanelCallOrder)
        if (TPresenterPanel* panel = Panel(name))
            panel->UpdateColors();
}

void TF_All::ShowPanel(const std::string& name)
{
    if (const int index = PanelPageIndex(name); index >= 0)
        PCPages->setCurrentIndex(index);
}

void TF_All::TimerAllTimer()
{
    // Read once and given to every ticking panel, so their deadlines are compared with the same
    // time.
    const uint64_t now = TickCount64();
    for (const char* name : PanelTickOrder)
        if (TPresenterPanel* panel = Panel(name))
            panel->Tick(now);
    TMediaFileRec element;
    double position = 0;
    if (OnAirPosition && OnAirPosition(element, position))
        ShowRunIntro(element, position);
    else
        ShowRunIntro(TMediaFileRec{}, 0);
}

void TF_All::ShowRunIntro(const TMediaFileRec& element, double position)
{
    // A label not yet laid out can be very small; at least 3 pixels a side keep the pixmap from
    // being null.
    const int width = std::max(3, PIntroView->width());
    const int height = std::max(3, PIntroView->height());
    QPixmap picture(width, height);
    picture.fill(ThemeQColor(ThemeColors[tcBack]));
    // MixOut counts back from the end: Length 180 and MixOut 5 give a mix point of 175. Without a
    // length it is 0.
    const double mixPoint = element.Mix.Length > 0 ? element.Mix.Length - element.Mix.MixOut : 0;
    const TIntroBar bar = IntroBarState(position, element.Mix.Intro, mixPoint, width,
                                        [](int frequency) { return BlinkPhase(frequency); });
    if (bar.Shown) {
        QPainter painter(&picture);
        QLinearGradient gradient(0, 1, 0, height - 2);
        gradient.setColorAt(0, ThemeQColor(bar.Color));
        gradient.setColorAt(1, ThemeQColor(ScaleColor(bar.Color, 0.5)));
        // Right is a position, not a width: with Right 101 the fill starts at pixel 1, is 100 wide
        // and ends at pixel 100.
        painter.fillRect(QRect(1, 1, bar.Right - 1, height - 3), gradient);
    }
    PIntroView->setPixmap(picture);
}

void TF_All::FitTabs()
{
    // The visible tabs share the width; the active one takes its page's theme colour.
    int shown = 0;
    for (int i = 0; i < PCPages->count(); ++i)
        shown += PCPages->isTabVisible(i) ? 1 : 0;
    // With 1000 pixels and nine visible tabs this is 1000 / 9 - 1 = 110, and the style sheet gets
    // 108. The lower bound of 1 on the count prevents a division by zero.
    const int tabWidth = std::max(16, PCPages->width() / std::max(shown, 1) - 1);
    const int current = PCPages->currentIndex();
    const uint32_t active = current >= 0 ? ThemeColors[size_t(PanelPages()[size_t(current)].Color)]
                                         : ThemeColors[tcBack];
    const QColor back = ThemeQColor(ThemeColors[tcBack]);
    PCPages->tabBar()->setStyleSheet(
        QString(
            "QTabBar::tab { width: %1px; height: 24px; padding: 0px; background: %2; color: %3; }"
            "QTabBar::tab:selected { background: %4; color: %5; }")
            .arg(tabWidth - 2)
            .arg(back.name(), ThemeQColor(ContrastTextColor(ThemeColors[tcBack])).name(),
                 ThemeQColor(active).name(), ThemeQColor(ContrastTextColor(active)).name()));
}

void TF_All::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FitTabs();
}
