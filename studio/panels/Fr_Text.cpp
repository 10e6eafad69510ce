/*
 * Shows announcement texts to the presenter: a list of the texts due at each time, a browser of
 * the texts folder, an editor, a countdown to the next due time and buttons that play effects. A
 * timer rearmed after each tick updates the countdown and rereads the schedule, then refills the
 * lists, and a row chosen in either list ends in ShowTextFile. A file is loaded in stages on a
 * second timer, with loading_ and modified_ telling filling from typing. Init has to come before
 * Run, as it creates the schedule object and allows the tick to rearm; Bye drops what both have
 * built.
 */
#include "studio/panels/Fr_Text.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/OffThread.h"
#include "shared/ZMDialogs.h"
#include "shared/ZMFolder.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TextNames.h"
#include "studio/panels/EListBeats.h"
#include "studio/panels/TextScr.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/PageNote.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioSettings.h"

namespace fs = std::filesystem;

namespace {

// A text is filled into the editor a slice every few milliseconds.
constexpr int LoadStepMs = 2;

// Built from the setting on each call, so a folder changed in the settings is used from the next
// listing or opening on.
fs::path TextsFolder()
{
    return fs::path(StudioSettings.TextMsg);
}

// The object name does real work: for the effect buttons TextEffectIndexOfName turns it into the
// effect's index, so renaming one breaks its playing, choosing and deleting. Text and hint are
// taken as UTF-8.
QToolButton* ToolButton(QWidget* parent, const char* name, const char* text, const char* hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(text));
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

// The warning levels of the countdown as its label's colours.
const char* CueStyle(int warning)
{
    // Levels outside 1 to 3 fall to the plain bold style, so a countdown that leaves its warning
    // drops the coloured background again.
    switch (warning) {
        case 3:
            return "QLabel { background: #d00000; color: white; font-weight: bold; }";
        case 2:
            return "QLabel { background: #ff8000; color: black; font-weight: bold; }";
        case 1:
            return "QLabel { background: #ffff00; color: black; font-weight: bold; }";
        default:
            return "QLabel { font-weight: bold; }";
    }
}

// The name on disk of a row of the texts list: its bytes as they are, which the row's text
// shows read in code page 1251 when they are not UTF-8.
std::string OnDiskName(const QListWidgetItem& item)
{
    // The blank placeholder row carries no such data and gives an empty string, so callers that
    // build a path must first rule that row out.
    return item.data(Qt::UserRole).toByteArray().toStdString();
}

}  // namespace

