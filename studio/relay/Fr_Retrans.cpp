/*
 * Shows the relay on screen and ties its control to the rest of the studio. The constructor builds
 * only widgets; Init creates the control and hooks the global link and remote to it, Run starts
 * the 20 ms timer, and Bye unhooks everything and destroys the control. Before Init and after Bye
 * control_ is null, so entry points that can run then test it. Audio, commands and titles come in
 * through RelayLink, requests go out through the TRelayHost callbacks, and the timer repaints from
 * the control's state. The sample set calls back for its rows and for a new grid.
 */
#include "studio/relay/Fr_Retrans.h"

#include "studio/relay/SampleSetRows.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/ElidedLabel.h"
#include "shared/ErrorReport.h"
#include "shared/LedMetter.h"
#include "shared/ZMLanguage.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/shell/PageNote.h"
#include "studio/shell/StudioIndicators.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioOutput.h"
#include "studio/shell/StudioRemote.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/WinMSG.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>

// Filled by TranslateFormAs in Init and handed to the later GetMsg and GetValue calls, so texts
// looked up at run time come from the same list as the form's.
struct TF_Retrans::Language {
    TLanguageListVar list;
};

namespace {

// The source buttons need no 20 ms pace: at this interval about one timer tick in 25 redraws them.
constexpr uint64_t kColumnRefreshMs = 500;

QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    // The parent owns the button and deletes it, so the pointers kept by the frame need no
    // clean-up.
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Builds the widgets and connects them, nothing more. The buttons can be clicked before Init has
// made a control, which is why their handlers test control_.
TF_Retrans::TF_Retrans(QWidget* parent) : QFrame(parent), language_(std::make_unique<Language>())
{
    setObjectName("F_Retrans");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);

    auto* top = new QHBoxLayout;
    // Kept, like meterRow_ and pageRow_, because PlaceMeter later moves the meter and the title
    // strip between these rows.
    headRow_ = top;
    ILedRetrans = new TLedMetter(this);
    ILedRetrans->setObjectName("ILedRetrans");
    ILedRetrans->SetLevels(-96, -96);
    ILedRetrans->SetClipping(-0.2);
    ILedRetrans->setMinimumHeight(14);
    PanStatus = new QLabel(this);
    PanStatus->setObjectName("PanStatus");
    PanStatus->setAlignment(Qt::AlignCenter);
    PanStatus->setAutoFillBackground(true);
    // QLabel has no double-click signal, so the event is caught in eventFilter.
    PanStatus->installEventFilter(this);
    SBBlock = Button(this, "SBBlock", "Блок",
                     "Выпустить блок и по завершению вернуться в ретрансляцию\r\nПри безусловном "
                     "вещании позволяет доиграть текущимй блок до конца");
    SBRunBroadcast =
        Button(this, "SBRunBroadcast", "Вещание", "Начать/завершить беусловное вещание");
    PanInfo = new QLabel(this);
    PanInfo->setObjectName("PanInfo");
    PanInfo->setAlignment(Qt::AlignCenter);
    // A long title must not widen the frame.
    PanInfo->setMinimumWidth(10);
    PanInfo->hide();
    SBModeSrc = Button(this, "SBModeSrc", "Src",
                       "Номер текущего источника\r\nНажмите для переключения вида индикатора.");
    top->addWidget(ILedRetrans, 3);
    top->addWidget(PanInfo, 3);
    top->addWidget(SBModeSrc);
    top->addWidget(PanStatus, 2);
    top->addWidget(SBBlock);
    top->addWidget(SBRunBroadcast);
    top->setSpacing(4);
    // Stays empty above the head row until NarrowHead finds the frame too small; then the meter or
    // the title strip moves up here.
    meterRow_ = new QHBoxLayout;
    layout->addLayout(meterRow_);
    layout->addLayout(top);

    auto* event = new QHBoxLayout;
    event->setSpacing(8);
    DataEvent = new QLabel(this);
    DataEvent->setObjectName("DataEvent");
    LabEvent = new TElidedLabel(this);
    LabEvent->setObjectName("LabEvent");
    event->addWidget(DataEvent);
    event->addWidget(LabEvent, 1);
    layout->addLayout(event);

