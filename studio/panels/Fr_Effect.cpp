/*
 * Runs the sound-effect page: pads shown as two button grids and a list, with tabs that choose
 * which page of effects is loaded. A click is translated to a pad number, and the mode held in Pad
 * decides whether it plays, assigns, deletes or binds a key. Pad keeps the records, keys and mode,
 * and the widgets are painted from it, so a change there shows only after ViewPad or ViewEffects.
 * Init reads the settings; Run then loads the page, starts the timer and registers the hot keys,
 * and Stop undoes the last two. The timer repaints the count-down and retries a page that could
 * not be read.
 */
#include "studio/panels/Fr_Effect.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/rtl/Clock.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ImageBtn.h"
#include "shared/ZMLanguage.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/EListBeats.h"
#include "studio/panels/PanelDrag.h"
#include "studio/panels/PanelElements.h"
#include "studio/panels/PreListen.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/F_KeyMan.h"
#include "studio/shell/PageNote.h"
#include "studio/shell/StudioSettings.h"

namespace {

// Index into ThemeColors of the colour that the selected tab and the pads share.
constexpr int kEffectColor = 19;
// Sets both how many rows the list gets and how its height is divided. Row r shows pad
// EffectButtonPads + r.
constexpr int kListRows = 20;

QToolButton* ModeButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(true);
    return button;
}

// The ten page tabs share the row left of the rename button; drawn in the theme's colours.
class TEffectTabs : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // Shares the parent's width equally among the tabs, less 30 pixels for the rename button: with
    // ten pages a 330-pixel panel gives tabs of 30. The parent is measured because the bar's own
    // width depends on this hint. The lower bound of 1 keeps the width positive on a panel not
    // laid out yet.
    QSize tabSizeHint(int) const override
    {
        const int room = parentWidget() ? parentWidget()->width() - 30 : width();
        return {std::max(room / EffectPages, 1), 24};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int tab = 0; tab < count(); ++tab) {
            const QRect area = tabRect(tab);
            const TColor colour = ThemeColors[tab == currentIndex() ? kEffectColor : tcBack];
            painter.fillRect(area, ToQColor(colour));
            painter.setPen(ToQColor(ScaleColor(colour, 0.5)));
            // A one-pixel outline is drawn one pixel beyond the rectangle's size, so the area is
            // shrunk by one to keep the right and bottom lines inside the tab.
            painter.drawRect(area.adjusted(0, 0, -1, -1));
            const TF_Effect::TTabCaption caption =
                TF_Effect::FitTabCaption(tabText(tab), font(), area.width() - 4);
            QFont small = font();
            small.setPointSize(caption.PointSize);
            painter.setFont(small);
            painter.setPen(ToQColor(ContrastTextColor(colour)));
            painter.drawText(area, Qt::AlignCenter, caption.Text);
        }
    }
};

}  // namespace

// Tries the whole caption at 10 and then 8 points. If neither fits, it drops to 6 points and cuts
// characters off the end until the text fits, which leaves an empty string when not even one
// character does. The size is returned with the text because the painter must draw with the font
// that was measured.
TF_Effect::TTabCaption TF_Effect::FitTabCaption(const QString& caption, const QFont& font,
                                                int width)
{
    QFont sized = font;
    for (int size : {10, 8}) {
        sized.setPointSize(size);
        if (QFontMetrics(sized).horizontalAdvance(caption) <= width)
            return {size, caption};
    }
    sized.setPointSize(6);
    const QFontMetrics metrics(sized);
    QString text = caption;
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > width)
        text.chop(1);
    return {6, text};
}

// Goes down from 26 points in steps of 2 and takes the first size whose line height leaves 6
// pixels of the row free: a 30-pixel row takes the largest font no more than 24 pixels high. When
// even 10 points is too tall the answer is 8, without measuring.
int TF_Effect::ListFontSize(const QFont& font, int rowHeight)
{
    QFont sized = font;
    for (int size = 26; size >= 10; size -= 2) {
        sized.setPointSize(size);
        if (QFontMetrics(sized).height() <= rowHeight - 6)
            return size;
    }
    return 8;
}