// Builds the widgets and connects them before the schedule, the folder tree and the translations
// exist. That is why the handlers below test times_, tree_ and Lang before using them.
TF_Text::TF_Text(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_Text");
    // The panel place is narrow and tall: the lists above, the editor below.
    auto* row = new QVBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
    PC1 = new QTabWidget(this);
    PC1->setObjectName("PC1");
    auto* scheduled = new QWidget(PC1);
    auto* scheduledGrid = new QGridLayout(scheduled);
    scheduledGrid->setContentsMargins(1, 1, 1, 1);
    SGTime = new QListWidget(scheduled);
    SGTime->setObjectName("SGTime");
    SGText = new QListWidget(scheduled);
    SGText->setObjectName("SGText");
    SBRefresh = ToolButton(scheduled, "SBRefresh", "↻", "Обновить список");
    // The time list as wide as its longest row, the names take the rest of the narrow page.
    {
        // Measured in bold because ShowTimes sets the due row in bold, which runs wider than the
        // others; the list's frame counts on both sides, with 12 pixels to spare.
        QFont bold = SGTime->font();
        bold.setBold(true);
        SGTime->setFixedWidth(QFontMetrics(bold).horizontalAdvance("> 00:00 <") +
                              2 * SGTime->frameWidth() + 12);
    }
    scheduledGrid->addWidget(SGTime, 0, 0);
    scheduledGrid->addWidget(SGText, 0, 1);
    scheduledGrid->addWidget(SBRefresh, 1, 0);
    // Beside the refresh button, under the texts it keeps showing.
    LabUnread = new TPageNote(scheduled);
    scheduledGrid->addWidget(LabUnread, 1, 1);
    scheduledGrid->setColumnStretch(1, 2);
    PC1->addTab(scheduled, QString::fromUtf8("Назначенные"));
    auto* all = new QWidget(PC1);
    auto* allColumn = new QVBoxLayout(all);
    allColumn->setContentsMargins(1, 1, 1, 1);
    auto* allSplit = new QSplitter(Qt::Vertical, all);
    DLBT = new QTreeWidget(allSplit);
    DLBT->setObjectName("DLBT");
    DLBT->setHeaderHidden(true);
    DLBT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGAllText = new QListWidget(allSplit);
    SGAllText->setObjectName("SGAllText");
    allSplit->setStretchFactor(1, 1);
    TextFind = new QLineEdit(all);
    TextFind->setObjectName("TextFind");
    SBAllRefresh = ToolButton(all, "SBAllRefresh", "↻", "Обновить список");
    allColumn->addWidget(allSplit, 1);
    auto* findRow = new QHBoxLayout();
    findRow->addWidget(TextFind, 1);
    findRow->addWidget(SBAllRefresh);
    allColumn->addLayout(findRow);
    PC1->addTab(all, QString::fromUtf8("Все объявления"));
    row->addWidget(PC1, 1);

    auto* right = new QVBoxLayout();
    auto* cueRow = new QHBoxLayout();
    auto* tools = new QHBoxLayout();
    SBNewText = ToolButton(this, "SBNewText", "Новое", "Создать объявление");
    SBSave = ToolButton(this, "SBSave", "Сохр.", "Сохранить объявление");
    SBBold = ToolButton(this, "SBBold", "B", "");
    SBItalic = ToolButton(this, "SBItalic", "I", "");
    SBUnderLine = ToolButton(this, "SBUnderLine", "U", "");
    SB_Cut = ToolButton(this, "SB_Cut", "Выр.", "Cut");
    SB_Copy = ToolButton(this, "SB_Copy", "Коп.", "Copy");
    SB_Paste = ToolButton(this, "SB_Paste", "Вст.", "Paste");
    CBSize = new QComboBox(this);
    CBSize->setObjectName("CBSize");
    CBSize->setEditable(true);
    CBSize->addItems({"9", "10", "11", "12", "14", "16", "18", "20", "22", "24"});
    CBColor = new QComboBox(this);
    CBColor->setObjectName("CBColor");
    // The colour is kept as the item's data because the item has no text: the activated handler
    // reads it back from there and ReViewFormat finds the matching item by it.
    for (const QColor& color : {QColor(Qt::black), QColor(Qt::red), QColor(Qt::darkRed),
                                QColor(Qt::blue), QColor(Qt::darkBlue), QColor(Qt::darkGreen),
                                QColor(Qt::magenta), QColor(Qt::darkYellow), QColor(Qt::gray)}) {
        QPixmap swatch(14, 14);
        swatch.fill(color);
        CBColor->addItem(QIcon(swatch), QString(), color);
    }
    SBZoomIn = ToolButton(this, "SBZoomIn", "A+", "Увеличить шрифт");
    SBZoomOut = ToolButton(this, "SBZoomOut", "A−", "Уменьшить шрифт");
    SBShowTEXTSCR = ToolButton(this, "SBShowTEXTSCR", "Чтение",
                               "Окно для чтения новостей и больших объявлений");
    SBCurrent = ToolButton(this, "SBCurrent", "Текущие", "Показать текущие объявления");
    SBStart = ToolButton(this, "SBStart", "Начать", "Начать текущие объявления");
    LabCue = new QLabel("---", this);
    LabCue->setObjectName("LabCue");
    LabCue->setAlignment(Qt::AlignCenter);
    LabCue->setMinimumWidth(70);
    LabCue->setToolTip(QString::fromUtf8("До назначенных объявлений"));
    cueRow->addWidget(SBCurrent);
    cueRow->addWidget(SBStart);
    cueRow->addWidget(LabCue, 1);
    // Two rows, so the captions fit the narrow panel place.
    auto* tools2 = new QHBoxLayout();
    for (QWidget* w : std::initializer_list<QWidget*>{SBNewText, SBSave, SB_Cut, SB_Copy, SB_Paste})
        tools->addWidget(w);
    tools->addStretch(1);
    CBSize->setMinimumWidth(52);
    CBColor->setMinimumWidth(48);
    for (QWidget* w :
         std::initializer_list<QWidget*>{SBBold, SBItalic, SBUnderLine, CBSize, CBColor})
        tools2->addWidget(w);
    tools2->addStretch(1);
    tools2->addWidget(SBZoomIn);
    tools2->addWidget(SBZoomOut);
    cueRow->addWidget(SBShowTEXTSCR);
    right->addLayout(cueRow);
    right->addLayout(tools);
    right->addLayout(tools2);
    MemoTxt = new QTextEdit(this);
    MemoTxt->setObjectName("MemoTxt");
    QFont font = MemoTxt->font();
    font.setPointSize(12);
    MemoTxt->setFont(font);
    right->addWidget(MemoTxt, 1);
    // The bottom bar: the stop button and "1" to "4" alike, "5" a little wider, "Дальше" a
    // quarter of the bar at the right.
    auto* effects = new QHBoxLayout();
    // The stretch factors add up to 100 and so read as percentages: 12 for stop, four times 12, 14
    // for the fifth button and 26 for the next button. A changed share has to be taken from
    // another one to keep that reading.
    effects->setSpacing(2);
    SBStop = ToolButton(this, "SBStop", "■", "Стоп эффекта");
    effects->addWidget(SBStop, 12);
    for (size_t i = 0; i < SB.size(); ++i) {
        // Names count from zero and captions from one: the button showing "1" is SB0. ViewEffects
        // later replaces these digits with the effects' captions.
        const std::string name = "SB" + std::to_string(i);
        SB[i] = ToolButton(this, name.c_str(), std::to_string(i + 1).c_str(), "");
        effects->addWidget(SB[i], i + 1 < SB.size() ? 12 : 14);
    }
    SB5Next = ToolButton(this, "SB5Next", "Дальше", "Следующее объявление");
    effects->addWidget(SB5Next, 26);
    for (QToolButton* button : {SBStop, SB[0], SB[1], SB[2], SB[3], SB[4], SB5Next}) {
        // With an expanding policy and a minimum of one pixel the widths follow the stretch
        // factors, so a long effect caption cannot push its neighbours aside.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumWidth(1);
        // The clicked signal tells neither the mouse button nor the keys held, so the filter notes
        // them at the press, which comes before the click.
        button->installEventFilter(this);
    }
    right->addLayout(effects);
    row->addLayout(right, 3);
    Img = new QLabel(this);
    Img->setObjectName("Img");
    // The marker covers the button being played; letting the mouse through keeps that button
    // clickable underneath.
    Img->setAttribute(Qt::WA_TransparentForMouseEvents);
    Img->hide();

    Timer = new QTimer(this);
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    loadTimer_ = new QTimer(this);
    loadTimer_->setInterval(LoadStepMs);
    connect(loadTimer_, &QTimer::timeout, this, [this] { LoadStep(); });
    // currentRowChanged also fires when code moves the row or clears the list, so the methods that
    // refill these lists block the signals and call the click handler themselves.
    connect(SGTime, &QListWidget::currentRowChanged, this, [this] { SGTimeClick(); });
    connect(SGText, &QListWidget::currentRowChanged, this, [this] { SGTextClick(); });
    connect(SBRefresh, &QToolButton::clicked, this, [this] {
        if (times_)
            times_->RereadSoon();
    });
    // The scheduled page asks for an early reread that a later tick carries out, while the page of
    // all texts is rebuilt on the spot.
    connect(PC1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0 && times_)
            times_->RereadSoon();
        else if (page == 1)
            RefreshTree();
    });
    connect(SBAllRefresh, &QToolButton::clicked, this, [this] {
        SBAllRefresh->setEnabled(false);
        if (tree_)
            tree_->Refresh();
        SBAllRefresh->setEnabled(true);
        ShowAllTexts();
        ReadEffects();
    });
    // The search field gets the name as shown, but the path is built from the bytes on disk, since
    // the two can differ. The blank placeholder row opens nothing.
    connect(SGAllText, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QSignalBlocker quiet(TextFind);
        TextFind->setText(item->text());
        if (!item->text().isEmpty())
            ShowTextFile((SelectedFolder() / OnDiskName(*item)).string());
    });
    // textEdited comes from typing and not from setText, so the name put into the field by a click
    // on a row starts no search.
    connect(TextFind, &QLineEdit::textEdited, this,
            [this](const QString& typed) { FindText(typed); });
    // The signal also comes when the filler inserts slices or the editor is cleared; loading_
    // keeps those from counting as the user's changes.
    connect(MemoTxt, &QTextEdit::textChanged, this, [this] {
        if (!loading_)
            modified_ = true;
    });
    connect(SBSave, &QToolButton::clicked, this, [this] { SBSaveClick(); });
    connect(SBNewText, &QToolButton::clicked, this, [this] { SBNewTextClick(); });
    // Zooming changes the editor's own font and not the formats of the characters, so a passage
    // with a point size of its own keeps it.
    connect(SBZoomIn, &QToolButton::clicked, this, [this] {
        QFont f = MemoTxt->font();
        f.setPointSize(EditorZoomedSize(f.pointSize(), true));
        MemoTxt->setFont(f);
        ReViewFormat();
    });
    connect(SBZoomOut, &QToolButton::clicked, this, [this] {
        QFont f = MemoTxt->font();
        f.setPointSize(EditorZoomedSize(f.pointSize(), false));
        MemoTxt->setFont(f);
        ReViewFormat();
    });
    // The change is made on an empty format, so merging touches that one property: making a
    // selection of several colours bold leaves its colours alone. With nothing selected, the
    // merged current format applies to what is typed next.
    const auto format = [this](const std::function<void(QTextCharFormat&)>& change) {
        QTextCursor cursor = MemoTxt->textCursor();
        QTextCharFormat style;
        change(style);
        cursor.mergeCharFormat(style);
        MemoTxt->mergeCurrentCharFormat(style);
        ReViewFormat();
    };
    connect(SBBold, &QToolButton::clicked, this, [this, format] {
        // The state is read once and its opposite goes to the whole selection, so a partly bold
        // selection becomes uniform instead of being flipped piece by piece.
        const bool bold = MemoTxt->fontWeight() > QFont::Normal;
        format([bold](QTextCharFormat& f) { f.setFontWeight(bold ? QFont::Normal : QFont::Bold); });
    });
    connect(SBItalic, &QToolButton::clicked, this, [this, format] {
        const bool italic = MemoTxt->fontItalic();
        format([italic](QTextCharFormat& f) { f.setFontItalic(!italic); });
    });
    connect(SBUnderLine, &QToolButton::clicked, this, [this, format] {
        const bool underline = MemoTxt->fontUnderline();
        format([underline](QTextCharFormat& f) { f.setFontUnderline(!underline); });
    });
    // The box is editable, so any text can arrive here; a size that does not come out positive is
    // ignored.
    connect(CBSize, &QComboBox::textActivated, this, [format](const QString& text) {
        const int size = FormatSizeOfText(text.toStdString());
        if (size > 0)
            format([size](QTextCharFormat& f) { f.setFontPointSize(size); });
    });
    connect(CBColor, &QComboBox::activated, this, [this, format](int index) {
        const QColor color = CBColor->itemData(index).value<QColor>();
        format([color](QTextCharFormat& f) { f.setForeground(color); });
    });
    connect(SB_Cut, &QToolButton::clicked, this, [this] {
        MemoTxt->cut();
        ReViewPaste();
    });
    connect(SB_Copy, &QToolButton::clicked, this, [this] {
        MemoTxt->copy();
        ReViewPaste();
    });
    connect(SB_Paste, &QToolButton::clicked, MemoTxt, &QTextEdit::paste);
    connect(MemoTxt, &QTextEdit::cursorPositionChanged, this, [this] { ReViewFormat(); });
    connect(MemoTxt, &QTextEdit::selectionChanged, this, [this] { ReViewFormat(); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ReViewPaste(); });
    connect(SBStop, &QToolButton::clicked, this, [this] {
        Effects.Stop();
        Img->hide();
    });
    for (QToolButton* button : SB)
        connect(button, &QToolButton::clicked, this,
                [this, button] { SBPlayEffect(button, true); });
    connect(SB5Next, &QToolButton::clicked, this, [this] { SB5NextClick(); });
    connect(SBShowTEXTSCR, &QToolButton::clicked, this, [this] { SBShowTEXTSCRClick(); });
    connect(SBCurrent, &QToolButton::clicked, this, [this] { OpenCurrentText(false); });
    // Dates count in days, so 3.0 / 1440 is three minutes: texts due at 12:00 can be started from
    // 11:57 on, and an earlier click does nothing. A due time just passed gives a negative
    // difference and is accepted too.
    connect(SBStart, &QToolButton::clicked, this, [this] {
        // Starting moves on only when the due texts are at most three minutes away.
        if (times_ && times_->Due() != 0 && times_->Due() - Now() <= 3.0 / 1440)
            OpenCurrentText(true);
    });
}