    PCRetrans = new QTabWidget(this);
    PCRetrans->setObjectName("PCRetrans");
    SGSample = new QTableWidget(0, 3, PCRetrans);
    SGSample->setObjectName("SGSample");
    SGSample->setToolTip(
        "Список распознаваемых образцов.\r\nДля обновления - кликните по сетке "
        "мышкой.\r\nДвойной клик по каналу образца меняет режим");
    SGSample->horizontalHeader()->hide();
    SGSample->verticalHeader()->hide();
    SGSample->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGSample->setColumnWidth(0, 23);
    SGSample->setColumnWidth(2, 55);
    SGSample->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    PCRetrans->addTab(SGSample, "Образцы");
    LabUnread = new TPageNote(this, SGSample);
    auto* functions = new QWidget(PCRetrans);
    auto* functionsLayout = new QHBoxLayout(functions);
    PanFC = new QWidget(functions);
    PanFC->setObjectName("PanFC");
    auto* columns = new QGridLayout(PanFC);
    columns->setContentsMargins(0, 0, 0, 0);
    // One column per source, the run button above the one that makes it active. They stay hidden
    // until Show_Sources_Buttons finds modules connected for the source.
    for (int i = 0; i < kRelaySourceCount; ++i) {
        RunButtons[size_t(i)] = Button(PanFC, "SBRunSource", QString::number(i + 1), QString());
        ActiveButtons[size_t(i)] = Button(PanFC, "SBActiveSource", "▶", QString());
        columns->addWidget(RunButtons[size_t(i)], 0, i);
        columns->addWidget(ActiveButtons[size_t(i)], 1, i);
        RunButtons[size_t(i)]->hide();
        ActiveButtons[size_t(i)]->hide();
        // Start or stop is decided by the state last drawn, so a click does what the button's hint
        // said, even if the source has changed since the last refresh.
        connect(RunButtons[size_t(i)], &QToolButton::clicked, this, [this, i] {
            if (!control_)
                return;
            if (ColumnStates[size_t(i)] == csIdle)
                control_->RunSource(i);
            else
                control_->StopSource(i);
        });
        connect(ActiveButtons[size_t(i)], &QToolButton::clicked, this, [this, i] {
            if (control_)
                control_->Change_ActiveSrc(i);
        });
    }
    SBRunRetrans = Button(functions, "SBRunRetrans", "Ретрансляция",
                          "Начать/завершить беусловную ретрансляцию");
    SBRec = Button(functions, "SBRec", "Запись", "Записать текущий звук как образец");
    functionsLayout->addWidget(PanFC, 1);
    functionsLayout->addWidget(SBRunRetrans);
    functionsLayout->addWidget(SBRec);
    PCRetrans->addTab(functions, "Функции");
    pageRow_ = new QHBoxLayout;
    pageRow_->setSpacing(1);
    pageRow_->addWidget(PCRetrans, 1);
    layout->addLayout(pageRow_, 1);

    // Only set up here; Run starts it, and Stop and Bye end it.
    Timer = new QTimer(this);
    Timer->setInterval(20);
    connect(Timer, &QTimer::timeout, this, &TF_Retrans::TimerTick);
    connect(SBBlock, &QToolButton::clicked, this, [this] {
        if (control_)
            control_->SBBlockClick();
    });
    connect(SBRunBroadcast, &QToolButton::clicked, this, [this] {
        if (control_)
            control_->SBRunBroadcastClick();
    });
    // The hot keys act as the two buttons do, and their hints name the keys.
    hotKeys_.Bind(1015, [this] { if (control_) control_->SBBlockClick(); }, {SBBlock});
    hotKeys_.Bind(1019, [this] { if (control_) control_->SBRunBroadcastClick(); }, {SBRunBroadcast});
    connect(SBRunRetrans, &QToolButton::clicked, this, [this] {
        if (control_)
            control_->StartStopAbsRetrans(control_->Detector().Override() == roRelay);
    });
    connect(SBRec, &QToolButton::clicked, this, &TF_Retrans::SBRecClick);
    connect(SBModeSrc, &QToolButton::clicked, this, &TF_Retrans::SBModeSrcClick);
    connect(SGSample, &QTableWidget::cellDoubleClicked, this, &TF_Retrans::SGSampleDblClick);
    // A single click reloads the set, except in the view column. A double click begins with a
    // single one, and a reload there would throw away the row whose view is about to change.
    connect(SGSample, &QTableWidget::cellClicked, this, [this](int, int column) {
        if (control_ && column != 2) {
            control_->UpdateDetectorVars();
            control_->Detector().Samples().LoadShape(control_->Detector().Samples().ShapeName());
        }
    });
}