void TF_Effect::FitListRows()
{
    // Whole pixels only: a viewport 505 high gives rows of 25 and leaves 5 pixels spare, so the
    // rows together never exceed a viewport of at least 20 pixels. A lower one still gets rows of
    // 1.
    const int rowHeight = std::max(1, SGEffects->viewport()->height() / kListRows);
    QFont font = SGEffects->font();
    font.setBold(true);
    font.setPointSize(ListFontSize(font, rowHeight));
    for (int row = 0; row < SGEffects->count(); ++row) {
        QListWidgetItem* item = SGEffects->item(row);
        item->setSizeHint(QSize(0, rowHeight));
        item->setFont(font);
    }
}

TF_Effect::TF_Effect(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_Effect");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    auto* tabs = new QHBoxLayout();
    TabEffect = new TEffectTabs(this);
    TabEffect->setObjectName("TabEffect");
    TabEffect->setUsesScrollButtons(false);
    TabEffect->setDrawBase(false);
    // Adding the first tab already changes the current index. The signal is connected further
    // down, so no page is loaded while the other widgets do not exist yet.
    for (int page = 0; page < EffectPages; ++page)
        TabEffect->addTab(QString::number(page + 1));
    SBRename = new QToolButton(this);
    SBRename->setObjectName("SBRename");
    SBRename->setText("✎");
    SBRename->setToolTip("Переименовать текущую группу эффектов");
    tabs->addWidget(TabEffect, 1);
    tabs->addWidget(SBRename);
    layout->addLayout(tabs);
    auto* pads = new QHBoxLayout();
    PanEffects = new TImageBtn(this);
    PanEffects->setObjectName("PanEffects");
    PanEffects->SetMaxRowCount(10);
    PanEffects->SetRowCount(10);
    PanEffects->SetColCount(3);
    PanEffects->SetFirstTag(0);
    SGEffects = new QListWidget(this);
    SGEffects->setObjectName("SGEffects");
    for (int row = 0; row < kListRows; ++row)
        SGEffects->addItem(QString());
    // The mouse is handled in eventFilter, and mouse events of a list arrive at its viewport, not
    // at the list itself.
    SGEffects->viewport()->installEventFilter(this);
    // Without this the viewport would get no drag events, which eventFilter passes to
    // HandleDragOverItsSource.
    SGEffects->viewport()->setAcceptDrops(true);
    pads->addWidget(PanEffects, 7);
    pads->addWidget(SGEffects, 3);
    layout->addLayout(pads, 1);
    PanBtnFix = new TImageBtn(this);
    PanBtnFix->setObjectName("PanBtnFix");
    PanBtnFix->SetMaxRowCount(1);
    PanBtnFix->SetRowCount(1);
    PanBtnFix->SetColCount(5);
    // Tags number the buttons of both grids in one run, and pads are numbered differently: tag
    // EffectButtonPads is the first button of this row, while pad EffectButtonPads is the first
    // row of the list. Convert with EffectPadOfTag and EffectTagOfPad, never mix the two.
    PanBtnFix->SetFirstTag(EffectButtonPads);
    PanBtnFix->setFixedHeight(30);
    // The page grid keeps 2 pixels to its edges, the fixed row none: the row stands inset
    // by the same 2 pixels, so its pads line up with the page's and touch no edge.
    PanEffects->SetMargins({2, 2, 2, 2});
    PanEffects->SetSpacing({2, 2});
    PanBtnFix->SetMargins({0, 0, 0, 0});
    PanBtnFix->SetSpacing({2, 2});
    auto* fixedRow = new QHBoxLayout();
    fixedRow->setContentsMargins(2, 0, 2, 0);
    fixedRow->addWidget(PanBtnFix);
    layout->addLayout(fixedRow);
    auto* bottom = new QHBoxLayout();
    SBStopLiner = new QToolButton(this);
    SBStopLiner->setObjectName("SBStopLiner");
    SBStopLiner->setText("Stop");
    SBStopLiner->setToolTip("Стоп лайнера/эффекта");
    LabMutes = new QLabel("Приглушать", this);
    LabMutes->setObjectName("LabMutes");
    RXMuteAir = new QSpinBox(this);
    RXMuteAir->setObjectName("RXMuteAir");
    RXMuteAir->setRange(0, 100);
    RXMuteAir->setSingleStep(5);
    SBModeAdd = ModeButton(this, "SBModeAdd", "+", "Назначить эффект");
    SBModeHotKey = ModeButton(this, "SBModeHotKey", "⌨", "Горячая клавиша");
    SBModeDel = ModeButton(this, "SBModeDel", "−", "Удалить эффект");
    bottom->addWidget(SBStopLiner);
    bottom->addStretch(1);
    bottom->addWidget(SBModeAdd);
    bottom->addWidget(SBModeHotKey);
    bottom->addWidget(SBModeDel);
    layout->addLayout(bottom);
    // The duck depth on a row of its own: beside the buttons its caption had no room in the
    // narrow page column.
    auto* mutes = new QHBoxLayout();
    mutes->addWidget(LabMutes);
    mutes->addWidget(RXMuteAir);
    mutes->addStretch(1);
    layout->addLayout(mutes);
    LabUnread = new TPageNote(this, PanEffects);
    Timer = new QTimer(this);
    Timer->setInterval(70);

    // The grids report tags while the handlers work on pads, so the translation is made here once
    // for both grids.
    auto onPad = [this](int tag) { RunEffect(EffectPadOfTag(tag)); };
    auto onRight = [this](int tag) { RightEffect(EffectPadOfTag(tag)); };
    PanEffects->OnClickLeft = onPad;
    PanEffects->OnClickRight = onRight;
    PanBtnFix->OnClickLeft = onPad;
    PanBtnFix->OnClickRight = onRight;
    connect(TabEffect, &QTabBar::currentChanged, this, &TF_Effect::TabEffectChange);
    connect(SBRename, &QToolButton::clicked, this, &TF_Effect::SBRenameClick);
    connect(SBStopLiner, &QToolButton::clicked, this, &TF_Effect::SBStopLinerClick);
    // Init puts the stored depth into the box, which fires this signal too. The comparison keeps
    // that from writing back the value just read.
    connect(RXMuteAir, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != int(Pad.Mute))
            Pad.WriteMute(value);
    });
    // A second click on the button of the active mode returns to mode 0, in which pads play.
    connect(SBModeAdd, &QToolButton::clicked, this, [this] { SetMode(Pad.Mode == 1 ? 0 : 1); });
    connect(SBModeDel, &QToolButton::clicked, this, [this] { SetMode(Pad.Mode == 2 ? 0 : 2); });
    connect(SBModeHotKey, &QToolButton::clicked, this, [this] { SetMode(Pad.Mode == 3 ? 0 : 3); });
    connect(SGEffects, &QListWidget::itemDoubleClicked, this, [this] {
        if (TAirBlockPtr block = _GetToPlayList(); block && InsertBlock)
            InsertBlock(std::move(block));
    });
    connect(Timer, &QTimer::timeout, this, &TF_Effect::TimerTick);
    Pad.MissingFile = [this](const std::string& path) {
        const std::string text =
            Lang ? Lang->GetDialogTextFmt("DNTExists", texts_.get(), {path}) : std::string();
        MessageDialogRequest request;
        request.title = "ZMStudio";
        request.type = mtError;
        // A translated text is used only if it really contains the path. Otherwise, or without a
        // language object, the built-in text is shown, so the message names the file in either
        // case.
        request.text = text.empty() || text.find(path) == std::string::npos
                           ? "Файл эффекта не найден: " + path + "\rЭфир продолжается."
                           : text;
        Dialogs().MessageDialog(request);
    };
}