// The reading window is created without a parent, so destroying this panel would not take it
// along; it has to be closed by hand.
TF_Text::~TF_Text()
{
    if (reading_)
        reading_->close();
}

// Loads the translations, creates the schedule and clears the stop flag. The selection starts at
// 0, which stands for no time chosen.
void TF_Text::Init()
{
    PC1->setMinimumWidth(0);
    if (Lang)
        Lang->TranslateFormAs(*this, "Texts", texts_);
    // The translation leaves the size list on its first item: it shows the size in use.
    ReViewFormat();
    times_ = std::make_unique<TTextTimes>(Now());
    selected_ = 0;
    stopped_ = false;
    Effects.ChannelId = 0;
    // The player is looked up at each call and not captured here, so an effect goes to the player
    // that holds the place when it is played.
    Effects.Player = [] { return StudioPlayers[AirPlayer].get(); };
    Effects.ListenPlayer = [] { return StudioPlayers[ListenPlayer].get(); };
}

// Needs Init first: without times_ there is no countdown or schedule, and with stopped_ still set
// the timer would not be rearmed after its first tick. The tree is created once and kept for later
// runs.
void TF_Text::Run()
{
    if (!tree_) {
        tree_ = std::make_unique<TZMFolder>(DLBT);
        tree_->OnFolderChange = [this] { DLBClick(); };
    }
    RefreshTree();
    ReViewPaste();
    Timer->start();
}