TF_Retrans::~TF_Retrans()
{
    // Runs while the child widgets still exist, since Bye reads the meter; QWidget's destructor
    // deletes them afterwards. It also takes the callbacks holding this out of the global link.
    Bye();
}

// Fills the host's messaging callbacks. The link is asked anew on each call, not once here, so a
// messenger made or dropped later is seen at once.
void LinkRelayHost(TRelayHost& host, std::function<TWinMSG*()> link)
{
    // With no messenger the caller is told 0 modules answered, so code waiting for the answer
    // still gets one.
    host.SendToSource = [link](int source, int command, int value,
                               TRelayHost::ModulesAnswered answered) {
        if (TWinMSG* messages = link())
            messages->SendToPeersByKey(source, command, false, value, std::move(answered));
        else if (answered)
            answered(0);
    };
    host.PingSource = [link](int source, TRelayHost::ModulesAnswered answered) {
        if (TWinMSG* messages = link())
            messages->PingPeersByKey(source, std::move(answered));
        else if (answered)
            answered(0);
    };
    // No messenger means no modules, so the count is 0.
    host.ConnectedModules = [link](int source) {
        TWinMSG* messages = link();
        return messages ? messages->PeersOfKey(source) : 0;
    };
    host.UnregisterSource = [link](int source) {
        if (TWinMSG* messages = link())
            messages->UnregisterPeersByKey(source);
    };
    host.RegisterSource = [link](int source, int id, const std::vector<std::string>& classes) {
        if (TWinMSG* messages = link())
            RegisterIOPeers(*messages, source, id, classes);
    };
}

TRelayHost TF_Retrans::ShellHost()
{
    // Starts from a copy of OnAir: members not replaced below keep what was set there. A later
    // change to OnAir reaches the control only with the next Init.
    TRelayHost host = OnAir;
    LinkRelayHost(host, [] { return StudioLink.get(); });
    host.ModuleClasses = [](const std::string& name) { return ReadIOPeerNames("Input", name); };
    host.Msg = [this](const std::string& name, TFormatArgs args) {
        // Without a language Msg gives an empty text, while Text below gives the caller's
        // fallback.
        return Lang ? Lang->GetMsg(name, language_->list.get(), args) : std::string();
    };
    host.Text = [this](const std::string& key, const std::string& fallback) {
        return Lang ? Lang->GetValue(key, language_->list.get(), fallback) : fallback;
    };
    host.ReportText = [](int code, const std::string& text) {
        // Checked on each call, so reporting begins or ends with the writer and needs no new host.
        if (ReportWriterExists())
            ReportTextEvent(static_cast<uint8_t>(code), text, "");
    };
    host.ReportOwnBroadcast = [] {
        if (!ReportWriterExists())
            return;
        TMediaFileRec element{};
        ReportEvent(rtBroadcasting, element);
    };
    host.SetRemoteValue = [](const std::string& key, const std::string& value) {
        if (::Remote)
            ::Remote->SetValue(key, value);
    };
    host.SetStatusBits = [](uint16_t bits, bool on) {
        if (::Remote)
            ::Remote->SetStatusBits(bits, on);
    };
    host.MonitorMessage = [](const std::string& text, bool alarm) {
        MonitorSystemMessage(text, alarm);
    };
    host.OutputBlockInfo = [](int kind, double seconds, const std::string& text) {
        OutputSend(ocBlockInfo, BlockInfoBlock(uint8_t(kind), text, seconds));
    };
    host.OutputNowPlaying = [](const std::string& text, double seconds) {
        OutputSend(ocNowPlaying, NowPlayingBlock(0, 0, text, seconds));
    };
    // The relayed station has just played its own block intro: the studio's is dropped.
    host.OnRecognized = [] {
        if (HourPlaylistEntryPoints.RemoveBlockIntro)
            HourPlaylistEntryPoints.RemoveBlockIntro();
    };
    host.NewEvent = [this](const std::string& text) { New_Event(text); };
    // Does the same as a double click on the status label; the path of the written file is not
    // needed here.
    host.WriteTraceLog = [this] { PanStatusDblClick(); };
    return host;
}

