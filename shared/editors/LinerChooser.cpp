/*
 * Lets the user pick a liner, a sound file below a given folder, listen to it first, and set a
 * muffle level in percent. A folder change refills the file list, the current row sets choice_,
 * and choice_ is what gets played or turned into the answer. While the chooser is open it takes
 * over the caller's player: it stops all playback on entry and on destruction, and a timer pumps
 * the player and redraws meter and position bar. playing_ ties the play button, the meter and the
 * bar together.
 */
#include "shared/editors/LinerChooser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "shared/LedMetter.h"
#include "shared/ZMFolder.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/StationTypes.h"

namespace fs = std::filesystem;

// Looks at the folder itself and not at its subfolders. It works with error codes instead of
// exceptions, so a folder that is missing or can't be read gives an empty list.
std::vector<std::string> ListLinerFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A failed check sets error too, but the increment run by continue sets it anew, so one
        // unreadable entry is skipped without ending the loop.
        if (!it->is_regular_file(error))
            continue;
        const std::string name = it->path().filename().string();
        if (IsMediaFileExt(it->path().extension().string()))
            names.push_back(name);
    }
    // Directory order is unspecified; sorting keeps the list, and with it the row selected first,
    // predictable.
    std::sort(names.begin(), names.end());
    return names;
}

// Turns the chosen file into a path relative to the liners root, with a leading slash. The root is
// taken off by length and not compared, so folder must lie below it: "/st/liners/sub/" and "b.mp3"
// join to 20 characters, the root "/st/liners" has 10, and "/sub/b.mp3" remains.
std::string LinerAnswer(const std::string& folder, const std::string& file,
                        const std::string& linersFolder)
{
    std::string base = linersFolder;
    // Without its closing slashes the root is cut just before the separator, which therefore stays
    // in the answer.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::string full = folder;
    if (full.empty() || full.back() != '/')
        full += '/';
    full += file;
    return full.size() > base.size() ? full.substr(base.size()) : full;
}

// Builds the widgets, connects them and only then takes over the player. With a null player files
// can still be chosen, but the timer isn't started, because Tick uses player_ without a check.
TFrmSelLiner::TFrmSelLiner(TZMPlayer* player, const std::string& linersFolder, QWidget* parent)
    : QDialog(parent), player_(player), linersFolder_(linersFolder)
{
    setObjectName("FrmSelLiner");
    setWindowTitle("Выбор лайнера");
    resize(700, 420);
    auto* root = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* refresh = new QPushButton("Обновить проводник (F5)", left);
    DLBT = new QTreeWidget(left);
    DLBT->setHeaderHidden(true);
    leftLayout->addWidget(refresh);
    leftLayout->addWidget(DLBT, 1);
    auto* centre = new QWidget(split);
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    EFind = new QLineEdit(centre);
    SGFiles = new QListWidget(centre);
    auto* header = new QLabel("Наименование файла", centre);
    auto* playRow = new QHBoxLayout;
    SBPlayStop = new QToolButton(centre);
    SBPlayStop->setText("▶");
    SBPlayStop->setToolTip("Запустить/остановить проигрывание");
    PlayImg = new TImage(centre);
    PlayImg->setToolTip("Позиция проигрывателя");
    PlayImg->setFixedHeight(14);
    // The image has no seek logic of its own; its mouse events are handled in eventFilter.
    PlayImg->installEventFilter(this);
    iLed = new TLedMetter(centre);
    playRow->addWidget(SBPlayStop);
    playRow->addWidget(PlayImg, 2);
    playRow->addWidget(iLed, 1);
    centreLayout->addWidget(EFind);
    centreLayout->addWidget(header);
    centreLayout->addWidget(SGFiles, 1);
    centreLayout->addLayout(playRow);
    split->setSizes({300, 400});
    root->addWidget(split, 1);
    auto* buttons = new QHBoxLayout;
    BtnSave = new QPushButton("Выбрать (Enter)", this);
    BtnCancel = new QPushButton("Отмена (Esc)", this);
    // A focused button with autoDefault takes Enter as its own click, so Cancel could swallow it.
    // Switched off, Enter reaches keyPressEvent, which selects the file.
    BtnSave->setAutoDefault(false);
    BtnCancel->setAutoDefault(false);
    buttons->addWidget(BtnSave, 3);
    buttons->addWidget(BtnCancel, 1);
    root->addLayout(buttons);

    folder_ = std::make_unique<TZMFolder>(DLBT);
    // Set before SetRoot, and after the widgets ShowFiles fills, so a folder reported from here on
    // finds them ready.
    folder_->OnFolderChange = [this] { ShowFiles(); };
    folder_->SetRoot(linersFolder_);
    connect(refresh, &QPushButton::clicked, this, [this] { folder_->Refresh(); });
    connect(SGFiles, &QListWidget::currentRowChanged, this, [this] { SGFilesClick(); });
    connect(SGFiles, &QListWidget::itemDoubleClicked, this, [this] {
        if (playing_)
            StopPlayer();
        DoPlay();
    });
    // Jumps to the first name that starts with the typed text, ignoring case. If none does, the
    // selection stays as it was.
    connect(EFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString typed = text.toLower();
        for (int row = 0; row < SGFiles->count(); ++row)
            if (SGFiles->item(row)->text().toLower().startsWith(typed)) {
                SGFiles->setCurrentRow(row);
                break;
            }
        SGFilesClick();
    });
    connect(SBPlayStop, &QToolButton::clicked, this,
            [this] { playing_ ? StopPlayer() : DoPlay(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        if (playing_)
            StopPlayer();
        choice_.clear();
        done(mrCancel);
    });
    timer_ = new QTimer(this);
    timer_->setInterval(20);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
    if (player_) {
        // Earlier playback is stopped before the handler below is installed, so its end isn't
        // taken for the end of a liner.
        player_->StopAllAndFlush();
        // Covers a file that ends by itself, where StopPlayer isn't called: the button and the bar
        // go back to idle here.
        player_->OnStopChannel = [this](TMediaFileRec&) {
            playing_ = false;
            SBPlayStop->setText("▶");
            ClearPosition();
        };
        timer_->start();
    }
    ShowFiles();
}