void TF_Text::RefreshTree()
{
    if (!tree_)
        return;
    // Selecting the root again drops a subfolder chosen earlier, so the page opens on the texts
    // folder. ShowAllTexts is called directly and does not depend on the tree reporting a change.
    tree_->SetRoot(TextsFolder().string());
    tree_->SelectPath(TextsFolder().string());
    ShowAllTexts();
}

void TF_Text::DLBClick()
{
    ShowAllTexts();
}

// Falls back to the texts folder while there is no tree or nothing is selected in it, so listing,
// opening and creating texts have a folder to work in even then.
fs::path TF_Text::SelectedFolder() const
{
    if (tree_ && !tree_->CurrentPath().empty())
        return fs::path(FolderOnDisk(tree_->CurrentPath()));
    return TextsFolder();
}

// Without a translator, or when it returns nothing, the built-in wording is used and its first %s
// replaced: "Файл %s уже существует" with "a.txt" becomes "Файл a.txt уже существует". The
// replacement happens once, so a %s inside the argument stays as it is.
std::string TF_Text::Text(const char* key, const char* fallback, const std::string& arg) const
{
    std::string text = Lang ? Lang->GetMsg(key, texts_.get(), {arg}) : std::string();
    if (text.empty()) {
        text = fallback;
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, arg);
    }
    return text;
}

void TF_Text::Stop()
{
    // The flag is needed besides stopping the timer: a tick stops the timer itself and starts it
    // again at its end, so a Stop arriving during a tick would otherwise be undone.
    stopped_ = true;
    Timer->stop();
}

// Once these are gone, the handlers that test times_ and tree_ do nothing, so a late click or
// signal finds no stale object.
void TF_Text::Bye()
{
    tree_.reset();
    times_.reset();
    if (Lang)
        Lang->FreeSection(texts_);
}

void TF_Text::UpdateColors()
{
    // The theme colour holds red in its lowest byte, then green, then blue: 0x00C08040 gives red
    // 0x40, green 0x80 and blue 0xC0. Without the automatic fill the panel would not paint the
    // palette's window colour.
    const uint32_t back = ThemeColors[tcBack];
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF));
    setPalette(colors);
}

// Runs one table reading through tables_ and returns whether it was done. The note is shown after
// successes as well as failures, so the label follows the present state. The tick count comes from
// the clock that TimerTimer uses when it asks whether a reading is due.
bool TF_Text::ReadTable(TTextsPart part, const char* unread, const std::function<void()>& read)
{
    const bool done = tables_.Read(part, unread, read, CurrentClock().TickMs());
    LabUnread->Say(tables_.Note());
    return done;
}

// The buttons are redrawn whether or not the table could be read, from whatever Effects holds at
// that moment.
void TF_Text::ReadEffects()
{
    ReadTable(tpEffects, "Эффекты кнопок не читаются", [this] { Effects.Read(); });
    ViewEffects();
}

void TF_Text::TimerTimer()
{
    // Stopped for the length of the tick, so a slow reading or a nested event loop cannot start a
    // second tick inside this one. The 100 ms are counted from the end of the work.
    Timer->stop();
    // The tick's readings together wait on another workplace's locks no longer than a tick.
    const TTickTableWaits tableWaits;
    // An exception must not leave this handler: it would escape into the event loop and skip the
    // restart below, and the countdown would stand still.
    try {
        ShowCue();
        if (times_ && tables_.Due(CurrentClock().TickMs()))
            times_->RereadSoon();
        // The jitter is a whole number from 0 to 179, both included, drawn for each reread from a
        // generator seeded once. Reread runs on success alone, so after a failed reading the lists
        // keep their rows.
        if (const TDateTime now = Now(); times_ && times_->RereadDue(now)) {
            static std::mt19937 random{std::random_device{}()};
            const int jitter = std::uniform_int_distribution<int>(0, 179)(random);
            if (ReadTable(tpSchedule, "Расписание объявлений не читается", [this, now, jitter] {
                    times_->TickReread(GetTablePath(kTextSetTable), TextsFolder(), now, jitter);
                }))
                Reread();
        }
        TMediaFileRec element;
        double position = 0;
        // The playing element is passed on when OnAirPosition is set and reports one; otherwise
        // the reading window is not told anything in this tick.
        if (reading_ && OnAirPosition && OnAirPosition(element, position))
            reading_->ShowAphireTime(element, position);
        // Sent on each tick, so an effect assigned or cleared on the panel soon shows in the
        // reading window without a call of its own.
        if (reading_)
            reading_->ShowEffectCaptions(EffectCaptions());
    } catch (const std::exception&) {
        // The next tick tries again; the air goes on.
    }
    if (!stopped_)
        Timer->start();
}

