/*
 * Shows the current and the next hour with their names, types and hints, the time left, a strip of
 * coming elements and four indicators with buttons. Bind and BindAir hand over the sources, which
 * are kept as pointers and must be unbound before they go. View then copies their present state
 * into the widgets; it is made to be called again and again, so much of it is written only when it
 * has changed. Clicks leave through callbacks that may be unset, and two faders running from 0 to
 * 10 report the slide of the relay and synchro panels step by step. The indicators stand in one
 * row or two depending on the band's width.
 */
#include "studio/onair/F_Broad.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QToolButton>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "shared/APHeadLabel.h"
#include "shared/ElidedLabel.h"
#include "shared/Engine.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/F_ComHours.h"
#include "studio/onair/HourClock.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/F_Monitor.h"
#include "studio/shell/StudioExclusion.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioSettings.h"

namespace {

// TwoRowSaving counts with this width, so the indicators must keep it as their fixed width.
constexpr int kIndicatorWidth = 72;
constexpr int kRunStringHeight = 18;
constexpr double kPanelSlideSeconds = 0.2;

// The hour labels keep their whole text: the band's minimum width includes it.
QLabel* Label(QWidget* parent, const char* name, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    SetComponentClass(*label, "TLabel");
    return label;
}

// A clock's name: whole where the band has room, else cut with an ellipsis so that the
// band can give way to the relay frame on a narrow screen.
QLabel* ClockName(QWidget* parent, const char* name)
{
    auto* label = new TElidedLabel(parent);
    label->setObjectName(name);
    SetComponentClass(*label, "TLabel");
    return label;
}

QLabel* TypePanel(QWidget* parent, const char* name)
{
    auto* panel = Label(parent, name, "X");
    panel->setAlignment(Qt::AlignCenter);
    panel->setFixedSize(28, 28);
    QFont font = panel->font();
    font.setBold(true);
    panel->setFont(font);
    return panel;
}

void ShowTypeLook(QLabel& panel, const THourTypeLook& look)
{
    panel.setText(QString::fromStdString(look.Caption));
    const QString style = QString("background: %1; color: %2;")
                              .arg(ToQColor(look.Color).name(), ToQColor(ContrastTextColor(look.Color)).name());
    // Setting a style sheet makes Qt work out the widget's style again even when the text is the
    // same, so an unchanged one is skipped.
    if (panel.styleSheet() != style)
        panel.setStyleSheet(style);
}

// The theme colours of a gradient: its own colour down to that colour scaled, or the plain
// button gradient.
void GradientColors(const TBandGradient& gradient, TColor& start, TColor& end)
{
    // A negative index stands for the plain button gradient. It has to be caught before the cast
    // below, which would turn -1 into a huge index into ThemeColors.
    if (gradient.Color < 0) {
        start = static_cast<TColor>(ThemeColors[tcBtnTop]);
        end = static_cast<TColor>(ThemeColors[tcBtnBot]);
        return;
    }
    start = static_cast<TColor>(ThemeColors[size_t(gradient.Color)]);
    end = ScaleColor(start, gradient.Scale);
}

// A gradient strip the band colours itself (the colour theme leaves it alone).
TAPHeadLabel* GradientLabel(QWidget* parent, const char* name)
{
    auto* label = new TAPHeadLabel(parent);
    label->setObjectName(name);
    SetComponentClass(*label, "TAPHeadLabel");
    label->setProperty("tag", 1);
    label->SetAutoBounds(false);
    label->SetAlignment(taCenter);
    label->Gradient().SetStyle(gsTop);
    return label;
}

// Returns the gradient's start colour, which the text over it contrasts with.
TColor ShowGradient(TAPHeadLabel& label, const TBandGradient& gradient)
{
    TColor start = 0;
    TColor end = 0;
    GradientColors(gradient, start, end);
    label.Gradient().SetStartColor(start);
    label.Gradient().SetEndColor(end);
    label.SetFontColor(ContrastTextColor(start));
    return start;
}

// A hint as the platform breaks its lines.
QString HintText(const std::string& text)
{
    QString hint = QString::fromStdString(text);
    // The pairs go first: "a\r\nb" becomes "a\nb", while replacing the single "\r" first would
    // leave two line breaks.
    hint.replace("\r\n", "\n");
    hint.replace('\r', '\n');
    return hint;
}

}  // namespace