TFrmSelLiner::~TFrmSelLiner()
{
    // The stop handler touches the button and the bar; both still exist here, as Qt deletes the
    // child widgets only after this body.
    if (player_)
        player_->StopAllAndFlush();
}

void TFrmSelLiner::ShowFiles()
{
    SGFiles->clear();
    const std::string folder =
        folder_->CurrentPath().empty() ? linersFolder_ : folder_->CurrentPath();
    for (const std::string& name : ListLinerFiles(folder))
        SGFiles->addItem(QString::fromStdString(name));
    if (SGFiles->count() > 0)
        SGFiles->setCurrentRow(0);
    // Called directly as well, so that an empty folder also clears choice_ and disables the select
    // button.
    SGFilesClick();
}

// Keeps one rule: the select button is enabled exactly when choice_ holds a name. keyPressEvent
// relies on it for Enter.
void TFrmSelLiner::SGFilesClick()
{
    const QListWidgetItem* item = SGFiles->currentItem();
    choice_ = item ? item->text().toStdString() : std::string();
    BtnSave->setEnabled(!choice_.empty());
}

void TFrmSelLiner::DoPlay()
{
    if (!player_ || choice_.empty())
        return;
    const std::string folder =
        folder_->CurrentPath().empty() ? linersFolder_ : folder_->CurrentPath();
    TMediaFileRec item;
    // The path is cut to 255 bytes. The check below drops a path that doesn't exist, be it through
    // the cut or because the file went away after it was listed.
    item.Path = (fs::path(folder) / choice_).string().substr(0, 255);
    if (!fs::exists(item.Path.str()))
        return;
    iLed->SetLevels(-96, -96);
    // The state changes only if the player accepts the file; otherwise the button keeps offering
    // to play.
    if (player_->AddAndPlay(item)) {
        playing_ = true;
        SBPlayStop->setText("■");
    }
}

// Resets the state itself as well, without counting on the player's stop handler, and so works
// with a null player too.
void TFrmSelLiner::StopPlayer()
{
    if (player_)
        player_->StopAllAndFlush();
    playing_ = false;
    SBPlayStop->setText("▶");
    iLed->SetLevels(-96, -96);
    ClearPosition();
}

void TFrmSelLiner::ClearPosition()
{
    // An image without width or height would have no pixels to fill.
    if (PlayImg->width() <= 0 || PlayImg->height() <= 0)
        return;
    QImage blank(PlayImg->width(), PlayImg->height(), QImage::Format_RGB32);
    blank.fill(palette().color(QPalette::Window));
    PlayImg->SetBitmap(std::move(blank));
}

