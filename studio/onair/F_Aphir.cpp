/*
 * Draws the panel for the element on air and passes the presenter's clicks to the bound
 * TOnAirPanel. State comes back through the panel's OnDisplay callback, which names one part of
 * the window at a time, and ViewPart copies that part from the panel into the widgets. Most click
 * handlers call the panel and then View(), so the result shows at once instead of at the panel's
 * next step. The timeline reads the same panel directly for its bar and for dragging to a new
 * position. Until Bind gives a panel, and after it is given null, the window shows idle values and
 * its handlers do nothing to the air.
 */
#include "studio/onair/F_Aphir.h"

#include <algorithm>
#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/rtl/Format.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "shared/Engine.h"
#include "shared/FitButton.h"
#include "shared/LedMetter.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/OnAirPanel.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/StudioIndicators.h"
#include "studio/shell/StudioSettings.h"

namespace {

// A bar of unknown length stands for a very long element.
constexpr double kUnknownLength = 89128.96;
// Taken off kUnknownLength in BarSpan, as a known mix-out is taken off a known length.
constexpr double kUnknownMixOut = 1.035;

// The index goes straight into ThemeColors with no range check, so pass one of the theme's colour
// constants.
QColor Theme(int index) { return ToQColor(static_cast<TColor>(ThemeColors[size_t(index)])); }

// The colour of the played part of the timeline. Kinds without a case of their own share the
// orange of the default.
QColor KindColour(uint16_t kind)
{
    switch (kind) {
    case etMusic: return QColor(0, 150, 70);
    case etJingle: return QColor(40, 110, 210);
    case etVoiceTrack: return QColor(170, 90, 200);
    case etUnderlay: return QColor(200, 160, 40);
    case etEmergency: return QColor(220, 40, 40);
    default: return QColor(220, 120, 30);
    }
}

// Makes a TFitButton, which the constructor relies on when it casts SBStop back to that type.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    // On a narrow panel a caption is drawn smaller rather than cut.
    auto* button = new TFitButton(caption, parent);
    button->setObjectName(name);
    SetComponentClass(*button, "TSpeedButton");
    button->setToolTip(hint);
    // A click must not take the keyboard focus from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* Label(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    SetComponentClass(*label, "TLabel");
    return label;
}

// Setting a style sheet re-polishes the widget even when the sheet is the same, and the
// panel's tick shows its parts fifty times a second: only a change is applied.
void SetStyle(QWidget& widget, const char* style)
{
    const QString sheet = QString::fromUtf8(style);
    if (widget.styleSheet() == sheet)
        return;
    widget.setStyleSheet(sheet);
    // A state switched off shows the theme's colours again, not the style's face under the
    // theme's text colour.
    if (sheet.isEmpty())
        RestoreColorTheme(widget);
}

// The Put button's colours by its count-down display: a block within a minute, within 16 s,
// and a due block held for the presenter.
const char* HandPutStyle(uint8_t display)
{
    // The empty default is not "no change": SetStyle takes it as a return to the theme's colours.
    switch (display) {
        case hdMinute:
            return "background: #c0a030; color: black;";
        case hdSoon:
            return "background: #c06020; color: white;";
        case hdHolding:
            return "background: #c03030; color: white;";
        default:
            return "";
    }
}

// The stretch of the element, in seconds, that the timeline spreads over its whole width. Both
// conversions between pixels and time use it, so a click and the drawn bar agree.
struct TBarSpan {
    double Start = 0;
    double End = 0;  // length − mix-out
};

TBarSpan BarSpan(const TMediaFileRec& element)
{
    const TMixParams& mix = element.Mix;
    // Without a usable length there is no end to count back from, so the bar gets the very long
    // span and hardly moves.
    if (mix.Length < 0.01)
        return {mix.Start, kUnknownLength - kUnknownMixOut};
    // The lower limit keeps the span at least 0.01 s long, because TimeToPixels divides by it.
    // Start 2, length 200 and mix-out 5 give 2 to 195; start 0, length 3 and mix-out 4 would end
    // at −1, so the end becomes 0.01.
    return {mix.Start, std::max(double(mix.Start) + 0.01, double(mix.Length) - mix.MixOut)};
}

}  // namespace

TAirTimeline::TAirTimeline(QWidget* parent) : QWidget(parent)
{
    setObjectName("ImgTime");
    setMinimumHeight(18);
    setMouseTracking(false);
}