void TF_Retrans::Init()
{
    if (Lang) {
        Lang->TranslateFormAs(*this, "Retranslate", language_->list);
        // The language keys count from 1: the text at index 0 comes from Detector_Status.1.
        for (size_t i = 0; i < statusTexts_.size(); ++i)
            statusTexts_[i] =
                Lang->GetMsg("Detector_Status." + std::to_string(i + 1), language_->list.get());
    } else {
        for (size_t i = 0; i < statusTexts_.size(); ++i)
            statusTexts_[i] = kDetectorStatusTexts[i];
    }
    // The head row keeps room for its longest texts, whatever it shows at the moment.
    int statusWidth = PanStatus->fontMetrics().horizontalAdvance(
        QString::fromStdString(PendingCountdown(0, 99900)));
    // The countdown of 99900 ms is the starting width because Echo_Detector_Status shows
    // countdowns in the same label. The largest width over all texts keeps the row from shifting
    // as they alternate.
    for (const std::string& text : statusTexts_)
        statusWidth = std::max(
            statusWidth, PanStatus->fontMetrics().horizontalAdvance(QString::fromStdString(text)));
    PanStatus->setMinimumWidth(statusWidth + 8);
    DataEvent->setMinimumWidth(DataEvent->fontMetrics().horizontalAdvance("00.00 00:00:00"));
    SBModeSrc->setMinimumWidth(
        SBModeSrc->fontMetrics().horizontalAdvance(QString("Src %1").arg(kRelaySourceCount)) + 8);
    PCRetrans->setCurrentIndex(0);
    // The detector and its samples come with the control, so their callbacks can be set only after
    // this line and must be set again after each Bye.
    control_ = std::make_unique<TRelayControl>(ShellHost(), StudioSettings);
    control_->HasColumn = [this](int source) { return ColumnStates[size_t(source)] != csNone; };
    TSamples& samples = control_->Detector().Samples();
    // Both callbacks must be in place before a set is loaded: without OnLoadShape the set would
    // stay empty, and without OnSamplesChanged the grid would keep its old rows.
    samples.OnSamplesChanged = [this](TSamples&) { Echo_Samples(); };
    samples.OnLoadShape = [this](TSamples& set) { ReadSamples(set); };
    HookRelayLink();
    if (::Remote)
        ::Remote->OnR = [this](char letter, const std::string& value) {
            if (control_)
                control_->Receive_R(letter, value);
        };
    setEnabled(StudioSettings.Use_Retrans);
    ApplyIndicators();
}

void TF_Retrans::ReadSamples(TSamples& set)
{
    // Runs inside TSamples::LoadShape, after the old rows are gone and before the change is
    // announced, so the grid is redrawn from whatever is left here. After a failed read TimerTick
    // calls LoadShape again once the retry is due, which leads back here.
    const std::string clock = OnAir.ClockName ? OnAir.ClockName() : std::string();
    // Nothing is matched of a set that cannot be read whole.
    if (!samplesReading_.Read(
            0, "Образцы не читаются", [&] { Load_Samples(set, clock, StudioSettings.Samples); },
            CurrentClock().TickMs()))
        set.Clear();
    LabUnread->Say(samplesReading_.Note());
}

