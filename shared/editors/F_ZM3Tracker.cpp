/*
 * Shows a modal editor in which neighbouring playlist elements are lined up on one time scale,
 * heard through the given player and changed by mouse, keys and buttons. Positions and mix values
 * live in the model, the visible stretch of time in the view, and the widgets only draw them. An
 * edit changes the model, recalculates the positions where needed and pushes the mix to the
 * player's channels. A timer drives both the waveform rendering and the player while the dialog is
 * open. The player is borrowed: its callbacks are saved, replaced and put back, and the items of
 * the caller change only when the dialog ends with Save.
 */
#include "shared/editors/F_ZM3Tracker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QApplication>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/rtl/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowPlace.h"
#include "shared/Engine.h"
#include "shared/LedMetter.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/audio/ZMRender.h"
#include "shared/editors/LinerChooser.h"
#include "shared/editors/PaintBox.h"
#include "shared/editors/ScrollImage.h"
#include "shared/editors/TrackWave.h"

namespace {

// Set by ShowMixEditor for as long as its form exists, so a second editor cannot take over the
// player's callbacks while the first one has them.
bool editorOpen = false;

const QColor kPanel(128, 128, 128);
const QColor kBody(192, 192, 192);
const QColor kNavy(0, 0, 128);
const QColor kSkyBlue(166, 202, 240);
const QColor kPurple(128, 0, 128);

// A button's hint, in the language's words where the editor's section gives them.
QString Hint(const char* button, const char* builtIn)
{
    return QString::fromStdString(
        LanguageText("Fr_3Tracker", std::string(button) + ".Hint", builtIn));
}

}  // namespace

// The widgets and drawing state of one track slot. The widgets belong to their Qt parents, so the
// plain pointers are never deleted here. The slot keeps its index for the life of the form; when
// the list moves on, render ids pass from slot to slot and the widgets stay.
struct TFr_3Tracker::TTrackUi {
    QWidget* Panel = nullptr;
    TPaintBox* Picture = nullptr;
    TPaintBox* Lane = nullptr;
    QToolButton* Mute = nullptr;
    QToolButton* RenderAll = nullptr;
    QToolButton* In = nullptr;
    QToolButton* Out = nullptr;
    QToolButton* Start = nullptr;
    QToolButton* MixPoint = nullptr;
    QToolButton* ToMix = nullptr;
    QToolButton* ToThis = nullptr;
    QToolButton* Tabs = nullptr;
    QToolButton* Liner = nullptr;
    QToolButton* Muffle = nullptr;
    QDoubleSpinBox* Amp = nullptr;
    // 0 means no file has been added yet, and only values above 0 count as an opened file, both
    // here and for LinerRenderId.
    int RenderId = 0;
    int LinerRenderId = 0;
    QColor TitleColor = Qt::white;
    QString Title;
    // The six envelope points, the intro and outro ends, the muffle corners Q1 and Q2.
    std::array<QPoint, 6> Envelope{};
    std::array<QPoint, 2> IntroOutro{};
    std::array<QPoint, 2> MuffleLine{};
    bool HasEnvelope = false;
    bool HasMuffle = false;
    // The panel, body and waveform kept between repaints, and what they were drawn for.
    TScrollImage Wave{1};
    TTrackWave Shown;
};

// Turns a percentage into a pixel row, upwards from the middle line, or downwards when lower is
// set. Four pixels stay free at the edge: with h = 208, 50% is 50 pixels from row 104, so row 54
// above or 154 below, and 100% above gives row 4.
int TFr_3Tracker::PosY(int h, double percent, bool lower)
{
    const int h2 = h / 2;
    const int v = int(percent * (h2 - 4) / 100);
    return lower ? h2 + v : h2 - v;
}

// Reads a level from a mouse row. The half height is kept at 1 or more so that a picture without
// height cannot divide by zero, and the clamp holds the level at 0 or 100 when a drag leaves the
// picture.
int TFr_3Tracker::WhereY(int h, int y, bool lower)
{
    const int h2 = std::max(h / 2, 1);
    const int v = lower ? ((y - h2) * 100 - 400) / h2 : ((h2 - y) * 100 - 400) / h2;
    return std::clamp(v, 0, 100);
}