TF_Effect::~TF_Effect()
{
    UnRegHotKeys();
}

void TF_Effect::Init()
{
    if (Lang)
        Lang->TranslateFormAs(*this, "Effects", texts_);
    // -1 means that no pad is current, so ViewPad lights none.
    Pad.Current = -1;
    Pad.ReadSettings();
    // Must follow ReadSettings, or the box would show the depth from before the settings were
    // read.
    RXMuteAir->setValue(int(Pad.Mute));
    PanEffects->SetVisible(true);
    PanBtnFix->SetVisible(true);
    UpdateColors();
}

void TF_Effect::Run()
{
    for (int page = 0; page < EffectPages; ++page)
        TabEffect->setTabText(page, QString::fromStdString(Pad.Captions[size_t(page)]));
    // Called directly because the tab index need not have changed since the last run, and then no
    // signal would load the page.
    TabEffectChange();
    Timer->start();
    SetMode(0);
    ViewMutesByMode();
    RegHotKeys();
}

// Ends the count-down, the retries of a failed reading and the hot keys. It does not stop an
// effect that is playing; SBStopLinerClick does that.
void TF_Effect::Stop()
{
    Timer->stop();
    UnRegHotKeys();
}

void TF_Effect::Bye()
{
    if (Lang)
        Lang->FreeSection(texts_);
    PanEffects->SetVisible(false);
    PanBtnFix->SetVisible(false);
}