void TF_Text::ShowCue()
{
    if (!times_)
        return;
    // The due time is brought up to date before it is read, or the caption would count towards a
    // time that has already been passed.
    times_->UpdateDue(Now());
    cue_ = TextsCue(!times_->Times().empty(), times_->Due(), Now());
    LabCue->setText(QString::fromStdString(cue_.Caption));
    LabCue->setStyleSheet(CueStyle(cue_.Warning));
}

// Keeps the chosen time across a reread, or takes the due one when none was chosen. If 10:00 was
// chosen and has left the schedule, IndexOf gives -1, row 0 is selected and SGTimeClick adopts the
// first time. That last call is made by hand because setting the same row again emits no signal.
void TF_Text::Reread()
{
    const bool hadDue = selected_ != 0;
    ShowTimes();
    if (!hadDue && times_->Due() != 0)
        selected_ = times_->Due();
    const int index = times_->IndexOf(selected_);
    if (index < 0)
        selected_ = 0;
    SGTime->setCurrentRow(std::max(index, 0));
    ReadEffects();
    SGTimeClick();
}

// Callers must have checked times_. Signals are blocked because clearing the list would run
// SGTimeClick with row -1 and reset selected_, which is still needed below to find the row again.
void TF_Text::ShowTimes()
{
    const QSignalBlocker quiet(SGTime);
    SGTime->clear();
    for (const TTextTime& time : times_->Times()) {
        const bool due = time.Moment == times_->Due();
        auto* item = new QListWidgetItem(QString::fromStdString(TimeRowText(time.Moment, due)));
        item->setTextAlignment(Qt::AlignCenter);
        QFont f = item->font();
        f.setBold(due);
        item->setFont(f);
        SGTime->addItem(item);
    }
    // An empty schedule still gets one blank row; SGTimeClick finds no time behind it and treats
    // it as no selection.
    if (SGTime->count() == 0)
        SGTime->addItem(QString());
    const int index = times_->IndexOf(selected_);
    if (index >= 0)
        SGTime->setCurrentRow(index);
}

// Turns the row into its time and lists that time's texts. The row is checked against the schedule
// because it may be -1 or the blank one; selected_ then becomes 0, and the names are indexed only
// when it is not 0.
void TF_Text::SGTimeClick()
{
    if (!times_)
        return;
    const int row = SGTime->currentRow();
    const auto& times = times_->Times();
    selected_ = row >= 0 && size_t(row) < times.size() ? times[size_t(row)].Moment : 0;
    const QSignalBlocker quiet(SGText);
    SGText->clear();
    if (selected_ != 0)
        for (const std::string& name : times[size_t(row)].Names)
            SGText->addItem(QString::fromStdString(name));
    if (SGText->count() == 0)
        SGText->addItem(QString());
    SGText->setCurrentRow(0);
    // Called directly because the list's signals are still blocked, so setting row 0 has opened
    // nothing.
    SGTextClick();
}

void TF_Text::SGTextClick()
{
    // Enabled while another text follows: with three texts on rows 0 and 1, not on row 2. The
    // single blank row disables it too.
    SB5Next->setEnabled(SGText->currentRow() + 1 < SGText->count());
    const QListWidgetItem* item = SGText->currentItem();
    // A text opens from here only while the scheduled page is in front, so a reread in the
    // background does not replace a text opened from the other page.
    if (item && !item->text().isEmpty() && PC1->currentIndex() == 0)
        ShowTextFile((TextsFolder() / item->text().toStdString()).string());
}

// Each row shows a readable name and carries the name on disk as data. The open text is found
// again by the latter, since the shown name may be a converted one.
void TF_Text::ShowAllTexts()
{
    const QSignalBlocker quiet(SGAllText);
    SGAllText->clear();
    const std::vector<TListedFile> files = ListTextFiles(SelectedFolder());
    for (const TListedFile& file : files) {
        auto* item = new QListWidgetItem(QString::fromStdString(file.Shown), SGAllText);
        item->setData(Qt::UserRole, QByteArray::fromStdString(file.OnDisk));
        if (file.Foreign())
            item->setToolTip(QString::fromStdString(ForeignTextNameNote()));
    }
    if (files.empty())
        SGAllText->addItem(QString());
    const std::string current = fs::path(current_).filename().string();
    for (int i = 0; i < SGAllText->count(); ++i)
        if (OnDiskName(*SGAllText->item(i)) == current)
            SGAllText->setCurrentRow(i);
}

// Opens the first text whose name starts with what is typed, ignoring case: "ne" finds "News.txt".
// Empty input is excluded because every name starts with an empty string.
void TF_Text::FindText(const QString& typed)
{
    const QString upper = typed.toUpper();
    for (int i = 0; i < SGAllText->count(); ++i)
        if (!upper.isEmpty() && SGAllText->item(i)->text().toUpper().startsWith(upper)) {
            SGAllText->setCurrentRow(i);
            ShowTextFile((SelectedFolder() / OnDiskName(*SGAllText->item(i))).string());
            return;
        }
}