void TF_Retrans::ApplyIndicators()
{
    // The settings go in first, because PlaceMeter reads the meter's orientation, marks and
    // channel mode.
    ApplyIndicator(*ILedRetrans, imRetrans);
    PlaceMeter();
}

bool TF_Retrans::NarrowHead() const
{
    // The head row's buttons at their size and the room the meter's scale needs.
    int need = 160 + layout()->contentsMargins().left() + layout()->contentsMargins().right();
    for (QWidget* widget : {static_cast<QWidget*>(SBModeSrc), static_cast<QWidget*>(PanStatus),
                            static_cast<QWidget*>(SBBlock), static_cast<QWidget*>(SBRunBroadcast)})
        need += widget->sizeHint().width() + headRow_->spacing();
    // Margins of 1 on each side make 162 before the buttons. If the four size hints add up to 300,
    // the spacings of 4 bring the need to 478, so a frame 470 wide is narrow. The answer does not
    // depend on where the meter is now, so moving it cannot flip the result.
    return width() < need;
}

void TF_Retrans::PlaceMeter()
{
    const bool vertical = ILedRetrans->Vertical();
    // An upright meter leaves the head row free, so the title strip is always shown then. The flag
    // stays set if the meter turns horizontal later.
    infoView_ = infoView_ || vertical;
    narrowHead_ = NarrowHead();
    // Either widget may be in any of the three rows. Removing it from a layout that does not hold
    // it does nothing, and the widget itself lives on as a child of the frame.
    for (QBoxLayout* row : {meterRow_, headRow_, pageRow_}) {
        row->removeWidget(ILedRetrans);
        row->removeWidget(PanInfo);
    }
    QBoxLayout* slot = narrowHead_ ? meterRow_ : headRow_;
    if (vertical) {
        // From the top of the page control to 1 pixel above the frame's bottom, 3 pixels from
        // its right edge.
        ILedRetrans->setMinimumHeight(0);
        ILedRetrans->setFixedWidth(
            VerticalMeterWidth(ILedRetrans->Mono(), !ILedRetrans->HideMarks(),
                               ILedRetrans->fontMetrics().horizontalAdvance("-90")));
        pageRow_->addWidget(ILedRetrans);
        // These 2 pixels and the frame layout's margin of 1 make up the 3.
        pageRow_->setContentsMargins(0, 0, 2, 0);
    } else {
        // Undoes setFixedWidth, which had set both the minimum and the maximum; otherwise a meter
        // turned horizontal would stay as thin as the upright one.
        ILedRetrans->setMinimumWidth(0);
        ILedRetrans->setMaximumWidth(QWIDGETSIZE_MAX);
        ILedRetrans->setMinimumHeight(14);
        slot->insertWidget(0, ILedRetrans, 3);
        pageRow_->setContentsMargins(0, 0, 0, 0);
    }
    // The strip goes behind the meter when both share the row, or first when the meter stands
    // beside the pages.
    slot->insertWidget(vertical ? 0 : 1, PanInfo, 3);
    PanInfo->setVisible(infoView_);
    // A horizontal meter and the strip take turns in one place, so just one of them is visible; an
    // upright meter is shown along with it.
    ILedRetrans->setVisible(vertical || !infoView_);
}

void TF_Retrans::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The rows are rebuilt only when the answer changes, not at each step of a resize.
    if (NarrowHead() != narrowHead_)
        PlaceMeter();
}