// Turns mouse positions on the bar into a time. In a bar 303 pixels wide, x = 225 in a 4 second
// file gives 4 * 225 / 300 = 3 seconds. The target only moves while dragging; the player seeks
// once, on release.
bool TFrmSelLiner::eventFilter(QObject* watched, QEvent* event)
{
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (watched != PlayImg || !mouse || !player_)
        return QDialog::eventFilter(watched, event);
    const int x = int(mouse->position().x());
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            dragging_ = true;
            [[fallthrough]];
        case QEvent::MouseMove:
            // Positions right of width - 3 are ignored, so the target can't pass the file's end;
            // those left of the bar count as 0. The divisor is at least 1 to keep a very narrow
            // bar from dividing by zero.
            if (dragging_ && x < PlayImg->width() - 2)
                seekTarget_ =
                    player_->FirstLength() * std::max(x, 0) / std::max(PlayImg->width() - 3, 1);
            return true;
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragging_ = false;
                player_->SeekFirst(seekTarget_);
            }
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void TFrmSelLiner::BtnSaveClick()
{
    if (playing_)
        StopPlayer();
    const std::string folder =
        folder_->CurrentPath().empty() ? linersFolder_ : folder_->CurrentPath();
    answer_ = LinerAnswer(folder, choice_, linersFolder_);
    done(mrOk);
}

void TFrmSelLiner::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With nothing to select, Enter is still consumed, so the dialog stays open.
            if (BtnSave->isEnabled())
                BtnSaveClick();
            return;
        case Qt::Key_Escape:
            // Goes through the button so that playback is stopped and the choice cleared, as with
            // a click.
            BtnCancel->click();
            return;
        case Qt::Key_F5:
            folder_->Refresh();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void TFrmSelLiner::Tick()
{
    // playing_ is tested after the pump, so a stop reported during it already counts in this tick.
    player_->Pump();
    iLed->SetLevels(playing_ ? player_->LevelRight() : -96, playing_ ? player_->LevelLeft() : -96);
    if (!playing_)
        return;
    uint8_t state = 0;
    double length = 0;
    double position = 0;
    player_->GetChannelState(player_->PlayingChannelId(), state, length, position);
    // During a drag the target belongs to the mouse; otherwise it follows the playing position.
    if (!dragging_)
        seekTarget_ = position;
    DrawProgressBar(*PlayImg, FromQColor(palette().color(QPalette::Window)), RGB(0xE0, 0xE0, 0xE0),
                    length, position, seekTarget_);
}

// Returns an empty string when the dialog is cancelled.
std::string ShowLinerChooser(TZMPlayer* player, const std::string& linersFolder)
{
    TFrmSelLiner form(player, linersFolder, QApplication::activeWindow());
    if (Dialogs().RunModal(form) != mrOk)
        return {};
    return form.Answer();
}

TTBMuffle::TTBMuffle(QWidget* parent) : QDialog(parent)
{
    setObjectName("TBMuffle");
    setWindowTitle("Установить уровень приглушения");
    auto* root = new QVBoxLayout(this);
    LabPercent = new QLabel(this);
    QFont bold = LabPercent->font();
    bold.setBold(true);
    LabPercent->setFont(bold);
    TB = new QSlider(Qt::Horizontal, this);
    TB->setRange(0, 100);
    TB->setPageStep(1);
    TB->setTickPosition(QSlider::TicksBothSides);
    TB->setTickInterval(5);
    CBDefault = new QCheckBox("Сохранить по умолчанию", this);
    auto* buttons = new QHBoxLayout;
    BtnCancel = new QPushButton("Отмена", this);
    BtnSave = new QPushButton("Сохранить", this);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnSave);
    root->addWidget(LabPercent);
    root->addWidget(TB);
    root->addWidget(CBDefault);
    root->addLayout(buttons);
    connect(TB, &QSlider::valueChanged, this,
            [this](int v) { LabPercent->setText(QString::number(v) + "%"); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Writes value only when the user saves. asDefault is cleared beforehand, so after a cancel it is
// false whatever the caller passed in.
bool ShowMuffleDialog(int& value, bool& asDefault)
{
    TTBMuffle form(QApplication::activeWindow());
    form.TB->setValue(value);
    // The slider reports only real changes. It starts at 0, so a value of 0 would otherwise leave
    // the label blank.
    form.LabPercent->setText(QString::number(value) + "%");
    asDefault = false;
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    value = form.TB->value();
    asDefault = form.CBDefault->isChecked();
    return true;
}