void TF_Text::ShowTextFile(const std::string& path)
{
    // Rereads call this again for the text already open; returning here keeps its unsaved changes,
    // cursor and scroll position.
    if (path == current_)
        return;
    // Has to come before current_ changes: saving writes the editor's content to current_, so the
    // old text would otherwise go into the new file.
    CheckChange();
    current_ = path;
    loading_ = true;
    // Drops a load still under way, so that its remaining slices cannot land in the text opened
    // now.
    read_.reset();
    filler_.reset();
    MemoTxt->clear();
    // Filled a slice at a time, each laid out before the next: the editor and saving wait for
    // the whole text, and the filling is no step to undo.
    MemoTxt->setEnabled(false);
    SBSave->setEnabled(false);
    MemoTxt->document()->setUndoRedoEnabled(false);
    modified_ = false;
    // Taken here, on the window's thread, and handed over by value, so the reading thread does not
    // touch the editor's document.
    const int halfPoints = DefaultHalfPointsOf(*MemoTxt->document());
    if (ReadsAtOnce(path)) {
        Fill(ReadPresenterText(path, halfPoints));
        return;
    }
    // A larger text is read off the window's thread; the window goes on meanwhile.
    read_ = std::make_unique<TOffThread<TPresenterText>>(
        [path, halfPoints] { return ReadPresenterText(path, halfPoints); });
    loadTimer_->start();
}

// A load has two stages, reading and then filling, and either object existing means the editor
// does not hold the whole text yet.
bool TF_Text::TextLoading() const
{
    return read_ || filler_;
}

// Takes over a finished reading. After an error the editor shows the message and stays disabled
// together with saving, so the message cannot be written over the file.
void TF_Text::Fill(TPresenterText text)
{
    if (!text.Error.empty()) {
        ShowLoadError(current_, text.Error);
        FinishLoad(false);
        return;
    }
    filler_ = std::make_unique<TTextFiller>(std::move(text.Runs));
    // The first slice at once: a short text is shown whole.
    LoadStep();
    // LoadStep has dropped the filler if one slice was enough; the timer is needed only for what
    // remains.
    if (filler_)
        loadTimer_->start();
}

// While a reading is pending, each step just polls it; afterwards each step inserts one slice,
// until Step reports that the text is complete.
void TF_Text::LoadStep()
{
    if (read_) {
        if (!read_->Ready())
            return;
        TPresenterText text = read_->Take();
        // Cleared before Fill, because Fill calls LoadStep again, which has to find the filler and
        // not this reading.
        read_.reset();
        Fill(std::move(text));
        return;
    }
    if (filler_ && filler_->Step(*MemoTxt->document())) {
        filler_.reset();
        FinishLoad(true);
    }
}

void TF_Text::ShowLoadError(const std::string& path, const std::string& error)
{
    MemoTxt->setPlainText(
        QString::fromStdString(Text("ErrorOpen", "Ошибка открытия %s", path) + " (" + error + ")"));
}

// Ends a load in either outcome. modified_ is cleared again so a freshly loaded text counts as
// unchanged. After a failed load a waiting reading window receives the error message, since that
// is what the editor holds.
void TF_Text::FinishLoad(bool loaded)
{
    loadTimer_->stop();
    loading_ = false;
    MemoTxt->document()->setUndoRedoEnabled(true);
    MemoTxt->moveCursor(QTextCursor::Start);
    MemoTxt->setEnabled(loaded);
    SBSave->setEnabled(loaded);
    modified_ = false;
    // The reading window asked for while the text was filled copies it now it is whole.
    if (copyWhenLoaded_ && reading_)
        reading_->CopyText(*MemoTxt->document());
    copyWhenLoaded_ = false;
}

// Offers to save and does so on mrYes. Another answer leaves modified_ set, so callers that go on
// to a different text clear it themselves.
void TF_Text::CheckChange()
{
    if (!modified_ || current_.empty())
        return;
    std::string question =
        Lang ? Lang->GetDialogTextFmt("Save_Text", texts_.get(), {current_}) : std::string();
    if (question.empty())
        question = "Сохранить изменения в тексте " + current_ + "?";
    if (ZMMessageDlgTimed(question, mtConfirmation, mbYesNo, mrYes, 10) == mrYes)
        SBSaveClick();
}

void TF_Text::SBSaveClick()
{
    if (current_.empty())
        return;
    const std::string error = SavePresenterText(current_, *MemoTxt->document());
    if (!error.empty()) {
        ZMMessageDlgTimed(Text("ErrorRecord", "Ошибка записи %s", current_) + " (" + error + ")",
                          mtError, mbOK, mrOk, 10);
        // modified_ stays set after a failed write, so the text is offered for saving again before
        // another one replaces it.
        return;
    }
    modified_ = false;
}

// Opens the texts due next and, when advance is set, moves the schedule past them. Nothing happens
// without a due time.
void TF_Text::OpenCurrentText(bool advance)
{
    if (!times_ || times_->UpdateDue(Now()) == 0)
        return;
    if (ShowPage)
        ShowPage();
    // The page is switched first because SGTextClick opens a text only while this page is in
    // front.
    PC1->setCurrentIndex(0);
    // Remembered before Advance, which may change Due(). The list is then drawn with the new due
    // time marked, while the selection stays on the texts being started: 12:00 remains open even
    // if 13:00 is now the bold row.
    const TDateTime due = times_->Due();
    if (advance)
        times_->Advance(Now());
    ShowTimes();
    selected_ = due;
    SGTime->setCurrentRow(std::max(times_->IndexOf(due), 0));
    SGTimeClick();
    SGText->setFocus();
}