// Points the global link at this frame. The handlers test control_, and Bye replaces the whole
// link before the control goes.
void TF_Retrans::HookRelayLink()
{
    // -1 stands for no active source, the same value the control's users test for.
    RelayLink.ActiveSource = [this] { return control_ ? control_->ActiveSource() : -1; };
    RelayLink.ReceiveData = [this](int source, const std::vector<uint8_t>& data, int) {
        if (control_)
            control_->ReceiveAudioData(source, data);
    };
    RelayLink.ReceiveCMD = [this](const TPeerRecord& peer, int command, int) {
        if (control_)
            control_->ReceiveCMD(peer.Key, peer.ClassName, command);
    };
    RelayLink.StartApp = [this](const TPeerRecord& peer) {
        if (control_)
            control_->StartApp(peer.Key, peer.ClassName);
    };
    RelayLink.ExitApp = [this](const TPeerRecord& peer) {
        if (control_)
            control_->ExitApp(peer.Key, peer.ClassName);
    };
    RelayLink.New_TitleData = [this](int kind, uint32_t lengthMs, const std::string& text) {
        if (control_)
            control_->New_TitleData(kind, lengthMs, text);
    };
    RelayLink.New_BlockData = [this](int kind, uint32_t lengthMs, const std::string& text) {
        if (control_)
            control_->New_BlockData(kind, lengthMs, text);
    };
    RelayLink.DetectorAwaitsBlock = [this] {
        if (!control_)
            return false;
        const TDetector& d = control_->Detector();
        // Only under the automatic override does waiting count: with a broadcast or relay forced
        // by hand the answer is false whatever the mode.
        return d.Override() == roAutomatic &&
               (d.Mode() == rmWaitBlockStart || d.Mode() == rmWaitReduction);
    };
    RelayLink.Detector_RealRecognize = [this](int trigger, const std::string& text) {
        if (control_)
            control_->Detector_RealRecognize(trigger, text);
    };
    RelayLink.ChangeRetrans = [this] { ChangeRetrans(); };
}

void TF_Retrans::Run()
{
    if (!control_)
        return;
    Timer->start();
    control_->Run();
    // Makes the first tick draw the source columns at once instead of waiting for a time left from
    // an earlier run.
    nextColumns_ = 0;
}

void TF_Retrans::Stop()
{
    // The control is kept, unlike in Bye, so Run can take it up again without Init.
    Timer->stop();
    if (control_)
        control_->Stop();
}

void TF_Retrans::Bye()
{
    // The timer stops first, so no tick meets a half-closed frame. The destructor may come here
    // after an earlier Bye: with control_ null nothing else is touched, and a link this frame does
    // not hold is left alone.
    Timer->stop();
    if (control_) {
        RelayLink = TRelayLink{};
        // The range the user clicked the meter to is saved at shut-down.
        KeepIndicator(*ILedRetrans, imRetrans);
    }
    if (::Remote && control_)
        ::Remote->OnR = nullptr;
    // Last, once the link and the remote no longer lead to it.
    control_.reset();
}

void TF_Retrans::ChangeRetrans()
{
    if (!StudioSettings.Use_Retrans) {
        Stop();
        return;
    }
    // The control and its callbacks are made in Init, so new settings are taken up by a full
    // rebuild. Bye keeps the meter's range before Init applies the indicator settings again.
    Bye();
    Init();
    Run();
}

void TF_Retrans::TimerTick()
{
    if (!control_ || !StudioSettings.Use_Retrans)
        return;
    // A sample set that could not be read is read again.
    if (samplesReading_.Due(CurrentClock().TickMs())) {
        TSamples& samples = control_->Detector().Samples();
        // Loads the same shape once more; ReadSamples then tries the read again and updates the
        // note.
        samples.LoadShape(samples.ShapeName());
    }
    try {
        // A sample's failure does not come back on every tick: LoadNext marked it as tried before
        // the exception, so the next call goes on to the following one.
        control_->Tick();
    } catch (const std::exception& error) {
        // A sample the detector cannot take (a script too large for its counters) is left
        // unloaded; the relay goes on.
        New_Event(FailureText(error));
    }
    // Drawn after the tick, so the label and buttons show the state this tick has produced.
    Echo_Detector_Status();
    Show_Sources_Buttons();
    if (PanInfo->isVisibleTo(this))
        ViewHeadStatus();
    const int active = control_->ActiveSource();
    const QString source = active >= 0 ? QString("Src %1").arg(active + 1) : QString("Src");
    // The text is set only when it differs, which spares a repaint 50 times a second.
    if (SBModeSrc->text() != source)
        SBModeSrc->setText(source);
    if (control_->ActiveSource() >= 0)
        ILedRetrans->SetLevels(control_->LevelRight(), control_->LevelLeft());
    else
        ILedRetrans->SetLevels(-91, -91);
}

