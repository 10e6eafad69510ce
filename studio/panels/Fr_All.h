#pragma once

// The page host: the presenter panels as the ten pages of one tab control in the main
// window's library place, passed the main window's Init, Run, Stop and Bye in a fixed order
// and ticked every 100 ms, with the intro bar under the pages. A page whose panel this studio
// does not carry says so on the page and in the work monitor; the other pages work.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <QFrame>

#include "shared/media/MediaFileRec.h"
#include "studio/panels/PresenterPanel.h"
#include "studio/shell/StudioPanels.h"

class QLabel;
class QTabWidget;
class QTimer;

struct TPanelPage {
    const char* Name;        // the page's component name
    const char* CaptionKey;  // its caption in the language section "Pages" ("Page.<key>")
    const char* Caption;     // the built-in caption
    const char* Panel;       // the hosted panel
    int Color;               // the theme colour of the active tab
    const char* Symbol;      // the tab's picture
};
inline constexpr size_t PanelPageCount = 10;
const std::array<TPanelPage, PanelPageCount>& PanelPages();
// The page of a hosted panel; -1 for none.
int PanelPageIndex(const std::string& panel);
// The text a page shows when its panel is not part of this studio.
std::string MissingPanelText(const TPanelPage& page);

// The order in which the panels hear Init, Run, Stop and Bye, and the order of the tick.
extern const std::array<const char*, 9> PanelCallOrder;
extern const std::array<const char*, 6> PanelTickOrder;

class TF_All : public QFrame, public TStudioPanel {
    Q_OBJECT
public:
    explicit TF_All(QWidget* parent = nullptr);
    ~TF_All() override;

    QTabWidget* PCPages;
    QLabel* PIntroView;  // the intro bar
    QTimer* TimerAll;

    // The element on air and its play position, asked at each tick for the intro bar; false
    // when nothing plays.
    std::function<bool(TMediaFileRec& element, double& position)> OnAirPosition;

    // Puts a panel on its page (before Init); the host does not own the panel object, the
    // page owns the widget. A name without a page is ignored and the widget stays the caller's.
    void AddPanel(const std::string& name, QWidget* widget, TPresenterPanel* panel);
    TPresenterPanel* Panel(const std::string& name) const;
    // The pages whose panel is missing, in page order.
    const std::vector<std::string>& MissingPanels() const { return missing_; }

    void Init() override;
    void Run() override;
    void Stop() override;
    void Bye() override;
    void ChangeVideo();
    void UpdateColors();
    // Brings a panel's page to the front.
    void ShowPanel(const std::string& name);
    void TimerAllTimer();
    void ShowRunIntro(const TMediaFileRec& element, double position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Each(void (TPresenterPanel::*step)());
    void FitTabs();
    struct THosted {
        QWidget* Widget = nullptr;
        TPresenterPanel* Panel = nullptr;
    };
    std::map<std::string, THosted> hosted_;
    std::vector<std::string> missing_;
    std::array<QWidget*, PanelPageCount> pages_{};
    bool initialised_ = false;
};
