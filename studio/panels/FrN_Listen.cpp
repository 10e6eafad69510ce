/*
 * Runs the pre-listen panel: buttons, level meter, time and seek bar on an inner panel that slides
 * over a caption. The playback state lives in Model, which the seek bar shares by reference;
 * clicks go to Model, and Tick brings its state back to the widgets. Init sets ListenReceiver, the
 * way elements reach SendElement, and Bye or the destructor clears it. Run moves the slide one
 * step, apart from Tick.
 */
#include "studio/panels/FrN_Listen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/Engine.h"
#include "shared/LedMetter.h"
#include "shared/ZMLanguage.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/shell/StudioIndicators.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioSettings.h"

namespace {

QToolButton* ListenButton(QWidget* parent, const char* name, const QString& text,
                          const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

TListenBar::TListenBar(TListenModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName("ImgListenPlay");
    setFixedHeight(16);
    setCursor(Qt::PointingHandCursor);
}

// Turns a pixel into a playable time. With a width of 200, a length of 100, a start of 2 and a
// mix-out of 5, x = 100 gives 50, x = 0 gives 2 and x = 200 gives 95.
double TListenBar::SecondsAt(int x) const
{
    const double length = std::max(model_.Length, 0.0);
    // At least 1, because the width is a divisor below.
    const int width = std::max(1, this->width());
    const double seconds = length * std::clamp(x, 0, width) / width;
    // std::clamp needs its lower bound not above the upper one, so the upper bound is raised to
    // the start when the mix-out leaves less than that.
    return std::clamp(
        seconds, double(model_.Element.Mix.Start),
        std::max(double(model_.Element.Mix.Start), length - model_.Element.Mix.MixOut));
}

void TListenBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (model_.Length <= 0)
        return;
    // During a drag the bar follows the mouse, not the player.
    const double shown = model_.Dragging ? model_.SeekPosition : model_.Position;
    const int played = int(width() * std::clamp(shown / model_.Length, 0.0, 1.0));
    painter.fillRect(QRect(0, 2, played, height() - 4), QColor(0, 160, 0));
    if (model_.Dragging)
        painter.fillRect(QRect(played - 1, 0, 3, height()), Qt::white);
}

// Pressing and moving only preview the position; the sound is moved on release, through OnSeek.
void TListenBar::mousePressEvent(QMouseEvent* event)
{
    model_.Dragging = true;
    model_.SeekPosition = SecondsAt(int(event->position().x()));
    update();
}

void TListenBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!model_.Dragging)
        return;
    model_.SeekPosition = SecondsAt(int(event->position().x()));
    update();
}

void TListenBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!model_.Dragging)
        return;
    const double seconds = SecondsAt(int(event->position().x()));
    if (OnSeek)
        OnSeek(seconds);
    update();
}