void TF_Effect::UpdateColors()
{
    const TColor back = ThemeColors[tcBack];
    const TColor effect = ThemeColors[kEffectColor];
    const TColor bottom = ScaleColor(effect, 0.5);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSize(10);
    for (TImageBtn* grid : {PanEffects, PanBtnFix}) {
        grid->SetColors(back, effect, effect, bottom);
        grid->SetFont(bold, ContrastTextColor(back));
        grid->SetFontGrad(bold, ContrastTextColor(effect));
        // The count-down sits low on the current pad, over the gradient's darker end, small
        // enough to stay within a pad of the narrow page column.
        QFont small = bold;
        small.setPointSize(7);
        // The text colour is chosen against the darker end of the gradient, where the count-down
        // stands, and not against the pad's main colour as the caption is.
        grid->SetFontText(small, ContrastTextColor(bottom));
    }
    ViewEffects();
}

// Reached from a tab change, from Run and from the timer's retry. The index is held at 0 or above
// because a tab bar reports -1 when nothing is current.
void TF_Effect::TabEffectChange()
{
    const int page = std::max(TabEffect->currentIndex(), 0);
    // A page that cannot be read whole shows no pad: its pads say why.
    if (!reading_.Read(
            0, "Эффекты не читаются", [this, page] { Pad.LoadPage(page); },
            CurrentClock().TickMs()))
        Pad.Pads.fill(TMediaFileRec{});
    ViewEffects();
    LabUnread->Say(reading_.Note());
}

// Repaints all the pads, since a start can change two of them: the one that was current and the
// new one.
void TF_Effect::PlayEffect_Now(int pad, bool fromHotKey)
{
    if (Pad.PlayEffect_Now(pad, fromHotKey))
        ViewEffects();
}

// Mode 1 assigns a file, 2 deletes, 3 binds a hot key, and any other value plays. Hot keys are
// stored by tag, hence the conversion for mode 3 alone.
void TF_Effect::RunEffect(int pad)
{
    switch (Pad.Mode) {
        case 1:
            SelectOtherFile(pad);
            break;
        case 2:
            DeleteEffect(pad);
            break;
        case 3:
            SetHotKeyEffect(EffectTagOfPad(pad));
            break;
        default:
            PlayEffect_Now(pad, false);
            break;
    }
}

void TF_Effect::RightEffect(int pad)
{
    // The range is checked before Pads is indexed. A pad without a path has nothing to listen to
    // and is passed over silently.
    if (pad < 0 || pad >= EffectPadCount || Pad.Pads[size_t(pad)].Path.empty())
        return;
    const TMediaFileRec& element = Pad.Pads[size_t(pad)];
    if (!ElementFileExists(element)) {
        Pad.MissingFile(std::string(element.Path.view()));
        return;
    }
    SendElementToListen(element, lsEffects);
}

void TF_Effect::SBStopLinerClick()
{
    Pad.StopEffect();
    ViewEffects();
}

void TF_Effect::SBRenameClick()
{
    const int page = TabEffect->currentIndex();
    const std::string current = TabEffect->tabText(page).toStdString();
    const std::string prompt = Lang ? Lang->GetMsg("RenGroup", texts_.get()) : std::string();
    const std::string caption =
        AskPanelText(current, prompt.empty() ? "Название группы эффектов" : prompt);
    // An empty answer keeps the old name, so a page cannot be renamed to nothing.
    if (caption.empty() || caption == current)
        return;
    Pad.RenamePage(page, caption);
    TabEffect->setTabText(page, QString::fromStdString(caption));
}