// The button is created after the gradient strip and so lies above it; its transparent background
// lets the gradient show through.
TBandIndicator::TBandIndicator(QWidget* parent, const char* panel, const char* head, const char* button)
    : QFrame(parent)
{
    setObjectName(panel);
    SetComponentClass(*this, "TPanel");
    setFixedWidth(kIndicatorWidth);
    Head = GradientLabel(this, head);
    Button = new QToolButton(this);
    Button->setObjectName(button);
    SetComponentClass(*Button, "TSpeedButton");
    Button->setAutoRaise(true);
    // A click on the indicator leaves the keyboard focus where it was.
    Button->setFocusPolicy(Qt::NoFocus);
    Button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Show(TBandGradient{});
}

// The button's text takes its contrast from the gradient's start colour, so strip and text have to
// be updated together.
void TBandIndicator::Show(const TBandGradient& gradient)
{
    const TColor start = ShowGradient(*Head, gradient);
    const QString style = QString("QToolButton { background: transparent; border: none; color: %1; font-weight: bold; }"
                                  "QToolButton:disabled { color: gray; }")
                              .arg(ToQColor(ContrastTextColor(start)).name());
    if (Button->styleSheet() != style)
        Button->setStyleSheet(style);
}

void TBandIndicator::resizeEvent(QResizeEvent* event)
{
    // The two children are in no layout, so their size is set here; both cover the whole frame.
    QFrame::resizeEvent(event);
    Head->setGeometry(rect());
    Button->setGeometry(rect());
}

TRunString::TRunString(QWidget* parent) : QWidget(parent)
{
    setObjectName("ImgRunString");
    // Qt does not clear the background of such a widget, so paintEvent has to fill its whole area
    // before drawing anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRunString::Show(std::vector<TSequenceSegment> segments)
{
    // View passes a newly built list on each call; an equal one causes no repaint.
    if (segments == segments_)
        return;
    segments_ = std::move(segments);
    update();
}

void TRunString::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(static_cast<TColor>(ThemeColors[0])));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    for (const TSequenceSegment& segment : segments_) {
        // Left and Width are pixels of this strip, as View builds the segments for its width.
        // Segments are drawn in list order, so a later one covers an earlier one where they
        // overlap.
        const QRect area(segment.Left, 0, segment.Width, height());
        painter.fillRect(area, ToQColor(segment.Color));
        if (segment.Separator) {
            painter.setPen(ToQColor(ScaleColor(segment.Color, 0.5)));
            painter.drawLine(segment.Left, 0, segment.Left, height() - 1);
        }
        // The text starts 3 pixels inside the segment and ends 2 before its right edge, so a
        // segment 60 pixels wide leaves 55 for the caption.
        if (!segment.Caption.empty()) {
            // A caption wider than its segment ends in an ellipsis instead of being cut
            // through a letter, so what is shown can be read.
            const QRect text = area.adjusted(3, 0, -2, 0);
            painter.setPen(ToQColor(ContrastTextColor(segment.Color)));
            painter.drawText(
                text, Qt::AlignLeft | Qt::AlignVCenter,
                painter.fontMetrics().elidedText(QString::fromStdString(segment.Caption),
                                                 Qt::ElideRight, text.width()));
        }
        // A negative position means no liner mark. The position counts from the strip's left edge,
        // not the segment's: at 100 the red triangle runs from 96 to 104 at the top, with its tip
        // 6 pixels down.
        if (segment.LinerX >= 0) {
            const int x = segment.LinerX;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::red);
            painter.drawPolygon(QPolygon({QPoint(x - 4, 0), QPoint(x + 4, 0), QPoint(x, 6)}));
        }
    }
}

