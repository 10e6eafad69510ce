/*
 * Shows the voice tracks of a folder beside a folder tree and turns the selected one into an
 * element that can be pre-listened to or put on air. A folder change, the refresh button, Run and
 * a delayed filter edit all lead to ShowFiles, which refills the list and the names behind its
 * rows. Selecting a row rebuilds Element from those names, and the pre-listen and playlist paths
 * then read Element. Init builds the tree and Bye drops it, so code outside the tree's own
 * callback checks that it exists.
 */
#include "studio/panels/Fr_Voice.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "shared/Engine.h"
#include "shared/ZMFolder.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/ElementBrowsers.h"
#include "studio/panels/MediaFileList.h"
#include "studio/panels/PanelDrag.h"
#include "studio/panels/PanelElements.h"
#include "studio/panels/PreListen.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioSettings.h"

TFrVoice::TFrVoice(QWidget* parent) : QFrame(parent)
{
    setObjectName("FrVoice");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(2);
    DLBT = new QTreeWidget(this);
    DLBT->setObjectName("DLBT");
    DLBT->setHeaderHidden(true);
    SGFiles = new QListWidget(this);
    SGFiles->setObjectName("SGFiles");
    Header = new QLabel(this);
    Header->setObjectName("Header");
    // Without an explicit minimum a label asks for the width of its whole text, so a long one
    // would keep the panel from shrinking.
    Header->setMinimumWidth(1);
    EFind = new QLineEdit(this);
    EFind->setObjectName("EFind");
    EFilter = new QLineEdit(this);
    EFilter->setObjectName("EFilter");
    LBFile = new QLabel(this);
    LBFile->setObjectName("LBFile");
    LBFile->setMinimumWidth(1);
    LBTime = new QLabel(this);
    LBTime->setObjectName("LBTime");
    SBUpdate = new QToolButton(this);
    SBUpdate->setObjectName("SBUpdate");
    SBUpdate->setText("↻");
    SBUpdate->setToolTip("Обновить проводник");
    grid->addWidget(DLBT, 0, 0, 2, 1);
    grid->addWidget(Header, 0, 1);
    grid->addWidget(SGFiles, 1, 1);
    grid->addWidget(SBUpdate, 2, 0);
    auto* edits = new QHBoxLayout();
    edits->addWidget(EFind, 1);
    edits->addWidget(EFilter, 1);
    grid->addLayout(edits, 2, 1);
    grid->addWidget(LBFile, 3, 0, 1, 2);
    grid->addWidget(LBTime, 4, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    auto* drag = new TPanelDragSource(*SGFiles, dsVoiceTracks);
    // A press on the row that is already current emits no currentRowChanged, so the press itself
    // also rebuilds Element.
    drag->OnLeftPress = [this](int) { SGFilesClick(); };
    drag->OnRightPress = [this](int) {
        // Element is rebuilt first, so that what is sent belongs to the list's current row.
        SGFilesClick();
        if (!Element.Path.empty())
            SendElementToListen(Element, lsVoiceTracks);
    };
    connect(SGFiles, &QListWidget::currentRowChanged, this, &TFrVoice::SGFilesClick);
    // Each edit moves the reload to 1000 past the last tick, so the folder is read once typing
    // pauses: edits after ticks 5000 and 5400 leave a single reload, due at 6400.
    connect(EFilter, &QLineEdit::textChanged, this, [this] { ReloadTime = LastTick + 1000; });
    // The search starts at the current row, which stays selected while it still matches, and wraps
    // round: with 5 rows and row 3 current it tries 3, 4, 0, 1, 2. With no row selected it starts
    // at 0.
    connect(EFind, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int from = std::max(SGFiles->currentRow(), 0);
        for (int k = 0; k < SGFiles->count() && !text.isEmpty(); ++k) {
            const int i = (from + k) % SGFiles->count();
            if (SGFiles->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                SGFiles->setCurrentRow(i);
                return;
            }
        }
    });
    connect(SBUpdate, &QToolButton::clicked, this, [this] {
        SBUpdate->setEnabled(false);
        if (tree_)
            tree_->Refresh();
        ShowFiles(folder_);
        SBUpdate->setEnabled(true);
    });
}

TFrVoice::~TFrVoice() = default;

std::string TFrVoice::Text(const char* key, const char* fallback) const
{
    return Lang ? Lang->GetValue(key, texts_.get(), fallback) : std::string(fallback);
}

void TFrVoice::Init()
{
    if (Lang)
        Lang->TranslateFormAs(*this, "Voices", texts_);
    // A repeated Init keeps the tree and its callback and only sets the root again.
    if (!tree_) {
        tree_ = std::make_unique<TZMFolder>(DLBT);
        tree_->OnFolderChange = [this] { ShowFiles(tree_->CurrentPath()); };
    }
    tree_->SetRoot(StudioSettings.VoiceTracks);
    ReloadTime = 0;
}

void TFrVoice::Run()
{
    ShowFiles(tree_ && !tree_->CurrentPath().empty() ? tree_->CurrentPath()
                                                     : StudioSettings.VoiceTracks);
}

void TFrVoice::Bye()
{
    tree_.reset();
    if (Lang)
        Lang->FreeSection(texts_);
}

void TFrVoice::Tick(uint64_t now)
{
    LastTick = now;
    if (ReloadTime > 0 && now >= ReloadTime) {
        // Zero means no reload is pending; clearing it here makes one request cause one reload.
        ReloadTime = 0;
        ShowFiles(folder_);
    }
}

void TFrVoice::ShowFiles(const std::string& folder)
{
    folder_ = folder;
    Files = ShowMediaFileList(folder, *SGFiles, *EFilter, *Header);
}

void TFrVoice::SGFilesClick()
{
    // The row is -1 when nothing is selected; that, or a row beyond Files, gives an empty name.
    const int row = SGFiles->currentRow();
    const std::string name =
        row >= 0 && size_t(row) < Files.size() ? Files[size_t(row)] : std::string();
    Element =
        VoiceElement(folder_, name, Text("Artist", "Войстрек"), StudioSettings.MuffleVoice, 0);
    // The length stays 0 when there is no air player or no path.
    double length = 0;
    if (TZMPlayer* player = StudioPlayers[AirPlayer].get(); player && !Element.Path.empty())
        length = player->FileDuration(std::string(Element.Path.view()));
    Element.Mix.Length = float(length);
    LBFile->setText(
        QString::fromStdString(Text("File", "Файл:") + " " + std::string(Element.Path.view())));
    LBTime->setText(
        QString::fromStdString(Text("Time", "Время:") + " " +
                               (Element.Path.empty() ? std::string() : DurationToText(6, length))));
}

TAirBlockPtr TFrVoice::_GetToPlayList() const
{
    // Without a path there is nothing to put on air, and the caller gets null.
    return Element.Path.empty() ? nullptr : PanelElementBlock(abVoiceTrack, Element);
}
