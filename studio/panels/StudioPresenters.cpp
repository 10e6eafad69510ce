/*
 * Builds the presenter panels inside the main window's library place and connects them with each
 * other, the hour playlist and the hot keys. The constructor does all the wiring; later calls only
 * fetch the block of a chosen element or move the sound-bite panel. Blocks travel from a panel
 * through one shared insert function to the playlist, while drags ask for them by source.
 */
#include "studio/panels/StudioPresenters.h"

#include <algorithm>

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QToolButton>

#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/FrI_Listen.h"
#include "studio/panels/FrN_Listen.h"
#include "studio/panels/Fr_All.h"
#include "studio/panels/Fr_BaseOrg.h"
#include "studio/panels/Fr_Effect.h"
#include "studio/panels/Fr_Guide.h"
#include "studio/panels/Fr_Jingles.h"
#include "studio/panels/Fr_PlayBack.h"
#include "studio/panels/Fr_Synhro.h"
#include "studio/panels/Fr_Text.h"
#include "studio/panels/Fr_Voice.h"
#include "studio/shell/StudioPanels.h"

TStudioPresenters::TStudioPresenters(TStudioPanels& panels, QFrame& place) : panels_(panels)
{
    // The place's caption gives way to the panels.
    for (QLabel* caption : place.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        caption->hide();
    // The place must already have a layout; it is used without a check.
    QLayout* layout = place.layout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    Synhro = new TF_Synhro(&place);
    // Stays out of sight until SlideSynhro gets a step above 0.
    Synhro->hide();
    Host = new TF_All(&place);
    Listen = new TFrPListen(&place);
    layout->addWidget(Synhro);
    layout->addWidget(Host);
    layout->addWidget(Listen);
    // Only box layouts know stretch factors; with one, the page host takes the height the other
    // two panels leave.
    if (auto* box = dynamic_cast<QBoxLayout*>(layout))
        box->setStretchFactor(Host, 1);
    Library = new TF_BaseOrg;
    Effects = new TF_Effect;
    Voices = new TFrVoice;
    Jingles = new TF_Jingles;
    Beds = new TF_PlayBack;
    Texts = new TF_Text;
    Guide = new TFrGuide;
    // The text is the name a page is shown by, as ShowPage does below with "TF_Text"; the two must
    // stay the same.
    Host->AddPanel("TF_BaseOrg", Library, Library);
    Host->AddPanel("TF_Effect", Effects, Effects);
    Host->AddPanel("TFrVoice", Voices, Voices);
    Host->AddPanel("TF_Jingles", Jingles, Jingles);
    Host->AddPanel("TF_PlayBack", Beds, Beds);
    Host->AddPanel("TF_Text", Texts, Texts);
    Host->AddPanel("TFrGuide", Guide, Guide);
    Texts->ShowPage = [this] { Host->ShowPanel("TF_Text"); };
    // The host's function is looked up at each call, so it may be set after construction; until
    // then the answer is false.
    Texts->OnAirPosition = [this](TMediaFileRec& element, double& position) {
        return Host->OnAirPosition && Host->OnAirPosition(element, position);
    };
    // Drops empty blocks, and does nothing while the program has not yet set InsertAtSelection.
    const auto insert = [this](TAirBlockPtr block) {
        if (block && InsertAtSelection)
            InsertAtSelection(std::move(block));
    };
    Effects->InsertBlock = insert;
    Listen->InsertBlock = insert;
    Listen->ShowInfo = [](const TMediaFileRec& element) { ShowFileInfo(element); };
    // The sound-bite panel gets songs from the library and the guide only; any other source gives
    // no block.
    Synhro->SourceBlock = [this](int source) {
        return source == dsLibrary || source == dsGuide ? SelectedSong(source == dsGuide) : nullptr;
    };
    panels_.Set(TStudioPanelId::All, Host);
    panels_.Set(TStudioPanelId::PListen, Listen);
    panels_.Set(TStudioPanelId::Synhro, Synhro);
    Synhro->Slots.ClosePreListen = [this] { Listen->SBCloseClick(); };
    // The hot keys of the pre-listen panel and the effects page, and the hints of the panels
    // whose selection the hour playlist's keys insert.
    hotKeys_.Bind(1010, [this] { Listen->SBCloseClick(); }, {Listen->SBClose});
    hotKeys_.Bind(1021, [this] { Effects->SBStopLinerClick(); }, {Effects->SBStopLiner});
    hotKeys_.Hint(1007, Beds->SGPlist);
    hotKeys_.Hint(1011, Library->PanSong);
}

// Takes the three panels out of the shared register so that it keeps no pointers to them. The
// widgets are not deleted here: they are children of the place, and Qt deletes them with it.
TStudioPresenters::~TStudioPresenters()
{
    panels_.Set(TStudioPanelId::All, nullptr);
    panels_.Set(TStudioPanelId::PListen, nullptr);
    panels_.Set(TStudioPanelId::Synhro, nullptr);
}

// Library and guide are not answered here but by SelectedSong; for them, as for unknown sources,
// the result is empty.
TAirBlockPtr TStudioPresenters::PanelBlock(int source) const
{
    switch (source) {
        case dsJingles:
            return Jingles->_GetToPlayList();
        case dsUnderlays:
            return Beds->_GetToPlayList();
        case dsEffects:
            return Effects->_GetToPlayList();
        default:
            return nullptr;
    }
}

TAirBlockPtr TStudioPresenters::SelectedSong(bool fromGuide) const
{
    return fromGuide ? Guide->_GetToPlayList() : Library->_GetToPlayList();
}

void TStudioPresenters::SlideSynhro(double slide, bool finished)
{
    Synhro->setVisible(slide > 0);
    // Once fully open the height limit is lifted, so the layout may size the panel freely. Run
    // waits for the finished step, so it is not called while the panel still moves.
    if (finished && slide >= 10) {
        Synhro->setMaximumHeight(QWIDGETSIZE_MAX);
        Synhro->Run();
    } else {
        Synhro->setMaximumHeight(SynhroSlideHeight(slide, Synhro->sizeHint().height()));
        // A slide that ends partway neither runs nor stops the panel; it only keeps its reduced
        // height.
        if (finished && slide <= 0)
            Synhro->Stop();
    }
}

int SynhroSlideHeight(double slide, int fullHeight)
{
    // Steps outside 0..10 are held at the ends, and fractions of a pixel are cut off: step 3 of
    // 125 pixels gives 37.
    return int(std::clamp(slide, 0.0, 10.0) * fullHeight / 10);
}