void TF_Text::SBShowTEXTSCRClick()
{
    // Created on first use and kept, so later clicks only show, raise and refill it.
    if (!reading_) {
        reading_ = new TFr_TextSCR(nullptr);
        // OnNext is looked up when the button is used, so it may be set or replaced after the
        // window has been created.
        reading_->OnNext = [this] {
            if (OnNext)
                OnNext();
        };
        reading_->OnEffect = [this](const QToolButton* button) { SBPlayEffect(button, false); };
        ApplyColorTheme(*reading_);
        // Placed over the panel host: the main window's top and height, the host's width.
        if (QWidget* main = window()) {
            // The host's offset inside the main window is added to that window's left edge: a main
            // window at 100 with the host at 900 puts this one at 1000. A host 380 wide still
            // gives a width of 401, the lower limit.
            const QPoint hostLeft =
                parentWidget() ? parentWidget()->mapTo(main, QPoint(0, 0)) : QPoint(0, 0);
            reading_->setGeometry(main->geometry().left() + hostLeft.x(), main->geometry().top(),
                                  std::max(401, parentWidget() ? parentWidget()->width() : width()),
                                  std::max(201, main->geometry().height()));
        }
    }
    reading_->show();
    reading_->raise();
    // A text still loading would be copied half filled, so the request is noted and FinishLoad
    // does the copying.
    copyWhenLoaded_ = TextLoading();
    if (!copyWhenLoaded_)
        reading_->CopyText(*MemoTxt->document());
    reading_->ShowEffectCaptions(EffectCaptions());
}

std::array<std::string, 5> TF_Text::EffectCaptions() const
{
    std::array<std::string, 5> captions;
    for (size_t i = 0; i < captions.size(); ++i)
        captions[i] = SB[i]->text().toStdString();
    return captions;
}

// Puts the effects' captions on the five buttons, with the full caption as tooltip since the
// buttons are narrow. The next button passes two wordings, one of which says that an effect goes
// with it.
void TF_Text::ViewEffects()
{
    for (size_t i = 0; i < SB.size(); ++i) {
        const std::string caption = Effects.Caption(int(i), "", "");
        SB[i]->setText(QString::fromStdString(caption));
        SB[i]->setToolTip(QString::fromStdString(caption));
    }
    const std::string next = Lang ? Lang->GetValue("Next", texts_.get(), "Дальше") : "Дальше";
    const std::string nextBound =
        Lang ? Lang->GetValue("NextEffect", texts_.get(), "Дальше+эффект") : "Дальше+эффект";
    SB5Next->setText(QString::fromStdString(Effects.Caption(TextEffectNext, next, nextBound)));
}

// Notes the press and passes the event on, so the button still reacts and its click follows. The
// stop button is left out, as it has no effect to choose or delete.
bool TF_Text::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* button = qobject_cast<QToolButton*>(watched);
        const auto* press = static_cast<QMouseEvent*>(event);
        if (button && button != SBStop)
            EffectPress(button, press->button(), press->modifiers());
    }
    return QFrame::eventFilter(watched, event);
}

// Keeps the keys for the click that follows. The right button produces no click on a tool button,
// so listening to the effect starts right here, unless Ctrl or Alt is held.
void TF_Text::EffectPress(QToolButton* button, Qt::MouseButton mouse, Qt::KeyboardModifiers keys)
{
    pressKeys_ = keys;
    pressFromPanel_ = true;
    if (mouse == Qt::RightButton && !(keys & (Qt::ControlModifier | Qt::AltModifier)))
        Effects.Listen(TextEffectIndexOfName(button->objectName().toStdString()));
}

// Plays, chooses or deletes the effect of a button; marker is true for the panel's buttons and
// false for the reading window's. A name that belongs to no effect does nothing.
void TF_Text::SBPlayEffect(const QToolButton* button, bool marker)
{
    const int index = TextEffectIndexOfName(button->objectName().toStdString());
    if (index < 0)
        return;
    // Only the panel's own buttons choose or delete; the reading window's always play.
    const Qt::KeyboardModifiers keys = pressFromPanel_ ? pressKeys_ : Qt::NoModifier;
    // Used up by one click, so keys held at an earlier press do not turn a later click into
    // choosing or deleting.
    pressFromPanel_ = false;
    pressKeys_ = Qt::NoModifier;
    // Tested before Alt, so with both keys held a file is chosen and nothing is deleted.
    if (marker && (keys & Qt::ControlModifier)) {
        SelectOtherFile(index);
        return;
    }
    if (marker && (keys & Qt::AltModifier)) {
        DeleteEffect(index);
        return;
    }
    // No marker is drawn when nothing started, for the reading window's buttons or for the next
    // button, whose index is not below TextEffectNext.
    if (!Effects.Play(index) || !marker || index >= TextEffectNext)
        return;
    // The marker lies over the pressed button until the stop button.
    const uint32_t texts = ThemeColors[tcTexts];
    const QColor top = ToQColor(TColor(texts));
    const QColor bottom = ToQColor(ScaleColor(TColor(texts), 0.5));
    Img->setStyleSheet(QString("QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                               "stop:0 %1, stop:1 %2); }")
                           .arg(top.name(), bottom.name()));
    // The marker is a direct child of the panel, so the button's corner is converted to panel
    // coordinates.
    Img->setGeometry(QRect(button->mapTo(this, QPoint(0, 0)), button->size()));
    Img->raise();
    Img->show();
}

// Plays the bound effect and moves one text on; on the last row the text stays. The second call of
// SGTextClick is harmless, as ShowTextFile ignores a path that is already open.
void TF_Text::SB5NextClick()
{
    SBPlayEffect(SB5Next, true);
    const int row = SGText->currentRow();
    if (row >= 0 && row + 1 < SGText->count()) {
        SGText->setCurrentRow(row + 1);
        SGTextClick();
    }
}