// Sets all three buttons from the one number, so at most one stays down, even though a checkable
// button also toggles itself when clicked.
void TF_Effect::SetMode(int mode)
{
    Pad.Mode = mode;
    SBModeAdd->setChecked(mode == 1);
    SBModeDel->setChecked(mode == 2);
    SBModeHotKey->setChecked(mode == 3);
}

// Gives the block of the list's current row, or null when there is none; row 3 stands for pad
// EffectButtonPads + 3. Pads of the two grids are not offered here.
TAirBlockPtr TF_Effect::_GetToPlayList() const
{
    const int row = SGEffects->currentRow();
    return row < 0 ? nullptr : Pad.BlockOfPad(EffectButtonPads + row);
}

void TF_Effect::ViewPad(int pad)
{
    const TMediaFileRec& element = Pad.Pads[size_t(pad)];
    const int tag = EffectTagOfPad(pad);
    // A negative tag marks a pad that has no button and belongs to the list. A pad beyond the last
    // row finds no item and is skipped.
    if (tag < 0) {
        if (QListWidgetItem* item = SGEffects->item(pad - EffectButtonPads)) {
            item->setText(QString::fromStdString(std::string(element.Title.view())));
            item->setToolTip(QString::fromStdString(Pad.PadHint(pad)));
        }
        return;
    }
    TImageBtn* grid = tag < EffectButtonPads ? PanEffects : PanBtnFix;
    const bool current = pad == Pad.Current;
    grid->SetButtonCaption(tag, std::string(element.Title.view()));
    grid->SetButtonHint(tag, Pad.PadHint(pad));
    grid->SetButtonOn(tag, current);
    // The mark tells that a key is assigned and that effect keys are enabled; an assigned key
    // stays stored while they are disabled.
    grid->SetButtonMark(tag, Pad.Keys[size_t(tag)].Assigned && !StudioSettings.DisableEffectKeys);
    grid->SetButtonText(tag, current ? Pad.RemainingText() : std::string());
}

void TF_Effect::ViewEffects()
{
    for (int pad = 0; pad < EffectPadCount; ++pad)
        ViewPad(pad);
}

void TF_Effect::ViewMutesByMode()
{
    const bool shown = StudioSettings.SetEffectVolume == 0;
    LabMutes->setVisible(shown);
    RXMuteAir->setVisible(shown);
}

void TF_Effect::TimerTick()
{
    // A retry goes through TabEffectChange, so the pads and the note over them are renewed
    // together.
    if (reading_.Due(CurrentClock().TickMs()))
        TabEffectChange();
    if (Pad.Started) {
        // Copied before RemainingText is called, as Current may be -1 afterwards. The pad that was
        // current must still be repainted then, or it would stay lit.
        const int current = Pad.Current;
        Pad.RemainingText();
        // Pad 0 stands in when no pad was current, because ViewPad indexes Pads without a range
        // check.
        ViewPad(current >= 0 ? current : 0);
        if (Pad.Current < 0 && current >= 0)
            ViewPad(current);
    }
    SBModeHotKey->setEnabled(!StudioSettings.DisableEffectKeys);
}

// The pad's title goes in as the starting name and the chosen one comes back in the same variable.
// Mode 0 returns only after a successful assignment; after a cancelled choice the assign mode
// stays on for another try.
void TF_Effect::SelectOtherFile(int pad)
{
    std::string name(Pad.Pads[size_t(pad)].Title.view());
    if (ChooseEffectFile(name) && Pad.Assign(pad, name))
        SetMode(0);
    ViewPad(pad);
}

void TF_Effect::DeleteEffect(int pad)
{
    // A click on an empty pad asks nothing and leaves the delete mode on.
    if (Pad.Pads[size_t(pad)].Path.empty())
        return;
    MessageDialogRequest request;
    request.title = "ZMStudio";
    request.type = mtConfirmation;
    request.buttons = mbYesNo;
    const std::string text =
        Lang ? Lang->GetDialogText("ClearEffect", texts_.get()) : std::string();
    request.text = text.empty() ? "Убрать эффект с кнопки?" : text;
    if (Dialogs().MessageDialog(request) != mrYes)
        return;
    Pad.Clear(pad);
    SetMode(0);
    ViewPad(pad);
}