void TF_Retrans::SBModeSrcClick()
{
    // Toggles between meter and title strip; an upright meter has its own place, so there the
    // strip stays on.
    infoView_ = ILedRetrans->Vertical() || !infoView_;
    // The meter keeps the range it was clicked to: only its place changes.
    PlaceMeter();
    // Fills the strip now, so it does not show an old title until the next tick.
    if (infoView_ && control_)
        ViewHeadStatus();
}

void TF_Retrans::ViewHeadStatus()
{
    if (!control_)
        return;
    const TRelayTitle& title = control_->Title();
    const TTitleStrip strip =
        TitleStrip(title.Line, title.Arrived, title.LengthMs, CurrentClock().TickMs());
    // The progress of a running title fills the strip from the left; a title that is over
    // shows one field.
    const double progress = strip.Over ? (strip.HasLength ? 1.0 : 0.0) : strip.Progress;
    // A finished title of known length shows a full bar. One without a length uses the background
    // colour for the bar too, so the strip looks plain.
    const QString fill = strip.Over && !strip.HasLength ? "#202020" : "#2f5f8f";
    // Two stops 0.001 apart make a sharp edge instead of a fade: progress 0.25 colours the strip
    // up to 0.25 and is dark from 0.251. The upper stop is capped at 1, the end of the gradient's
    // range.
    PanInfo->setStyleSheet(
        QString("QLabel { color: white; font-weight: bold; background: qlineargradient(x1:0, "
                "y1:0, x2:1, y2:0, stop:0 %1, stop:%2 %1, stop:%3 #202020, stop:1 #202020); }")
            .arg(fill)
            .arg(progress)
            .arg(std::min(1.0, progress + 0.001)));
    const QString text = QString::fromStdString(strip.Line + "   " + strip.Time);
    if (PanInfo->text() != text)
        PanInfo->setText(text);
}

void TF_Retrans::New_Event(const std::string& text)
{
    DataEvent->setText(QString::fromStdString(FormatDateTime("DD.MM HH:NN:SS", Now())));
    LabEvent->setText(QString::fromStdString(text));
}

void TF_Retrans::Echo_Detector_Status()
{
    const TDetector& d = control_->Detector();
    std::string text = statusTexts_[size_t(StatusTextIndex(d.Override(), d.Mode()))];
    const auto& pending = control_->Pending();
    const uint64_t now = CurrentClock().TickMs();
    if (!pending.empty()) {
        // Of several pending recognitions the earliest counts. With due times 5000 and 7000 and
        // the clock at 4000 the label counts down to 5000; once that time is reached, the status
        // text returns until the entry is gone.
        uint64_t due = pending.front().Due;
        for (const TPendingRecognition& entry : pending)
            due = std::min(due, entry.Due);
        if (due > now)
            text = PendingCountdown(now, due);
    }
    const QString shown = QString::fromStdString(text);
    if (PanStatus->text() != shown)
        PanStatus->setText(shown);
}

void TF_Retrans::Show_Sources_Buttons()
{
    const uint64_t now = CurrentClock().TickMs();
    if (now < nextColumns_)
        return;
    nextColumns_ = now + kColumnRefreshMs;
    for (int i = 0; i < kRelaySourceCount; ++i) {
        const TSourceSrc& source = control_->Source(i);
        TColumnState state = csNone;
        if (!source.Modules.empty()) {
            // The clock was read before the loop, so data may bear a later time. The age is then
            // 0, as the unsigned difference would wrap to a huge number.
            const uint64_t age = now >= source.LastData ? now - source.LastData : 0;
            state = SourceColumnState(control_->CheckTheGroup(i), age);
        }
        // Stored for others too: the run buttons decide by it, and the control asks it through
        // HasColumn.
        ColumnStates[size_t(i)] = state;
        QToolButton* run = RunButtons[size_t(i)];
        QToolButton* active = ActiveButtons[size_t(i)];
        run->setVisible(state != csNone);
        active->setVisible(state != csNone);
        const bool isActive = i == control_->ActiveSource();
        // The active source can be neither stopped nor chosen again here; another one has to be
        // made active first.
        const bool usable = !isActive && (state == csIdle || state == csLive || state == csSilence);
        run->setEnabled(usable);
        active->setEnabled(usable);
        run->setToolTip(state == csIdle ? "Запустить источник" : "Остановить источник");
    }
    // The remote gets the states of all columns as one number, at the same pace as the buttons.
    if (::Remote)
        ::Remote->SetValue("RR", std::to_string(RemoteColumns(ColumnStates)));
}