// Builds the fixed widgets and restores the window's place. Track strips come later, in Run, once
// the number of tracks is known.
TFr_3Tracker::TFr_3Tracker(TZMPlayer& player, const TTransitionSettings& settings, QWidget* parent)
    : QDialog(parent),
      player_(player),
      settings_(settings),
      playHint_(Hint("SBPlay", "Play (Space)")),
      pauseHint_(Hint("SBPause", "Pause (Space)"))
{
    setObjectName("Fr_3Tracker");
    setWindowTitle("Настройка звучания миксов");
    setMinimumSize(750, 630);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);

    overview_ = new TPaintBox(this);
    overview_->setFixedHeight(24);
    overview_->setCursor(Qt::PointingHandCursor);
    overview_->Paint = [this](QPainter& p, int w, int h) { DrawOverview(p, w, h); };
    overview_->Down = [this](QMouseEvent* e) { OverviewClick(int(e->position().x())); };
    root->addWidget(overview_);

    tracksPanel_ = new QWidget(this);
    tracksPanel_->setAutoFillBackground(true);
    tracksPanel_->setPalette(QPalette(kPanel));
    auto* tracksLayout = new QVBoxLayout(tracksPanel_);
    tracksLayout->setContentsMargins(1, 1, 1, 1);
    tracksLayout->setSpacing(1);
    root->addWidget(tracksPanel_, 1);

    auto* timeRow = new QHBoxLayout;
    auto* timeLabel = new QLabel("Time", this);
    timeLabel->setFixedWidth(60);
    timeRow->addWidget(timeLabel);
    ruler_ = new TPaintBox(this);
    ruler_->setFixedHeight(21);
    ruler_->Paint = [this](QPainter& p, int w, int h) { DrawRuler(p, w, h); };
    timeRow->addWidget(ruler_, 1);
    root->addLayout(timeRow);

    auto* bar = new QHBoxLayout;
    // Makes a button of the transport bar. NoFocus keeps the keyboard with the dialog: a focused
    // button would take Space as its own click, and Space is a transport key here.
    const auto tool = [this, bar](const QString& caption, const QString& hint, auto action) {
        auto* b = new QToolButton(this);
        b->setText(caption);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, action);
        bar->addWidget(b);
        return b;
    };
    // One button for both actions: state 1 is playing, so a click pauses; in state 0 (stopped) or
    // 2 (paused) it plays.
    SBPlay = tool("▶", playHint_, [this] { playState_ == 1 ? SBPauseClick() : SBPlayClick(); });
    SBStop = tool("■", "Стоп (S)", [this] { SBStopClick(); });
    // A negative MemoryPoint means that none has been set, and the click then does nothing.
    QToolButton* pointPlay = tool("M", Hint("SBMPlay", "Point Play (,)"), [this] {
        if (MemoryPoint >= 0)
            RunPlay(MemoryPoint);
    });
    QToolButton* memory = tool("M", Hint("SBM", "Memory Point (M)"), [this] {
        MemoryPoint = CurrentPosition;
        RepaintAll();
    });
    // The memory point's buttons in its own colour.
    for (QToolButton* b : {pointPlay, memory})
        b->setStyleSheet("color: purple");
    tool("F", "Начать с начала экрана (F)", [this] { RunPlay(View.Start); });
    led_ = new TLedMetter(this);
    led_->setMinimumWidth(120);
    bar->addWidget(led_, 1);
    // Zooms about the middle of the overview's width. 1/1.25 exactly undoes one step of the +
    // button, so the two lead back to the same scale unless the view limits it.
    tool("-", "Отдалить (Down)", [this] {
        View.Zoom(1 / 1.25, overview_->width() / 2);
        RepaintAll();
    });
    tool("⇆", "Включить/Выключить скрулирование", [this] { FollowPlay = !FollowPlay; });
    tool("1", "Показать первый микс (1 или V)", [this] {
        View.ShowPreset(1);
        RepaintAll();
    });
    tool("All", "Показать всё (+ или .)", [this] {
        View.ShowPreset(0);
        RepaintAll();
    });
    tool("12", "Показать первый микс (3 или N)", [this] {
        View.ShowPreset(12);
        RepaintAll();
    });
    tool("2", "Показать первый микс (2 или B)", [this] {
        View.ShowPreset(2);
        RepaintAll();
    });
    tool("+", "Приблизить (Up)", [this] {
        View.Zoom(1.25, overview_->width() / 2);
        RepaintAll();
    });
    SBIO = tool("I-O", "Отображать цветом интро-оутро", [this] { ToggleIntroOutro(); });
    tool("dB", "Показать/Спрятать усилители", [this] {
        ShowAmplifiers = !ShowAmplifiers;
        for (auto& t : tracks_)
            t->Amp->setVisible(ShowAmplifiers);
    });
    root->addLayout(bar);

    auto* buttons = new QHBoxLayout;
    BtnSave = new QPushButton("Сохранить", this);
    BtnSave->setToolTip("Сохранить настройки и закрыть");
    BtnGetNext = new QPushButton("Следующий", this);
    BtnGetNext->setToolTip("Сохранить микс и открыть следующий файл (CTRL+X)");
    BtnCancel = new QPushButton("Отмена", this);
    // Without focus and without autoDefault none of the three reacts to Enter, which stays free
    // for PressEnter.
    for (QPushButton* b : {BtnSave, BtnGetNext, BtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    buttons->addWidget(BtnSave, 2);
    buttons->addWidget(BtnGetNext, 1);
    buttons->addWidget(BtnCancel, 1);
    root->addLayout(buttons);
    connect(BtnSave, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(BtnGetNext, &QPushButton::clicked, this, [this] { BtnGetNextClick(); });

    // Only prepared here; Run starts it when the renderer and the tracks exist.
    timer_ = new QTimer(this);
    timer_->setInterval(TimerInterval);
    connect(timer_, &QTimer::timeout, this, [this] { TimerViewTimer(); });

    // The window's place from the station ini, kept on the screen.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size()
                                                          : QSize(1366, 768);
    // The place used when the ini gives none: on a 1920 by 1080 screen 1440 by 810, with its
    // corner at 480, 270.
    int w = screen.width() * 3 / 4, h = screen.height() * 3 / 4, left = screen.width() / 4,
        top = screen.height() / 4;
    if (!ZMIni.IniFileName.empty()) {
        OpenStationIni();
        TIniFile& ini = *ZMIni.StationIni;
        w = ini.ReadInteger("Tracker", "Width", w);
        h = ini.ReadInteger("Tracker", "Height", h);
        left = ini.ReadInteger("Tracker", "Left", left);
        top = ini.ReadInteger("Tracker", "Top", top);
        ShowAmplifiers = ini.ReadBool("Tracker", "ShowAmp", false);
        FollowPlay = ini.ReadBool("Tracker", "Scrool", true);
        CloseStationIni();
    }
    // The minimum is applied last and wins: a stored width of 3000 on a 1920 screen becomes 1920,
    // and one of 400 becomes 750.
    resize(std::max(std::min(w, screen.width()), 750), std::max(std::min(h, screen.height()), 630));
    // Stored as the frame's corner and the client's size: the whole frame stays on the screen.
    PlaceWindowFrame(*this, QPoint(left, top));
}

TFr_3Tracker::~TFr_3Tracker()
{
    TotalFree();
}

// Takes over the player and loads the items. The order carries the work: callbacks are saved
// before they are replaced, the model is opened before a strip is made for each of its tracks, and
// lengths from LoadTracks must be in place before positions are calculated. Call it once per form:
// a second call would save the editor's own callbacks as those to restore.
void TFr_3Tracker::Run(const std::vector<TMediaFileRec>& items)
{
    SaveFunctions();
    ConfigurePlayer();
    render_ = std::make_unique<TZMRender>(false);
    render_->Prescan = true;
    // The renderer works at the player's own rate.
    render_->SampleRate = player_.SampleRate();
    render_->TimeBudget = 10;
    // Both callbacks hold this; the renderer belongs to the form and is destroyed in TotalFree,
    // before the form's members go.
    render_->OnSecond = [this](int id, uint16_t second) { ReadXA(id, second); };
    render_->OnRangeDone = [this](int id, uint16_t) { CompleteXA(id); };
    Model.Open(items);
    for (int i = 0; i < Model.Count(); ++i)
        CreateModule(i);
    LoadTracks(true);
    Synhro();
    Model.ReCalcPositions();
    FitView();
    View.SetDefaultView();
    // Rendering is requested last, because CreateRenders picks its ranges from the mix values and
    // the file lengths settled above.
    for (int i = 0; i < Model.Count(); ++i)
        if (Model.Tracks[size_t(i)].Item.ChannelId != 0)
            CreateRenders(i);
    // Without a callback for the next item there is nothing to move on to. ShowMixEditor therefore
    // sets NextItem before it calls Run.
    BtnGetNext->setEnabled(bool(NextItem));
    timer_->start();
}

// Builds the strip and waveform of slot i. The handlers keep i by value, and the slot is appended
// at the end, so modules must be made in order from 0 for tracks_[i] to match. SpeedButtonsShow
// places the buttons in the grid later; here they are only created.
void TFr_3Tracker::CreateModule(int i)
{
    auto ui = std::make_unique<TTrackUi>();
    ui->Panel = new QWidget(tracksPanel_);
    auto* row = new QHBoxLayout(ui->Panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* strip = new QWidget(ui->Panel);
    strip->setFixedWidth(60);
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(2, 4, 2, 2);
    grid->setSpacing(3);
    const auto button = [this, strip](const QString& caption, const QString& hint, auto action) {
        auto* b = new QToolButton(strip);
        b->setText(caption);
        b->setToolTip(hint);
        b->setFixedSize(26, 26);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        connect(b, &QToolButton::clicked, this, action);
        return b;
    };
    // The clicked signal does not tell which keys were held, so they are read at the moment of the
    // click. Ctrl or Shift turns setting a point into resetting it.
    const auto modifiers = [] {
        return (QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
    };
    ui->Mute = button("♪", "Выключить звучание", [this, i] { OnMuteClick(i); });
    ui->RenderAll = button("R", "Прочитать весь файл", [this, i] { OnRenderAllClick(i); });
    ui->In = button("In", "Установить Intro", [this, i] { OnIntroClick(i); });
    ui->Out = button("Out", "Установить Outro", [this, i] { OnOutroClick(i); });
    ui->Start = button("[", "Установить начало звучания",
                       [this, i, modifiers] { OnScisSClick(i, modifiers()); });
    ui->MixPoint = button("]", "Установить точку микса",
                          [this, i, modifiers] { OnScisEClick(i, modifiers()); });
    ui->ToMix = button("|<", "Передвинуть в точку микса", [this, i] { OnSBToMixClick(i); });
    ui->ToThis = button("<", "Передвинуть в текущую позицию", [this, i] { OnSBToThisClick(i); });
    ui->Tabs = button("⇥", "Перемещать со следующим (Ctrl+Tab)", [this] { OnSBTabClick(); });
    ui->Liner = button("L", "Назначить лайнер", [this, i] { OnSBLinerClick(i); });
    ui->Muffle = button("", "", [this, i] { OnMuffleClick(i); });
    ui->Amp = new QDoubleSpinBox(strip);
    ui->Amp->setRange(-36, 36);
    ui->Amp->setSingleStep(0.1);
    ui->Amp->setDecimals(1);
    ui->Amp->setFixedWidth(56);
    connect(ui->Amp, &QDoubleSpinBox::valueChanged, this,
            [this, i](double v) { SetAmplification(i, v); });
    row->addWidget(strip);

    auto* wave = new QWidget(ui->Panel);
    auto* waveLayout = new QVBoxLayout(wave);
    waveLayout->setContentsMargins(0, 0, 0, 0);
    waveLayout->setSpacing(0);
    ui->Picture = new TPaintBox(wave);
    ui->Picture->Paint = [this, i](QPainter& p, int w, int h) { DrawTrack(i, p, w, h); };
    ui->Lane = new TPaintBox(wave);
    ui->Lane->setFixedHeight(32);
    ui->Lane->Paint = [this, i](QPainter& p, int w, int h) { DrawLane(i, p, w, h); };
    // The waveform and the liner lane share the same handlers; the flag tells them apart, since
    // HitTest looks for different things in the lane.
    for (auto [box, lane] : {std::pair{ui->Picture, false}, std::pair{ui->Lane, true}}) {
        box->Down = [this, i, lane](QMouseEvent* e) {
            MouseDown(i, int(e->position().x()), int(e->position().y()), lane,
                      e->button() == Qt::RightButton);
        };
        box->Move = [this, i, lane](QMouseEvent* e) {
            MouseMove(i, int(e->position().x()), int(e->position().y()), lane,
                      (e->modifiers() & Qt::ControlModifier) != 0);
        };
        box->Up = [this](QMouseEvent*) { MouseUp(); };
        box->Double = [this](QMouseEvent* e) { MouseDoubleClick(int(e->position().x())); };
        box->Wheel = [this](QWheelEvent* e) {
            View.Zoom(e->angleDelta().y() > 0 ? 1.25 : 1 / 1.25, int(e->position().x()));
            RepaintAll();
        };
    }
    waveLayout->addWidget(ui->Picture, 1);
    waveLayout->addWidget(ui->Lane);
    row->addWidget(wave, 1);
    tracksPanel_->layout()->addWidget(ui->Panel);
    tracks_.push_back(std::move(ui));
}

// Lays out the strip of slot i anew from the state of its track. Rows are counted as they fill: a
// button that does not apply is hidden and leaves no gap. Call it after a change to the liner, the
// muffle level, the amplification, the number of tracks or MoveOnlyTrack.
void TFr_3Tracker::SpeedButtonsShow(int i)
{
    TTrackUi& ui = *tracks_[size_t(i)];
    const TTransitionTrack& track = Model.Tracks[size_t(i)];
    const bool music = track.Item.Kind == etMusic;
    auto* grid = static_cast<QGridLayout*>(ui.Mute->parentWidget()->layout());
    // The items go, the buttons stay: they are placed again below.
    while (grid->count() > 0)
        delete grid->takeAt(0);
    int row = 0;
    // Puts a widget in the current row only when it is shown; the row advances by hand, since two
    // buttons can share it.
    const auto place = [&](QWidget* w, int column, bool shown, int span = 1) {
        w->setVisible(shown);
        if (shown)
            grid->addWidget(w, row, column, 1, span);
    };
    place(ui.Mute, 0, true);
    place(ui.RenderAll, 1, ui.RenderAll->property("shown").toBool());
    ++row;
    if (music && ShowIntroOutro) {
        place(ui.In, 0, true);
        place(ui.Out, 1, true);
        ++row;
    } else {
        ui.In->hide();
        ui.Out->hide();
    }
    place(ui.Start, 0, true);
    place(ui.MixPoint, 1, true);
    ++row;
    // The first track has no track before it to be moved against, so it gets no moving buttons.
    if (i > 0) {
        place(ui.ToMix, 0, true);
        place(ui.ToThis, 1, true);
        ++row;
    } else {
        ui.ToMix->hide();
        ui.ToThis->hide();
    }
    // Only a track with neighbours on both sides can move alone or together with the next one. Of
    // three tracks that is the one at index 1.
    const bool middle = i > 0 && i < Model.Count() - 1;
    ui.Tabs->setToolTip(MoveOnlyTrack ? "Перемещать только трек (Ctrl+Tab)"
                                      : "Перемещать со следующим (Ctrl+Tab)");
    place(ui.Tabs, 0, middle);
    if (middle)
        ++row;
    const bool hasLiner = !track.Item.Mix.Liner.empty();
    ui.Liner->setToolTip(hasLiner ? "Убрать лайнер" : "Назначить лайнер");
    ui.Liner->setText(hasLiner ? "X" : "L");
    place(ui.Liner, 0, music);
    const bool voice = track.Item.Kind == etVoiceTrack;
    ui.Muffle->setToolTip(voice ? "Приглушить звучание на время звучания Voicetrack-а"
                                : "Приглушить звучание основного файла");
    ui.Muffle->setFixedWidth(voice ? 56 : 26);
    if (voice)
        place(ui.Muffle, 0, true, 2);
    else
        place(ui.Muffle, 1, music && hasLiner);
    // The liner and muffle buttons share this row, and a voice track has the muffle button alone
    // across both columns.
    if (music || voice)
        ++row;
    const int mute = track.Item.Mix.LinerMute;
    ui.Muffle->setText(QString::number(mute) + (mute < 100 ? "%" : ""));
    {
        // Without the blocker setValue would call SetAmplification and write the box's rounded
        // value back: an amplification of 2.34 would turn into 2.3 merely by being shown.
        const QSignalBlocker quiet(ui.Amp);
        ui.Amp->setValue(track.Item.Mix.Amplification);
    }
    place(ui.Amp, 0, ShowAmplifiers, 2);
    grid->setRowStretch(row + 1, 1);
    ui.Lane->setVisible(hasLiner);
}

void TFr_3Tracker::LoadTracks(bool force)
{
    player_.StopAllAndFlush();
    for (int i = 0; i < Model.Count(); ++i)
        LoadTrack(i, force);
}

// Gives a slot its channel and its render file. A channel the player already has is kept. The
// length found by the renderer replaces the one from the list, so positions must be recalculated
// afterwards.
void TFr_3Tracker::LoadTrack(int i, bool force)
{
    TTransitionTrack& track = Model.Tracks[size_t(i)];
    TTrackUi& ui = *tracks_[size_t(i)];
    // Another file or another render of it: nothing kept of the old picture holds.
    ui.Wave.Invalidate();
    if (track.Item.ChannelId == 0 || !player_.HasChannel(track.Item.ChannelId))
        player_.AddChannel(track.Item);
    const bool again = ui.RenderId == 0 || force;
    if (track.Item.ChannelId > 0 && again) {
        // An id that is already set is reused, so force reads the length again without adding the
        // file twice.
        if (ui.RenderId == 0)
            ui.RenderId = render_->AddFile(track.Item.Path.str());
        if (ui.RenderId > 0)
            track.Item.Mix.Length = float(render_->GetLength(ui.RenderId));
    }
    // The button for reading the whole file is offered as soon as the file opens; CompleteXA
    // withdraws it when everything has been read.
    ui.RenderAll->setProperty("shown", ui.RenderId > 0);
    CheckLinerFile(i);
    UpdateTitle(i);
    SpeedButtonsShow(i);
}

// Brings the liner's render file in line with the name in the mix. An empty name drops the file
// and sets the length to 0. A name without an id adds the file and renders all of it.
void TFr_3Tracker::CheckLinerFile(int i)
{
    TTransitionTrack& track = Model.Tracks[size_t(i)];
    TTrackUi& ui = *tracks_[size_t(i)];
    if (track.Item.Mix.Liner.empty()) {
        if (ui.LinerRenderId != 0) {
            render_->ClearRenderData(ui.LinerRenderId);
            render_->RemoveFile(ui.LinerRenderId);
            ui.LinerRenderId = 0;
        }
        track.LinerLength = 0;
        ui.Lane->hide();
        return;
    }
    ui.Lane->show();
    // A set id is taken to belong to the present name. That holds because OnSBLinerClick removes a
    // liner before another can be chosen, and the removal passes through here with an empty name.
    if (ui.LinerRenderId != 0)
        return;
    ui.LinerRenderId =
        render_->AddFile(LinerFilePath(track.Item.Mix.Liner.str(), settings_.LinersFolder));
    if (ui.LinerRenderId > 0) {
        track.LinerLength = render_->GetLength(ui.LinerRenderId);
        render_->RenderRange(ui.LinerRenderId, 0, int(track.LinerLength));
    }
}

// Asks for the parts of a file that matter to a transition, not for the whole of it. Files up to
// 20 s are read completely.
void TFr_3Tracker::CreateRenders(int i)
{
    const TTrackUi& ui = *tracks_[size_t(i)];
    const int ms = ui.RenderId > 0 ? render_->GetLengthMs(ui.RenderId) : 0;
    if (ms == 0)
        return;
    if (ms <= 20000) {
        render_->RenderRange(ui.RenderId, 0, ms / 1000);
        return;
    }
    const TMixParams& m = Model.Mix(i);
    // The end: from 5 s before the mix point to the last second. For 240 s with MixOut 10 that is
    // (240000 - 15000) / 1000 = 225 to 240.
    render_->RenderRange(ui.RenderId, (ms - int((m.MixOut + 5) * 1000)) / 1000, ms / 1000);
    // The start: up to 5 s past the fade-in, but at least 10 s. Start 1 and FadeIn 2 give 8 s, so
    // 0 to 10 is read.
    const int e = std::max(int((m.Start + m.FadeIn + 5) * 1000), 10000);
    render_->RenderRange(ui.RenderId, 0, e / 1000);
}

// Copies the mix of the tracks into their channels and puts the channels in the order of the
// tracks. Tracks without a channel are passed over. The player does not see an edit of the model
// until this runs.
void TFr_3Tracker::Synhro()
{
    for (int i = 0; i < Model.Count(); ++i) {
        TMediaFileRec& item = Model.Tracks[size_t(i)].Item;
        if (item.ChannelId <= 0)
            continue;
        player_.ApplyChannelMix(item);
        player_.MoveChannel(item.ChannelId, i);
    }
}

QString TFr_3Tracker::TrackTitle(int i) const
{
    return i >= 0 && size_t(i) < tracks_.size() ? tracks_[size_t(i)]->Title : QString();
}

// Chooses the caption by state: green for an item without a path, white for an opened file, red
// for one that would not open. The red text starts with "Error" when the file exists and with
// "File" when it is not there.
void TFr_3Tracker::UpdateTitle(int i)
{
    TTrackUi& ui = *tracks_[size_t(i)];
    const TMediaFileRec& item = Model.Tracks[size_t(i)].Item;
    if (item.Path.empty()) {
        ui.TitleColor = QColor(0, 192, 0);
        ui.Title = QString::fromStdString(item.Title.str());
    } else if (ui.RenderId > 0) {
        ui.TitleColor = Qt::white;
        // Characters, not bytes: a Cyrillic title is not cut inside a letter.
        ui.Title = QString::fromStdString(item.Title.str() + " - " + item.Artist.str()).left(131);
    } else {
        ui.TitleColor = QColor(192, 0, 0);
        const bool exists = std::filesystem::exists(item.Path.str());
        ui.Title = QString::fromStdString((exists ? "Error: " : "File: ") + item.Path.str());
    }
}

// Finds the slot that holds a render id or, with byRender false, a channel id. Returns -1 when
// there is none.
int TFr_3Tracker::WhoIsI(int id, bool byRender) const
{
    for (size_t i = 0; i < tracks_.size(); ++i)
        if ((byRender ? tracks_[i]->RenderId : Model.Tracks[i].Item.ChannelId) == id)
            return int(i);
    return -1;
}

int TFr_3Tracker::IsLiner(int id) const
{
    for (size_t i = 0; i < tracks_.size(); ++i)
        if (tracks_[i]->LinerRenderId == id && !Model.Tracks[i].Item.Mix.Liner.empty())
            return int(i);
    return -1;
}

// Called by the renderer for each second it has read. The waveform of that second is marked for
// redrawing at once, but window repaints are held to one in 100 ms.
void TFr_3Tracker::ReadXA(int id, uint16_t second)
{
    // The new second's columns are drawn at the next repaint, however late that comes.
    if (const int i = WhoIsI(id, true); i >= 0 && IsLiner(id) < 0) {
        const double origin = Model.Tracks[size_t(i)].At.Origin;
        tracks_[size_t(i)]->Wave.InvalidateTime(origin + second, origin + second + 1);
    }
    const uint64_t now = CurrentClock().TickMs();
    // Seconds arriving at ticks 1000, 1040 and 1100 repaint at 1000 and 1100. The one at 1040 is
    // not lost, because its columns were invalidated above.
    if (lastSecondEvent_ != 0 && now - lastSecondEvent_ < 100)
        return;
    lastSecondEvent_ = now;
    if (IsLiner(id) < 0) {
        const int i = WhoIsI(id, true);
        if (i >= 0)
            tracks_[size_t(i)]->TitleColor = Qt::yellow;
    }
    RepaintAll();
}

// Called when a requested range is finished; the title turns from yellow back to white.
void TFr_3Tracker::CompleteXA(int id)
{
    if (IsLiner(id) < 0) {
        const int i = WhoIsI(id, true);
        if (i >= 0) {
            TTrackUi& ui = *tracks_[size_t(i)];
            ui.TitleColor = Qt::white;
            const TRenderData* data = render_->GetRenderData(ui.RenderId);
            // The file counts as whole when it has at least as many seconds as its length rounded
            // down: 185 for 185.6 s. The strip is laid out again only when this answer changes the
            // button.
            const size_t seconds = size_t(Model.Mix(i).Length);
            const bool whole = data && data->Seconds.size() >= seconds;
            if (ui.RenderAll->property("shown").toBool() == whole) {
                ui.RenderAll->setProperty("shown", !whole);
                SpeedButtonsShow(i);
            }
        }
    }
    RepaintAll();
}

// Keeps the player's callbacks so that RestoreFunctions can put them back. It must run before
// ConfigurePlayer.
void TFr_3Tracker::SaveFunctions()
{
    savedCanStart_ = player_.OnCanStartChannel;
    savedCanClose_ = player_.OnCanCloseChannel;
    savedStart_ = player_.OnStartChannel;
    savedMix_ = player_.OnMixChannel;
    savedStop_ = player_.OnStopChannel;
    savedLinerPath_ = player_.OnGetLinerPath;
}

// Installs the editor's callbacks. Empty handlers stand in for the start and mix events, so the
// previous owner's handlers do not run for playback inside the editor.
void TFr_3Tracker::ConfigurePlayer()
{
    // Channels may start only in state 1, so whatever sets a channel going must set playState_
    // first.
    player_.OnCanStartChannel = [this](TMediaFileRec&) { return playState_ == 1; };
    // A channel that stopped keeps its file open: the transition can be played again.
    player_.OnCanCloseChannel = [](TMediaFileRec&) { return false; };
    player_.OnStartChannel = [](TMediaFileRec&) {};
    player_.OnMixChannel = [](TMediaFileRec&) {};
    // Fires for single channels. While the next track still sounds, the player is not stopped and
    // playback goes on; when the last one ends, the editor returns to the start position.
    player_.OnStopChannel = [this](TMediaFileRec&) {
        if (player_.PlayState() == psStopped && playState_ != 0)
            SBStopClick();
    };
    player_.OnGetLinerPath = [this](const std::string& name) {
        return LinerPlayerPath(name, settings_.LinersFolder);
    };
}

void TFr_3Tracker::RestoreFunctions()
{
    player_.OnCanStartChannel = savedCanStart_;
    player_.OnCanCloseChannel = savedCanClose_;
    player_.OnStartChannel = savedStart_;
    player_.OnMixChannel = savedMix_;
    player_.OnStopChannel = savedStop_;
    player_.OnGetLinerPath = savedLinerPath_;
}

// Gives the player back. The missing renderer marks the work as done, or Run as never called, so a
// repeated call does nothing.
void TFr_3Tracker::TotalFree()
{
    if (!render_)
        return;
    // The timer stops first, as its handler uses the renderer and the player that are taken apart
    // below.
    timer_->stop();
    player_.StopAll();
    // The previous callbacks are back before the channels are removed, so the editor's refusal to
    // close channels no longer applies.
    RestoreFunctions();
    render_->RemoveAll();
    render_.reset();
    for (const TTransitionTrack& track : Model.Tracks)
        if (track.Item.ChannelId > 0)
            player_.RemoveChannel(track.Item.ChannelId);
}

// Stores the frame's corner, which x() and y() give, and the client size, which width() and
// height() give; the constructor reads them back in the same terms.
void TFr_3Tracker::SavePlace()
{
    if (ZMIni.IniFileName.empty())
        return;
    try {
        OpenStationIni();
        TIniFile& ini = *ZMIni.StationIni;
        ini.WriteInteger("Tracker", "Width", width());
        ini.WriteInteger("Tracker", "Height", height());
        ini.WriteInteger("Tracker", "Left", x());
        ini.WriteInteger("Tracker", "Top", y());
        ini.WriteBool("Tracker", "ShowAmp", ShowAmplifiers);
        ini.WriteBool("Tracker", "Scrool", FollowPlay);
    } catch (const std::exception&) {
        // The window's place is a convenience: a read-only ini loses it and nothing else.
    }
    // Outside the try, so the ini is closed after a failed write too.
    CloseStationIni();
}

void TFr_3Tracker::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

void TFr_3Tracker::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitView();
}

// Fits the time scale to the width of the first waveform, which stands for all of them. Does
// nothing before the strips exist, and takes a width of at least 1.
void TFr_3Tracker::FitView()
{
    if (tracks_.empty())
        return;
    View.Width = std::max(tracks_.front()->Picture->width(), 1);
    View.SetMassh();
    RepaintAll();
}

void TFr_3Tracker::ToggleIntroOutro()
{
    ShowIntroOutro = !ShowIntroOutro;
    SBIO->setToolTip(ShowIntroOutro ? "Убрать отображение интро-оутро"
                                    : "Отображать цветом интро-оутро");
    SBIO->setStyleSheet(ShowIntroOutro ? "color: blue" : "");
    RepaintAll();
}

// update() only schedules a paint and Qt merges repeated calls, so handlers can call this freely.
void TFr_3Tracker::RepaintAll()
{
    overview_->update();
    ruler_->update();
    for (auto& t : tracks_) {
        t->Picture->update();
        t->Lane->update();
    }
}

// The common end of an edit: positions are worked out from the new mix, the channels receive it,
// and the strips and pictures follow. Edits that change times or the liner have to pass through
// here.
void TFr_3Tracker::ChangedMix()
{
    Model.ReCalcPositions();
    Synhro();
    for (int i = 0; i < Model.Count(); ++i)
        SpeedButtonsShow(i);
    RepaintAll();
}

// --- Transport ---

void TFr_3Tracker::RunPlay(double x)
{
    PlayCursor = x;
    Synhro();
    led_->SetLevels(-96, -96);
    int current = -1;
    // One position per track, in track order, telling each channel where it stands when the common
    // time is x.
    const std::vector<double> seek = Model.PlayPositions(x, current);
    for (int i = 0; i < Model.Count(); ++i)
        player_.SeekSeconds(Model.Tracks[size_t(i)].Item.ChannelId, seek[size_t(i)]);
    player_.Stop();
    // Set after Stop, because a stop event may run SBStopClick and reset it to 0, and before
    // Resume, because OnCanStartChannel lets channels start only in state 1.
    playState_ = 1;
    player_.Resume();
    CurrentPosition = x;
    RepaintAll();
}

// From pause it resumes without seeking. Otherwise it starts at the current position and first
// moves the view back if that lies left of the screen.
void TFr_3Tracker::SBPlayClick()
{
    if (playState_ == 2) {
        player_.Resume();
        playState_ = 1;
        return;
    }
    PlayCursor = CurrentPosition;
    if (CurrentPosition < View.Start) {
        View.Start = CurrentPosition;
        View.SetMaxTime();
    }
    RunPlay(CurrentPosition);
}

void TFr_3Tracker::SBPauseClick()
{
    player_.Pause();
    playState_ = 2;
}

// Ends playback and returns to where it began.
void TFr_3Tracker::SBStopClick()
{
    // The state is cleared before the player stops: a stop event arriving from StopAll then finds
    // 0 and does not call this method again.
    playState_ = 0;
    player_.StopAll();
    CurrentPosition = PlayCursor;
    RepaintAll();
}

// Enter switches between playing and pausing. Pausing this way also moves the cursor, so a later
// stop stays at the paused place instead of going back to the start.
void TFr_3Tracker::PressEnter()
{
    if (playState_ != 1) {
        SBPlayClick();
    } else {
        SBPauseClick();
        PlayCursor = CurrentPosition;
    }
}

// Space switches between playing and stopping; a paused editor resumes, since only state 1 stops.
void TFr_3Tracker::PressSpace()
{
    if (playState_ == 1)
        SBStopClick();
    else
        SBPlayClick();
}

// Reads the whole file, asking first when it is longer than 600 s. Up to that length the answer
// stays at Yes without a question.
void TFr_3Tracker::OnRenderAllClick(int i)
{
    const TTrackUi& ui = *tracks_[size_t(i)];
    const double length = Model.Mix(i).Length;
    TModalResult answer = mrYes;
    if (length > 600) {
        MessageDialogRequest ask;
        ask.text =
            "Файл больше 10 минут. Открытие займет продолжительное время и много памяти.\n"
            "Открыть файл полностью <Yes> или только по 3 минуты вначале и окончания <No> ?";
        ask.type = mtConfirmation;
        ask.buttons = mbYesNoCancel;
        answer = Dialogs().MessageDialog(ask);
    }
    if (answer == mrYes) {
        render_->RenderRange(ui.RenderId, 0, int(length));
    } else if (answer == mrNo) {
        // The answer No reads the first and last 180 s: for a 900 s file 0 to 180 and 720 to 900.
        render_->RenderRange(ui.RenderId, 0, 180);
        render_->RenderRange(ui.RenderId, int(length - 180), int(length));
    } else {
        return;
    }
    tracks_[size_t(i)]->TitleColor = Qt::yellow;
    RepaintAll();
}

void TFr_3Tracker::Message(const std::string& text)
{
    MessageDialogRequest request;
    request.text = text;
    request.type = mtInformation;
    request.buttons = mbOKOnly;
    Dialogs().MessageDialog(request);
}

// Moves the window of tracks one element on: the first leaves, the others step down one slot and
// the item from the callback takes the last place. The strips stay where they are, because their
// handlers are bound to an index; only ids and states move.
void TFr_3Tracker::BtnGetNextClick()
{
    if (!NextItem)
        return;
    SBStopClick();
    TMediaFileRec item = Model.FirstForCaller();
    // The callback replaces the record passed in. 0 means that more can follow, 1 that the
    // playlist has ended, 2 that the next file is not defined; the last two disable the button,
    // yet the returned item is still loaded.
    const int result = NextItem(item);
    TTransitionModel::VerifyMus(item.Mix);
    BtnGetNext->setEnabled(result == 0);
    // Track 0 leaves: its channel and render files go.
    TTrackUi& first = *tracks_.front();
    if (first.LinerRenderId != 0)
        render_->RemoveFile(first.LinerRenderId);
    if (first.RenderId != 0)
        render_->RemoveFile(first.RenderId);
    const int firstChannel = Model.Tracks.front().Item.ChannelId;
    if (firstChannel > 0)
        player_.RemoveChannel(firstChannel);
    // Goes upwards so that each slot reads its neighbour before that one is overwritten.
    for (size_t i = 0; i + 1 < tracks_.size(); ++i) {
        tracks_[i]->RenderId = tracks_[i + 1]->RenderId;
        tracks_[i]->LinerRenderId = tracks_[i + 1]->LinerRenderId;
        tracks_[i]->RenderAll->setProperty("shown", tracks_[i + 1]->RenderAll->property("shown"));
        tracks_[i]->Mute->setChecked(tracks_[i + 1]->Mute->isChecked());
    }
    TTrackUi& last = *tracks_.back();
    // Zero without removing the files: the ids have just moved to the slot below, and LoadTrack
    // has to add a new file for this one.
    last.RenderId = 0;
    last.LinerRenderId = 0;
    last.Mute->setChecked(false);
    Model.Shift(item);
    // The last slot is left out, since LoadTrack does the same work for it once its file is added.
    for (int i = 0; i < Model.Count(); ++i) {
        if (i + 1 < Model.Count()) {
            CheckLinerFile(i);
            UpdateTitle(i);
            SpeedButtonsShow(i);
        }
    }
    LoadTrack(Model.Count() - 1, true);
    Synhro();
    for (int i = 0; i < Model.Count(); ++i)
        CreateRenders(i);
    Model.ReCalcPositions();
    View.SetDefaultView();
    RepaintAll();
    // Shown last, when tracks, positions and view already agree.
    if (result == 1)
        Message("Достигнут конец часового плейлиста");
    else if (result == 2)
        Message("Следующий файл в плейлисте не определен");
}

// --- The strip's buttons ---

void TFr_3Tracker::OnMuteClick(int i)
{
    TTrackUi& ui = *tracks_[size_t(i)];
    const bool muted = !Model.Tracks[size_t(i)].Muted;
    Model.Tracks[size_t(i)].Muted = muted;
    player_.MuteChannel(Model.Tracks[size_t(i)].Item.ChannelId, muted);
    ui.Mute->setText(muted ? "×" : "♪");
    ui.Mute->setToolTip(muted ? "Включить звучание файла" : "Выключить звучание");
}

void TFr_3Tracker::OnIntroClick(int i)
{
    Model.SetIntroAt(i, CurrentPosition);
    ChangedMix();
}

void TFr_3Tracker::OnOutroClick(int i)
{
    Model.SetOutroAt(i, CurrentPosition);
    ChangedMix();
}

void TFr_3Tracker::OnScisSClick(int i, bool reset)
{
    Model.SetStartAt(i, CurrentPosition, reset);
    ChangedMix();
}

void TFr_3Tracker::OnScisEClick(int i, bool reset)
{
    Model.SetMixPointAt(i, CurrentPosition, reset);
    ChangedMix();
}

// Redraws and updates the player only when the model reports that the track was moved.
void TFr_3Tracker::OnSBToMixClick(int i)
{
    if (Model.MoveToMixPoint(i, MoveOnlyTrack))
        ChangedMix();
}

void TFr_3Tracker::OnSBToThisClick(int i)
{
    if (Model.MoveToCursor(i, CurrentPosition, MoveOnlyTrack))
        ChangedMix();
}

// Each strip is refreshed because the hint of the moving button states the present mode.
void TFr_3Tracker::OnSBTabClick()
{
    MoveOnlyTrack = !MoveOnlyTrack;
    for (int i = 0; i < Model.Count(); ++i)
        SpeedButtonsShow(i);
}

// Removes the liner after a question, or lets the user choose one. Removal clears only the name:
// LinerTime stays, so a liner chosen later comes in at the same place.
void TFr_3Tracker::OnSBLinerClick(int i)
{
    TMixParams& m = Model.Mix(i);
    if (!m.Liner.empty()) {
        MessageDialogRequest ask;
        ask.text = "Вы действительно хотите снять лайнер?";
        ask.type = mtConfirmation;
        ask.buttons = mbYesNo;
        if (Dialogs().MessageDialog(ask) != mrYes)
            return;
        m.Liner = "";
    } else {
        // The chooser gets the player itself. The editor's channels are set aside, the earlier
        // callbacks return, and suspended_ keeps the timer from pumping the player meanwhile.
        // Afterwards the steps are undone in the opposite sense, and the chooser's channels are
        // flushed before the editor's come back.
        SBStopClick();
        suspended_ = true;
        TChannelList aside;
        player_.TakeChannels(aside);
        RestoreFunctions();
        const std::string chosen = ShowLinerChooser(&player_, settings_.LinersFolder);
        player_.StopAllAndFlush();
        player_.AppendChannels(aside);
        ConfigurePlayer();
        suspended_ = false;
        if (!chosen.empty()) {
            m.Liner = chosen.substr(0, 128);
            const TTransitionTrack& track = Model.Tracks[size_t(i)];
            // 0 means no place yet. The left edge of the view is used when it falls between the
            // sound's start and the mix point: an edge at 12 with SoundStart 10 gives 2 s.
            // Otherwise the liner begins where the fade-in ends.
            if (m.LinerTime == 0) {
                m.LinerTime = View.Start > track.At.SoundStart && View.Start < track.At.MixOutAt
                                  ? float(View.Start - track.At.SoundStart)
                                  : m.Start + m.FadeIn;
            }
            m.LinerMute = settings_.MuffleLiner;
        }
    }
    CheckLinerFile(i);
    ChangedMix();
}

// Asks for the muffle level; cancelling leaves everything as it was. With asDefault the value also
// becomes the default for its kind, voice track or liner, and is passed on for storing if a
// handler is set.
void TFr_3Tracker::OnMuffleClick(int i)
{
    TMixParams& m = Model.Mix(i);
    int value = m.LinerMute;
    bool asDefault = false;
    if (!ShowMuffleDialog(value, asDefault))
        return;
    m.LinerMute = value;
    if (asDefault) {
        const bool voice = Model.Tracks[size_t(i)].Item.Kind == etVoiceTrack;
        (voice ? settings_.MuffleVoice : settings_.MuffleLiner) = value;
        if (settings_.StoreMuffleDefault)
            settings_.StoreMuffleDefault(voice, value);
    }
    SpeedButtonsShow(i);
    SBStopClick();
    ChangedMix();
}

// Sends the gain straight to the channel. It does not move any times, so positions and strips need
// no update.
void TFr_3Tracker::SetAmplification(int i, double db)
{
    Model.Mix(i).Amplification = float(db);
    player_.SetChannelGainDb(Model.Tracks[size_t(i)].Item.ChannelId, float(db));
    RepaintAll();
}

// Enables the buttons that act at the current position only where this makes sense for the track.
// With Origin 10 and End 40 the intro, outro and start buttons work from 10 up to but not
// including 40.
void TFr_3Tracker::CheckInOut()
{
    for (int i = 0; i < Model.Count(); ++i) {
        const TTrackTimes& at = Model.Tracks[size_t(i)].At;
        TTrackUi& ui = *tracks_[size_t(i)];
        const bool inFile = at.Origin <= CurrentPosition && CurrentPosition < at.End;
        ui.In->setEnabled(inFile);
        ui.Out->setEnabled(inFile);
        ui.Start->setEnabled(inFile);
        ui.MixPoint->setEnabled(at.SoundStart <= CurrentPosition && CurrentPosition < at.End);
        ui.ToThis->setEnabled(CurrentPosition < at.MixOutAt);
    }
}

// --- The mouse ---

int TFr_3Tracker::HitTest(int i, int x, int y, bool lane) const
{
    const auto near = [x, y](QPoint p) {
        return std::abs(p.x() - x) <= 3 && std::abs(p.y() - y) <= 3;
    };
    const auto nearX = [x](int px) { return std::abs(px - x) <= 3; };
    int code = thEmpty;
    if (MemoryPoint >= 0 && nearX(View.XOf(MemoryPoint)))
        code = thMemory;
    if (nearX(View.XOf(CurrentPosition)))
        code = thCursor;
    const TTransitionTrack& track = Model.Tracks[size_t(i)];
    const TTrackUi& ui = *tracks_[size_t(i)];
    if (lane) {
        if (x >= View.XOf(track.At.LinerStart) &&
            x <= View.XOf(track.At.LinerStart + track.LinerLength))
            code = thLiner;
        return code;
    }
    if (ui.HasEnvelope) {
        // The numbers 0 to 5 are both envelope indexes and result codes. The last match wins:
        // where fade-out points lie on top of each other, 3, the mix point, is taken before 4 and
        // 5.
        for (int k : {0, 1, 2, 5, 4, 3})
            if (near(ui.Envelope[size_t(k)]))
                code = k;
    }
    if (ui.HasMuffle && x > ui.MuffleLine[0].x() - 3 && x < ui.MuffleLine[1].x() + 3 &&
        near(QPoint(x, ui.MuffleLine[0].y())))
        code = thMuffle;
    if (ShowIntroOutro && track.Item.Kind == etMusic) {
        if (near(ui.IntroOutro[0]))
            code = thIntro;
        if (near(ui.IntroOutro[1]))
            code = thOutro;
    }
    // The body is the last resort, and only from the second track on.
    if (code == thEmpty && i >= 1 && View.XOf(track.At.Origin) <= x && x <= View.XOf(track.At.End))
        code = thBody;
    return code;
}

// Without a button held it finds the handle under the mouse and sets the cursor shape; during a
// drag it applies the movement. A dragMode_ of -1 means no drag.
void TFr_3Tracker::MouseMove(int i, int x, int y, bool lane, bool ctrl)
{
    if (i < 0 || i >= Model.Count())
        return;
    lastX_ = mouseX_;
    mouseX_ = x;
    mouseY_ = y;
    if (!lane)
        ctrl_ = ctrl;
    if (dragMode_ < 0) {
        hoverTrack_ = i;
        hoverCode_ = HitTest(i, x, y, lane);
        QWidget* target = lane ? tracks_[size_t(i)]->Lane : tracks_[size_t(i)]->Picture;
        Qt::CursorShape shape = Qt::SizeHorCursor;
        switch (hoverCode_) {
            case thStartVolume:
            case thEndVolume:
                shape = Qt::SizeAllCursor;
                break;
            case thLiner:
            case thBody:
                shape = Qt::PointingHandCursor;
                break;
            case thMuffle:
                shape = Qt::SizeVerCursor;
                break;
            case thEmpty:
                shape = Qt::ArrowCursor;
                break;
            default:
                break;
        }
        target->setCursor(shape);
        return;
    }
    // A drag stays with the track it began on, and levels are measured against its waveform, even
    // when the event comes from the lane.
    const int u = hoverTrack_;
    const int h = tracks_[size_t(u)]->Picture->height();
    const double f = Model.FileTime(u, View.TimeOfX(x));
    // Pixels since the last event, turned into seconds: at a scale of 50 pixels per second, going
    // from 200 to 210 gives 0.2.
    const double dx = (x - lastX_) / View.Scale;
    switch (dragMode_) {
        case thEmpty:
            // Subtracted, so the picture follows the hand: pulling right shows earlier times.
            View.Start -= dx;
            View.SetMaxTime();
            break;
        case thMemory:
            MemoryPoint = View.TimeOfX(x);
            break;
        case thCursor:
            // Stopping sets the position back to the cursor, so it has to come before the new
            // position is stored.
            if (playState_ != 0)
                SBStopClick();
            PlayCursor = CurrentPosition = View.TimeOfX(x);
            break;
        default: {
            const bool lower = dragMode_ == thMuffle;
            Model.Drag(u, dragMode_, f, WhereY(h, y, lower), dx, ctrl_, MoveOnlyTrack);
            // The channels follow while the handle is still moving.
            Synhro();
            if (dragMode_ == thMuffle)
                SpeedButtonsShow(u);
            break;
        }
    }
    RepaintAll();
}

// Takes up the handle found by the last mouse move without testing again. Both x values start
// here, so the first drag step is measured from the press.
void TFr_3Tracker::MouseDown(int i, int x, int, bool, bool right)
{
    dragMode_ = hoverCode_;
    hoverTrack_ = i;
    mouseX_ = lastX_ = x;
    // The right button sets the position, and moves playback there if it is running. It never
    // begins a drag.
    if (right) {
        PlayCursor = View.TimeOfX(x);
        if (playState_ == 1)
            RunPlay(PlayCursor);
        else
            CurrentPosition = PlayCursor;
        dragMode_ = -1;
        return;
    }
    // A click on a handle stops playback; empty space and the intro and outro marks do not.
    if (dragMode_ != thEmpty && dragMode_ != thIntro && dragMode_ != thOutro && playState_ != 0)
        SBStopClick();
}

// Ends a drag. The view's limits are renewed because moving a track can change the total length.
void TFr_3Tracker::MouseUp()
{
    if (dragMode_ < 0)
        return;
    dragMode_ = -1;
    Model.EndDrag();
    View.SetMaxTime();
    Synhro();
    RepaintAll();
}

int TFr_3Tracker::PictureHeight(int i) const
{
    return tracks_[size_t(i)]->Picture->height();
}

void TFr_3Tracker::MouseDoubleClick(int x)
{
    View.Smooth = false;
    CurrentPosition = View.TimeOfX(x);
    RunPlay(CurrentPosition);
}

// Centres the view on the clicked time and goes there.
void TFr_3Tracker::OverviewClick(int x)
{
    // With width 800, Span 400 and Beginning -10, x = 200 gives 200 / 2 - 10 = 90 s; a view of 60
    // s then begins at 60.
    const double t = Model.Span < 0.1 || overview_->width() == 0
                         ? x
                         : x / (overview_->width() / Model.Span) + Model.Beginning;
    double start = t - (View.EndTime - View.Start) / 2;
    // Start and scale are tried on copies, so the view stays as it is when the new place is
    // refused.
    double scale = View.Scale;
    if (View.CanSetNewMinTime(start, scale)) {
        View.Start = start;
        View.Scale = scale;
    }
    View.SetMaxTime();
    if (playState_ == 1)
        RunPlay(t);
    else
        PlayCursor = CurrentPosition = t;
    RepaintAll();
}

// --- Keys and the timer ---

void TFr_3Tracker::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Only with three tracks is there a middle one for the moving mode to act on.
            if (ctrl && Model.Count() == 3)
                OnSBTabClick();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            PressEnter();
            return;
        // Handled here so that Escape stops playback; QDialog would close the window.
        case Qt::Key_Escape:
        case Qt::Key_S:
            SBStopClick();
            return;
        case Qt::Key_Space:
            PressSpace();
            return;
        case Qt::Key_1:
        case Qt::Key_V:
        case Qt::Key_End:
            View.ShowPreset(1);
            break;
        case Qt::Key_2:
        case Qt::Key_B:
            View.ShowPreset(2);
            break;
        case Qt::Key_3:
        case Qt::Key_N:
        case Qt::Key_PageDown:
            View.ShowPreset(12);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Period:
            // Plus counts only on the keypad, while the full stop works anywhere.
            if (event->key() == Qt::Key_Period || keypad)
                View.ShowPreset(0);
            break;
        case Qt::Key_Up:
            View.Zoom(1.25, overview_->width() / 2);
            break;
        case Qt::Key_Down:
            View.Zoom(1 / 1.25, overview_->width() / 2);
            break;
        case Qt::Key_F:
            RunPlay(View.Start);
            break;
        case Qt::Key_I:
        case Qt::Key_O:
            ToggleIntroOutro();
            break;
        case Qt::Key_M:
            MemoryPoint = CurrentPosition;
            break;
        case Qt::Key_Comma:
            if (MemoryPoint >= 0)
                RunPlay(MemoryPoint);
            break;
        case Qt::Key_X:
            if (ctrl && BtnGetNext->isEnabled())
                BtnGetNextClick();
            break;
        case Qt::Key_ScrollLock:
            FollowPlay = !FollowPlay;
            break;
        default:
            QDialog::keyPressEvent(event);
            return;
    }
    RepaintAll();
}

// The editor's heartbeat: renders a little, pumps the player, then brings position, button and
// level meter up to date.
void TFr_3Tracker::TimerViewTimer()
{
    if (suspended_ || !render_)
        return;
    render_->Step();
    player_.Pump();
    // Run fitted the view before the dialog was shown, when the widgets did not have their final
    // width, so it is done again on the first tick.
    if (firstTick_) {
        firstTick_ = false;
        FitView();
        View.SetDefaultView();
    }
    // Read after Pump, which may have ended playback through OnStopChannel. While no channel is
    // sounding the rest of the tick is skipped and the position stays.
    if (playState_ == 1) {
        const int id = player_.PlayingChannelId();
        if (id <= 0)
            return;
        const double position = player_.GetPosition(id);
        const int current = std::max(WhoIsI(id, false), 0);
        // The channel reports time within its file; adding the track's origin gives common time:
        // origin 35 and position 4 make 39.
        CurrentPosition = Model.Tracks[size_t(current)].At.Origin + position;
    }
    SBPlay->setText(playState_ == 1 ? "❚❚" : "▶");
    SBPlay->setToolTip(playState_ == 1 ? pauseHint_ : playHint_);
    // wasPlaying_ grants one more pass after playback ends, so the cursor is also drawn at its
    // resting place.
    if (playState_ == 1 || wasPlaying_) {
        if (playState_ == 0)
            CurrentPosition = PlayCursor;
        View.Follow(CurrentPosition, FollowPlay && playState_ == 1);
        CheckInOut();
        RepaintAll();
    }
    wasPlaying_ = playState_ == 1;
    if (playState_ == 1)
        led_->SetLevels(player_.LevelRight(), player_.LevelLeft());
    else
        led_->SetLevels(-96, -96);
}

// --- Drawing ---

void TFr_3Tracker::DrawTrack(int i, QPainter& p, int w, int h)
{
    if (i >= Model.Count())
        return;
    const TTransitionTrack& track = Model.Tracks[size_t(i)];
    TTrackUi& ui = *tracks_[size_t(i)];
    const TMixParams& m = track.Item.Mix;
    // The visible seconds are rendered first while less than two minutes show.
    const TRenderData* data = ui.RenderId > 0 ? render_->GetRenderData(ui.RenderId) : nullptr;
    // The visible stretch in file time: a view from 100 to 130 over a track with origin 80 asks
    // for 20 to 50.
    const double t0 = std::max(View.TimeOfX(0) - track.At.Origin, 0.0);
    const double t1 = View.TimeOfX(w) - track.At.Origin;
    if (ui.RenderId > 0 && t0 <= m.Length && t1 >= 0 && t1 - t0 < 120)
        render_->RenderRange(ui.RenderId, int(t0), int(t1));
    // The last value turns decibels into a factor: 20 dB gives 10, 0 dB gives 1.
    const TTrackWave wave{data,
                          View.Start,
                          View.Scale,
                          track.At.Origin,
                          track.At.End,
                          m.Length,
                          std::pow(10.0, m.Amplification / 20.0)};
    // The kept picture, scrolled or drawn anew as the view asks; the marks go over it.
    if (!wave.SameShape(ui.Shown))
        ui.Wave.Invalidate();
    ui.Shown = wave;
    p.drawImage(0, 0,
                ui.Wave.Paint(View.Start, View.Scale, w, h, [&wave](QImage& image, int x0, int x1) {
                    DrawTrackWave(image, x0, x1, wave);
                }));
    if (MemoryPoint >= 0) {
        p.setPen(kPurple);
        p.drawLine(View.XOf(MemoryPoint), 0, View.XOf(MemoryPoint), h);
    }
    ui.HasEnvelope = ui.RenderId > 0;
    if (ui.HasEnvelope) {
        ui.Envelope = {QPoint(View.XOf(track.At.SoundStart), PosY(h, 0, false)),
                       QPoint(View.XOf(track.At.SoundStart), PosY(h, m.StartVolume, false)),
                       QPoint(View.XOf(track.At.FadeInEnd), PosY(h, 100, false)),
                       QPoint(View.XOf(track.At.MixOutAt), PosY(h, 100, false)),
                       QPoint(View.XOf(track.At.FadeOutEnd), PosY(h, m.EndVolume, false)),
                       QPoint(View.XOf(track.At.FadeOutEnd), PosY(h, 0, false))};
        p.setPen(QPen(Qt::red, 1));
        p.setBrush(Qt::red);
        p.drawPolyline(ui.Envelope.data(), 6);
        for (const QPoint& pt : ui.Envelope)
            p.drawEllipse(pt, 3, 3);
        // While an envelope point is dragged, a vertical guide drops to the middle line, from
        // point 2 for the fade-in side and from point 3 for the fade-out side.
        if (dragMode_ >= 0 && dragMode_ <= thFadeOutEnd && hoverTrack_ == i) {
            const QPoint& guide = ui.Envelope[dragMode_ <= thFadeInEnd ? 2 : 3];
            p.drawLine(guide, QPoint(guide.x(), PosY(h, 0, false)));
        }
    }
    if (ShowIntroOutro && track.Item.Kind == etMusic) {
        const int y = PosY(h, 0, false) + 1;
        ui.IntroOutro = {QPoint(View.XOf(track.At.IntroEnd), y),
                         QPoint(View.XOf(track.At.OutroStart), y)};
        p.setPen(QPen(kSkyBlue, 3));
        p.setBrush(kSkyBlue);
        p.drawLine(ui.IntroOutro[0], ui.IntroOutro[1]);
        p.drawEllipse(ui.IntroOutro[0], 3, 3);
        p.drawEllipse(ui.IntroOutro[1], 3, 3);
    }
    ui.HasMuffle = TrackTakesMuffle(track.Item);
    if (ui.HasMuffle) {
        const bool voice = track.Item.Kind == etVoiceTrack;
        // A voice track muffles from its sound start to the mix point and lets go by the end of
        // the fade-out. A liner does so over its own length, letting go in the last half second:
        // start 20 and length 4 give corners at 23.5 and 24.
        const double a = voice ? track.At.SoundStart : track.At.LinerStart;
        const double b = voice ? track.At.MixOutAt : track.At.LinerStart + track.LinerLength - 0.5;
        const double c = voice ? track.At.FadeOutEnd : track.At.LinerStart + track.LinerLength;
        // The line shows the level that is taken away: LinerMute 30 is drawn at 70% below the
        // middle.
        const int level = PosY(h, 100 - m.LinerMute, true);
        const QPoint q[4] = {QPoint(View.XOf(a), PosY(h, 100, true)), QPoint(View.XOf(a), level),
                             QPoint(View.XOf(b), level), QPoint(View.XOf(c), PosY(h, 100, true))};
        ui.MuffleLine = {q[1], q[2]};
        p.setPen(Qt::white);
        p.setBrush(Qt::white);
        p.drawPolyline(q, 4);
        for (int k = 1; k < 4; ++k)
            p.drawEllipse(q[k], 3, 3);
    }
    // The position line.
    p.setPen(Qt::yellow);
    // When stopped, the line marks where playback will return to; otherwise it marks the running
    // or paused position.
    const int px = View.XOf(playState_ != 0 ? CurrentPosition : PlayCursor);
    p.drawLine(px, 0, px, h);
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(ui.TitleColor);
    p.drawText(QRect(0, 4, w - 2, 20), Qt::AlignRight | Qt::AlignTop, ui.Title);
}

// Draws the liner as a block with its waveform and name.
void TFr_3Tracker::DrawLane(int i, QPainter& p, int w, int h)
{
    if (i >= Model.Count())
        return;
    const TTransitionTrack& track = Model.Tracks[size_t(i)];
    const TTrackUi& ui = *tracks_[size_t(i)];
    p.fillRect(0, 0, w, h, kPanel);
    const int x1 = View.XOf(track.At.LinerStart),
              x2 = View.XOf(track.At.LinerStart + track.LinerLength);
    p.fillRect(QRect(QPoint(x1, 1), QPoint(x2, h - 2)), kBody);
    const TRenderData* data =
        ui.LinerRenderId > 0 ? render_->GetRenderData(ui.LinerRenderId) : nullptr;
    if (data && x2 > 0 && x1 < w) {
        // Columns are computed from the first visible pixel on, so a liner that begins left of the
        // screen starts part way into its data, and the index below is x - from.
        const int from = std::max(x1, 0);
        std::vector<TLevelPoint> columns;
        TZMRender::FindLevelPoints(w - from, data, View.TimeOfX(from) - track.At.LinerStart,
                                   1 / View.Scale, columns);
        // Fits the 16-bit range into the lane: with h = 32 a peak of 32767 reaches 14 pixels above
        // the centre at 15.
        const double scale = double(h - 2) / 65536;
        const int centre = (h - 2) / 2;
        p.setPen(kNavy);
        for (int x = from; x < w && x <= x2; ++x) {
            const TLevelPoint& c = columns[size_t(x - from)];
            p.drawLine(x, centre - int(c.Max * scale), x, centre - int(c.Min * scale));
        }
    }
    p.setPen(Qt::black);
    p.drawText(QRect(x1 + 2, 0, std::max(x2 - x1, 0), h), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromStdString(track.Item.Mix.Liner.str()));
}

// Draws a mark for each visible second and a label at every step.
void TFr_3Tracker::DrawRuler(QPainter& p, int w, int h)
{
    p.fillRect(0, 0, w, h, palette().window());
    QFont small = p.font();
    small.setPointSize(6);
    p.setFont(small);
    p.setPen(Qt::black);
    const int labelWidth =
        p.fontMetrics().horizontalAdvance(QString::fromStdString(DurationToText(3, 0))) + 6;
    int step = 60;
    // Takes the smallest step whose width exceeds a label: at 8 pixels per second and a label of
    // 30, 1 gives 8 and 5 gives 40, so 5 is used. If none fits, it stays at 60.
    for (int d : {1, 5, 10, 20, 30})
        if (d * View.Scale > labelWidth) {
            step = d;
            break;
        }
    for (int s = int(View.Start + 1); s <= int(View.EndTime); ++s) {
        const int x = View.XOf(s);
        if (x <= 0 || x >= w)
            continue;
        const bool labelled = s % step == 0;
        p.drawLine(x, h, x, h - (labelled ? 7 : 5));
        if (labelled)
            p.drawText(x + 2, h - 8,
                       QString::fromStdString(DurationToText(3, std::abs(double(s)))));
    }
}

// Draws the whole span at the width of the widget: an outline for each file, a filled bar for the
// part that sounds, and brackets around the visible stretch.
void TFr_3Tracker::DrawOverview(QPainter& p, int w, int h)
{
    p.fillRect(0, 0, w, h, palette().window());
    // A span near zero would make the scale below meaningless or infinite.
    if (Model.Tracks.empty() || Model.Span < 0.1)
        return;
    const double scale = w / Model.Span;
    const auto x = [&](double t) { return int((t - Model.Beginning) * scale); };
    const int a = Model.Count();
    for (int i = 0; i < a; ++i) {
        const TTrackTimes& at = Model.Tracks[size_t(i)].At;
        // Shares the height among the tracks: with h = 24 and three tracks the rows are 3 to 7, 9
        // to 14 and 16 to 21.
        const int top = (h - 4) * i / a + 3, bottom = (h - 4) * (i + 1) / a + 1;
        p.setPen(Qt::blue);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(x(at.Origin), top), QPoint(x(at.End), bottom)));
        p.fillRect(QRect(QPoint(x(at.SoundStart), top + 1), QPoint(x(at.FadeOutEnd), bottom - 1)),
                   Qt::blue);
    }
    p.setPen(QPen(Qt::black, 2));
    const int x1 = x(View.Start), x2 = x(View.EndTime);
    p.drawPolyline(QPolygon({QPoint(x1, 3), QPoint(x1, 1), QPoint(x2, 1), QPoint(x2, 3)}));
    p.drawPolyline(
        QPolygon({QPoint(x1, h - 4), QPoint(x1, h - 2), QPoint(x2, h - 2), QPoint(x2, h - 4)}));
}