// The chooser starts from the present title and changes the name in place; the binding is replaced
// only when it returns true. The index must already have been checked, since it is used to index
// Bindings directly.
void TF_Text::SelectOtherFile(int index)
{
    std::string name(Effects.Bindings[size_t(index)].Title.view());
    if (ChooseEffectFile(name))
        Effects.Assign(index, name);
    ViewEffects();
}

// An unbound button is left alone without a question, and any answer but yes keeps the binding.
void TF_Text::DeleteEffect(int index)
{
    if (!Effects.Bound(index))
        return;
    const TModalResult answer =
        Lang ? Lang->ShowMessageDlg("ClearEffect", mtConfirmation, mbYesNo, texts_.get())
             : ZMMessageDlgTimed("Удалить эффект?", mtConfirmation, mbYesNo, mrNo, 0);
    if (answer != mrYes)
        return;
    Effects.Clear(index);
    ViewEffects();
}

// Makes the format controls follow the text at the cursor: an active style is marked by a star, as
// in "*B", and cut and copy need a selection.
void TF_Text::ReViewFormat()
{
    const QTextCharFormat style = MemoTxt->currentCharFormat();
    const auto mark = [this](QToolButton* button, const char* key, const char* fallback, bool on) {
        const std::string caption = Lang ? Lang->GetValue(key, texts_.get(), fallback) : fallback;
        button->setText(QString::fromStdString((on ? "*" : "") + caption));
    };
    mark(SBBold, "SBBold", "B", style.fontWeight() > QFont::Normal);
    mark(SBItalic, "SBItalic", "I", style.fontItalic());
    mark(SBUnderLine, "SBUnderLine", "U", style.fontUnderline());
    // Text without a point size of its own reports none and takes the editor font's size. The
    // fraction is cut for display, so 10.5 shows as 10.
    const double size =
        style.fontPointSize() > 0 ? style.fontPointSize() : MemoTxt->font().pointSizeF();
    {
        // The list's own item where there is one, so that what resets the edit text to the
        // selected item keeps the size.
        const QSignalBlocker quiet(CBSize);
        const QString shown = QString::number(int(size));
        const int item = CBSize->findText(shown);
        if (item >= 0)
            CBSize->setCurrentIndex(item);
        else
            CBSize->setEditText(shown);
    }
    {
        const QSignalBlocker quiet(CBColor);
        // A colour that is not in the list changes nothing, so the box goes on showing its former
        // colour.
        const int colour = CBColor->findData(style.foreground().color());
        if (colour >= 0)
            CBColor->setCurrentIndex(colour);
    }
    const bool selection = MemoTxt->textCursor().hasSelection();
    SB_Cut->setEnabled(selection);
    SB_Copy->setEnabled(selection);
    ReViewPaste();
}

// Looks at text alone, so a clipboard holding just an image leaves the paste button disabled.
void TF_Text::ReViewPaste()
{
    SB_Paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

// Offers to save the open text, asks for a name, creates an empty file and opens it. Each refusal
// or failure returns before the lists or the open text change.
void TF_Text::SBNewTextClick()
{
    CheckChange();
    const std::string prompt = Text("NewTextName", "Имя нового объявления");
    const std::string typed = AskPanelText("", prompt);
    TNewTextPlan plan = PlanNewText(SelectedFolder(), typed);
    const auto refuse = [&](const std::string& reason) {
        ZMMessageDlgTimed(
            Text("BadTextName", "Недопустимое имя объявления \"%s\"", Trim(typed)) + ": " + reason,
            mtError, mbOK, mrOk, 0);
    };
    if (!plan.Refusal.empty()) {
        refuse(plan.Refusal);
        return;
    }
    // An empty path without a refusal means there is nothing to create, so it ends without a
    // message.
    if (plan.Path.empty())
        return;
    if (plan.AskRich) {
        const TModalResult rich =
            Lang ? Lang->ShowMessageDlg("Create_RTF_File", mtConfirmation, mbYesNo, texts_.get())
                 : ZMMessageDlgTimed("Создать файл в формате RTF?", mtConfirmation, mbYesNo, mrYes,
                                     0);
        // The operator += on a path appends characters without a separator: "news" becomes
        // "news.RTF" on yes and "news.TXT" on any other answer.
        plan.Path += rich == mrYes ? ".RTF" : ".TXT";
    }
    const std::string path = plan.Path.string();
    const TTextCreation created = CreateEmptyText(plan.Path);
    switch (created.Outcome) {
        case TTextCreation::Created:
            break;
        case TTextCreation::Exists:
            ZMMessageDlgTimed(Text("FileAlreadyEx", "Файл %s уже существует", path), mtError, mbOK,
                              mrOk, 0);
            return;
        case TTextCreation::Refused:
            refuse(created.Reason);
            return;
        case TTextCreation::Failed:
            ZMMessageDlgTimed(
                Text("ErrorCreateFile", "Не удалось создать файл %s", path) + ": " + created.Reason,
                mtError, mbOK, mrOk, 0);
            return;
    }
    // The text left before was offered for saving already.
    modified_ = false;
    // Listed again so that the new file has a row to select; the row is found by its name on disk.
    ShowAllTexts();
    const std::string name = plan.Path.filename().string();
    for (int i = 0; i < SGAllText->count(); ++i)
        if (OnDiskName(*SGAllText->item(i)) == name)
            SGAllText->setCurrentRow(i);
    ShowTextFile(path);
}

// Null until the reading window has been asked for the first time, so callers must check the
// result.
TFr_TextSCR* TF_Text::ReadingWindow() const
{
    return reading_;
}
