#pragma once

// The advertising manager ("Менеджер рекламы"): five pages, each a frame, over the advertising
// lists it owns while it is open. Opened from the launcher without a modal loop; a second
// request brings the open window forward. Its first opening on a day runs the daily clean-up
// of the placements and spots.

#include <functional>
#include <memory>

#include <QWidget>

#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvTexts.h"

class QTabWidget;
class TAdvNet;
class TF_AdvClient;
class TFr_Agent;
class TFr_ClearAdvStore;

class TFAdvMain : public QWidget {
    Q_OBJECT
public:
    explicit TFAdvMain(QWidget* parent = nullptr);
    ~TFAdvMain() override;

    static constexpr int MinWidth = 700;
    static constexpr int MinHeight = 740;
    static constexpr int PlaceIndex = 6;

    QTabWidget* PC;
    TAdvNet* TabNet;
    TF_AdvClient* F_AdvClient;
    QWidget* TabSetMedia;
    TFr_Agent* Fr_Agent;
    TFr_ClearAdvStore* TabClear;

    QWidget* TabMediaPlan = nullptr;

    TAdvCatalogue& Lists() { return *lists_; }
    void PCTabChange(int index);
    // The orders frame's "Медиаплан": the media plan page with that order.
    void OpenMediaPlan(TAdvOrderRec& order);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TAdvCatalogue> lists_;
    TAdvTexts texts_{"FAdvMain"};
};

// The media plan page stands on the advertising folder, so the program hands in its maker;
// the manager shows the page under "Медиаплан" after the client page.
using TAdvPageMaker = std::function<QWidget*(TAdvCatalogue& lists, QWidget* parent)>;
void SetMediaPlanPageMaker(TAdvPageMaker maker);
// The tariff page, shown under "Расценки рекламы", comes the same way.
void SetTariffPageMaker(TAdvPageMaker maker);
// Shows an order on the media plan page the maker made.
using TAdvOrderOpener = std::function<void(QWidget* page, TAdvOrderRec& order)>;
void SetMediaPlanOrderOpener(TAdvOrderOpener opener);

// The open manager, or nullptr.
TFAdvMain* AdvManagerWindow();
void ShowAdvManager();
void CloseAdvManager();