// The mode is the number of elements handed to the transition editor on a double click: 3 for a
// plain left button, 2 with Shift or Ctrl held, 0 for another button.
void TRunString::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        MouseMode = 0;
    else
        MouseMode = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier) ? 2 : 3;
}

void TRunString::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the double click in place of the second press, so the mode is worked out again from
    // the button and keys held now.
    mousePressEvent(event);
    if (OnDoubleClick)
        OnDoubleClick(MouseMode);
}

TF_Broad::TF_Broad(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_Broad");
    SetComponentClass(*this, "TPanel");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 2, 4);
    row->setSpacing(2);

    auto* grid = new QGridLayout;
    LabNHour = Label(this, "LabNHour", "Текущий час");
    LabNextHour = Label(this, "LabNextHour", "Следующий час");
    Lab_Active = ClockName(this, "Lab_Active");
    QFont bold = Lab_Active->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.5);
    Lab_Active->setFont(bold);
    Lab_Next = ClockName(this, "Lab_Next");
    PanCHour = TypePanel(this, "PanCHour");
    PanNHour = TypePanel(this, "PanNHour");
    grid->addWidget(PanCHour, 0, 0);
    grid->addWidget(LabNHour, 0, 1);
    grid->addWidget(Lab_Active, 0, 2);
    grid->addWidget(PanNHour, 1, 0);
    grid->addWidget(LabNextHour, 1, 1);
    grid->addWidget(Lab_Next, 1, 2);
    PanLed = new QFrame(this);
    PanLed->setObjectName("PanLed");
    SetComponentClass(*PanLed, "TPanel");
    PanLed->setFixedHeight(kRunStringHeight);
    ImgRunString = new TRunString(PanLed);
    // The callback is looked up at the time of the click, so the owner may set it after the band
    // is built.
    ImgRunString->OnDoubleClick = [this](int elementCount) {
        if (OpenTransitionEditor)
            OpenTransitionEditor(elementCount);
    };
    // The strip lies in PanLed without a layout; eventFilter fits it whenever PanLed is resized.
    PanLed->installEventFilter(this);
    grid->addWidget(PanLed, 2, 0, 1, 3);
    grid->setHorizontalSpacing(6);
    // The column with the clock names takes the spare width, and the empty fourth row takes the
    // spare height, which keeps the three rows above together.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    LabNHour->installEventFilter(this);
    LabNextHour->installEventFilter(this);
    row->addLayout(grid, 1);

    HDCountDown = GradientLabel(this, "HDCountDown");
    QFont count = HDCountDown->font();
    count.setPointSizeF(count.pointSizeF() * 1.8);
    HDCountDown->setFont(count);
    // As wide as its time needs, so that a narrow screen keeps room for the hour labels: the
    // minutes are summed over hours, three digits after an hour ended early.
    HDCountDown->setFixedWidth(QFontMetrics(count).horizontalAdvance("000:00") + 12);
    // Stands beside the countdown and takes over its time while the next hour may be joined early;
    // View switches between the two.
    SBRunNextHour = new QPushButton("00:00", this);
    SBRunNextHour->setObjectName("SBRunNextHour");
    SetComponentClass(*SBRunNextHour, "TSpeedButton");
    SBRunNextHour->setFocusPolicy(Qt::NoFocus);
    SBRunNextHour->setFont(count);
    SBRunNextHour->hide();
    row->addWidget(HDCountDown);
    row->addWidget(SBRunNextHour);

    PanSynhro = new TBandIndicator(this, "PanSynhro", "HDSynhro", "SBSynhro");
    PanHRetr = new TBandIndicator(this, "PanHRetr", "HDHideRetrans", "SBHideRetrans");
    PanInfo = new TBandIndicator(this, "PanInfo", "HDInfo", "SBInfo");
    PanExclusion = new TBandIndicator(this, "PanExclusion", "HDExclusion", "SBExclusion");
    indicators_ = new QGridLayout;
    indicators_->setSpacing(2);
    row->addLayout(indicators_);
    ArrangeIndicators(false);

    connect(SBRunNextHour, &QPushButton::clicked, this, &TF_Broad::SBRunNextHourClick);
    connect(PanExclusion->Button, &QToolButton::clicked, this, &TF_Broad::SBExclusionClick);
    connect(PanInfo->Button, &QToolButton::clicked, this, &TF_Broad::SBInfoClick);
    connect(PanHRetr->Button, &QToolButton::clicked, this, &TF_Broad::SBHideRetransClick);
    connect(PanSynhro->Button, &QToolButton::clicked, this, &TF_Broad::SBSynhroClick);
    // 10 means the relay panel is fully shown and 0 fully hidden. The value is set before the
    // callbacks, so building the band reports nothing to the panel.
    RetransFader.SetValue(10);
    RetransFader.OnValue = [this](TZMFader&, double value) {
        if (OnRelayPanel)
            OnRelayPanel(value, false);
    };
    RetransFader.OnFinish = [this](TZMFader&, double value) {
        if (OnRelayPanel)
            OnRelayPanel(value, true);
    };
    // The synchro panel starts at the other end, hidden.
    SynhronFader.SetValue(0);
    SynhronFader.OnValue = [this](TZMFader&, double value) {
        if (OnSynhroPanel)
            OnSynhroPanel(value, false);
    };
    SynhronFader.OnFinish = [this](TZMFader&, double value) {
        if (OnSynhroPanel)
            OnSynhroPanel(value, true);
        // The indicator changes at the two ends alone: lit at 10, dark at 0. A slide that finishes
        // in between leaves it as it was.
        if (value <= 0 || value >= 10) {
            synhroLit_ = value >= 10;
            PanSynhro->Show(SynhroGradient(synhroLit_));
        }
    };
    View();
}