// Scales linearly from the span to the width: with a span of 2 to 195 s on 386 pixels a second
// takes 2 pixels, so 12 s falls at 20. The result is not limited, so a time outside the span gives
// a pixel outside the widget and the caller must clamp where that matters.
int TAirTimeline::TimeToPixels(double seconds) const
{
    if (!Panel)
        return 0;
    const TBarSpan span = BarSpan(Panel->Position().Element);
    return int(std::lround((seconds - span.Start) / (span.End - span.Start) * width()));
}

// The reverse of TimeToPixels, but limited to the span: a drag that leaves the widget on the left
// gives the start, on the right the end. The width check avoids a division by zero.
double TAirTimeline::PixelsToTime(int x) const
{
    if (!Panel || width() <= 0)
        return 0;
    const TBarSpan span = BarSpan(Panel->Position().Element);
    return std::clamp(span.Start + double(x) / width() * (span.End - span.Start), span.Start, span.End);
}

// Paints in layers, later ones over earlier: background and centre line, played part, intro and
// outro marks, liner, drag line. In state 0 it stops after the centre line.
void TAirTimeline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme(tcBack));
    painter.setPen(Theme(tcPanHigh));
    painter.drawLine(0, height() / 2, width(), height() / 2);
    if (!Panel || Panel->Position().State == 0)
        return;
    const TAirPosition& position = Panel->Position();
    const TMixParams& mix = position.Element.Mix;
    const QColor fill = KindColour(position.Element.Kind);
    // Clamped because the position may lie before the start or past the mix-out, where the bar
    // ends.
    painter.fillRect(QRect(0, 2, std::clamp(TimeToPixels(position.Position), 0, width()), height() - 4), fill);
    // Music gets no intro and outro marks here; for the other kinds, values under 0.2 s are not
    // drawn.
    if (position.Element.Kind != etMusic) {
        const QColor marks = fill.lighter(150);
        if (mix.Intro >= 0.2)
            painter.fillRect(QRect(0, 0, TimeToPixels(mix.Intro), 6), marks);
        if (mix.Outro >= 0.2) {
            // The outro is counted back from the full length, but the bar ends at the mix-out.
            // With length 200, mix-out 5 and outro 3 the larger value puts the mark at 195, the
            // right edge, with no width; counting from 197 would start it beyond the edge with a
            // negative width.
            const int from = TimeToPixels(double(mix.Length) - std::max(mix.Outro, mix.MixOut));
            painter.fillRect(QRect(from, height() - 6, width() - from, 6), marks);
        }
    }
    if (position.LinerLength > 0) {
        // The liner's time counts from the element's start mark, not from the beginning of the
        // file: start 2, liner time 10 and liner length 5 draw the red line from 12 to 17 s.
        const int from = TimeToPixels(mix.Start + mix.LinerTime);
        painter.fillRect(QRect(from, height() / 2 - 1, TimeToPixels(mix.Start + mix.LinerTime + position.LinerLength) - from, 3),
                         Qt::red);
    }
    // The line shows where the release would seek to; the fill goes on showing the real position
    // meanwhile.
    if (Dragging) {
        painter.setPen(Qt::white);
        const int x = TimeToPixels(SeekPosition);
        painter.drawLine(x, 0, x, height());
    }
}

// The panel is asked here whether seeking is allowed. Moves and the release go by Dragging, so a
// press that was refused starts nothing.
void TAirTimeline::mousePressEvent(QMouseEvent* event)
{
    if (!Panel || !Panel->SeekAllowed())
        return;
    Dragging = true;
    SeekPosition = PixelsToTime(int(event->position().x()));
    update();
}

// Only previews the new position; the air is not touched until the release.
void TAirTimeline::mouseMoveEvent(QMouseEvent* event)
{
    if (!Dragging)
        return;
    SeekPosition = PixelsToTime(int(event->position().x()));
    update();
}

// The one place where the timeline seeks. The position is taken again from the release point,
// which may differ from the last move.
void TAirTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    if (!Dragging)
        return;
    Dragging = false;
    SeekPosition = PixelsToTime(int(event->position().x()));
    if (Panel)
        Panel->SeekTo(SeekPosition);
    update();
}

