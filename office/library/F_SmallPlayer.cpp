/*
 * Runs one pre-listen window on the shared player. PlaySmallPlayer makes or reuses it, stores the
 * element, then calls PrepareFile before Do_Play, which starts pictures only when PrepareFile has
 * set VideoActive. The player's idle event drives ViewCurrentStatus, which draws the bar, times
 * and levels and answers a pending picture resync. The button, the end of the sound and a failed
 * start all meet in Do_Stop, which sets CloseDeadline; a start that succeeds clears it, and
 * CheckSmallPlayerTimeout closes the window once it has passed. closeEvent must detach the window
 * from the player, since the handlers hold its pointer.
 */
#include "office/library/F_SmallPlayer.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/SongEdStyle.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/video/VideoWindow.h"
#include "shared/Engine.h"
#include "shared/LedMetter.h"
#include "shared/ZMLanguage.h"
#include "shared/audio/ZMPlayer.h"

namespace {

// Turns null by itself when the window is destroyed, so a test of it is enough before use.
QPointer<TFSmallPlayer> Window;
// Tick count in milliseconds at which the window closes, 0 for no countdown: a stop at 50000 sets
// 60000.
uint64_t CloseDeadline = 0;
constexpr int kVideoPanelHeight = 248;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TFSmallPlayer::TFSmallPlayer(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("FSmallPlayer");
    setWindowTitle(Q("Прослушивание музыкального файла"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(441);
    LPath = new QLabel(this);
    LPath->setObjectName("LPath");
    LArt = new QLabel(this);
    LArt->setObjectName("LArt");
    LName = new QLabel(this);
    LName->setObjectName("LName");
    for (QLabel* label : {LPath, LArt, LName})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SBPlayStop = new QToolButton(this);
    SBPlayStop->setObjectName("SBPlayStop");
    SBPlayStop->setText(Q("▶"));
    SBPlayStop->setToolTip(Q("Запустить/остановить проигрывание"));
    PlayImg = new TImage(this);
    PlayImg->setObjectName("PlayImg");
    PlayImg->setToolTip(Q("Позиция проигрывателя"));
    PlayImg->setFixedHeight(14);
    PlayImg->installEventFilter(this);
    LabOst = new QLabel(Q("00:00.0 / 00:00.0"), this);
    LabOst->setObjectName("LabOst");
    iLed = new TLedMetter(this);
    iLed->setObjectName("iLed");
    iLed->setFixedHeight(14);
    iLed->SetClipping(-0.2);
    iLed->SetLedMode(1);
    iLed->SetLevels(-90.3, -90.3);
    auto* bar = new QHBoxLayout;
    bar->addWidget(SBPlayStop);
    bar->addWidget(PlayImg, 1);
    bar->addWidget(LabOst);
    PanParms = new QWidget(this);
    PanParms->setObjectName("PanParms");
    auto* parms = new QVBoxLayout(PanParms);
    parms->setContentsMargins(4, 4, 4, 4);
    parms->addWidget(LPath);
    parms->addWidget(LArt);
    parms->addWidget(LName);
    parms->addLayout(bar);
    parms->addWidget(iLed);
    PanVideo = new QWidget(this);
    PanVideo->setObjectName("PanVideo");
    PanVideo->setFixedHeight(kVideoPanelHeight);
    PanVideo->hide();
    VW = new TVideoWindow(PanVideo);
    VW->setObjectName("VW");
    auto* video = new QVBoxLayout(PanVideo);
    video->setContentsMargins(0, 0, 0, 0);
    video->addWidget(VW);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanParms);
    layout->addWidget(PanVideo);
    connect(SBPlayStop, &QToolButton::clicked, this, &TFSmallPlayer::SBPlayStopClick);
    if (Lang)
        Lang->Translate(*this);

    TZMPlayer& player = CreateSharedPlayer();
    // The old idle handler is saved before it is replaced; closeEvent gives it back.
    savedIdle_ = player.OnIdle;
    player.OnIdle = [this](TZMPlayer&) { ViewCurrentStatus(); };
    player.OnCanStartChannel = nullptr;
    player.OnCanCloseChannel = nullptr;
    player.OnStartChannel = nullptr;
    // The natural end of the sound takes the same path as the button, countdown included.
    player.OnStopChannel = [this](TMediaFileRec&) { Do_Stop(); };
    Timer1 = new QTimer(this);
    Timer1->setInterval(20);
    // The player is looked up at every tick because it may be gone. The check may close this
    // window from within its own timer; that works because WA_DeleteOnClose deletes the window
    // later, not during the call.
    connect(Timer1, &QTimer::timeout, this, [] {
        if (TZMPlayer* shared = SharedPlayer())
            shared->Pump();
        CheckSmallPlayerTimeout();
    });
    Timer1->start();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFSmallPlayer::~TFSmallPlayer() = default;

void TFSmallPlayer::PrepareFile()
{
    // A file whose pictures cannot be shown (damaged, or sound only) gets no empty panel.
    const std::filesystem::path file(Element.Path.str());
    VideoActive = IsVideoFileExt(file.extension().string()) && VW->RenderFile(file);
    // The pictures begin where the sound does: a Mix.Start of 1.5 s gives 1500 ms. Without
    // pictures the view is cleared, as a reused window may still hold the last video.
    if (VideoActive)
        VW->SetPositionMs(static_cast<int64_t>(Element.Mix.Start * 1000));
    else
        VW->Clear();
    const int parmsBottom = PanParms->sizeHint().height();
    if (VideoActive) {
        setFixedHeight(parmsBottom + kVideoPanelHeight);
        PanVideo->show();
        Element.Mix.NoAutoMix = true;
    } else {
        setFixedHeight(parmsBottom);
        PanVideo->hide();
    }
}

void TFSmallPlayer::Do_Play()
{
    TZMPlayer* player = SharedPlayer();
    if (!player)
        return;
    // StopAll can come back through OnStopChannel into Do_Stop, which clears Playing and starts
    // the countdown; that is why both are set only further down.
    player->StopAll();
    iLed->SetLevels(-90.3, -90.3);
    VideoResyncPending = false;
    TMediaFileRec item = Element;
    // The engine opens the file only when it starts the channel: a file that cannot be read
    // is caught here, so the window stops at once instead of showing a silent play.
    if (!std::ifstream(Element.Path.str(), std::ios::binary) || !player->AddAndPlay(item)) {
        Do_Stop();
        return;
    }
    if (VideoActive) {
        VideoResyncPending = true;
        VW->Play();
    }
    CloseDeadline = 0;
    Playing = true;
    SBPlayStop->setText(Q("■"));
    SBPlayStop->setToolTip(Q("Остановить плавно"));
}

void TFSmallPlayer::Do_Stop()
{
    SBPlayStop->setText(Q("▶"));
    SBPlayStop->setToolTip(Q("Запустить проигрывание"));
    CloseDeadline = TickCount64() + 10000;
    Playing = false;
    if (TZMPlayer* player = SharedPlayer()) {
        // The stop event comes back here while the channels stop: it must not recurse.
        auto stop = std::move(player->OnStopChannel);
        player->StopAll();
        // Put back only after StopAll, so that the next sound's own end is reported again.
        player->OnStopChannel = std::move(stop);
    }
    if (VideoActive)
        VW->Stop();
    iLed->SetLevels(-90.3, -90.3);
    // An image with no width or height would be null. The bar is blanked here because
    // ViewCurrentStatus draws it only while Playing.
    if (PlayImg->width() > 0 && PlayImg->height() > 0) {
        QImage blank(PlayImg->width(), PlayImg->height(), QImage::Format_RGB32);
        blank.fill(palette().color(QPalette::Window));
        PlayImg->SetBitmap(std::move(blank));
    }
}

void TFSmallPlayer::SBPlayStopClick()
{
    if (Playing)
        Do_Stop();
    else
        Do_Play();
}

void TFSmallPlayer::ViewCurrentStatus()
{
    TZMPlayer* player = SharedPlayer();
    if (!player)
        return;
    const double length = player->FirstLength();
    const double position = player->FirstPosition();
    // After a start or a seek the picture is moved once to the sound (to 20 ms before it);
    // between those it runs on its own clock.
    if (VideoResyncPending) {
        // Cleared whether or not the picture moves, so one request means one check. Sound at 1.500
        // s and picture at 1.480 s are 20 ms apart and left alone; a picture at 1.200 s is moved
        // to 1.480 s.
        VideoResyncPending = false;
        if (VideoActive && std::abs(position - double(VW->PositionMs()) / 1000) > 0.025)
            VW->SetPositionMs(static_cast<int64_t>(position * 1000) - 20);
    }
    iLed->SetLevels(player->LevelRight(), player->LevelLeft());
    // While the mouse is held DragPosition belongs to eventFilter; otherwise it follows the sound.
    if (!Dragging)
        DragPosition = position;
    if (Playing)
        DrawProgressBar(*PlayImg, FromQColor(palette().color(QPalette::Window)), RGB(0xE0, 0xE0, 0xE0), length,
                        position, DragPosition);
    // The times are taken from DragPosition, so a drag shows its target: 50 s into 200 s leaves
    // 150 s. The max keeps the rest from going below zero when the position is past the length.
    auto set = [](QLabel* label, const std::string& text) {
        if (label->text() != Q(text))
            label->setText(Q(text));
    };
    // The path as it lies on disk: letter case tells files apart here.
    set(LPath, "Путь: " + Element.Path.str());
    set(LArt, "Исполнитель: " + Element.Artist.str());
    set(LName, "Наименование: " + Element.Title.str());
    set(LabOst, DurationToText(6, DragPosition) + " / " + DurationToText(6, std::max(length - DragPosition, 0.0)));
}

bool TFSmallPlayer::eventFilter(QObject* watched, QEvent* event)
{
    TZMPlayer* player = SharedPlayer();
    if (watched == PlayImg && player) {
        if (const auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
            const int x = static_cast<int>(mouse->position().x());
            switch (event->type()) {
            case QEvent::MouseButtonPress:
                // A press falls through to the move case so that a plain click also sets the
                // position. Moves change only DragPosition; the sound is sought once, on release.
                Dragging = true;
                [[fallthrough]];
            case QEvent::MouseMove:
                if (Dragging)
                    DragPosition = SeekMarkerAt(x, PlayImg->width(), player->FirstLength(), DragPosition);
                return true;
            case QEvent::MouseButtonRelease:
                Dragging = false;
                player->SeekFirst(DragPosition);
                if (VideoActive) {
                    VW->SetPositionMs(static_cast<int64_t>(DragPosition * 1000));
                    VideoResyncPending = true;
                }
                return true;
            default: break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFSmallPlayer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Space: SBPlayStopClick(); return;
    case Qt::Key_R:
    case Qt::Key_QuoteLeft:
        // A running sound is sent back to 0; a stopped one needs a full start.
        if (Playing) {
            if (TZMPlayer* player = SharedPlayer())
                player->SeekFirst(0);
            // The picture follows the sound back to the start.
            VideoResyncPending = true;
        } else {
            Do_Play();
        }
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void TFSmallPlayer::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    VW->Clear();
    if (TZMPlayer* player = SharedPlayer()) {
        // The stop event is detached before StopAll, or Do_Stop could run in the closing window
        // and start a new countdown.
        player->OnStopChannel = nullptr;
        player->StopAll();
        player->OnIdle = savedIdle_;
    }
    CloseDeadline = 0;
    event->accept();
}

void PlaySmallPlayer(const TMediaFileRec& element)
{
    // The path keeps its letters for playing: folders on this file system tell case apart;
    // only the path shown is written with capitalised words.
    TMediaFileRec copy = element;
    copy.Mix.NoAutoMix = true;
    if (Window) {
        if (TZMPlayer* player = SharedPlayer())
            player->StopAll();
    } else {
        Window = new TFSmallPlayer;
    }
    Window->Element = copy;
    Window->PrepareFile();
    Window->Do_Play();
    // Fills the labels and the bar before the window is shown instead of at the next idle.
    Window->ViewCurrentStatus();
    Window->show();
}

void CloseSmallPlayer()
{
    if (Window)
        Window->close();
    // close() deletes the window only later. Clearing the pointer now makes SmallPlayer report
    // none at once and keeps PlaySmallPlayer from reusing a window that is going away.
    Window = nullptr;
}

void CheckSmallPlayerTimeout()
{
    if (Window && CloseDeadline != 0 && TickCount64() >= CloseDeadline) {
        CloseDeadline = 0;
        CloseSmallPlayer();
    }
}

TFSmallPlayer* SmallPlayer() { return Window.data(); }