void TF_Retrans::Echo_Samples()
{
    if (!control_)
        return;
    TSamples& samples = control_->Detector().Samples();
    const int count = samples.ActiveCount();
    SGSample->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        // Not null for i below ActiveCount, since both count rows by type alone. Grid row and
        // sample index are thus the same, which SGSampleDblClick relies on.
        const TSampleDef* definition = samples.Definition(i);
        const std::string cells[] = {std::to_string(i + 1), definition->Name,
                                     SampleViewText(definition->LoadState, definition->View)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[c]));
            // The table takes the item over and deletes the one it replaces.
            SGSample->setItem(i, c, item);
        }
    }
}

void TF_Retrans::SGSampleDblClick(int row, int column)
{
    if (!control_ || column != 2)
        return;
    TSamples& samples = control_->Detector().Samples();
    const TSampleDef* definition = samples.Definition(row);
    if (!definition)
        return;
    TDetectorDSF* script = samples.Script(row);
    int view = definition->View;
    // Moves on to the next view the script has a method for, wrapping round. The last step comes
    // back to the present view, so a script with a single view keeps it. A sample without a script
    // simply takes the next view.
    for (int step = 0; step < kChannelViewCount; ++step) {
        view = (view + 1) % kChannelViewCount;
        if (!script || script->HasMethod(view))
            break;
    }
    samples.SetView(row, view);
    // SetView does not announce a change, so the grid is redrawn here.
    Echo_Samples();
}

// Writes the control's trace lines to a new file and returns its path, or an empty text when there
// is no control, no folder or the stream has failed.
std::string TF_Retrans::PanStatusDblClick()
{
    if (!control_)
        return {};
    std::error_code error;
    const std::filesystem::path folder = ProgramFolder() / "LogOut";
    std::filesystem::create_directories(folder, error);
    // Looks at the folder itself rather than at the error, since a folder that was already there
    // is just as good.
    if (!std::filesystem::is_directory(folder, error))
        return {};
    // The name is exact to the second, so a second log within the same second replaces the first.
    const std::filesystem::path file = folder / (FormatDateTime("yymmdd-hhnnss", Now()) + ".out");
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : control_->TraceLogLines())
        out << line << "\n";
    return out ? file.string() : std::string();
}

void TF_Retrans::SBRecClick()
{
    if (!control_)
        return;
    TDetector& d = control_->Detector();
    MessageDialogRequest request;
    request.title = "ZMStudio";
    // One button starts and stops: a running recording is closed, and an empty name from
    // StopRecording means it failed.
    if (d.Recording()) {
        const std::string name = d.StopRecording();
        request.type = name.empty() ? mtError : mtInformation;
        request.text =
            name.empty()
                ? (Lang ? Lang->GetMsg("RecordSample.Err", language_->list.get()) : "")
                : (Lang ? Lang->GetMsg("RecordSample.Ok", language_->list.get(), {name}) : name);
        Dialogs().MessageDialog(request);
        return;
    }
    const int result = d.StartRecording(StudioSettings.Samples);
    if (result == rsStarted)
        return;
    request.type = mtError;
    // Each failure code has its own message, so a code 2 looks up RecordSample.2; without a
    // language the key itself is shown.
    const std::string key = "RecordSample." + std::to_string(result);
    request.text = Lang ? Lang->GetMsg(key, language_->list.get()) : key;
    Dialogs().MessageDialog(request);
}

bool TF_Retrans::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanStatus && event->type() == QEvent::MouseButtonDblClick) {
        PanStatusDblClick();
        // The double click is used up here; all other events go on to the base class.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