// Builds the rows from top to bottom, connects the buttons and ends with View(), which runs before
// any panel is bound and so sets the idle look.
TF_Aphir::TF_Aphir(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_Aphir");
    SetComponentClass(*this, "TPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    LabArtist = Label(this, "LabArtist");
    QFont big = LabArtist->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    LabArtist->setFont(big);
    // An explicit small minimum lets the layout narrow the label; otherwise its text would set the
    // least width of the panel.
    LabArtist->setMinimumWidth(10);
    // A long artist and title take a second line rather than being cut at the panel's edge.
    LabArtist->setWordWrap(true);
    layout->addWidget(LabArtist);

    ImgTime = new TAirTimeline(this);
    layout->addWidget(ImgTime);
    LedAphir = new TLedMetter(this);
    LedAphir->setObjectName("LedAphir");
    LedAphir->setFixedHeight(24);
    layout->addWidget(LedAphir);
    // Needs LedAphir, so it comes after the meter is made.
    ApplyIndicators();

    auto* times = new QHBoxLayout;
    LabTime = Label(this, "LabTime");
    QFont clock = LabTime->font();
    clock.setPointSizeF(clock.pointSizeF() * 2.2);
    clock.setBold(true);
    LabTime->setFont(clock);
    LabTenths = Label(this, "LabTenths");
    QFont tenths = LabTenths->font();
    tenths.setPointSizeF(tenths.pointSizeF() * 1.4);
    LabTenths->setFont(tenths);
    LabIntro = Label(this, "LabIntro");
    times->addWidget(LabTime);
    times->addWidget(LabTenths, 0, Qt::AlignBottom);
    times->addSpacing(12);
    times->addWidget(LabIntro, 1);
    layout->addLayout(times);

    auto* buttons = new QHBoxLayout;
    auto* extras = new QHBoxLayout;
    SBNext = Button(this, "SBNext", "Далее", "Перейти к следующему элементу с затуханием");
    SBAbortDown = Button(this, "SBAbortDown", "−", "Затухание короче");
    LabAbort = Button(this, "LabAbort", "02", "Время затухания (с); щелчок: как у элемента в эфире");
    SBAbortUp = Button(this, "SBAbortUp", "+", "Затухание длиннее");
    for (QPushButton* small : {SBAbortDown, LabAbort, SBAbortUp})
        small->setMaximumWidth(34);
    SBPause = Button(this, "SBPause", "Пауза");
    SBPlay = Button(this, "SBPlay", "Пуск");
    SBShowAdd = Button(this, "SBShowAdd", "…", "Показать/спрятать дополнительные кнопки");
    SBShowAdd->setMaximumWidth(28);
    SBMute = Button(this, "SBMute", "Приглушить");
    SBMuteOne = Button(this, "SBMuteOne", "Приглушить песню");
    SBCycle = Button(this, "SBCycle", "Повтор");
    SBAutoMix = Button(this, "SBAutoMix", "Автомикс");
    SBStop = Button(this, "SBStop", "", "Остановить/запустить плейлист");
    // The count-down to the restart is read whole, never in a squeezed font.
    static_cast<TFitButton*>(SBStop)->SetWholeCaption("Стоп 00:00:00");
    for (QPushButton* b : {SBNext, SBAbortDown, LabAbort, SBAbortUp, SBPause, SBPlay, SBShowAdd, SBAutoMix})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // The stop button fills the rest of the extra buttons' row: beside the other buttons the
    // panel of a 1024-pixel screen had no room for its count-down.
    for (QPushButton* b : {SBMute, SBMuteOne, SBCycle})
        extras->addWidget(b);
    extras->addWidget(SBStop, 1);
    layout->addLayout(extras);

    auto* blocks = new QHBoxLayout;
    SB_A_Auto = Button(this, "SB_A_Auto", "Реклама", "Задерживать рекламный блок до нажатия");
    SB_A_Hand = Button(this, "SB_A_Hand", "---", "Поставить рекламный блок");
    SB_I_Auto = Button(this, "SB_I_Auto", "Минилист", "Задерживать минилист до нажатия");
    SB_I_Hand = Button(this, "SB_I_Hand", "---", "Поставить минилист");
    SB_T_Auto = Button(this, "SB_T_Auto", "Тексты", "Показать текущие тексты");
    SB_T_Hand = Button(this, "SB_T_Hand", "Читать", "Начать чтение текущих текстов");
    blocks->addWidget(SB_A_Auto);
    blocks->addWidget(SB_A_Hand, 1);
    blocks->addWidget(SB_I_Auto);
    blocks->addWidget(SB_I_Hand, 1);
    blocks->addWidget(SB_T_Auto);
    blocks->addWidget(SB_T_Hand);
    layout->addLayout(blocks);

    PanFinish = Label(this, "PanFinish");
    SetComponentClass(*PanFinish, "TPanel");
    PanFinish->setProperty("tag", 1);  // the theme's highlight colour
    PanFinish->setToolTip("Щелчок: песня, элемент или блок");
    PanFinish->setMargin(3);
    layout->addWidget(PanFinish);
    layout->addStretch(1);
    LabStatus = Label(this, "LabStatus");
    // As with LabArtist, a long message must not keep the panel from being narrowed.
    LabStatus->setMinimumWidth(10);
    layout->addWidget(LabStatus);

    connect(SBNext, &QPushButton::clicked, this, &TF_Aphir::SBNextClick);
    connect(SBStop, &QPushButton::clicked, this, &TF_Aphir::SBStopClick);
    connect(SBPause, &QPushButton::clicked, this, &TF_Aphir::SBPauseClick);
    connect(SBPlay, &QPushButton::clicked, this, &TF_Aphir::SBPlayClick);
    connect(SBMute, &QPushButton::clicked, this, &TF_Aphir::SBMuteClick);
    connect(SBMuteOne, &QPushButton::clicked, this, &TF_Aphir::SBMuteOneClick);
    connect(SBCycle, &QPushButton::clicked, this, &TF_Aphir::SBCycleClick);
    connect(SB_A_Hand, &QPushButton::clicked, this, &TF_Aphir::SB_A_HandClick);
    connect(SB_I_Hand, &QPushButton::clicked, this, &TF_Aphir::SB_I_HandClick);
    // In the calls to ToggleHandAuto and PutHandBlock, false means the advertising block and true
    // the minilist.
    connect(SB_A_Auto, &QPushButton::clicked, this, [this] {
        if (panel_)
            panel_->ToggleHandAuto(false);
        View();
    });
    connect(SB_I_Auto, &QPushButton::clicked, this, [this] {
        if (panel_)
            panel_->ToggleHandAuto(true);
        View();
    });
    // ShowTexts and StartTexts are callbacks set from outside and may be empty; ViewPart disables
    // the button of an empty one.
    connect(SB_T_Auto, &QPushButton::clicked, this, [this] {
        if (ShowTexts)
            ShowTexts();
    });
    connect(SB_T_Hand, &QPushButton::clicked, this, [this] {
        if (StartTexts)
            StartTexts();
    });
    connect(SBAbortUp, &QPushButton::clicked, this, [this] {
        if (panel_)
            panel_->AbortUp();
        View();
    });
    connect(SBAbortDown, &QPushButton::clicked, this, [this] {
        if (panel_)
            panel_->AbortDown();
        View();
    });
    connect(LabAbort, &QPushButton::clicked, this, [this] {
        if (panel_)
            panel_->AbortFromElement();
        View();
    });
    // Changes the window's own state only, so it works without a panel too.
    connect(SBShowAdd, &QPushButton::clicked, this, [this] {
        ShowExtraButtons = !ShowExtraButtons;
        View();
    });
    connect(SBAutoMix, &QPushButton::clicked, this, [this] {
        if (panel_)
            panel_->ToggleAutoMix();
        View();
    });
    // Labels have no clicked signal, so their presses are caught in eventFilter.
    LabTime->installEventFilter(this);
    PanFinish->installEventFilter(this);
    View();
}

// Moves the window from one panel to another; null unbinds it. The previous panel is still written
// to here, so unbind or rebind before destroying it.
void TF_Aphir::Bind(TOnAirPanel* panel, TAirBlockQueue* queue)
{
    // Without this the previous panel would go on refreshing the window, with parts read from the
    // new one.
    if (panel_)
        panel_->OnDisplay = nullptr;
    panel_ = panel;
    queue_ = queue;
    // The panel's tick brings each part of the window up to date at its own step.
    if (panel_)
        panel_->OnDisplay = [window = QPointer<TF_Aphir>(this)](TAphirDisplay part) {
            // The QPointer turns null when the window is destroyed, so a panel that outlives the
            // window calls back to no effect.
            if (window)
                window->ViewPart(part);
        };
    ImgTime->Panel = panel;
    // A drag begun on the previous panel must not end as a seek on the new one.
    ImgTime->Dragging = false;
    View();
}

void TF_Aphir::ApplyIndicators()
{
    ApplyIndicator(*LedAphir, imAphir);
}

void TF_Aphir::KeepIndicators() const
{
    KeepIndicator(*LedAphir, imAphir);
}

void TF_Aphir::ShowMessage(const std::string& text)
{
    // A long line (a file's path) is shortened in its middle to the line's width; the whole
    // text is the line's tool tip.
    const QString whole = QString::fromStdString(text);
    LabStatus->setToolTip(whole);
    // At a width of 20 or less, as before the first layout, there is nothing sensible to cut to,
    // so the whole text is set. Otherwise the text is cut for the width at the moment of the call,
    // less 4 pixels.
    LabStatus->setText(LabStatus->width() > 20 ? LabStatus->fontMetrics().elidedText(
                                                     whole, Qt::ElideMiddle, LabStatus->width() - 4)
                                               : whole);
}

bool TF_Aphir::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == LabTime || watched == PanFinish)) {
        watched == LabTime ? LabTimeClick() : PanFinishClick();
        // The press is used up here and does not reach the label; other events take the normal
        // path.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Refreshes every part that ViewPart has a case for, unlike the panel's tick, which names them one
// by one.
void TF_Aphir::View()
{
    for (TAphirDisplay part : {TAphirDisplay::Finish, TAphirDisplay::Led, TAphirDisplay::AutoMix,
                               TAphirDisplay::CurrFile, TAphirDisplay::AddButtons, TAphirDisplay::ButtonStatus})
        ViewPart(part);
}

// Brings one part up to date from the panel. Each case must also work with no panel, since the
// constructor and Bind(nullptr) come here through View().
void TF_Aphir::ViewPart(TAphirDisplay part)
{
    const bool bound = panel_ != nullptr;
    switch (part) {
    case TAphirDisplay::Finish:
        if (bound)
            PanFinish->setText(QString::fromStdString(panel_->FinishCaption() + ": " + panel_->FinishText()));
        else
            PanFinish->setText({});
        break;
    case TAphirDisplay::Led:
        if (bound)
            LedAphir->SetLevels(panel_->Player().LevelRight(), panel_->Player().LevelLeft());
        else
            LedAphir->SetLevels(-96, -96);
        break;
    case TAphirDisplay::AutoMix: {
        const int autoMix = bound ? panel_->AutoMixState() : 0;
        SBAutoMix->setVisible(!StudioSettings.HideAutoMix);
        static const char* const autoMixStyles[] = {"", "background: #2f8f2f; color: white;",
                                                    "background: #b0b020;", "background: #c03030; color: white;"};
        // The clamp keeps the index within the four styles, so a state above 3 is shown like 3.
        // State 0 has the empty style, the theme's own colours.
        SetStyle(*SBAutoMix, autoMixStyles[std::clamp(autoMix, 0, 3)]);
        break;
    }
    case TAphirDisplay::CurrFile: {
        // A default position lets the same text functions serve without a panel. It is declared
        // outside the choice because the reference below may refer to it until the end of the
        // case.
        TAirPosition idle;
        const TAirPosition& position = bound ? panel_->Position() : idle;
        LabArtist->setText(QString::fromStdString(OnAirCaption(position)));
        const TAirTimeText time = AirTimeText(position, ElapsedView);
        LabTime->setText(QString::fromStdString(time.Seconds));
        LabTenths->setText(QString::fromStdString(time.Tenths));
        SetStyle(*LabTime, ElapsedView ? "color: yellow;" : "color: white;");
        LabIntro->setText(QString::fromStdString(IntroOutroText(position)));
        // Only asks for a repaint; paintEvent reads the panel's position itself when it runs.
        ImgTime->update();
        break;
    }
    case TAphirDisplay::AddButtons: {
        // State 2 is the pause. Exactly one of SBPause and SBPlay is visible at a time, so they
        // act as one button.
        const bool paused = bound && panel_->Position().State == 2;
        SBPause->setVisible(!paused);
        SBPlay->setVisible(paused);
        // A pause opens the extra buttons whatever the presenter chose, and ShowExtraButtons keeps
        // that choice for afterwards.
        const bool extras = ShowExtraButtons || paused;
        for (QPushButton* extra : {SBMute, SBMuteOne, SBCycle})
            extra->setVisible(extras);
        const int mute = bound ? panel_->MuteMode() : mmNone;
        SetStyle(*SBMute, mute == mmMuted ? "background: #c03030; color: white;" : "");
        SetStyle(*SBMuteOne, mute == mmUntilNext ? "background: #c08030; color: white;" : "");
        const bool looping = bound && panel_->Looping();
        SetStyle(*SBCycle, looping ? "background: #3060c0; color: white;" : "");
        // With the extra buttons not opened by the presenter, the "…" button lights up while a
        // mute, the loop or a pause is on. A song muted and then hidden from view is still noticed
        // that way.
        SetStyle(*SBShowAdd, !ShowExtraButtons && (mute != mmNone || looping || paused)
                                 ? "background: #c08030;"
                                 : "");
        break;
    }
    case TAphirDisplay::ButtonStatus: {
        // Two digits at least: 2 is shown as "02". Without a panel the same 2 matches the caption
        // the button was made with.
        LabAbort->setText(QString::fromStdString(Format("%2.2d", {bound ? panel_->AbortTime : 2})));
        SBNext->setEnabled(bound && panel_->NextEnabled());
        const int left = bound ? panel_->SecondsToRestart() : 0;
        // The caption appears only while the playlist is stopped and holds the time left to the
        // restart. The constructor reserves room for its full form, "Стоп 00:00:00".
        SBStop->setText(bound && !panel_->Running() ? QString::fromStdString("Стоп " + DurationToText(0, left))
                                                    : QString());
        SetStyle(*SBStop, bound && !panel_->Running() ? "background: #c03030; color: white;" : "");
        ShowHandButton(SB_A_Auto, SB_A_Hand, hbAdvert, StudioSettings.DelayHoldAdv);
        ShowHandButton(SB_I_Auto, SB_I_Hand, hbInfo, StudioSettings.DelayHoldInfo);
        SB_T_Auto->setEnabled(static_cast<bool>(ShowTexts));
        SB_T_Hand->setEnabled(static_cast<bool>(StartTexts));
        break;
    }
    }
}

// Shows one pair of buttons, the hold switch and the put button, from the panel's Hands entry. A
// delay setting of 0 disables the switch but not the put button.
void TF_Aphir::ShowHandButton(QPushButton* autoButton, QPushButton* put, THandIndex index,
                              int delay)
{
    const bool bound = panel_ != nullptr;
    autoButton->setEnabled(bound && delay != 0);
    put->setEnabled(bound);
    // Hands belongs to the panel, so nothing below can be read without one.
    if (!bound)
        return;
    const THandButton& hand = panel_->Hands[index];
    put->setText(QString::fromStdString(hand.Text.empty() ? "---" : hand.Text));
    SetStyle(*put, HandPutStyle(hand.Display));
    // Any state other than hsOff lights the switch, whatever the count-down on the put button
    // shows.
    SetStyle(*autoButton, hand.State == hsOff ? "" : "background: #c08030; color: white;");
}

void TF_Aphir::PanFinishClick()
{
    if (panel_)
        panel_->CycleFinishMode();
    View();
}

// Switches between the two time views, yellow digits for the elapsed one. The choice belongs to
// the window and survives a change of panel.
void TF_Aphir::LabTimeClick()
{
    ElapsedView = !ElapsedView;
    View();
}

// NextEnabled is asked again because the button's look is refreshed in steps and may be behind the
// panel. No View() follows: the window changes when the panel reports its parts.
void TF_Aphir::SBNextClick()
{
    if (panel_ && panel_->NextEnabled())
        panel_->Next();
}

// One button for both directions: it stops a running playlist and starts a stopped one before its
// count-down ends.
void TF_Aphir::SBStopClick()
{
    if (!panel_)
        return;
    panel_->SetAirPlayList(!panel_->Running());
    View();
}

// The View() that follows swaps SBPause for SBPlay once the panel's state is 2.
void TF_Aphir::SBPauseClick()
{
    if (panel_)
        panel_->Pause();
    View();
}

void TF_Aphir::SBPlayClick()
{
    if (panel_)
        panel_->Play();
    View();
}

// The two mute buttons share one mode. A press on the lit one returns to mmNone; a press on the
// other replaces the mode, so mmUntilNext becomes mmMuted here without passing through mmNone.
void TF_Aphir::SBMuteClick()
{
    if (panel_)
        panel_->SetMute(panel_->MuteMode() == mmMuted ? mmNone : mmMuted);
    View();
}

void TF_Aphir::SBMuteOneClick()
{
    if (panel_)
        panel_->SetMute(panel_->MuteMode() == mmUntilNext ? mmNone : mmUntilNext);
    View();
}

void TF_Aphir::SBCycleClick()
{
    if (panel_)
        panel_->ToggleLoop();
    View();
}

void TF_Aphir::SB_A_HandClick()
{
    if (panel_)
        panel_->PutHandBlock(false);
    View();
}

void TF_Aphir::SB_I_HandClick()
{
    if (panel_)
        panel_->PutHandBlock(true);
    View();
}
