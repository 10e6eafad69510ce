/*
 * Edits the fades and mix points of one media file on its waveform while it plays. Edits, dragged
 * points and keys change Model; Synhro then passes the values to the two player channels, and
 * ShowValues puts them back into the edits with filling_ raised so that this does not count as
 * typing. TimerTick drives rendering, playback, the delayed gain and the level analysis. The view
 * is viewStart_ in seconds and pps_ in pixels per second, with KeepViewInRange limiting it.
 * SaveClick closes with mrOk, and the changed values stay in Model.
 */
#include "office/mixing/FSetMixWave.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "office/mixing/DefaultMix.h"
#include "office/mixing/FSetMixEditor.h"
#include "office/mixing/SetMix.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StoredValue.h"
#include "platform/ui/WindowPlace.h"
#include "shared/Engine.h"
#include "shared/LedMetter.h"
#include "shared/ZMLanguage.h"
#include "shared/audio/FAutoGlean.h"
#include "shared/audio/MixShapes.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/audio/ZMRender.h"
#include "shared/editors/PaintBox.h"
#include "shared/station/FRMessage.h"

namespace {

// The level group and the texts of its mode button, which the question about the level
// defaults names as shown.
constexpr const char* LevelCaption = "Громкость файла";
constexpr const char* PeakCaption = "Peak";
constexpr const char* RmsCaption = "RMS";

// An edit for seconds. Three decimals resolve a millisecond; the intro and outro edits ask for
// one.
QDoubleSpinBox* TimeEdit(QWidget* parent, int decimals = 3)
{
    auto* edit = new QDoubleSpinBox(parent);
    edit->setRange(0, 100000);
    edit->setDecimals(decimals);
    edit->setSingleStep(0.05);
    return edit;
}

// A volume in percent of full level.
QSpinBox* VolumeEdit(QWidget* parent)
{
    auto* edit = new QSpinBox(parent);
    edit->setRange(0, 100);
    return edit;
}

// An edit that already shows the value keeps its text: what the user is typing ("2." on the
// way to "2.5") is not rewritten under the cursor. A value finer than the edit's decimals, or
// beyond its range, is shown as such and given back whole while the user leaves the edit alone.
void ShowValue(QDoubleSpinBox* edit, double value)
{
    // The threshold is half of the last shown decimal: 0.0005 with three decimals, 0.05 with one.
    // A smaller difference would not change the shown text.
    if (std::abs(StoredNumber(*edit) - value) >= std::pow(10.0, -edit->decimals()) / 2)
        ShowStoredNumber(*edit, value);
}

void ShowValue(QSpinBox* edit, int value)
{
    if (StoredNumber(*edit) != value)
        ShowStoredNumber(*edit, value);
}

}  // namespace