// A captured combination replaces the pad's key. If none was captured and the pad has a key, the
// user is asked whether to remove it. Either way the mode returns to 0 and the shortcuts are
// rebuilt, so the change works at once. List rows have no tag and are turned away at the start.
void TF_Effect::SetHotKeyEffect(int tag)
{
    if (tag < 0)
        return;
    THotKey captured;
    if (CaptureKeyCombination(texts_.get(), captured)) {
        Pad.SetHotKey(tag, captured);
    } else if (Pad.Keys[size_t(tag)].Assigned) {
        MessageDialogRequest request;
        request.title = "ZMStudio";
        request.type = mtConfirmation;
        request.buttons = mbYesNo;
        const std::string text =
            Lang ? Lang->GetDialogText("ClearHotKey", texts_.get()) : std::string();
        request.text = text.empty() ? "Удалить горячую клавишу?" : text;
        if (Dialogs().MessageDialog(request) == mrYes)
            Pad.ClearHotKey(tag);
    }
    ViewPad(EffectPadOfTag(tag));
    SetMode(0);
    UnRegHotKeys();
    RegHotKeys();
}

void TF_Effect::RegHotKeys()
{
    // Clearing first lets this be called repeatedly. Two shortcuts with the same keys would be
    // ambiguous to Qt, and neither would fire its activated signal.
    UnRegHotKeys();
    if (StudioSettings.DisableEffectKeys || !window())
        return;
    for (int slot = 0; slot < EffectHotKeyCount; ++slot) {
        const THotKey& key = Pad.Keys[size_t(slot)];
        // 0 stands both for no key and for one that has no Qt equivalent; such a slot gets no
        // shortcut.
        const int sequence = key.Assigned ? HotKeyToQtKey(key) : 0;
        if (!sequence)
            continue;
        auto shortcut = std::make_unique<QShortcut>(QKeySequence(sequence), window());
        // With application context the key also works while another window of the program has the
        // focus.
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut.get(), &QShortcut::activated, this,
                [this, slot] { PlayEffect_Now(slot, true); });
        shortcuts_.push_back(std::move(shortcut));
    }
}

void TF_Effect::UnRegHotKeys()
{
    // The vector owns the shortcuts, so clearing it deletes them and their keys stop working.
    shortcuts_.clear();
}

// Replaces the list's own mouse handling: presses, moves, releases and double clicks are consumed
// here, so selecting a row and starting a drag have to be done by hand.
bool TF_Effect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != SGEffects->viewport())
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Resize:
            FitListRows();
            // Passed on, since the list still needs the resize for its own layout.
            return false;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = SGEffects->indexAt(mouse->position().toPoint());
            if (!index.isValid())
                return true;
            SGEffects->setCurrentRow(index.row());
            const int pad = EffectButtonPads + index.row();
            if (mouse->button() == Qt::RightButton) {
                RightEffect(pad);
                return true;
            }
            // Assigning and deleting act on the press itself and start no drag. Mode 3 is absent
            // because list rows have no hot keys; there a press only prepares a drag.
            if (Pad.Mode == 1 || Pad.Mode == 2) {
                RunEffect(pad);
                return true;
            }
            pressedRow_ = index.row();
            pressPoint_ = mouse->position().toPoint();
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A drag starts only from a pressed row and after enough travel, counted as horizontal
            // plus vertical distance: with a threshold of 10, a move by 4 and 7 pixels makes 11
            // and starts it.
            if (pressedRow_ >= 0 && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - pressPoint_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                // Reset before the drag starts, so that further moves with the button still down
                // do not start a second one.
                pressedRow_ = -1;
                StartPanelDrag(SGEffects, dsEffects);
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            pressedRow_ = -1;
            return true;
        case QEvent::MouseButtonDblClick: {
            // The first press of the double click has already made the row current, so the block
            // is taken from there.
            if (TAirBlockPtr block = _GetToPlayList(); block && InsertBlock)
                InsertBlock(std::move(block));
            return true;
        }
        default:
            return HandleDragOverItsSource(event, dsEffects) || QFrame::eventFilter(watched, event);
    }
}