TFrPListen::TFrPListen(QWidget* parent) : QFrame(parent)
{
    setObjectName("FrPListen");
    setFixedHeight(62);
    auto* behind = new QLabel("Панель прослушки", this);
    behind->setObjectName("LabBehind");
    behind->setAlignment(Qt::AlignCenter);
    // Much wider than the panel is likely to be, so the caption needs no resizing. PanL is created
    // later and so lies above it.
    behind->setGeometry(0, 0, 2000, 62);
    PanL = new QWidget(this);
    PanL->setObjectName("PanL");
    // A plain child widget paints no background by itself; without this the caption would show
    // through.
    PanL->setAutoFillBackground(true);
    QPalette palette = PanL->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    PanL->setPalette(palette);
    auto* column = new QVBoxLayout(PanL);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    SBPlay = ListenButton(PanL, "SBPlay", "▶", "Воспроизводить");
    SBPause = ListenButton(PanL, "SBPause", "❚❚", "Пауза");
    SBInList =
        ListenButton(PanL, "SBInList", "⇒", "Поставить из прослушки в выделенное место плейлиста");
    SBHookS = ListenButton(PanL, "SBHookS", "[", "Установить начало нарезки");
    SBHookE =
        ListenButton(PanL, "SBHookE", "]", "Установить окончание нарезки \nи поставить в плейлист");
    SBInfo = ListenButton(PanL, "SBInfo", "i", "Информация о файле");
    SBClose = ListenButton(PanL, "SBClose", "✕", "Закрыть");
    ImgLed = new TLedMetter(PanL);
    ImgLed->setObjectName("ImgLed");
    ImgLed->SetClipping(-0.2);
    LabTimes = new QLabel("00:00.0", PanL);
    LabTimes->setObjectName("LabTimes");
    LabTimes->setAlignment(Qt::AlignCenter);
    QFont font = LabTimes->font();
    font.setBold(true);
    font.setPixelSize(19);
    LabTimes->setFont(font);
    // A QLabel has no click signal, so eventFilter catches the press that switches the time mode.
    LabTimes->installEventFilter(this);
    SBPause->hide();
    for (QWidget* widget : std::initializer_list<QWidget*>{SBPlay, SBPause, SBInList, SBHookS,
                                                           SBHookE, SBInfo, SBClose})
        row->addWidget(widget);
    row->addWidget(ImgLed, 1);
    row->addWidget(LabTimes);
    column->addLayout(row, 1);
    ImgListenPlay = new TListenBar(Model, PanL);
    column->addWidget(ImgListenPlay);
    ImgListenPlay->OnSeek = [this](double seconds) { Model.SeekTo(seconds); };

    connect(SBPlay, &QToolButton::clicked, this, [this] { Model.PlayAgain(); });
    connect(SBPause, &QToolButton::clicked, this, [this] { Model.Pause(); });
    connect(SBInList, &QToolButton::clicked, this, &TFrPListen::OnAddInList);
    // Setting the start may make the end button available, so the buttons are refreshed straight
    // away.
    connect(SBHookS, &QToolButton::clicked, this, [this] {
        Model.SetHookStart();
        ShowButtons();
    });
    connect(SBHookE, &QToolButton::clicked, this, &TFrPListen::OnAddHook);
    connect(SBInfo, &QToolButton::clicked, this, [this] {
        if (ShowInfo && !Model.Element.Path.empty())
            ShowInfo(Model.Element);
    });
    connect(SBClose, &QToolButton::clicked, this, &TFrPListen::SBCloseClick);
    // The player and the setting are looked up at each call rather than stored, so the model
    // follows later changes to them.
    Model.Player = [] { return StudioPlayers[ListenPlayer].get(); };
    Model.Enabled = [] { return StudioSettings.Use_Listen; };
    ShowButtons();
    PlaceInnerPanel();
}

// The receiver holds this panel's pointer and must not outlive it.
TFrPListen::~TFrPListen()
{
    ListenReceiver = nullptr;
}

void TFrPListen::Init()
{
    if (Lang)
        Lang->TranslateAs(*this, "ListenPan");
    Model.Init();
    ListenReceiver = [this](const TMediaFileRec& element, int mode) { SendElement(element, mode); };
    ApplyIndicators();
}

void TFrPListen::ApplyIndicators()
{
    ApplyIndicator(*ImgLed, imListen);
    // Comes after ApplyIndicator so that the meter ends up horizontal whatever that call set.
    ImgLed->SetVertical(false);
}

void TFrPListen::Run()
{
    Model.SlideStep();
    PlaceInnerPanel();
}

bool TFrPListen::Tick()
{
    // A call that arrives while another is still running returns at once, so Model.Tick is not
    // entered twice.
    if (ticking_)
        return false;
    ticking_ = true;
    Model.Tick();
    // Play and pause swap places only while this panel owns the listening; under another owner
    // they stay as they were.
    if (ListenOwner == loPanel) {
        const bool playing = Model.PlayState == psPlaying;
        SBPause->setVisible(playing);
        SBPlay->setVisible(!playing);
    }
    ShowTime();
    ImgListenPlay->update();
    PlaceInnerPanel();
    ticking_ = false;
    return false;
}