// The order matters: the model and stored settings come first because the widgets read them, then
// the widgets, the renderer, the player channels with their callbacks, and the starting view. The
// timer starts last, when what a tick uses is in place.
TFSetMixWave::TFSetMixWave(const TMediaFileRec& item, TZMPlayer& player, bool autoMixPanel,
                           QWidget* parent)
    : QDialog(parent), player_(player)
{
    setObjectName("FSetMix");
    setWindowTitle("Настройка фейдов");
    setMinimumSize(900, 500);
    Model.Open(item);
    // read_ keeps the settings as loaded while settings_ takes the user's changes, and saving
    // hands both states to the writer. levelsRead_ and levels_ are paired in the same way, and
    // their targets belong to the kind of the opened file.
    read_ = settings_ = ReadFadeEditSettings();
    levelsRead_ = levels_ = ReadFadeLevelTargets(Model.item.Kind);
    repeat_.On = settings_.RepeatMode;
    rmsMode_ = levels_.RmsMode;
    auto* root = new QVBoxLayout(this);

    wave_ = new TPaintBox(this);
    wave_->setMinimumHeight(200);
    wave_->Paint = [this](QPainter& p, int w, int h) { Draw(p, w, h); };
    wave_->Down = [this](QMouseEvent* e) {
        MouseDown(int(e->position().x()), int(e->position().y()));
    };
    wave_->Move = [this](QMouseEvent* e) {
        MouseMove(int(e->position().x()), int(e->position().y()),
                  (e->modifiers() & Qt::ControlModifier) != 0);
    };
    wave_->Up = [this](QMouseEvent*) { MouseUp(); };
    // Moves the start of play to the clicked time, not before the file's start point. During
    // playback only that point is set here; otherwise play begins from it.
    wave_->Double = [this](QMouseEvent* e) {
        Model.PlayFrom = std::clamp(TimeOfX(int(e->position().x())), double(Model.item.Mix.Start),
                                    Model.Length());
        if (playState_ != 2)
            RunPlay(Model.PlayFrom);
    };
    wave_->Wheel = [this](QWheelEvent* e) {
        // One wheel step in and one out cancel each other, and the time under the pointer stays
        // where it is.
        Zoom(e->angleDelta().y() > 0 ? 1.25 : 1 / 1.25, int(e->position().x()));
    };
    auto* waveRow = new QHBoxLayout;
    waveRow->setSpacing(0);
    waveRow->addWidget(wave_, 1);
    root->addLayout(waveRow, 1);
    overview_ = new TPaintBox(this);
    overview_->setFixedHeight(16);
    overview_->setCursor(Qt::PointingHandCursor);
    overview_->Paint = [this](QPainter& p, int w, int h) { DrawOverview(p, w, h); };
    overview_->Down = [this](QMouseEvent* e) {
        const double m = Model.LeadIn();
        // The strip shows the file without the lead-in at either end. With no lead-in, a 100 s
        // file and a strip 900 px wide, a click at x 450 means 50 s, and the view is then centred
        // on that time.
        const double span = Model.Length() - 2 * m;
        const double t = m + e->position().x() * span / std::max(overview_->width(), 1);
        viewStart_ = std::max(t - WaveWidth() / pps_ / 2, m);
        KeepViewInRange();
        position_ = Model.PlayFrom = std::clamp(t, 0.0, Model.Length());
        player_.SeekSeconds(repeat_.PlayId, position_);
        wave_->update();
        overview_->update();
    };
    root->addWidget(overview_);
    // The level scale left of the waveform; a click on it acts as one on the overview.
    scale_ = new TPaintBox(this);
    scale_->setFixedWidth(30);
    scale_->setCursor(Qt::PointingHandCursor);
    scale_->Paint = [this](QPainter& p, int w, int h) { DrawScale(p, w, h); };
    // Takes over the handler as it is now, so overview_->Down has to be set before this line.
    scale_->Down = overview_->Down;
    waveRow->insertWidget(0, scale_);

    // Transport, time labels and the level meter.
    auto* play = new QHBoxLayout;
    PanPlay = new QWidget(this);
    auto* transport = new QHBoxLayout(PanPlay);
    transport->setContentsMargins(0, 0, 0, 0);
    play->addWidget(PanPlay);
    // Buttons take no focus, so the keyboard stays with the waveform or an edit. A focused button
    // would use the space bar to press itself instead of letting it start or stop play.
    const auto rowButton = [this](QBoxLayout* row, const QString& caption, const QString& hint,
                                  auto action) {
        auto* b = new QPushButton(caption, this);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        row->addWidget(b);
        return b;
    };
    const auto playButton = [&](const QString& caption, const QString& hint, auto action) {
        return rowButton(transport, caption, hint, action);
    };
    const auto button = [&](const QString& caption, const QString& hint, auto action) {
        return rowButton(play, caption, hint, action);
    };
    // Hints built in English, in the language file's words where it gives them.
    const auto hint = [](const char* key, const char* builtIn) {
        return QString::fromStdString(LanguageText("FSetMix", key, builtIn));
    };
    // The button pauses a running play, whereas the space bar stops it.
    playButton("▶ / ❚❚", hint("SBPlay.Hint", "Play (Space)"),
               [this] { playState_ == 2 ? PauseClick() : PlayClick(); });
    playButton("■", "Стоп (S)", [this] { StopClick(); });
    playButton("F", "Начать сначала (F)", [this] { RunPlay(Model.item.Mix.Start); });
    playButton("R", "Начать с выступа (R)",
               [this] { RunPlay(Model.item.Mix.Start + Model.item.Mix.MixIn); });
    playButton("M", hint("SBM.Hint", "Memory point (M)"), [this] {
        Model.MemoryPoint = position_;
        wave_->update();
    });
    // A negative memory point means that none has been set.
    playButton(".", hint("SBMPlay.Hint", "Play Point (.)"), [this] {
        if (Model.MemoryPoint >= 0)
            RunPlay(Model.MemoryPoint);
    });
    button("V", "Показать входной фейд (V)", [this] { ShowFade(false); });
    button("B", "Показать выходной фейд (B)", [this] { ShowFade(true); });
    button("+", "Приблизить (+)", [this] { Zoom(1.25, WaveWidth() / 2); });
    button("-", "Отдалить (-)", [this] { Zoom(1 / 1.25, WaveWidth() / 2); });
    BtnRepeat = button("↻", "Включить/Выключить воспроизведение в цикле",
                       [this] { SetRepeat(!repeat_.On); });
    BtnScroll = button("⇥", "Прокрутка за позицией (Scroll Lock)",
                       [this] { SetScrollMode(!settings_.ScrollMode); });
    BtnRender = button("Рендер", "Обычный режим / Если менее 6 минут / Полностью всегда", [this] {
        // Counts from the next opening: what is queued now stays.
        settings_.RenderMode = NextRenderMode(settings_.RenderMode);
        ShowRenderMode();
    });
    for (QPushButton* b : {BtnRepeat, BtnScroll})
        b->setCheckable(true);
    LabLength = new QLabel(this);
    LabPlayed = new QLabel(this);
    LabLeft = new QLabel(this);
    root->addLayout(play);
    auto* status = new QHBoxLayout;
    status->addWidget(LabLength);
    status->addWidget(LabPlayed);
    status->addWidget(LabLeft);
    // Shown while seconds of the file are being rendered.
    LabRender = new QLabel("R", this);
    LabRender->setStyleSheet("color: white; background: green; font-weight: bold");
    LabRender->hide();
    status->addWidget(LabRender);
    led_ = new TLedMetter(this);
    led_->setMinimumWidth(200);
    status->addWidget(led_, 1);
    root->addLayout(status);

    PanPoints = new QWidget(this);
    auto* points = new QHBoxLayout(PanPoints);
    points->setContentsMargins(0, 0, 0, 0);
    // Passes the letter of the matching key to SetPoint, so button and key take the same path.
    const auto point = [this, points](const QString& caption, const QString& hint, char key) {
        auto* b = new QPushButton(caption, PanPoints);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, key] { SetPoint(key); });
        points->addWidget(b);
    };
    point("Начало (Q)", "Установить начало входного фейда (Q)", 'Q');
    point("Выступ (A)", "Установить выступ (A)", 'A');
    point("Intro (I)", "Установить начало вокала (I)", 'I');
    point("Outro (O)", "Установить конец вокала (O)", 'O');
    point("Лайнер (L)", "Установить позицию лайнера (L)", 'L');
    point("Микс (')", "Установить точку микса (')", '\'');
    // A point needs a position heard first.
    PanPoints->setEnabled(false);
    root->addWidget(PanPoints);

    // The values.
    auto* values = new QHBoxLayout;
    auto* start = new QGroupBox("Начало", this);
    auto* startForm = new QFormLayout(start);
    SEStart = TimeEdit(start);
    SEFadeIn = TimeEdit(start);
    SEStartVol = VolumeEdit(start);
    SEMixIn = TimeEdit(start);
    // The time is worked out when the link is clicked, not now, so it follows later changes of the
    // values.
    startForm->addRow(Link("Начало", [this] { return Model.item.Mix.Start; }), SEStart);
    // The fade length counts from the start point: a start of 2 s and a fade of 1.5 s lead to 3.5
    // s. The mix-in below is relative in the same way.
    startForm->addRow(
        Link("Длина", [this] { return Model.item.Mix.Start + Model.item.Mix.FadeIn; }), SEFadeIn);
    startForm->addRow("Громкость", SEStartVol);
    startForm->addRow(
        Link("Выступ", [this] { return Model.item.Mix.Start + Model.item.Mix.MixIn; }), SEMixIn);
    auto* more = new QGroupBox("Дополнительные параметры", this);
    auto* moreForm = new QFormLayout(more);
    SEIntro = TimeEdit(more, 1);
    SEOutro = TimeEdit(more, 1);
    SELiner = TimeEdit(more);
    moreForm->addRow(Link("Intro (I)", [this] { return Model.item.Mix.Intro; }), SEIntro);
    // The outro is kept as a distance from the end: 15 s in a 200 s file lies at 185 s.
    moreForm->addRow(Link("Outro (O)", [this] { return Model.Length() - Model.item.Mix.Outro; }),
                     SEOutro);
    moreForm->addRow(Link("Лайнер", [this] { return Model.item.Mix.LinerTime; }), SELiner);
    more->setVisible(MixTypeHasMoreValues(Model.item.Kind));
    SEIntro->setEnabled(MixTypeHasVocals(Model.item.Kind));
    SEOutro->setEnabled(MixTypeHasVocals(Model.item.Kind));
    SELiner->setEnabled(MixTypeHasVocals(Model.item.Kind));
    auto* end = new QGroupBox("Окончание", this);
    auto* endForm = new QFormLayout(end);
    SEMixOut = TimeEdit(end);
    SEFadeOut = TimeEdit(end);
    SEEndVol = VolumeEdit(end);
    endForm->addRow(Link("Микс", [this] { return Model.Length() - Model.item.Mix.MixOut; }),
                    SEMixOut);
    // The mix-out counts back from the end and the fade runs on from it: in a 200 s file, 10 s and
    // 4 s put the end of the fade at 194 s.
    endForm->addRow(
        Link("Длина",
             [this] { return Model.Length() - Model.item.Mix.MixOut + Model.item.Mix.FadeOut; }),
        SEFadeOut);
    endForm->addRow("Громкость", SEEndVol);
    auto* automix = new QGroupBox("Автомикс", this);
    auto* autoLayout = new QVBoxLayout(automix);
    CBShape = new QComboBox(automix);
    ShowShapes();
    BtnAuto = new QPushButton("Подбор фейдов (T)", automix);
    BtnAutoMix = new QPushButton(automix);
    BtnAutoMix->setToolTip("Автомикс включить-выключить (U)");
    BtnShapeEdit = new QPushButton("…", automix);
    BtnShapeEdit->setToolTip("Редактировать форму микса");
    auto* shapeRow = new QHBoxLayout;
    shapeRow->addWidget(CBShape, 1);
    shapeRow->addWidget(BtnShapeEdit);
    autoLayout->addLayout(shapeRow);
    autoLayout->addWidget(BtnAuto);
    autoLayout->addWidget(BtnAutoMix);
    automix->setVisible(autoMixPanel);
    auto* level = new QGroupBox(LevelCaption, this);
    auto* levelForm = new QFormLayout(level);
    BtnRms = new QPushButton(level);
    BtnRms->setToolTip("Режим расчета по макс. пику или по RMS");
    SETarget = new QDoubleSpinBox(level);
    SETarget->setMinimum(-36);
    SETarget->setDecimals(2);
    SBRmsBlock = new QSlider(Qt::Horizontal, level);
    // The slider counts in steps of RmsBlockStep and starts at 1, so it cannot give a block of
    // zero length.
    SBRmsBlock->setRange(1, MaxRmsBlock / RmsBlockStep);
    SBRmsBlock->setToolTip("Размер блока звука для расчета звучания (мс)");
    // Set before the slider's signal is connected: a stored block that is no whole number of steps
    // is not rounded in settings_ merely by opening the form.
    SBRmsBlock->setValue(settings_.RmsBlock / RmsBlockStep);
    LabRmsBlock = new QLabel(level);
    auto* measure = new QPushButton("Рассчитать усиление", level);
    measure->setToolTip("Рассчитать и установить усиление");
    SEAmplif = new QDoubleSpinBox(level);
    SEAmplif->setRange(-36, 36);
    SEAmplif->setDecimals(1);
    SEAmplif->setSingleStep(0.1);
    levelForm->addRow(BtnRms, SETarget);
    levelForm->addRow(SBRmsBlock, LabRmsBlock);
    levelForm->addRow(measure);
    BtnOriginal = new QPushButton(level);
    BtnOriginal->setToolTip("Вид отображения с учетом усиления или исходный звук");
    connect(BtnOriginal, &QPushButton::clicked, this,
            [this] { SetOriginalSound(!settings_.OriginalSound); });
    levelForm->addRow("Усиление (dB)", SEAmplif);
    levelForm->addRow(BtnOriginal);
    for (QWidget* group : std::initializer_list<QWidget*>{start, more, end, automix, level})
        values->addWidget(group, 1);
    root->addLayout(values);
    for (QPushButton* b : {BtnAuto, BtnAutoMix, BtnRms, BtnShapeEdit, BtnOriginal, measure}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }

    auto* buttons = new QHBoxLayout;
    BtnSave = new QPushButton("Сохранить настройки", this);
    BtnCancel = new QPushButton("Отмена", this);
    BtnSave->setAutoDefault(false);
    BtnCancel->setAutoDefault(false);
    buttons->addWidget(BtnSave, 3);
    buttons->addWidget(BtnCancel, 1);
    root->addLayout(buttons);

    for (QDoubleSpinBox* e :
         {SEStart, SEFadeIn, SEMixIn, SEIntro, SEOutro, SELiner, SEMixOut, SEFadeOut})
        connect(e, &QDoubleSpinBox::valueChanged, this, [this] { EditChanged(); });
    for (QSpinBox* e : {SEStartVol, SEEndVol})
        connect(e, &QSpinBox::valueChanged, this, [this] { EditChanged(); });
    // These edits would otherwise swallow the shortcut keys while focused; eventFilter passes such
    // keys on to keyPressEvent.
    for (QAbstractSpinBox* e : std::initializer_list<QAbstractSpinBox*>{
             SEStart, SEFadeIn, SEStartVol, SEMixIn, SEIntro, SEOutro, SELiner, SEMixOut, SEFadeOut,
             SEEndVol, SETarget, SEAmplif})
        e->installEventFilter(this);
    wave_->setFocusPolicy(Qt::StrongFocus);
    // A new value only sets the time at which it is due, and each further change pushes that time
    // back. Stepping quickly through values thus applies the last one, in
    // ApplyPendingAmplification.
    connect(SEAmplif, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!filling_)
            amplificationDue_ = TickCount64() + AmplificationDelay;
    });
    connect(BtnAuto, &QPushButton::clicked, this, [this] { AutoFades(); });
    connect(BtnAutoMix, &QPushButton::clicked, this, [this] { ToggleAutoMix(); });
    connect(BtnRms, &QPushButton::clicked, this, [this] { SetRmsMode(!rmsMode_); });
    // Targets are kept as whole hundredths of a dB, so -9.5 is stored as -950, in the field of the
    // mode that is on. Changes made by SetRmsMode itself are skipped through filling_.
    connect(SETarget, &QDoubleSpinBox::valueChanged, this, [this](double db) {
        if (filling_)
            return;
        (rmsMode_ ? levels_.RmsTarget : levels_.PeakTarget) = int(std::lround(db * 100));
    });
    connect(SBRmsBlock, &QSlider::valueChanged, this, [this](int position) {
        settings_.RmsBlock = position * RmsBlockStep;
        LabRmsBlock->setText(QString("%1 мс").arg(settings_.RmsBlock));
    });
    connect(BtnShapeEdit, &QPushButton::clicked, this, [this] { EditShape(); });
    // activated comes from a choice by the user and not from setCurrentText, so refilling the list
    // does not count as picking another shape.
    connect(CBShape, &QComboBox::activated, this, [this] { shapeChanged_ = true; });
    connect(measure, &QPushButton::clicked, this, [this] { MeasureLevel(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // The file: rendered where the fades are, played on two channels (play and spare).
    CreateRender();
    // Copied after CreateRender, which may have replaced the stored length by the one the renderer
    // found.
    TMediaFileRec channel = Model.item;
    if (player_.AddChannel(channel))
        repeat_.PlayId = channel.ChannelId;
    // Copied afresh, because the first AddChannel wrote its channel number into the record.
    channel = Model.item;
    if (player_.AddChannel(channel))
        repeat_.SpareId = channel.ChannelId;
    player_.OnCanStartChannel = [this](TMediaFileRec& e) {
        return repeat_.CanStart(e.ChannelId, playState_);
    };
    // The player may not close these channels by itself: both are used again on every repeat, and
    // the destructor removes them.
    player_.OnCanCloseChannel = [](TMediaFileRec&) { return false; };
    // StopClick sets the state to 0 before it stops the channels, so a stop event arriving as a
    // result ends at this check and does not call StopClick again.
    player_.OnStopChannel = [this](TMediaFileRec& e) {
        if (playState_ == 0)
            return;
        if (repeat_.On) {
            // The channel that ended waits at the start as the next spare.
            player_.StopChannel(e.ChannelId);
            player_.SeekSeconds(e.ChannelId, Model.item.Mix.Start);
        } else if (e.ChannelId == repeat_.PlayId) {
            StopClick();
        }
    };
    // When a channel starts, as the spare does on a repeat, the position jumps back. With
    // scrolling on, a view that lies beyond the new position is brought back to it.
    player_.OnStartChannel = [this](TMediaFileRec& e) {
        position_ = player_.GetPosition(e.ChannelId);
        if (settings_.ScrollMode && position_ < viewStart_) {
            viewStart_ = position_ + Model.LeadIn();
            KeepViewInRange();
        }
    };
    // The change of channel is only noted here; TimerTick moves the spare once Pump has returned,
    // not in the middle of the player's callback.
    player_.OnMixChannel = [this](TMediaFileRec& e) {
        if (repeat_.Mixed(e.ChannelId))
            moveSpare_ = true;
    };
    Synhro();
    const double length = Model.Length();
    const double m = Model.LeadIn();
    const QRect screen = this->screen()->availableGeometry();
    const TFadeEditPlace place =
        LimitFadeEditPlace(settings_.Place, screen.width(), screen.height());
    // Stored as the client's rectangle; its frame is put wholly on the screen.
    PlaceWindow(*this, FrameOfClient(QRect(place.Left, place.Top, place.Width, place.Height),
                                     WindowSystem().FrameMargins(*this)));
    led_->SetLedMode(uint8_t(settings_.Led));
    // Starts with about 30 s across 900 pixels, which is 30 pixels per second. A file of 10 s
    // without lead-in gets 90 so that it fills the width, and the scale does not go below 1.
    pps_ = std::max(1.0, 900 / (length > 29 ? 30.0 : length - 2 * m));
    viewStart_ = m;
    position_ = Model.PlayFrom;
    ShowValues();
    ShowAutoMix();
    ShowRenderMode();
    // These calls also set captions, limits and the checked state of the buttons, which have not
    // been matched to the stored settings until now.
    SetRmsMode(rmsMode_);
    SetScrollMode(settings_.ScrollMode);
    SetOriginalSound(settings_.OriginalSound);
    SetRepeat(repeat_.On);
    LabRmsBlock->setText(QString("%1 мс").arg(settings_.RmsBlock));
    timer_ = new QTimer(this);
    timer_->setInterval(TimerInterval);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    timer_->start();
    wave_->setFocus();
}

// The timer stops first, so no tick reaches the channels while they are taken down. An analysis
// still open has its progress window closed, since no later tick would do it.
TFSetMixWave::~TFSetMixWave()
{
    timer_->stop();
    if (analysis_.State != TFadeLevelAnalysis::lasNone)
        ShowProgress("", -1);
    player_.StopAll();
    // A channel that could not be added has no positive number and is skipped.
    for (int id : {repeat_.PlayId, repeat_.SpareId})
        if (id > 0)
            player_.RemoveChannel(id);
    // The editor's events go with it.
    player_.OnCanStartChannel = nullptr;
    player_.OnCanCloseChannel = nullptr;
    player_.OnStopChannel = nullptr;
    player_.OnStartChannel = nullptr;
    player_.OnMixChannel = nullptr;
}

// Opens the file for drawing and level analysis. When it has no stored length or cannot be opened,
// render_ stays null, which is why the other methods test render_, renderId_ or the returned data
// before use.
void TFSetMixWave::CreateRender()
{
    // Without a stored length there is nothing to play or draw.
    const bool playable = Model.item.Mix.Length > 0;
    PanPlay->setEnabled(playable);
    if (!playable)
        return;
    render_ = std::make_unique<TZMRender>(false);
    render_->Prescan = true;
    render_->SampleRate = player_.SampleRate();
    // Rendering runs in slices from TimerTick on the window's own thread, so the time one slice
    // may take has to stay small.
    render_->TimeBudget = 30;
    render_->OnSecond = [this](int, uint16_t second) { ReadXA(second); };
    render_->OnRangeDone = [this](int, uint16_t) { CompleteXA(); };
    renderId_ = render_->AddFile(Model.item.Path.str());
    if (renderId_ <= 0) {
        // A renderer without a file is dropped, so that RenderData gives null and no tick steps
        // it.
        render_.reset();
        return;
    }
    const int ms = render_->GetLengthMs(renderId_);
    // The length found in the file replaces the stored one: 185400 ms becomes 185.4 s. Points
    // counted from the end, such as the mix-out, are placed by this value.
    Model.item.Mix.Length = float(ms / 1000.0);
    // Queues the ranges that the render mode asks for. Seconds left out are fetched by
    // QueueVisible when they come into view.
    for (const auto& [from, to] : FadeRenderRanges(ms, Model.item.Mix.MixOut, settings_.RenderMode))
        render_->RenderRange(renderId_, from, to);
}

const TRenderData* TFSetMixWave::RenderData() const
{
    return render_ ? render_->GetRenderData(renderId_) : nullptr;
}

// Called for each second as it is rendered. Only that second of the cached image is made invalid,
// so the rest need not be drawn again.
void TFSetMixWave::ReadXA(int second)
{
    analysis_.Rendered(second);
    LabRender->show();
    waveImage_.InvalidateTime(second, second + 1);
    wave_->update();
}

// Passes the finished range to the analysis, which may be waiting for it, and hides the sign that
// rendering is going on.
void TFSetMixWave::CompleteXA()
{
    analysis_.RangeDone(RenderData());
    LabRender->hide();
    wave_->update();
}

// The height above the time ruler, kept at 1 or more because a very low window would otherwise
// give zero or less.
int TFSetMixWave::ImageHeight() const
{
    return std::max(wave_->height() - RulerHeight, 1);
}

int TFSetMixWave::WaveWidth() const
{
    return std::max(wave_->width(), 1);
}

// Brings both channels up to the model's values; to be called after a change that is to be heard.
void TFSetMixWave::Synhro()
{
    for (int id : {repeat_.PlayId, repeat_.SpareId}) {
        if (id <= 0)
            continue;
        // Works on a copy, so the channel number does not end up in the edited item.
        TMediaFileRec copy = Model.item;
        copy.ChannelId = id;
        player_.ApplyChannelMix(copy);
    }
    // The start point may have moved, and the spare has to wait at the new one for the next
    // repeat.
    if (repeat_.SpareId > 0)
        player_.SeekSeconds(repeat_.SpareId, Model.item.Mix.Start);
}

void TFSetMixWave::ShowValues()
{
    const TMixParams& m = Model.item.Mix;
    // Setting the edits fires the same signals as typing. Without the flag EditChanged would run
    // in the middle of filling and read edits that still show old values.
    filling_ = true;
    ShowValue(SEStart, m.Start);
    ShowValue(SEFadeIn, m.FadeIn);
    ShowValue(SEStartVol, m.StartVolume);
    ShowValue(SEMixIn, m.MixIn);
    ShowValue(SEIntro, m.Intro);
    ShowValue(SEOutro, m.Outro);
    ShowValue(SELiner, m.LinerTime);
    ShowValue(SEMixOut, m.MixOut);
    ShowValue(SEFadeOut, m.FadeOut);
    ShowValue(SEEndVol, m.EndVolume);
    ShowValue(SEAmplif, m.Amplification);
    filling_ = false;
    wave_->update();
    overview_->update();
}

// Any edit sends all of them through the model, which may limit or adjust them; ShowValues then
// shows what came of it. Edits left alone give back their full stored value, so they are not
// rounded to the shown decimals on the way.
void TFSetMixWave::EditChanged()
{
    if (filling_)
        return;
    TMixParams& m = Model.item.Mix;
    const double mixOut = StoredNumber(*SEMixOut);
    Model.SetStart(StoredNumber(*SEStart));
    Model.SetFadeIn(StoredNumber(*SEFadeIn));
    Model.SetStartVolume(StoredNumber(*SEStartVol));
    m.MixIn = float(StoredNumber(*SEMixIn));
    Model.SetIntro(StoredNumber(*SEIntro));
    Model.SetOutro(StoredNumber(*SEOutro));
    m.LinerTime = float(StoredNumber(*SELiner));
    // The mix-out and the fade length depend on each other, and one event changes one edit. If the
    // mix-out edit differs from the model it is the one that moved; otherwise the fade length is
    // applied.
    if (std::abs(mixOut - m.MixOut) > 1e-6)
        Model.SetMixOut(mixOut);
    else
        Model.SetFadeOut(StoredNumber(*SEFadeOut));
    Model.SetEndVolume(StoredNumber(*SEEndVol));
    Synhro();
    ShowValues();
}

void TFSetMixWave::ShowAutoMix()
{
    BtnAutoMix->setText(QString::fromStdString(Model.AutoMixOff
                                                   ? SetMixText("AutoOff", "Автомикс выключен")
                                                   : SetMixText("AutoOn", "Автомикс включен")));
    BtnAutoMix->setStyleSheet(Model.AutoMixOff ? "color: red" : "");
}

// A caption that jumps to its point when clicked. The function is stored and called at the click,
// and the caption is escaped because the label reads it as HTML.
QLabel* TFSetMixWave::Link(const QString& caption, std::function<double()> time)
{
    auto* label = new QLabel(QString("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), this);
    connect(label, &QLabel::linkActivated, this, [this, time = std::move(time)] { GoTo(time()); });
    return label;
}

void TFSetMixWave::GoTo(double t)
{
    // Centres the view on the time: 900 pixels at 30 per second show 30 s, so the view starts 15 s
    // earlier.
    viewStart_ = std::max(t - WaveWidth() / pps_ / 2, 0.0);
    KeepViewInRange();
    position_ = Model.PlayFrom = t;
    if (Model.Length() >= 0.1)
        player_.SeekSeconds(repeat_.PlayId, t);
    wave_->update();
    overview_->update();
}

void TFSetMixWave::SetRepeat(bool on)
{
    repeat_.On = on;
    BtnRepeat->setChecked(on);
    ApplyRepeat();
}

void TFSetMixWave::ApplyRepeat()
{
    if (repeat_.SpareId <= 0)
        return;
    // With repeat on, the spare waits at the start point, ready to come in; with it off, it is
    // stopped so that it cannot.
    if (repeat_.On)
        player_.SeekSeconds(repeat_.SpareId, Model.item.Mix.Start);
    else
        player_.StopChannel(repeat_.SpareId);
}

void TFSetMixWave::SetScrollMode(bool on)
{
    settings_.ScrollMode = on;
    BtnScroll->setChecked(on);
}

void TFSetMixWave::SetOriginalSound(bool on)
{
    settings_.OriginalSound = on;
    BtnOriginal->setText(QString::fromStdString(on ? SetMixText("VSrc", "Исходный звук")
                                                   : SetMixText("VReal", "С усилением")));
    wave_->update();
}

double TFSetMixWave::DisplayGain() const
{
    // The gain in dB as a factor for the drawing: +6 dB gives about 2, and -20 dB gives 0.1. The
    // original-sound view ignores it, and what is heard does not change.
    return settings_.OriginalSound ? 1.0 : std::pow(10.0, Model.item.Mix.Amplification / 20.0);
}

// Shows the target that belongs to the chosen mode. The two modes have separate stored targets, so
// switching to and fro keeps both.
void TFSetMixWave::SetRmsMode(bool on)
{
    rmsMode_ = on;
    levels_.RmsMode = on;
    BtnRms->setText(on ? RmsCaption : PeakCaption);
    // Lowering the maximum can cut the value still shown for the other mode. Without the flag that
    // cut value would be stored as the new mode's target.
    filling_ = true;
    SETarget->setMaximum(on ? -6 : 0);
    SETarget->setValue((on ? levels_.RmsTarget : levels_.PeakTarget) / 100.0);
    filling_ = false;
    SBRmsBlock->setVisible(on);
    LabRmsBlock->setVisible(on);
}

void TFSetMixWave::ShowRenderMode()
{
    // Indexed by the render mode, so the colours have to stand in the order of the modes.
    static constexpr const char* Colors[frmCount] = {"silver", "white", "gray"};
    BtnRender->setStyleSheet(QString("background: %1").arg(Colors[settings_.RenderMode]));
}

void TFSetMixWave::EditShape()
{
    ShowMixShapeEditor(CBShape->currentText().toStdString());
    // Listed again whatever the editor returned, because a rename or deletion counts even when the
    // editor is then cancelled. The type's shape becomes the selected one again.
    ShowShapes();
}

void TFSetMixWave::ShowShapes()
{
    CBShape->clear();
    for (const std::string& name : LoadMixShapeNames())
        CBShape->addItem(QString::fromStdString(name));
    // When the type's shape is not in the list, nothing is selected by this call and the first
    // entry stays current.
    CBShape->setCurrentText(QString::fromStdString(GetTypeMixShapeName(Model.item.Kind)));
}

TFadeEditSettings TFSetMixWave::Settings() const
{
    // A copy of the settings with the current meter mode and window place added; settings_ itself
    // is left alone.
    TFadeEditSettings now = settings_;
    now.Led = led_->GetLedMode();
    // The client area, as it is placed at opening (the frame would move it each time).
    const QRect place = geometry();
    now.Place = {place.x(), place.y(), place.width(), place.height()};
    return now;
}

void TFSetMixWave::SaveClick()
{
    // A change typed just before saving is saved as it is shown.
    ApplyPendingAmplification(true);
    // Stored before the question about the level defaults, so these settings are kept even if that
    // question leaves the window open.
    WriteFadeEditSettings(Settings(), read_);
    TLevelDefaultsSave levels;
    const std::string level = std::string(LevelCaption) + ", ";
    const std::vector<TRowFieldCaption> captions = {
        {"FHPeakLevel", level + PeakCaption},
        {"FHRMSLevel", level + RmsCaption},
        {"FRMS", level + PeakCaption + " / " + RmsCaption}};
    // When the stored defaults conflict with the user's, the captions name the fields in the words
    // shown on the form. If the question ends without a save, the window stays open.
    if (!SaveAskingConflicts("уровней по умолчанию", captions, [&](const TRowWrite& mode) {
            levels = WriteFadeLevelTargets(Model.item.Kind, levelsRead_, levels_, mode);
            return levels.conflicts;
        })) {
        // The stored values become the new basis for comparison and the merged ones are shown, so
        // the next save starts from the current state and not from the one read at opening.
        levelsRead_ = FadeLevelTargets(levels.stored);
        levels_ = FadeLevelTargets(levels.merged);
        SetRmsMode(levels_.RmsMode);
        return;
    }
    // The type gets a new shape only when the user both picked an entry and ran the automatic
    // fades. Looking through the list alone changes nothing.
    if (shapeChanged_ && autoPicked_)
        SetTypeMixShapeName(Model.item.Kind, CBShape->currentText().toStdString());
    done(mrOk);
}

// Common path of the play commands: the time is kept from lying before the start point, the
// channel gets the current values and is positioned, the spare is prepared, and then the player
// runs.
void TFSetMixWave::RunPlay(double t)
{
    if (!PanPlay->isEnabled())
        return;
    t = std::max(t, double(Model.item.Mix.Start));
    TMediaFileRec copy = Model.item;
    copy.ChannelId = repeat_.PlayId;
    player_.ApplyChannelMix(copy);
    player_.SeekSeconds(repeat_.PlayId, t);
    ApplyRepeat();
    // A paused player is resumed as it is. From the other states it is stopped first, and the
    // point buttons are enabled, as there is now a position to set points at.
    if (playState_ != 1) {
        PanPoints->setEnabled(true);
        player_.Stop();
    }
    playState_ = 2;
    player_.Resume();
    position_ = t;
    wave_->update();
}

void TFSetMixWave::PlayClick()
{
    Synhro();
    // From a full stop, the current position becomes the one that StopClick returns to. After a
    // pause the earlier starting position is kept.
    if (playState_ == 0)
        Model.PlayFrom = position_;
    RunPlay(position_);
}

void TFSetMixWave::PauseClick()
{
    player_.Pause();
    playState_ = 1;
}

void TFSetMixWave::StopClick()
{
    // Read before the state is overwritten, because a pause needs the extra Stop below.
    const bool paused = playState_ == 1;
    playState_ = 0;
    player_.StopAll();
    if (paused)
        player_.Stop();
    player_.SeekSeconds(repeat_.PlayId, Model.PlayFrom);
    position_ = Model.PlayFrom;
    // Empties the meter, which TimerTick feeds only while playing.
    led_->SetLevels(-96, -96);
    wave_->update();
}

void TFSetMixWave::SetPoint(char key)
{
    // The keys follow their buttons.
    if (!PanPoints->isEnabled())
        return;
    // The model sets the point at the position heard; the channels and the edits then follow it.
    Model.SetPointAt(key, position_);
    Synhro();
    ShowValues();
}

// Lets the automatic search fill in the mix values for the shape chosen in the list. It needs the
// renderer's copy of the file and does nothing without one.
void TFSetMixWave::AutoFades()
{
    if (renderId_ <= 0)
        return;
    TMixShape shape;
    LoadMixShape(CBShape->currentText().toStdString(), shape);
    // The search works on a copy whose channel number is the renderer's file number. It is cleared
    // again afterwards, and only the mix values are taken over.
    TMediaFileRec item = Model.item;
    item.ChannelId = renderId_;
    RunAutoGlean(*render_, item, shape);
    autoPicked_ = true;
    item.ChannelId = 0;
    Model.item.Mix = item.Mix;
    // The switch found by the search moves to AutoMixOff, which the button shows, before the
    // item's own flag is set to true. Swapping these two lines would lose the result.
    Model.AutoMixOff = item.Mix.NoAutoMix;
    Model.item.Mix.NoAutoMix = true;
    // The new start point may lie behind the current position, which then moves up to it.
    if (position_ < Model.item.Mix.Start)
        position_ = Model.PlayFrom = Model.item.Mix.Start;
    Synhro();
    ShowAutoMix();
    ShowValues();
}

void TFSetMixWave::ToggleAutoMix()
{
    Model.AutoMixOff = !Model.AutoMixOff;
    ShowAutoMix();
}

// A click while an analysis is under way is ignored. If the needed seconds are already rendered,
// Start returns true and the level is set at once; otherwise a progress window opens and
// AnalysisTick finishes the work.
void TFSetMixWave::MeasureLevel()
{
    if (!render_ || analysis_.State != TFadeLevelAnalysis::lasNone)
        return;
    if (analysis_.Start(*render_, renderId_, Model.Length())) {
        ApplyMeasuredLevel();
        return;
    }
    ShowProgress("Анализ файла", 0);
    // The progress window stays usable (its close button cancels) above this modal window.
    if (F_Message && F_Message->windowHandle() && windowHandle())
        F_Message->windowHandle()->setTransientParent(windowHandle());
}

void TFSetMixWave::ApplyMeasuredLevel()
{
    if (const TRenderData* data = RenderData())
        SEAmplif->setValue(analysis_.Measure(*data, rmsMode_, SETarget->value(), settings_.RmsBlock,
                                             render_->SampleRate, render_->BlockSize));
}

void TFSetMixWave::AnalysisTick()
{
    // Checked on every tick: a finished analysis closes the progress window before the level is
    // applied.
    if (analysis_.State == TFadeLevelAnalysis::lasFinished) {
        ShowProgress("", -1);
        ApplyMeasuredLevel();
    } else if (analysis_.State == TFadeLevelAnalysis::lasRunning) {
        // The user closed the progress window: the analysis is off, nothing changes.
        if (!F_Message)
            analysis_.Cancel();
        else
            SetProgress(float(analysis_.Percent));
    }
}

void TFSetMixWave::ApplyPendingAmplification(bool now)
{
    // Zero means that nothing is waiting. The argument now skips the delay but does not apply
    // anything when no change is pending.
    if (amplificationDue_ == 0 || (!now && TickCount64() < amplificationDue_))
        return;
    amplificationDue_ = 0;
    SetAmplification(SEAmplif->value());
}

// Takes effect in the model, in the channel being played and in the drawing, which is scaled by
// the gain unless the original sound is shown.
void TFSetMixWave::SetAmplification(double db)
{
    Model.item.Mix.Amplification = float(db);
    player_.SetChannelGainDb(repeat_.PlayId, float(db));
    wave_->update();
}

void TFSetMixWave::KeepViewInRange()
{
    const double m = Model.LeadIn();
    const double visible = WaveWidth() / pps_;
    // The right limit comes first and the left one last, so the left wins when the file is shorter
    // than the window: 10 s of file in a view of 30 s gives -20 and then the lead-in.
    viewStart_ = std::min(viewStart_, Model.Length() - m - visible);
    viewStart_ = std::max(viewStart_, m);
}

void TFSetMixWave::Zoom(double factor, int anchorX)
{
    // Taken before the scale changes, so that this time can be put back under the same pixel. With
    // 25 s at x 450 and a step from 30 to 37.5 pixels per second, the view starts at 25 - 12 = 13
    // s.
    const double anchor = TimeOfX(anchorX);
    const TRenderData* data = RenderData();
    // At most one rendered block per pixel, as a finer scale would have no more detail to show.
    const double most = data && data->BlocksPerSecond > 0 ? data->BlocksPerSecond : 2048;
    pps_ = std::clamp(pps_ * factor, 1.0, most);
    viewStart_ = anchor - anchorX / pps_;
    KeepViewInRange();
    wave_->update();
    overview_->update();
}

void TFSetMixWave::ShowFade(bool fadeOut)
{
    const double at = fadeOut ? Model.Length() - Model.item.Mix.MixOut : Model.item.Mix.Start;
    // Leaves a tenth of the window to the left of the point, so the sound just before the fade can
    // be seen.
    viewStart_ = std::max(at - WaveWidth() / pps_ / 10, 0.0);
    KeepViewInRange();
    position_ = Model.PlayFrom = at;
    // For the fade-out the channel is moved only while playing or paused. From a stop, RunPlay
    // positions it anyway.
    if (!fadeOut || playState_ != 0)
        player_.SeekSeconds(repeat_.PlayId, at);
    wave_->update();
    overview_->update();
}

// Called on drawing, so scrolling or zooming asks for missing seconds by itself. It queues one
// range, from the first second not yet rendered to the right edge of the view.
void TFSetMixWave::QueueVisible()
{
    if (renderId_ <= 0)
        return;
    const double from = std::max(viewStart_, 0.0);
    const double to = std::min(TimeOfX(WaveWidth()), Model.Length());
    // A view of 240 s or more queues nothing, so zooming far out does not set off rendering of a
    // whole long file.
    if (to - from >= 240 || to <= from)
        return;
    const TRenderData* data = RenderData();
    for (int s = int(from); s <= int(to); ++s)
        if (!data || !TZMRender::IsSecondRendered(uint16_t(s), &data->Seconds)) {
            render_->RenderRange(renderId_, s, int(to));
            return;
        }
}

void TFSetMixWave::TimerTick()
{
    // Up to three slices of rendering per tick; they run on the window's thread, so more would
    // delay its other events.
    for (int i = 0; render_ && i < 3; ++i)
        render_->Step();
    player_.Pump();
    ApplyPendingAmplification(false);
    // Done after Pump, whose callbacks may have set the flag.
    if (moveSpare_) {
        moveSpare_ = false;
        player_.MoveChannel(repeat_.SpareId, 1);
    }
    if (playState_ == 2) {
        // Kept within the file's length, so the cursor and the remaining time do not run past the
        // end.
        position_ = std::min(player_.GetPosition(repeat_.PlayId), Model.Length());
        const double m = Model.LeadIn();
        // The view follows the position only in scroll mode; otherwise the following is ended so
        // that it does not carry on from an old state.
        if (settings_.ScrollMode)
            viewStart_ = follow_.Step(position_, viewStart_, WaveWidth() / pps_, pps_, m,
                                      Model.Length() - m);
        else
            follow_.Stop();
        led_->SetLevels(player_.LevelRight(), player_.LevelLeft());
        wave_->update();
        overview_->update();
    } else {
        follow_.Stop();
    }
    AnalysisTick();
    LabLength->setText("Длина " + QString::fromStdString(DurationToText(11, Model.Length())));
    LabPlayed->setText("Прошло " + QString::fromStdString(DurationToText(6, position_)));
    LabLeft->setText("Осталось " +
                     QString::fromStdString(DurationToText(6, Model.Length() - position_)));
}

// Finds what lies under the pointer, within 4 pixels. Later tests overwrite earlier ones, so where
// points overlap the fade corners win over the lines, and the wave itself counts only when nothing
// else was hit.
int TFSetMixWave::HitTest(int x, int y) const
{
    // The points as Draw places them: above the time ruler.
    const int h = ImageHeight();
    const TMixParams& m = Model.item.Mix;
    const double length = Model.Length();
    // Volume to height, as in Draw: in an image 208 pixels high, 0 % lies at 104 and 100 % at 4.
    const auto vy = [h](double v) { return h / 2 - int(v * (h / 2 - 4) / 100); };
    const auto near = [x, y](int px, int py) {
        return std::abs(px - x) <= 4 && std::abs(py - y) <= 4;
    };
    int mode = fhNone;
    if (std::abs(XOf(position_) - x) <= 4)
        mode = fhCursor;
    if (Model.MemoryPoint >= 0 && std::abs(XOf(Model.MemoryPoint) - x) <= 4)
        mode = fhMemory;
    if (m.LinerTime > 0 && MixTypeHasVocals(Model.item.Kind) && std::abs(XOf(m.LinerTime) - x) <= 4)
        mode = fhLiner;
    const double mix = length - m.MixOut;
    const std::pair<int, QPoint> corners[] = {
        {fhStart, QPoint(XOf(m.Start), vy(0))},
        {fhStartVolume, QPoint(XOf(m.Start), vy(m.StartVolume))},
        {fhFadeInEnd, QPoint(XOf(m.Start + m.FadeIn), vy(100))},
        {fhFadeOutEnd, QPoint(XOf(mix + m.FadeOut), vy(0))},
        {fhEndVolume, QPoint(XOf(mix + m.FadeOut), vy(m.EndVolume))},
        {fhMixOut, QPoint(XOf(mix), vy(100))},
        {fhMixIn, QPoint(XOf(m.Start + m.MixIn), h - 10)},
    };
    for (const auto& [code, p] : corners)
        if (near(p.x(), p.y()))
            mode = code;
    // The two handles sit at the ends of the vocal line, which Draw shows only when an intro is
    // set.
    if (m.Intro > 0 && MixTypeHasVocals(Model.item.Kind)) {
        if (near(XOf(m.Intro), vy(0) + 3))
            mode = fhIntro;
        if (near(XOf(length - m.Outro), vy(0) + 3))
            mode = fhOutro;
    }
    const double t = TimeOfX(x);
    if (mode == fhNone && t >= 0 && t <= length)
        mode = fhWave;
    return mode;
}

// Decides once what the drag moves; the choice holds until MouseUp, even when the pointer crosses
// other points.
void TFSetMixWave::MouseDown(int x, int y)
{
    dragMode_ = HitTest(x, y);
    lastX_ = x;
}

void TFSetMixWave::MouseMove(int x, int y, bool ctrl)
{
    // Without a drag only the cursor shape changes, to show what a press would take hold of.
    if (dragMode_ == fhNone) {
        hover_ = HitTest(x, y);
        wave_->setCursor(hover_ == fhStartVolume || hover_ == fhEndVolume ? Qt::SizeAllCursor
                         : hover_ == fhWave                               ? Qt::PointingHandCursor
                         : hover_ == fhNone                               ? Qt::ArrowCursor
                                                                          : Qt::SizeHorCursor);
        return;
    }
    const int h = ImageHeight();
    // Height back to volume: the middle line is 0 % and the top 100 %. In an image 208 pixels
    // high, y 52 gives 50, and anything below the middle is held at 0.
    const int volume =
        std::clamp(int(std::lround((h / 2 - y) * 100.0 / std::max(h / 2, 1))), 0, 100);
    if (dragMode_ == fhWave) {
        // Only a move that keeps the view within the range: a whole-pixel scroll.
        const double moved = viewStart_ + (lastX_ - x) / pps_;
        const double m = Model.LeadIn();
        if (moved >= m && moved + WaveWidth() / pps_ <= Model.Length() - m)
            viewStart_ = moved;
    } else {
        Model.Drag(dragMode_, TimeOfX(std::max(x, 0)), volume, ctrl);
        if (dragMode_ == fhCursor) {
            position_ = Model.PlayFrom;
            // While playing, the sound is not moved along with the cursor; MouseUp does it once at
            // the end.
            if (playState_ != 2)
                player_.SeekSeconds(repeat_.PlayId, position_);
        }
        // Relies on the order of the codes: the fade corners and the mix-in come up to fhMixIn.
        // These and the liner are values the channels have to know.
        if (dragMode_ <= fhMixIn || dragMode_ == fhLiner)
            Synhro();
        ShowValues();
    }
    // Kept for the next scroll step and for MouseUp, which takes its time from the last position
    // seen.
    lastX_ = x;
    wave_->update();
    overview_->update();
}

void TFSetMixWave::MouseUp()
{
    // While playing or paused, releasing the button moves the position whatever was pressed; when
    // stopped, only a dragged cursor does.
    if (dragMode_ == fhCursor || playState_ != 0) {
        player_.SeekSeconds(repeat_.PlayId, TimeOfX(lastX_));
        position_ = Model.PlayFrom =
            std::clamp(TimeOfX(lastX_), double(Model.item.Mix.Start), Model.Length());
    }
    dragMode_ = fhNone;
    wave_->update();
}

// The shortcuts of the window, also reached from the edits through eventFilter. Cases that end
// with break share the repaint at the bottom; the others return because what they call does its
// own.
void TFSetMixWave::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (key) {
        case Qt::Key_Space:
            if (playState_ == 2)
                StopClick();
            else
                PlayClick();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Makes the current position the one to return to, so Enter stops where the sound is,
            // while the space bar goes back to where play began.
            Model.PlayFrom = position_;
            playState_ == 2 ? StopClick() : PlayClick();
            return;
        case Qt::Key_Escape:
            done(mrCancel);
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // One pixel to either side: a thirtieth of a second at 30 pixels per second, and finer
            // when zoomed in.
            Model.PlayFrom = std::clamp(Model.PlayFrom + (key == Qt::Key_Left ? -1 : 1) / pps_,
                                        double(Model.item.Mix.Start), Model.Length());
            position_ = Model.PlayFrom;
            break;
        case Qt::Key_B:
        case Qt::Key_V:
            ShowFade(key == Qt::Key_B);
            return;
        case Qt::Key_E:
        case Qt::Key_W:
        case Qt::Key_BracketLeft:
        case Qt::Key_BracketRight:
        case Qt::Key_Z:
        case Qt::Key_X:
        case Qt::Key_Slash:
            // For these keys the Qt code equals the character, so it can be passed on as a char.
            Model.StepKey(char(key));
            Synhro();
            ShowValues();
            return;
        case Qt::Key_F:
            RunPlay(Model.item.Mix.Start);
            return;
        case Qt::Key_A:
        case Qt::Key_I:
        case Qt::Key_O:
        case Qt::Key_L:
        case Qt::Key_Q:
        case Qt::Key_Apostrophe:
            SetPoint(char(key));
            return;
        case Qt::Key_M:
            Model.MemoryPoint = position_;
            break;
        case Qt::Key_Period:
            if (Model.MemoryPoint >= 0)
                RunPlay(Model.MemoryPoint);
            return;
        case Qt::Key_R:
            RunPlay(Model.item.Mix.Start + Model.item.Mix.MixIn);
            return;
        case Qt::Key_S:
            StopClick();
            return;
        case Qt::Key_T:
            AutoFades();
            return;
        case Qt::Key_U:
            ToggleAutoMix();
            return;
        case Qt::Key_ScrollLock:
            SetScrollMode(!settings_.ScrollMode);
            return;
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            // Without Ctrl the two keys do nothing here, although they are accepted.
            if (ctrl)
                Zoom(key == Qt::Key_Plus ? 1.25 : 1 / 1.25, WaveWidth() / 2);
            return;
        default:
            QDialog::keyPressEvent(event);
            return;
    }
    wave_->update();
}

// Keys needed for typing and moving in an edit stay with it; others go to the window's shortcuts
// and do not reach the edit. A period is typed unless Ctrl is held, in which case it plays from
// the memory point.
bool TFSetMixWave::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    const bool editing = (k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Comma ||
                         k == Qt::Key_Minus || k == Qt::Key_Backspace || k == Qt::Key_Delete ||
                         k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up ||
                         k == Qt::Key_Down || k == Qt::Key_Home || k == Qt::Key_End ||
                         k == Qt::Key_Tab || k == Qt::Key_Backtab ||
                         (k == Qt::Key_Period && !(key->modifiers() & Qt::ControlModifier));
    if (editing)
        return QDialog::eventFilter(watched, event);
    keyPressEvent(key);
    return true;
}

void TFSetMixWave::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A wider window shows more seconds, so the old start of the view may now lie too far right.
    KeepViewInRange();
}

// Paints in layers: the waveform, the fade curve with its corners, the marks, the position and
// last the time ruler. The point positions must match HitTest, or the handles could not be taken
// where they are seen.
void TFSetMixWave::Draw(QPainter& p, int w, int h)
{
    QueueVisible();
    const TMixParams& m = Model.item.Mix;
    const double length = Model.Length();
    const int wh = h - RulerHeight;
    p.fillRect(0, 0, w, h, palette().window());
    p.drawImage(0, 0,
                waveImage_.Paint(RenderData(), {viewStart_, pps_, length, DisplayGain()}, w, wh,
                                 palette().window().color()));
    // The fade curve and the marks.
    const auto vy = [wh](double v) { return wh / 2 - int(v * (wh / 2 - 4) / 100); };
    const double mix = length - m.MixOut;
    // From silence at the start point up to the start volume, along the fade to full level, across
    // to the mix-out, down to the end volume and back to silence.
    const QPoint curve[6] = {QPoint(XOf(m.Start), vy(0)),
                             QPoint(XOf(m.Start), vy(m.StartVolume)),
                             QPoint(XOf(m.Start + m.FadeIn), vy(100)),
                             QPoint(XOf(mix), vy(100)),
                             QPoint(XOf(mix + m.FadeOut), vy(m.EndVolume)),
                             QPoint(XOf(mix + m.FadeOut), vy(0))};
    p.setPen(Qt::red);
    p.setBrush(Qt::red);
    p.drawPolyline(curve, 6);
    for (const QPoint& c : curve)
        p.drawEllipse(c, 3, 3);
    // While a corner of a fade is dragged, a guide from its full-volume end down to 0 %.
    if (dragMode_ >= fhStart && dragMode_ <= fhFadeOutEnd) {
        // Relies on the order of the codes: those up to fhFadeInEnd belong to the start side, the
        // rest of the range to the end side.
        const QPoint& top = dragMode_ <= fhFadeInEnd ? curve[2] : curve[3];
        p.drawLine(top, QPoint(top.x(), vy(0)));
    }
    const int mixInX = XOf(m.Start + m.MixIn);
    if (mixInX >= 0) {
        p.drawLine(XOf(0), wh - 10, mixInX, wh - 10);
        p.drawLine(mixInX, wh - 10, mixInX, vy(0));
        p.drawEllipse(QPoint(mixInX, wh - 10), 3, 3);
    }
    if (MixTypeHasVocals(Model.item.Kind) && m.Intro > 0) {
        p.setPen(QPen(QColor(166, 202, 240), 3));
        p.drawLine(XOf(m.Intro), vy(0) + 3, XOf(length - m.Outro), vy(0) + 3);
    }
    if (Model.MemoryPoint >= 0) {
        p.setPen(QColor(128, 0, 128));
        p.drawLine(XOf(Model.MemoryPoint), 0, XOf(Model.MemoryPoint), wh);
    }
    if (MixTypeHasVocals(Model.item.Kind) && m.LinerTime > 0) {
        p.setPen(Qt::green);
        p.drawLine(XOf(m.LinerTime), 0, XOf(m.LinerTime), wh);
    }
    p.setPen(Qt::black);
    p.drawLine(XOf(position_), 0, XOf(position_), wh);
    // The time ruler: the played part gray.
    p.fillRect(QRect(0, wh, std::clamp(XOf(position_), 0, w), RulerHeight), Qt::gray);
    QFont small = p.font();
    small.setPointSize(6);
    p.setFont(small);
    const int labelWidth = p.fontMetrics().horizontalAdvance("00:00") + 6;
    int step = 60;
    // Takes the smallest step whose marks leave room for a label. With labels 36 pixels wide, 30
    // pixels per second rule out 1 s and give 5 s; if even 30 s is too narrow, 60 remains.
    for (int d : {1, 5, 10, 20, 30})
        if (d * pps_ > labelWidth) {
            step = d;
            break;
        }
    // Begins at the whole second at or before the left edge, so that a label partly in view is
    // still drawn.
    for (int s = std::max(int(viewStart_), 0); s <= int(TimeOfX(w)) && s <= int(length); ++s) {
        const int x = XOf(s);
        p.drawLine(x, wh, x, wh + (s % step == 0 ? 8 : 5));
        if (s % step == 0)
            p.drawText(x + 2, h - 2, QString::fromStdString(DurationToText(3, s)));
    }
}

// Labels the levels above and below the middle line, as the waveform swings both ways.
void TFSetMixWave::DrawScale(QPainter& p, int w, int h)
{
    p.fillRect(0, 0, w, h, palette().window());
    const int wh = h - RulerHeight;
    const int y0 = (wh - 4) / 2 + 3;
    QFont small("Arial");
    small.setPointSize(6);
    p.setFont(small);
    p.setPen(Qt::black);
    const int half = p.fontMetrics().height() / 2;
    const auto label = [&](int y, const QString& text) {
        p.drawText(QRect(0, y - half, w - 2, 2 * half), Qt::AlignRight | Qt::AlignVCenter, text);
    };
    for (const auto& [db, text] :
         {std::pair{0.0, "0"}, {-2.5, "-2.5"}, {-6.0, "-6"}, {-12.0, "-12"}}) {
        // The distance from the middle for a sample at that level: with 208 pixels above the
        // ruler, 0 dB lies 99 away and -6 dB 50.
        const int dy = int(32767 * std::pow(10.0, db / 20) * (wh - 8) / 65536);
        label(y0 - dy, text);
        label(y0 + dy, text);
    }
    label(y0, "inf");
}

void TFSetMixWave::DrawOverview(QPainter& p, int w, int h)
{
    p.fillRect(0, 0, w, h, palette().window());
    const double m = Model.LeadIn();
    const double span = Model.Length() - 2 * m;
    // With nothing left between the lead-ins there is no scale, and the division below would fail.
    if (span <= 0)
        return;
    const auto x = [&](double t) { return int((t - m) * w / span); };
    p.setPen(QPen(Qt::black, 2));
    // The brackets enclose the part of the file that the waveform shows now; the red line marks
    // the position.
    const int x1 = x(viewStart_), x2 = x(TimeOfX(WaveWidth()));
    p.drawPolyline(
        QPolygon({QPoint(x1 + 3, 1), QPoint(x1, 1), QPoint(x1, h - 1), QPoint(x1 + 3, h - 1)}));
    p.drawPolyline(
        QPolygon({QPoint(x2 - 3, 1), QPoint(x2, 1), QPoint(x2, h - 1), QPoint(x2 - 3, h - 1)}));
    p.setPen(Qt::red);
    p.drawLine(x(position_), 0, x(position_), h);
}