// --- Entry ---

bool ShowMixEditor(TZMPlayer& player, std::vector<TMediaFileRec>& items, TNextItemCallback callback,
                   const TTransitionSettings& settings)
{
    if (editorOpen || items.empty())
        return false;
    editorOpen = true;
    bool saved = false;
    {
        TFr_3Tracker form(player, settings, QApplication::activeWindow());
        form.NextItem = std::move(callback);
        form.Run(items);
        const TModalResult result = Dialogs().RunModal(form);
        form.SavePlace();
        if (result == mrOk) {
            form.Model.CopyBack(items);
            saved = true;
        }
    }
    editorOpen = false;
    return saved;
}

bool MixEditorOpen()
{
    return editorOpen;
}

// Builds the settings for a program that keeps its muffle defaults in two integers. The stored
// handler refers to these integers, so they must outlive the settings and every copy of them; the
// section name is copied.
TTransitionSettings ProgramTransitionSettings(const std::string& linersFolder, int& muffleLiner,
                                              int& muffleVoice, const std::string& iniSection)
{
    TTransitionSettings settings;
    settings.LinersFolder = linersFolder;
    settings.MuffleLiner = muffleLiner;
    settings.MuffleVoice = muffleVoice;
    // A new default goes to the program's variable and to the station ini at once, under the key
    // that matches the kind.
    settings.StoreMuffleDefault = [&muffleLiner, &muffleVoice, iniSection](bool voice, int value) {
        (voice ? muffleVoice : muffleLiner) = value;
        OpenStationIni();
        ZMIni.StationIni->WriteInteger(iniSection, voice ? "MuffleVoice" : "MuffleLiner", value);
        CloseStationIni();
    };
    return settings;
}