TF_Broad::~TF_Broad() = default;

// The texts are loaded before View, which reads its messages from them; unbinding gives them back.
// The stored second is reset so that a new clock showing the same second as the old one still gets
// its time written.
void TF_Broad::Bind(THourClock* clock)
{
    clock_ = clock;
    lastSeconds_ = -1;
    if (clock_ && Lang)
        Lang->TranslateFormAs(*this, "Clocks", texts_);
    else if (!clock_ && Lang)
        Lang->FreeSection(texts_);
    View();
}

// The strip needs both pointers; with either one null View empties it.
void TF_Broad::BindAir(const TAirBlockQueue* queue, const TAirPosition* onAir)
{
    queue_ = queue;
    onAir_ = onAir;
    View();
}

bool TF_Broad::eventFilter(QObject* watched, QEvent* event)
{
    // The event still goes on to the base class below, so PanLed handles its own resize as usual.
    if (watched == PanLed && event->type() == QEvent::Resize) {
        ImgRunString->setGeometry(PanLed->rect());
    } else if (watched == LabNHour || watched == LabNextHour) {
        // The hours window stays up while the mouse button is held: the press opens it and the
        // release closes it. Returning true keeps both events from the label.
        if (event->type() == QEvent::MouseButtonPress) {
            ShowComHours();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            CloseComHours();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Gives an empty string without a language or loaded texts, so callers have to cope with blank
// messages.
std::string TF_Broad::Message(std::string_view name, std::initializer_list<FormatArg> args) const
{
    return Lang && texts_ ? Lang->GetMsg(name, texts_.get(), args) : std::string();
}

void TF_Broad::View()
{
    // Read once, so that the indicators and the countdown work out their time-dependent colours
    // for the same moment.
    const uint64_t tick = CurrentClock().TickMs();
    ViewIndicators(tick);
    RefreshComHours();
    // The elements are laid out for the strip's present width, so a resized strip gets fitting
    // segments at the next call.
    if (queue_ && onAir_)
        ImgRunString->Show(SequenceTimeline(*onAir_, *queue_, ImgRunString->width()));
    else
        ImgRunString->Show({});
    // The indicators and the strip do not depend on the clock, so they are already up to date when
    // this returns early.
    if (!clock_) {
        Lab_Active->clear();
        Lab_Next->clear();
        HDCountDown->SetCaption({});
        ShowGradient(*HDCountDown, TBandGradient{});
        SBRunNextHour->hide();
        return;
    }
    const THourRecord& current = clock_->Current;
    const THourRecord& next = clock_->Next;
    const QString active = QString::fromStdString(current.ClockName.empty() ? Message("NoClock") : current.ClockName.str());
    if (Lab_Active->text() != active)
        Lab_Active->setText(active);
    const QString coming = QString::fromStdString(next.ClockName.empty() ? Message("NoNextClock") : next.ClockName.str());
    if (Lab_Next->text() != coming)
        Lab_Next->setText(coming);
    const TBandMessage message = [this](std::string_view name, std::initializer_list<FormatArg> args) {
        return Message(name, args);
    };
    for (auto [label, record] : {std::pair{LabNHour, &current}, std::pair{LabNextHour, &next}}) {
        // Without the language's texts the hint would be bare line breaks.
        QString hint = HintText(HourHintText(*record, message));
        if (hint.trimmed().isEmpty())
            hint.clear();
        if (label->toolTip() != hint)
            label->setToolTip(hint);
    }
    // Without a relay callback the hour's look is worked out as for local playing.
    ShowTypeLook(*PanCHour,
                 CurrentHourLook(current.ClockType,
                                 RelayBlockState ? RelayBlockState() : int(bsLocalPlaying),
                                 static_cast<int32_t>(ThemeColors[tcWng3On])));
    ShowTypeLook(*PanNHour, NextHourLook(next.ClockType));

    const int seconds = clock_->SecondsLeft();
    const bool joining = clock_->JoiningWindowOpen();
    // While the next hour can be joined, the button shows the time and the countdown strip goes
    // blank; otherwise the strip has it.
    SBRunNextHour->setVisible(joining);
    // The texts are written when the second changes, not on each call.
    if (seconds != lastSeconds_) {
        lastSeconds_ = seconds;
        const QString text = QString::fromStdString(DurationToText(3, seconds));
        SBRunNextHour->setText(joining ? text : QString());
        HDCountDown->SetCaption(joining ? QString() : text);
    }
    // Outside the check above because the colours depend on the tick as well as on the second, so
    // they may change within one second.
    ShowGradient(*HDCountDown, CountDownGradient(seconds, tick));
}

void TF_Broad::ViewIndicators(uint64_t tickMs)
{
    const int state =
        ExclusionIndicatorState(::ExclusionState.CurrentMode, ::ExclusionState.NextChange, CurrentClock().NowDateTime());
    exclusionState_ = state;
    PanExclusion->Show(ExclusionGradient(state, tickMs));
    PanInfo->Show(MonitorGradient(StudioMonitor.RedrawMark, tickMs));
    // Equal values mean a mismatch: hidden though the setting is on, or shown though it is off.
    // The indicators are then laid out again, since a hidden one takes no cell.
    if (PanHRetr->isHidden() == StudioSettings.Use_Retrans) {
        PanHRetr->setVisible(StudioSettings.Use_Retrans);
        ArrangeIndicators(width() < sizeHint().width());
    }
    // Without a callback there is no panel to slide, so the button is disabled.
    PanHRetr->Button->setEnabled(bool(OnRelayPanel));
    PanSynhro->Button->setEnabled(bool(OnSynhroPanel));
    PanSynhro->Show(SynhroGradient(synhroLit_));
}

std::vector<TBandIndicator*> TF_Broad::ShownIndicators() const
{
    std::vector<TBandIndicator*> shown;
    // isHidden tells whether the indicator itself was hidden. isVisible would be false for all
    // four until the band is on screen, and the constructor already lays them out.
    for (TBandIndicator* indicator : {PanSynhro, PanHRetr, PanInfo, PanExclusion})
        if (!indicator->isHidden())
            shown.push_back(indicator);
    return shown;
}

// Does nothing when the rows and the shown indicators are as before, since it runs on each resize.
// Otherwise all four leave the grid first, so none keeps its old cell.
void TF_Broad::ArrangeIndicators(bool twoRows)
{
    const std::vector<TBandIndicator*> shown = ShownIndicators();
    if (twoRows == twoRows_ && shown == arranged_)
        return;
    twoRows_ = twoRows;
    arranged_ = shown;
    for (TBandIndicator* indicator : {PanSynhro, PanHRetr, PanInfo, PanExclusion})
        indicators_->removeWidget(indicator);
    // Two rows round the columns up: four indicators make 2 and 2, three make 2 and 1. The first
    // row is filled first.
    const int columns = twoRows ? int(shown.size() + 1) / 2 : int(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const int column = columns ? int(i) % columns : 0;
        indicators_->addWidget(shown[i], columns ? int(i) / columns : 0, column);
    }
}

// The width that the second row frees: four indicators drop from 4 columns to 2, which at 72
// pixels plus a gap of 2 saves 148; three save 74.
int TF_Broad::TwoRowSaving() const
{
    const int count = int(ShownIndicators().size());
    return (count - (count + 1) / 2) * (kIndicatorWidth + indicators_->horizontalSpacing());
}

// Gives the two-row minimum even while one row is shown. Otherwise the layout could not make the
// band narrow enough to reach the switch to two rows.
QSize TF_Broad::minimumSizeHint() const
{
    QSize size = QFrame::minimumSizeHint();
    if (!twoRows_)
        size.rwidth() -= TwoRowSaving();
    return size;
}

// Gives the one-row width even while two rows are shown. The switch compares the band's width with
// this hint, so the hint must not depend on the arrangement, or the band could flip between the
// two.
QSize TF_Broad::sizeHint() const
{
    QSize size = QFrame::sizeHint();
    if (twoRows_)
        size.rwidth() += TwoRowSaving();
    return size;
}

void TF_Broad::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // One row while the band has the room for it with its texts whole.
    ArrangeIndicators(width() < sizeHint().width());
}

void TF_Broad::SBRunNextHourClick()
{
    if (!clock_)
        return;
    clock_->RunNextHourNow();
    // Hidden at once instead of waiting for the next View, so the click cannot be repeated in the
    // meantime.
    SBRunNextHour->hide();
}

void TF_Broad::SBExclusionClick() { ShowModesWindow(); }

void TF_Broad::SBInfoClick()
{
    ShowStudioMonitor();
    // Goes back to the plain gradient straight away; the next View sets it again from the
    // monitor's mark.
    PanInfo->Show(TBandGradient{});
}

void TF_Broad::SBHideRetransClick()
{
    // The setting may be off while the callback is set, so both are checked before the state is
    // flipped.
    if (!StudioSettings.Use_Retrans || !OnRelayPanel)
        return;
    relayHidden_ = !relayHidden_;
    // The frame shows from the first step of its slide in; hidden, it goes at the end.
    OnRelayPanel(RetransFader.Value(), false);
    // The slide takes 0.2 seconds, to 0 for hiding and to 10 for showing; each step reaches the
    // panel through OnValue and the end through OnFinish.
    RetransFader.FadeTo(kPanelSlideSeconds, relayHidden_ ? 0 : 10);
}

void TF_Broad::SBSynhroClick()
{
    if (!OnSynhroPanel)
        return;
    // The click flips the wanted state, not the light: the indicator follows when the fader
    // finishes at 0 or 10.
    synhroShown_ = !synhroShown_;
    SynhronFader.FadeTo(kPanelSlideSeconds, synhroShown_ ? 10 : 0);
}
