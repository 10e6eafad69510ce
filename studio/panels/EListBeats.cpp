/*
 * Runs a modal picker of sound effects read from a database table, with playback for listening
 * before choosing, and a small modal prompt for one line of text. The picker fills its list on
 * construction; while the read leaves a note, the list stays empty and disabled and a timer keeps
 * asking whether another read is due. The chosen effect leaves the dialog by name, while its path
 * serves only playback. Both free functions block in Dialogs().RunModal and hand back text only
 * when it reports mrOk.
 */
#include "studio/panels/EListBeats.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Dialogs.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "studio/panels/PanelElements.h"
#include "studio/shell/PageNote.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioSettings.h"

TFBackForm::TFBackForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("FBackForm");
    setWindowTitle("Effects");
    resize(600, 500);
    setMinimumSize(300, 200);
    auto* layout = new QVBoxLayout(this);
    ListBeats = new QListWidget(this);
    ListBeats->setObjectName("ListBeats");
    ListBeats->setFlow(QListView::TopToBottom);
    ListBeats->setWrapping(true);
    ListBeats->setGridSize(QSize(280, 18));
    layout->addWidget(ListBeats, 1);
    auto* strip = new QHBoxLayout();
    BtnSave = new QPushButton("✓", this);
    BtnSave->setObjectName("BtnSave");
    BtnPlay = new QPushButton("▶", this);
    BtnPlay->setObjectName("BtnPlay");
    BtnCancel = new QPushButton("✕", this);
    BtnCancel->setObjectName("BtnCancel");
    strip->addWidget(BtnSave, 3);
    strip->addWidget(BtnPlay, 2);
    strip->addWidget(BtnCancel, 1);
    layout->addLayout(strip);
    LabUnread = new TPageNote(this, ListBeats);
    timer_ = new QTimer(this);
    // The tick only polls; reading_.Due decides whether a new read takes place, so the table is
    // not queried every 100 ms.
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(CurrentClock().TickMs()); });
    // The first read must follow creation of the buttons, the note and the timer, since it uses
    // them all. The selection signal is not connected yet, but SelectName calls ListClick itself,
    // so the buttons still start in the right state.
    ReadList(CurrentClock().TickMs());
    connect(ListBeats, &QListWidget::itemSelectionChanged, this, &TFBackForm::ListClick);
    connect(ListBeats, &QListWidget::itemDoubleClicked, this, &TFBackForm::BtnSaveClick);
    connect(BtnSave, &QPushButton::clicked, this, &TFBackForm::BtnSaveClick);
    connect(BtnPlay, &QPushButton::clicked, this, &TFBackForm::BtnPlayClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        Chosen.clear();
        reject();
    });
}

void TFBackForm::ReadList(uint64_t nowMs)
{
    // Rows are gathered aside so that the widget and paths_ change only once the outcome of the
    // read is known.
    std::vector<std::pair<std::string, std::string>> effects;
    reading_.Read(
        0, "Эффекты не читаются",
        [&effects] {
            TQuery query;
            query.SQL.Add("SELECT FName, FPath FROM " + Quoted(kEffectsTable) + " ORDER BY FName");
            query.Open();
            for (; !query.Eof(); query.Next())
                effects.emplace_back(query.FieldByName("FName").AsString(),
                                     query.FieldByName("FPath").AsString());
        },
        nowMs);
    // Nothing is shown of a base that cannot be read whole.
    if (!reading_.Note().empty())
        effects.clear();
    ListBeats->clear();
    paths_.clear();
    for (const auto& [name, path] : effects) {
        ListBeats->addItem(QString::fromStdString(name));
        // paths_ runs parallel to the list rows: row 2 plays paths_[2]. Sorting or filtering the
        // widget alone would play the wrong file.
        paths_.push_back(path);
    }
    ListBeats->setEnabled(reading_.Note().empty());
    LabUnread->Say(reading_.Note());
    // The timer runs only while a note stands, so after a good read no further tick can rebuild
    // the list under the user's selection.
    if (reading_.Note().empty())
        timer_->stop();
    else
        timer_->start();
    // Rebuilding the list dropped the selection, so the last requested name is sought again; a
    // name asked for during a failed read gets selected once a read succeeds.
    SelectName(wanted_);
}

