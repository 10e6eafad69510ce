/*
 * Shows the beds of a chosen group and hands the selected one to pre-listening or to the hour
 * playlist. ViewCategory reads the groups and leads into ViewPlayBacks, which reads the beds, and
 * ShowBeds puts them or the reason for their absence on the page. The lists hold names only: a
 * bed's data is read from the table when it is asked for, so that request can fail too and then
 * changes the page in the same way.
 */
#include "studio/panels/Fr_PlayBack.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include "shared/ZMLanguage.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/PanelDrag.h"
#include "studio/panels/PreListen.h"
#include "studio/shell/PageNote.h"
#include "studio/shell/StudioSettings.h"

TF_PlayBack::TF_PlayBack(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_PlayBack");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(2);
    SGPlist = new QListWidget(this);
    SGPlist->setObjectName("SGPlist");
    SGCategory = new QListWidget(this);
    SGCategory->setObjectName("SGCategory");
    EFND = new QLineEdit(this);
    EFND->setObjectName("EFND");
    SBUpdate = new QToolButton(this);
    SBUpdate->setObjectName("SBUpdate");
    SBUpdate->setText("↻");
    SBUpdate->setToolTip("Обновить проводник");
    // Never shown; it only carries a text, which _GetToPlayList passes on with the bed's name.
    Artist = new QLabel(this);
    Artist->setObjectName("Artist");
    Artist->hide();
    LabUnread = new TPageNote(this, SGPlist);
    grid->addWidget(SGPlist, 0, 0);
    grid->addWidget(SGCategory, 0, 1);
    grid->addWidget(EFND, 1, 0);
    grid->addWidget(SBUpdate, 1, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    auto* drag = new TPanelDragSource(*SGPlist, dsUnderlays);
    drag->OnRightPress = [this](int) { SendToListen(); };
    connect(SGCategory, &QListWidget::currentRowChanged, this, &TF_PlayBack::ViewPlayBacks);
    connect(SBUpdate, &QToolButton::clicked, this, &TF_PlayBack::ViewCategory);
    // The search starts at the current row and wraps round, so a longer prefix stays on the same
    // bed while it still fits. With 5 rows and row 3 current the order is 3, 4, 0, 1, 2. No
    // current row counts as row 0, and an empty list skips the loop, so the remainder is never
    // taken by zero.
    connect(EFND, &QLineEdit::textChanged, this, [this](const QString& typed) {
        const QString text = typed.trimmed();
        if (text.isEmpty())
            return;
        const int from = std::max(SGPlist->currentRow(), 0);
        for (int k = 0; k < SGPlist->count(); ++k) {
            const int i = (from + k) % SGPlist->count();
            if (SGPlist->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                SGPlist->setCurrentRow(i);
                return;
            }
        }
    });
}

void TF_PlayBack::Init()
{
    if (Lang)
        Lang->TranslateAs(*this, "Under");
}

void TF_PlayBack::Run()
{
    ViewCategory();
}

void TF_PlayBack::Tick(uint64_t now)
{
    // Stored first, because ReadBeds passes LastTick on with every reading.
    LastTick = now;
    if (reading_.Due(now))
        ViewCategory();
}

bool TF_PlayBack::ReadBeds(TBedsPart part, const std::function<void()>& read)
{
    return reading_.Read(part, "Подложки не читаются", read, LastTick);
}

// Goes back to all groups each time, also when a repeat reading after a failure brings it here.
void TF_PlayBack::ViewCategory()
{
    if (!ReadBeds(bpGroups, [this] { List.LoadGroups(); }))
        List.Groups.clear();
    // Selecting row 0 would otherwise fire currentRowChanged and run ViewPlayBacks, and the call
    // at the end would then read the beds a second time.
    SGCategory->blockSignals(true);
    SGCategory->clear();
    SGCategory->addItem(QString::fromUtf8("* (ВСЕ) *"));
    for (const std::string& group : List.Groups)
        SGCategory->addItem(QString::fromStdString(group));
    SGCategory->setCurrentRow(0);
    SGCategory->blockSignals(false);
    ViewPlayBacks();
}

void TF_PlayBack::ViewPlayBacks()
{
    const int row = SGCategory->currentRow();
    const std::string group = row > 0 ? SGCategory->item(row)->text().toStdString() : std::string();
    // Groups that could not be read leave the beds of the same table unread too.
    if (!reading_.Unread(bpGroups))
        ReadBeds(bpBeds, [this, &group] { List.LoadBeds(group); });
    ShowBeds();
}

// Reads nothing itself, so a failed request for a single bed can also use it to empty the list and
// show the note.
void TF_PlayBack::ShowBeds()
{
    // Nothing is shown of a table that cannot be read whole.
    if (!reading_.Note().empty())
        List.Names.clear();
    SGPlist->clear();
    for (const std::string& name : List.Names)
        SGPlist->addItem(QString::fromStdString(name));
    // An empty list gets one blank row. SelectedName gives an empty name for it, and both users of
    // that name then do nothing.
    if (List.Names.empty())
        SGPlist->addItem(QString());
    SGPlist->setEnabled(reading_.Note().empty());
    LabUnread->Say(reading_.Note());
}

std::string TF_PlayBack::SelectedName() const
{
    const int row = SGPlist->currentRow();
    return row >= 0 ? SGPlist->item(row)->text().toStdString() : std::string();
}

// The bed is looked up by name at the moment of the request. The lambda fills the local block by
// reference, so the reading has to be finished when ReadBeds returns.
TAirBlockPtr TF_PlayBack::_GetToPlayList()
{
    const std::string name = SelectedName();
    TAirBlockPtr block;
    // A bed that cannot be read gives none; the list says why until it can be read again.
    if (!name.empty() && !ReadBeds(bpBeds, [this, &name, &block] {
            block = TBedList::Block(name, Artist->text().toStdString());
        }))
        ShowBeds();
    return block;
}

// A failed reading and a missing bed are kept apart: the first brings up the note through
// ShowBeds, the second only leaves found false. Nothing is sent in either case.
void TF_PlayBack::SendToListen()
{
    const std::string name = SelectedName();
    TMediaFileRec bed;
    bool found = false;
    if (!name.empty() && !ReadBeds(bpBeds, [&name, &bed, &found] {
            found = LoadItemByKind(name, etUnderlay, StudioSettings.PlayBack, bed);
        }))
        ShowBeds();
    if (found)
        SendElementToListen(bed, lsUnderlays);
}