void TFrPListen::Stop()
{
    // Resume follows the stop so that a paused player is not left paused for the next element.
    // Clearing the step and direction below also ends the slide.
    if (TZMPlayer* player = StudioPlayers[ListenPlayer].get()) {
        player->StopAllAndFlush();
        player->Resume();
    }
    Model.Step = 0;
    Model.Direction = 0;
    PlaceInnerPanel();
}

void TFrPListen::Bye()
{
    ListenReceiver = nullptr;
    KeepIndicator(*ImgLed, imListen);
}

void TFrPListen::SendElement(const TMediaFileRec& element, int sendMode)
{
    // When the model refuses the element, buttons and meter stay unchanged; otherwise the meter
    // drops to its low level so the previous element's reading does not linger.
    if (Model.Send(element, sendMode)) {
        ShowButtons();
        ImgLed->SetLevels(-90.3, -90.3);
    }
}

void TFrPListen::SBCloseClick()
{
    Model.Close();
}

void TFrPListen::OnAddInList()
{
    // The block is taken before the panel closes. Without a block the panel stays open; with one
    // it closes even if no InsertBlock is set.
    TAirBlockPtr block = Model.AddBlock();
    if (!block)
        return;
    if (InsertBlock)
        InsertBlock(std::move(block));
    SBCloseClick();
}

void TFrPListen::OnAddHook()
{
    // Works like OnAddInList, with the block cut between the hook points.
    TAirBlockPtr block = Model.HookBlock();
    if (!block)
        return;
    if (InsertBlock)
        InsertBlock(std::move(block));
    SBCloseClick();
}

void TFrPListen::ToggleTimeMode()
{
    timeMode_ = timeMode_ == 0 ? 1 : 0;
    ShowTime();
}

// Mode 0 offers the whole element for the list, mode 1 the two hook buttons, of which the end one
// appears only after a start is set.
void TFrPListen::ShowButtons()
{
    SBInList->setVisible(Model.AddMode == 0);
    SBHookS->setVisible(Model.AddMode == 1);
    SBHookE->setVisible(Model.AddMode == 1 && Model.HookSet);
}

// With a length of 200 and a position of 50, mode 0 shows the remaining "-02:30.0" in white and
// mode 1 the position "00:50.0" in yellow.
void TFrPListen::ShowTime()
{
    if (TZMPlayer* player = StudioPlayers[ListenPlayer].get())
        ImgLed->SetLevels(player->LevelRight(), player->LevelLeft());
    QPalette palette = LabTimes->palette();
    if (timeMode_ == 1) {
        palette.setColor(QPalette::WindowText, Qt::yellow);
        LabTimes->setText(QString::fromStdString(DurationToText(6, Model.SeekPosition)));
    } else {
        palette.setColor(QPalette::WindowText, Qt::white);
        LabTimes->setText(
            QString::fromStdString("-" + DurationToText(6, Model.Length - Model.SeekPosition)));
    }
    LabTimes->setPalette(palette);
}

void TFrPListen::PlaceInnerPanel()
{
    // The panel rises from the bottom edge: half open in a height of 62, it is 31 high and starts
    // at 31.
    const int height = int(this->height() * Model.Openness());
    const QRect place(2, this->height() - height, std::max(0, width() - 4), height);
    // Called on every tick and slide step, so the geometry is touched only when it differs.
    if (PanL->geometry() != place)
        PanL->setGeometry(place);
    // At height 0 the panel is hidden, which also keeps its buttons out of keyboard focus.
    PanL->setVisible(height > 0);
}

bool TFrPListen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LabTimes && event->type() == QEvent::MouseButtonPress) {
        ToggleTimeMode();
        // The press is used up here and does not reach the label.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TFrPListen::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The inner panel is not in a layout, so its place has to be worked out again after a resize.
    PlaceInnerPanel();
}