void TFBackForm::Tick(uint64_t nowMs)
{
    if (reading_.Due(nowMs))
        ReadList(nowMs);
}

TFBackForm::~TFBackForm()
{
    // The player lives outside the dialog, so an effect still sounding would otherwise play on
    // after the dialog is gone.
    if (TZMPlayer* player = StudioPlayers[ListenPlayer].get())
        player->StopAllAndFlush();
}

void TFBackForm::SelectName(const std::string& name)
{
    // Remembered even when no row matches, for the benefit of later reads.
    wanted_ = name;
    ListBeats->setCurrentRow(-1);
    ListBeats->clearSelection();
    for (int i = 0; i < ListBeats->count(); ++i)
        if (ListBeats->item(i)->text().toStdString() == name) {
            // The first match wins: with rows A, B, B and the name B, row 1 is selected.
            ListBeats->setCurrentRow(i);
            break;
        }
    // Called directly because the selection signal may not fire, for example when nothing was
    // selected before and nothing matches now.
    ListClick();
}

void TFBackForm::ListClick()
{
    const bool chosen = !ListBeats->selectedItems().isEmpty();
    BtnSave->setEnabled(chosen);
    BtnPlay->setEnabled(chosen);
}

void TFBackForm::BtnSaveClick()
{
    const auto items = ListBeats->selectedItems();
    Chosen = items.isEmpty() ? std::string() : items.front()->text().toStdString();
    accept();
}

void TFBackForm::BtnPlayClick()
{
    const int row = ListBeats->currentRow();
    TZMPlayer* player = StudioPlayers[ListenPlayer].get();
    // The row is -1 when there is no current item; that test comes first because casting -1 to
    // size_t would give a huge number.
    if (row < 0 || size_t(row) >= paths_.size() || !player)
        return;
    TMediaFileRec element;
    element.Path = MediaFilePath(StudioSettings.Effect, paths_[size_t(row)]);
    element.Title = ListBeats->item(row)->text().toStdString();
    element.Kind = etEffect;
    // Flushing first makes the new effect replace the one playing, so repeated presses do not pile
    // up.
    player->StopAllAndFlush();
    player->AddAndPlay(element);
}

void TFBackForm::keyPressEvent(QKeyEvent* event)
{
    // Enter is consumed even when saving is disabled; passed on to QDialog, it could click the
    // default button instead.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (BtnSave->isEnabled())
            BtnSaveClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Chosen.clear();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// On entry name is the effect to preselect; it is overwritten only on acceptance, so a cancelled
// dialog leaves the caller's value intact.
bool ChooseEffectFile(std::string& name)
{
    TFBackForm form;
    form.SelectName(name);
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    name = form.Chosen;
    return true;
}

// Cancelling and accepting an empty field both return an empty string, so callers cannot tell them
// apart. The widgets are children of the stack-allocated form, which is why the text is copied out
// before returning.
std::string AskPanelText(const std::string& text, const std::string& prompt)
{
    QDialog form;
    form.setObjectName("FInputText");
    form.setWindowTitle(QString::fromStdString(prompt));
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new QLabel(QString::fromStdString(prompt), &form));
    auto* edit = new QLineEdit(QString::fromStdString(text), &form);
    edit->setObjectName("EText");
    layout->addWidget(edit);
    auto* buttons = new QHBoxLayout();
    auto* accept = new QPushButton("Принять", &form);
    auto* cancel = new QPushButton("Отмена", &form);
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(accept, &QPushButton::clicked, &form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    return Dialogs().RunModal(form) == mrOk ? edit->text().toStdString() : std::string();
}
