/*
 * Shows the Studio's state in a frame with offline, work and administration pages, and sends the
 * user's commands back as short text lines. Init resets the link and starts a 50 ms timer that
 * drives Link; Bye stops it. Link answers through callbacks: OnShow repaints the parts whose
 * change flags are set, OnView switches the page, and OnUserCard opens the user editor. Buttons,
 * menu, keys and drags all end in Command, which queues a line; the playlist in Link.Data is not
 * altered here. Link.CtrlHeld carries the Ctrl state from an input event to the methods that act
 * on it.
 */
#include "office/remote/Fr_Remote.h"

#include <QApplication>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/DragSource.h"
#include "office/library/FR_Pocket.h"
#include "office/remote/RemoteSettings.h"
#include "office/remote/RemoteViews.h"
#include "office/shell/OfficeEngine.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/ZM_Grids.h"

namespace {

// Colours of the header styles 0..3, as the gradient's lower colour.
const char* const StyleColors[] = {"#ffffff", "#00ff00", "#ffff00", "#ffa0a0"};

// The clamp keeps the index inside StyleColors, so a style of 7 is painted like 3 and a negative
// one like 0.
void SetStyle(QWidget* widget, int style)
{
    widget->setStyleSheet(
        QString("background-color: %1;").arg(StyleColors[std::clamp(style, 0, 3)]));
}

QPushButton* Button(const QString& caption, const QString& hint = {})
{
    auto* button = new QPushButton(caption);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The clicked signal carries no modifiers, so button handlers read them from the application; the
// event filter takes them from the event itself.
bool CtrlDown()
{
    return (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
}

}  // namespace

// Build runs first because the callbacks use the widgets it creates. The timer is only prepared
// here; nothing is polled until Init starts it.
TFRemote::TFRemote(QWidget* parent) : TFrame(parent), timer_(std::make_unique<QTimer>())
{
    setObjectName("FRemote");
    Build();
    timer_->setInterval(50);
    // Lets the pocket fetch the dragged row from this frame. The function captures this, so the
    // destructor has to withdraw it.
    SetPocketSource(DragRemoteList, [this](bool copyOnly) { return fPocket_Copy(copyOnly); });
    QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { TimerTimer(); });
    Link.AskConnection = [](bool force) { return AskRemoteConnection(force); };
    Link.OnShow = [this] { ShowData(); };
    Link.OnView = [this] { ShowView(); };
    Link.OnUserCard = [this](const std::string& data) { EditUser(data); };
}

TFRemote::~TFRemote()
{
    // An empty function replaces the one that captured this; without it the pocket source would
    // keep pointing at a destroyed frame.
    SetPocketSource(DragRemoteList, {});
}

// Creates the widgets of all three pages, then connects them. The pages are added in the order
// offline, work, administration, and ShowView selects them by the indexes 0, 1 and 2, so the order
// of the addWidget calls on Pages must stay.
void TFRemote::Build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    LStatus = new QLabel;
    LStatus->setObjectName("LStatus");
    bar->addWidget(LStatus, 1);
    SBAdmin = Button("A", "Включить.выключить режим администратора");
    SBConnect = Button("Подключиться", "Подлючиться к Студии");
    SBSettings = Button("Настройки", "Настройки подключения");
    SBClose = Button("Закрыть", "Отключиться и закрыть");
    for (QPushButton* b : {SBAdmin, SBConnect, SBSettings, SBClose})
        bar->addWidget(b);
    column->addLayout(bar);

    Pages = new QStackedWidget;
    LOffline = new QLabel("Не подключено");
    LOffline->setAlignment(Qt::AlignCenter);
    Pages->addWidget(LOffline);

    auto* work = new QWidget;
    auto* workColumn = new QVBoxLayout(work);
    workColumn->setContentsMargins(0, 0, 0, 0);
    // Hour panel.
    auto* hour = new QGroupBox("Час");
    auto* hourRow = new QHBoxLayout(hour);
    LHourLetter = new QLabel;
    LHourName = new QLabel;
    LNextLetter = new QLabel;
    LNextName = new QLabel;
    LCountdown = new QLabel;
    LSpecialMode = new QLabel("Реж.");
    LSpecialMode->setObjectName("LSpecialMode");
    LSpecialMode->setAlignment(Qt::AlignCenter);
    // Hidden until ShowStudio decodes a special mode with a state other than 0.
    LSpecialMode->setVisible(false);
    SBNextHour = Button("", "Начать следующий час");
    SBReduce = Button("Сокращение");
    for (QLabel* l : {LHourLetter, LNextLetter})
        l->setMinimumWidth(20), l->setAlignment(Qt::AlignCenter);
    hourRow->addWidget(LHourLetter);
    hourRow->addWidget(LHourName, 1);
    hourRow->addWidget(LNextLetter);
    hourRow->addWidget(LNextName, 1);
    hourRow->addWidget(LSpecialMode);
    hourRow->addWidget(LCountdown);
    hourRow->addWidget(SBNextHour);
    hourRow->addWidget(SBReduce);
    workColumn->addWidget(hour);
    // On-air panel.
    auto* air = new QGroupBox("Эфир");
    auto* airGrid = new QGridLayout(air);
    LKind = new QLabel;
    LSpan = new QLabel;
    LTitle = new QLabel;
    LArtist = new QLabel;
    // A flat button and not a label, so that a click can switch which time it shows.
    LTime = Button("");
    LTime->setFlat(true);
    Progress = new QProgressBar;
    Progress->setTextVisible(false);
    Progress->setMaximumHeight(6);
    airGrid->addWidget(LKind, 0, 0);
    airGrid->addWidget(LTitle, 0, 1, 1, 4);
    airGrid->addWidget(LTime, 0, 5);
    airGrid->addWidget(LSpan, 1, 0);
    airGrid->addWidget(LArtist, 1, 1, 1, 5);
    airGrid->addWidget(Progress, 2, 0, 1, 6);
    SBNext = Button("Следующий");
    SBMute = Button("Приглушить", "Приглушить звучание до конца элемента");
    SBCycle = Button("Цикл", "Зациклить текущий элемент");
    SBPause = Button("Пауза");
    SBPlay = Button("Пуск");
    SBStop = Button("Стоп", "Остановить плейлист");
    SBAdvAuto = Button("Реклама");
    SBAdvHand = Button("", "Поставить");
    SBInfoAuto = Button("Инфо");
    SBInfoHand = Button("", "Поставить");
    int at = 0;
    for (QPushButton* b : {SBNext, SBMute, SBCycle, SBPause, SBPlay, SBStop})
        airGrid->addWidget(b, 3, at++);
    at = 0;
    for (QPushButton* b : {SBAdvAuto, SBAdvHand, SBInfoAuto, SBInfoHand})
        airGrid->addWidget(b, 4, at++);
    workColumn->addWidget(air);
    // Relay panel.
    auto* relay = new QGroupBox("Ретрансляция");
    auto* relayRow = new QHBoxLayout(relay);
    LRelayState = new QLabel;
    LRelaySource = new QLabel;
    LRelayInfo = new QLabel;
    SBBroadcast = Button("Вещание", "Начать/завершить беусловное вещание");
    SBRelay = Button("Ретрансляция", "Начать/завершить беусловную ретрансляцию");
    SBRelease =
        Button("Блок",
               "Выпустить блок и по завершению вернуться в ретрансляцию\nПри безусловном вещании "
               "позволяет доиграть текущимй блок до конца");
    relayRow->addWidget(LRelayState);
    relayRow->addWidget(LRelaySource);
    // Four source slots, each with a run button and an activate button. They stay hidden until
    // ShowRelay finds a non-zero state for the slot.
    for (size_t k = 0; k < 4; ++k) {
        SBSourceRun[k] = Button(QString::number(k + 1));
        SBSourceActive[k] = Button("*");
        relayRow->addWidget(SBSourceRun[k]);
        relayRow->addWidget(SBSourceActive[k]);
        SBSourceRun[k]->hide();
        SBSourceActive[k]->hide();
    }
    relayRow->addWidget(LRelayInfo, 1);
    relayRow->addWidget(SBBroadcast);
    relayRow->addWidget(SBRelay);
    relayRow->addWidget(SBRelease);
    workColumn->addWidget(relay);
    // Live list.
    auto* tools = new QToolBar;
    auto tool = [tools](const QString& caption, const QString& hint) {
        auto* button = new QToolButton;
        button->setText(caption);
        button->setToolTip(hint);
        tools->addWidget(button);
        return button;
    };
    RT_Up = tool("▲", "Переместить выше (Alt+Вверх)");
    RT_Down = tool("▼", "Переместить ниже (Alt+Вниз)");
    RT_Mix = tool("Микс", "Настроить микс/лайнер (3 файла)");
    RT_Lock = tool("Оставить", "Оставить на следующий час");
    RT_Countdown = tool("Прерывание", "Снять прерывание по времени");
    RT_Delete = tool("Удалить", "Удалить из плейлиста");
    RT_Find = tool("Найти", "Найти файл в базе");
    RT_Play = tool("Слушать", "Прослушать файл");
    workColumn->addWidget(tools);
    SGPList = new TStringGrid;
    SGPList->setObjectName("SGPList");
    SGPList->SetColCount(5);
    // One heading row and one data row: the grid is set up with an empty line until ShowList
    // resizes it.
    SGPList->SetRowCount(2);
    SGPList->SetFixedCols(0);
    SGPList->SetFixedRows(1);
    SGPList->SetOptions(SGPList->Options() | goRowSelect);
    SGPList->SetColWidths(0, 40);
    SGPList->SetColWidths(4, 60);
    const char* headers[] = {"№№", "Исполнитель", "Наименование", "Категория", "Длина"};
    for (int c = 0; c < 5; ++c)
        SGPList->SetCells(c, 0, headers[c]);
    // With default drawing off, OnDrawCell has to paint every cell, headings included.
    SGPList->SetDefaultDrawing(false);
    SGPList->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        if (row == 0) {
            GridDrawCellDefault(*SGPList, col, row, rect, 0.8, 0, 1);
            return;
        }
        // Row 0 is the heading, so grid row 1 is list item 0. The bound test covers a grid that
        // still has a row for which the list holds no item.
        const int index = row - 1;
        const bool item = index < int(Link.Data.List.size());
        const int32_t kind = item ? RemoteListColor(Link.Data.List[size_t(index)].Kind) : -1;
        const bool selected = (state & gdSelected) != 0;
        // A kind with a colour of its own keeps it when selected, only scaled by 0.5. A plain item
        // uses the grid's colour, or the highlight when selected.
        TColor background = clHighlight;
        if (item && kind >= 0)
            background = selected ? ScaleColor(kind, 0.5) : kind;
        else if (item && !selected)
            background = SGPList->Color();
        GridDrawCellText(*SGPList, col, row, rect, background, clDefault, 0, 0, 1);
    };
    // The viewport delivers resize, mouse and drag events and the grid itself the key presses, so
    // eventFilter must be installed on both.
    SGPList->viewport()->installEventFilter(this);
    SGPList->viewport()->setAcceptDrops(true);
    SGPList->installEventFilter(this);
    workColumn->addWidget(SGPList, 1);
    // The menu's items follow the tool buttons of the same commands.
    PMList = new QMenu(this);
    // Ties a menu entry to the tool button whose enabled state it follows and to the action it
    // runs.
    struct TMenuItem {
        const char* caption;
        QToolButton* button;
        std::function<void()> run;
    };
    const TMenuItem menu[] = {
        {"Настроить микс (2 файла)", RT_Mix, [this] { CallTracker(1); }},
        {"Настроить микс (3 файла)", RT_Mix, [this] { CallTracker(2); }},
        {"Найти файл в базе", RT_Find, [this] { RT_FindClick(); }},
        {"Удалить запись", RT_Delete,
         [this] {
             // Cleared so that an earlier Ctrl press cannot make the menu's delete skip the
             // question.
             Link.CtrlHeld = false;
             DeleteElement();
         }},
        {"Прослушать файл", RT_Play, [this] { PlayFileClick(); }},
        {"Оставить на следующий час", RT_Lock, [this] { ItemCommand("PL"); }}};
    for (const TMenuItem& item : menu) {
        // The enabled state is copied when the menu is about to open, so SelectCell has to
        // maintain only the buttons.
        QAction* action = PMList->addAction(item.caption);
        connect(PMList, &QMenu::aboutToShow, action,
                [action, button = item.button] { action->setEnabled(button->isEnabled()); });
        connect(action, &QAction::triggered, this, item.run);
    }
    Pages->addWidget(work);

    auto* admin = new QWidget;
    auto* adminColumn = new QVBoxLayout(admin);
    auto* adminBar = new QHBoxLayout;
    EFindUser = new QLineEdit;
    SBUserEdit = Button("Изменить", "Изменить пароль или права");
    SBUserAdd = Button("Добавить", "Доюавить пользователя");
    SBUserDelete = Button("Удалить", "Удалить пользователя");
    SBUserDisconnect = Button("Отключить", "Отключить пользователя");
    adminBar->addWidget(EFindUser, 1);
    for (QPushButton* b : {SBUserEdit, SBUserAdd, SBUserDelete, SBUserDisconnect})
        adminBar->addWidget(b);
    adminColumn->addLayout(adminBar);
    SGUsers = new TStringGrid;
    SGUsers->setObjectName("SGUsers");
    SGUsers->SetColCount(3);
    SGUsers->SetRowCount(2);
    SGUsers->SetFixedCols(0);
    SGUsers->SetFixedRows(1);
    SGUsers->SetOptions(SGUsers->Options() | goRowSelect);
    SGUsers->SetCells(0, 0, "Пользователь");
    SGUsers->SetCells(1, 0, "Права");
    SGUsers->SetCells(2, 0, "Подключен с");
    SGUsers->viewport()->installEventFilter(this);
    adminColumn->addWidget(SGUsers, 1);
    Pages->addWidget(admin);
    column->addWidget(Pages, 1);

    // Commands.
    const std::pair<QPushButton*, const char*> commands[] = {
        {SBReduce, "HR"},    {SBNextHour, "HS"}, {SBNext, "SN"},     {SBAdvAuto, "SA"},
        {SBInfoAuto, "SM"},  {SBAdvHand, "SD"},  {SBInfoHand, "SI"}, {SBMute, "SU"},
        {SBCycle, "SC"},     {SBPause, "SP"},    {SBPlay, "SP"},     {SBStop, "ST"},
        {SBBroadcast, "RB"}, {SBRelay, "RR"},    {SBRelease, "RL"}};
    // Pause and Play send the same SP line; ShowStatusWord shows just one of the two at a time.
    // The line is captured as a string of its own because the loop variables are gone when the
    // click comes.
    for (const auto& [button, line] : commands)
        connect(button, &QPushButton::clicked, this,
                [this, line = std::string(line)] { Command(line); });
    for (size_t k = 0; k < 4; ++k) {
        connect(SBSourceRun[k], &QPushButton::clicked, this, [this, k] {
            // Sources packs four bits per slot, the first slot lowest. With 0x0120 the second slot
            // has state 2 and its button sends RS2, while the third has state 1 and sends RP3. The
            // state is read at the click, not when the button is built.
            const int state = (Link.Data.Retrans.Sources >> (4 * k)) & 15;
            Command((state == 1 ? "RP" : "RS") + std::to_string(k + 1));
        });
        connect(SBSourceActive[k], &QPushButton::clicked, this,
                [this, k] { Command("RA" + std::to_string(k + 1)); });
    }
    connect(LTime, &QPushButton::clicked, this, [this] {
        // The display is refreshed at once, without waiting for the next data from the Studio.
        remaining_ = !remaining_;
        ShowCurrent();
    });
    connect(SBConnect, &QPushButton::clicked, this, [this] {
        // Init closes any existing link, so the wish to connect is set after it. Unlike Init
        // alone, this connects even when Auto is off.
        Link.CtrlHeld = CtrlDown();
        Init();
        Link.State = rlConnectWanted;
    });
    connect(SBSettings, &QPushButton::clicked, this, [this] {
        // A cancelled dialog changes nothing. After a save, a connection is requested only if Auto
        // is checked.
        if (!ShowRemoteSettings())
            return;
        LoadRemoteSettings();
        if (RemoteSettings.Auto)
            Link.State = rlConnectWanted;
    });
    connect(SBClose, &QPushButton::clicked, this, [this] {
        Link.CtrlHeld = CtrlDown();
        Bye();
    });
    connect(SBAdmin, &QPushButton::clicked, this, [this] { AdminClick(); });
    // No range test is needed here: with the first row selected the target is -1, and without a
    // selection the source is -1, and MoveElement refuses both.
    connect(RT_Up, &QToolButton::clicked, this,
            [this] { MoveElement(SelectedItem(), SelectedItem() - 1); });
    connect(RT_Down, &QToolButton::clicked, this,
            [this] { MoveElement(SelectedItem(), SelectedItem() + 1); });
    connect(RT_Mix, &QToolButton::clicked, this, [this] { MixClick(CtrlDown()); });
    connect(RT_Lock, &QToolButton::clicked, this, [this] { ItemCommand("PL"); });
    connect(RT_Countdown, &QToolButton::clicked, this, [this] { ItemCommand("PT"); });
    connect(RT_Find, &QToolButton::clicked, this, [this] { RT_FindClick(); });
    connect(RT_Play, &QToolButton::clicked, this, [this] { PlayFileClick(); });
    connect(RT_Delete, &QToolButton::clicked, this, [this] {
        Link.CtrlHeld = CtrlDown();
        DeleteElement();
    });
    connect(SGPList, &TStringGrid::SelectionChanged, this, [this] { SelectCell(); });
    connect(SGUsers, &TStringGrid::SelectionChanged, this, [this] {
        // Keeps a copy of the selected entry. The heading or a row beyond the list gives an empty
        // entry, whose blank name makes the edit, delete and disconnect handlers do nothing.
        const int row = SGUsers->Row() - 1;
        selectedUser_ = row >= 0 && row < int(Link.Data.Users.size()) ? Link.Data.Users[size_t(row)]
                                                                      : TRemoteUserEntry{};
        // Only a user with a connection can be disconnected, and not the one this program is
        // logged in as.
        SBUserDisconnect->setEnabled(!selectedUser_.ConnectedFrom.empty() &&
                                     selectedUser_.Name != RemoteSettings.User);
    });
    connect(EFindUser, &QLineEdit::textChanged, this,
            [this](const QString& text) { GridFindPrefix(text.toStdString(), *SGUsers, 0); });
    // Opens no dialog yet: it queues a request with the name, and the editor appears from EditUser
    // once Link calls OnUserCard.
    connect(SBUserEdit, &QPushButton::clicked, this, [this] {
        if (!selectedUser_.Name.empty())
            Command("UG" + selectedUser_.Name);
    });
    connect(SBUserAdd, &QPushButton::clicked, this, [this] { AddUser(); });
    // Shared by delete and disconnect, which differ only in question and command. The connections
    // below hold copies of it, so it outlives Build.
    auto ask = [this](const std::string& question, const std::string& kind) {
        if (selectedUser_.Name.empty())
            return;
        MessageDialogRequest request;
        request.text = question + selectedUser_.Name + "?";
        request.type = mtConfirmation;
        request.buttons = mbYesNo;
        if (Dialogs().MessageDialog(request) == mrYes)
            Command(UserLine(kind, selectedUser_.Name, "", 0));
    };
    connect(SBUserDelete, &QPushButton::clicked, this,
            [ask] { ask("Вы действительно хотите удалить пользователя ", "UD"); });
    connect(SBUserDisconnect, &QPushButton::clicked, this,
            [ask] { ask("Вы действительно хотите отключить пользователя ", "UT"); });
}

// Brings the frame to a clean start and may be called again while running, as the connect button
// does. The settings are loaded before Auto is tested, and the link is closed before a new
// connection is requested.
void TFRemote::Init()
{
    LStatus->clear();
    Link.SetStatus("");
    LoadRemoteSettings();
    Link.Close();
    ClearCaptions();
    ShowConnect();
    if (RemoteSettings.Auto)
        Link.State = rlConnectWanted;
    active_ = true;
    timer_->start();
}

// The first call disconnects and hides the page, but with Ctrl held it only disconnects and leaves
// the page open. A further call finds active_ false and hides the page whatever Ctrl says.
void TFRemote::Bye()
{
    if (active_) {
        active_ = false;
        timer_->stop();
        Link.Close();
        ShowView();
        if (Link.CtrlHeld)
            return;
    }
    if (OnHidePage)
        OnHidePage();
}

// Runs every 50 ms. Link gets the current tick count, and its status text is copied afterwards so
// that the label shows the result of this very step.
void TFRemote::TimerTimer()
{
    Link.Timer(CurrentClock().TickMs());
    LStatus->setText(Q(Link.Status()));
}

// The single way out for command lines: it only queues, so callers cannot expect an effect on
// Link.Data when it returns.
void TFRemote::Command(const std::string& line)
{
    Link.Queue(line);
}

// The administration and countdown buttons need both a connection and the matching bit in
// Link.Rights.
void TFRemote::ShowConnect()
{
    const bool connected = Link.Connected();
    SBConnect->setVisible(!connected);
    SBAdmin->setVisible(connected && (Link.Rights & RightAdmin) != 0);
    RT_Countdown->setVisible(connected && (Link.Rights & RightCountdown) != 0);
}

void TFRemote::ShowView()
{
    LOffline->setText(Q(Link.View == rvStudioOff
                            ? LanguageText("FRemote", "MSG.StudioOff", "Zelmora Studio offline")
                            : std::string("Не подключено")));
    // Relies on the order of the view values: those up to rvStudioOff share page 0, rvWork is page
    // 1, and the rest falls to page 2. A new view value must be placed with this comparison in
    // mind.
    Pages->setCurrentIndex(Link.View <= rvStudioOff ? 0 : Link.View == rvWork ? 1 : 2);
    ShowConnect();
    // Without a Studio the old captions would look like current data, so they are wiped for both
    // offline views.
    if (Link.View == rvOffline || Link.View == rvStudioOff)
        ClearCaptions();
}

void TFRemote::ClearCaptions()
{
    for (QLabel* l : {LHourLetter, LHourName, LNextLetter, LNextName, LCountdown, LKind, LSpan,
                      LTitle, LArtist, LRelayState, LRelaySource, LRelayInfo})
        l->clear();
    for (QPushButton* b : {SBNextHour, SBAdvHand, SBInfoHand, SBStop, LTime})
        b->setText("");
    // The loop above blanks this button as well, since it may hold a countdown, so its normal
    // caption is put back.
    SBStop->setText("Стоп");
    const bool editor = Link.MayEdit();
    SBReduce->setEnabled(editor);
    SGPList->setEnabled(editor);
}

// Repaints only the parts marked as changed. Data is a reference, so clearing the flags at the end
// acts on Link.Data itself and keeps the next call from repainting the same parts.
void TFRemote::ShowData()
{
    TRemoteState& data = Link.Data;
    if (data.HourChanged)
        ShowHour();
    if (data.CurrentChanged)
        ShowCurrent();
    if (data.StatusChanged)
        ShowStatusWord();
    if (data.StudioChanged)
        ShowStudio();
    if (data.RetransChanged)
        ShowRelay();
    if (data.UsersChanged)
        ShowUsers();
    if (data.ListChanged)
        ShowList();
    data.HourChanged = data.CurrentChanged = data.StatusChanged = data.StudioChanged =
        data.RetransChanged = data.UsersChanged = data.ListChanged = false;
}

// Called for new hour data and again from ShowStatusWord, because both the current letter's colour
// and the place of the countdown depend on the status word.
void TFRemote::ShowHour()
{
    const auto& [current, next] = Link.Data.Hours;
    LHourName->setText(Q(current.Name));
    LHourName->setToolTip(Q(HourHint(current)));
    LNextName->setText(Q(next.Name));
    LNextName->setToolTip(Q(HourHint(next)));
    LHourLetter->setText(Q(current.Letter));
    // The current hour is red for letter X; otherwise status bit 2 decides between green and
    // olive. The next hour's colour below comes from its letter alone: B green, R olive, others
    // red.
    LHourLetter->setStyleSheet(current.Letter == "X" ? "background:#ff0000;color:white"
                               : (Link.Data.Studio.Status & 4) != 0
                                   ? "background:#008000;color:white"
                                   : "background:#808000;color:white");
    LNextLetter->setText(Q(next.Letter));
    LNextLetter->setStyleSheet(next.Letter == "B"   ? "background:#008000;color:white"
                               : next.Letter == "R" ? "background:#808000;color:white"
                                                    : "background:#ff0000;color:white");
    const std::string countdown = SecondsToText(3, Link.Data.Countdown);
    // The countdown appears in one place only: on the next-hour button while that is visible, else
    // in the label.
    if (SBNextHour->isVisible()) {
        SBNextHour->setText(Q(countdown));
        LCountdown->clear();
    } else {
        LCountdown->setText(Q(countdown));
    }
    SetStyle(LCountdown, CountdownStyle(Link.Data.Countdown));
}

// Also called by a click on the time button, so it reads everything from Link.Data.Current and
// needs no change flag.
void TFRemote::ShowCurrent()
{
    const TRemoteCurrentFile& current = Link.Data.Current;
    LKind->setText(Q(RemoteKindCaption(current.Kind)));
    LKind->setVisible(current.Length > 0);
    LSpan->setVisible(current.Length > 0);
    LSpan->setText(Q(SecondsToText(6, current.Span)));
    LTitle->setText(Q(current.Title));
    LArtist->setText(Q(current.Artist));
    // The bar runs to the point where the mix-out begins, not to the end of the file. With length
    // 200, mix-out 20 and position 90 it shows 90 / 180, which is 500 of 1000. A playing time of
    // zero or less gives 0 and avoids the division.
    const double playing = current.Length - current.MixOut;
    Progress->setRange(0, 1000);
    Progress->setValue(playing > 0 ? int(std::clamp(current.Position / playing, 0.0, 1.0) * 1000)
                                   : 0);
    LTime->setText(Q(RemoteTimeText(current, remaining_)));
}

// Spreads the bits of the Studio's status word over the buttons.
void TFRemote::ShowStatusWord()
{
    const uint16_t word = Link.Data.Studio.Status;
    // Without bit 0 the word is ignored and the buttons keep their last look.
    if ((word & 1) == 0)
        return;
    SBNextHour->setVisible((word & (1 << 13)) != 0);
    const bool paused = (word & (1 << 14)) != 0;
    SBPause->setVisible(!paused);
    SBPlay->setVisible(paused);
    SetStyle(SBMute, (word & (1 << 5)) ? 2 : 0);
    SetStyle(SBCycle, (word & (1 << 6)) ? 2 : 0);
    SetStyle(SBAdvAuto, (word & (1 << 8)) ? 3 : 0);
    SetStyle(SBInfoAuto, (word & (1 << 9)) ? 3 : 0);
    // Bit 4 outranks bit 3: with both set only the relay button is green, and the broadcast button
    // needs bit 3 alone.
    SetStyle(SBBroadcast, (word & (1 << 4)) ? 0 : (word & (1 << 3)) ? 1 : 0);
    SetStyle(SBRelay, (word & (1 << 4)) ? 1 : 0);
    // Must follow the visibility change of SBNextHour above, because ShowHour chooses the place of
    // the countdown by it.
    ShowHour();
}

void TFRemote::ShowStudio()
{
    const TRemoteStudio& studio = Link.Data.Studio;
    // Bit 15 means a stop is running: the button turns red and shows the time from ST in place of
    // its caption.
    const bool stopping = (studio.Status & (1 << 15)) != 0;
    SetStyle(SBStop, stopping ? 3 : 0);
    SBStop->setText(stopping ? Q(SecondsToText(3, studio.ST)) : "Стоп");
    const TStyledText adv = BlockButtonText(studio.SA);
    SBAdvHand->setText(Q(adv.Text));
    SetStyle(SBAdvHand, adv.Style);
    const TStyledText info = BlockButtonText(studio.SM);
    SBInfoHand->setText(Q(info.Text));
    SetStyle(SBInfoHand, info.Style);
    // The label changes only when a new text waits and can be decoded; otherwise it stays as it
    // was. State 0 hides it, 2 paints it red and other states yellow.
    if (studio.SpecialModeWaiting) {
        TSpecialModeView view;
        if (DecodeSpecialMode(studio.SpecialMode, Now(), view)) {
            LSpecialMode->setVisible(view.State != 0);
            LSpecialMode->setStyleSheet(view.State == 2 ? "background: red; color: white;"
                                                        : "background: yellow; color: black;");
            LSpecialMode->setToolTip(MessageDisplayText(view.Hint));
        }
    }
    // The special mode text is used once. Dropping it here, even after a failed decode, keeps the
    // next repaint from evaluating it again.
    Link.Data.Studio.SpecialModeWaiting = false;
    Link.Data.Studio.SpecialMode.clear();
}

void TFRemote::ShowRelay()
{
    const TRemoteRetrans& relay = Link.Data.Retrans;
    const std::string state = RelayStateText(relay.State);
    // An unknown state yields an empty text, and the former caption then stays.
    if (!state.empty())
        LRelayState->setText(Q(state));
    // Source counts from 0, the caption from 1.
    LRelaySource->setText("Src " + QString::number(relay.Source + 1));
    LRelayInfo->setText(Q(relay.Info));
    for (size_t k = 0; k < 4; ++k) {
        // State 0 hides the slot, 1 to 3 make it usable, and higher values show it disabled. With
        // Sources 0x0041 and Source 0, the first slot is visible but locked as the active one, the
        // second is visible but locked for its state 4, and the others are hidden.
        const int source = (relay.Sources >> (4 * k)) & 15;
        const bool active = relay.Source == k;
        SBSourceRun[k]->setVisible(source != 0);
        SBSourceActive[k]->setVisible(source != 0);
        SBSourceRun[k]->setEnabled(Link.MayEdit() && !active && source >= 1 && source <= 3);
        SBSourceActive[k]->setEnabled(Link.MayEdit() && !active && source >= 1 && source <= 3);
    }
}

void TFRemote::ShowUsers()
{
    const auto& users = Link.Data.Users;
    if (users.empty()) {
        GridClear(*SGUsers);
        return;
    }
    // One row more than users, for the heading.
    SGUsers->SetRowCount(int(users.size()) + 1);
    for (size_t i = 0; i < users.size(); ++i) {
        SGUsers->SetCells(0, int(i) + 1, users[i].Name);
        SGUsers->SetCells(1, int(i) + 1, RightsLabel(users[i].Rights));
        SGUsers->SetCells(2, int(i) + 1, users[i].ConnectedFrom);
    }
}

void TFRemote::ShowList()
{
    const auto& list = Link.Data.List;
    // Read before the grid is resized, which could move the current row. Link.Data already holds
    // the new list, so the selection is kept by position, not by item, and is lost if the list has
    // become shorter than that.
    const int selected = SelectedItem();
    if (list.empty()) {
        GridClear(*SGPList);
    } else {
        SGPList->SetRowCount(int(list.size()) + 1);
        for (size_t i = 0; i < list.size(); ++i) {
            const int row = int(i) + 1;
            SGPList->SetCells(0, row, std::to_string(row));
            SGPList->SetCells(1, row, list[i].Artist.view());
            // An item kept for the next hour carries the lock mark.
            const bool kept = (list[i].Kind & KeptForNextHour) != 0;
            SGPList->SetCells(2, row, (kept ? "🔒 " : "") + std::string(list[i].Title.view()));
            SGPList->SetCells(3, row, list[i].Category.view());
            SGPList->SetCells(4, row, SecondsToText(6, list[i].Mix.Length));
        }
    }
    if (selected >= 0 && selected < int(list.size()))
        GridSelectRow(*SGPList, selected + 1);
    // Row colours come from Link.Data.List and not from the cell texts, so a repaint is needed
    // even where no text changed.
    SGPList->viewport()->update();
    // The same row may now hold another item, so the tool buttons are worked out anew even without
    // a selection change.
    SelectCell();
}

// Turns the grid row into a list index. It gives -1 for the heading and for the blank row of an
// empty list, and callers test for this before they index the list.
int TFRemote::SelectedItem() const
{
    const int index = SGPList->Row() - 1;
    return index >= 0 && index < int(Link.Data.List.size()) ? index : -1;
}

void TFRemote::SelectItem(int index)
{
    GridSelectRow(*SGPList, index + 1);
    // Called directly so that the buttons are right even when the row was already current and no
    // SelectionChanged comes.
    SelectCell();
}

// Derives the tool buttons from the rights and the selected item; a null item stands for no
// selection. Find and Play share the condition of Mix. Up also needs a row above, Down a row
// below.
void TFRemote::SelectCell()
{
    const int index = SelectedItem();
    const TRemoteTools tools =
        RemoteToolsFor(Link.Rights, index >= 0 ? &Link.Data.List[size_t(index)] : nullptr);
    RT_Lock->setEnabled(tools.Lock);
    RT_Delete->setEnabled(tools.Delete);
    RT_Countdown->setEnabled(tools.Countdown);
    RT_Mix->setEnabled(tools.Mix);
    RT_Find->setEnabled(tools.Mix);
    RT_Play->setEnabled(tools.Mix);
    RT_Up->setEnabled(tools.Enabled && index > 0);
    RT_Down->setEnabled(tools.Enabled && index + 1 < int(Link.Data.List.size()));
}

// Takes list indexes and sends positions counted from 1: a move from 4 to 2 names 5 and 3. An
// index outside the list or a move onto itself is dropped. Only the selection moves here; the rows
// change when a new list arrives.
void TFRemote::MoveElement(int from, int to)
{
    const int count = int(Link.Data.List.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    Command(MoveLine(from + 1, to + 1, Link.Data.List[size_t(from)], MediaFolder));
    SelectItem(to);
}

void TFRemote::DropItems(int code, int dropRow)
{
    const int count = int(Link.Data.List.size());
    if (!Link.MayEdit() || !DroppedItems || dropRow < 0)
        return;
    // A row past the end is pulled back to the count, which means appending.
    dropRow = std::min(dropRow, count);
    const std::vector<TMediaFileRec> items = DroppedItems(code);
    // Each item is inserted one position after the previous one, which keeps their order: three
    // items dropped at index 2 go to positions 3, 4 and 5.
    for (size_t k = 0; k < items.size(); ++k)
        Command(InsertLine(dropRow + 1 + int(k), items[k], MediaFolder));
    // After an append there is no row to select yet, since the list still has its old length.
    if (dropRow < count)
        SelectItem(dropRow);
    SelectCell();
}

// With Ctrl the tracker opens for two files, otherwise for three; CallTracker takes these as 1 and
// 2, as in the menu.
void TFRemote::MixClick(bool ctrlHeld)
{
    Link.CtrlHeld = ctrlHeld;
    CallTracker(ctrlHeld ? 1 : 2);
}

void TFRemote::CallTracker(int n)
{
    // Enter and double-click arrive here without passing the button, so its enabled state is
    // tested again. OpenMixEditor is an optional hook, and without it nothing opens.
    const int index = SelectedItem();
    if (index < 0 || !RT_Mix->isEnabled() || !OpenMixEditor)
        return;
    // The window sends its changes through Command, like the rest of the frame. The indexes it
    // hands back are compared with the list's size at that moment before a row is selected.
    TRemoteMixWindow window(
        Link.Data.List,
        [this](const TMediaFileRec& item) { return RemoteFullFileName(item, MediaFolder); },
        MediaFolder, [this](std::string line) { Command(line); },
        [this](int item) {
            if (item < int(Link.Data.List.size()))
                SelectItem(item);
        });
    window.Open(index, n);
    if (window.Edit(OpenMixEditor) && window.First < int(Link.Data.List.size()))
        SelectItem(window.First);
}

void TFRemote::RT_FindClick()
{
    const int index = SelectedItem();
    if (index >= 0 && FindInBase)
        FindInBase(Link.Data.List[size_t(index)]);
}

// The button's state is checked because the space key calls this directly.
void TFRemote::PlayFileClick()
{
    const int index = SelectedItem();
    if (index >= 0 && PreListen && RT_Play->isEnabled())
        PreListen(Link.Data.List[size_t(index)]);
}

// Sends a command about the selected row, naming both its position from 1 and the item itself.
// Without a selection nothing is sent.
void TFRemote::ItemCommand(const char* kind)
{
    const int index = SelectedItem();
    if (index >= 0)
        Command(ItemLine(kind, index + 1, Link.Data.List[size_t(index)], MediaFolder));
}

// Asks first unless Link.CtrlHeld is set. Callers have to set or clear that flag beforehand, as a
// value left from an earlier event would decide whether the question appears.
void TFRemote::DeleteElement()
{
    const int index = SelectedItem();
    if (index < 0)
        return;
    const TMediaFileRec& item = Link.Data.List[size_t(index)];
    if (!Link.CtrlHeld) {
        MessageDialogRequest request;
        request.text = "Удалить из плейлиста " + std::string(item.Artist.view()) + " - " +
                       std::string(item.Title.view()) + "?";
        request.type = mtConfirmation;
        request.buttons = mbYesNo;
        if (Dialogs().MessageDialog(request) != mrYes)
            return;
    }
    ItemCommand("PD");
}

// Called by the pocket when a row of this list is dropped on it. Returns false if there is no hook
// or the dragged index no longer fits the list.
bool TFRemote::fPocket_Copy(bool copyOnly)
{
    if (!AppendToPocket || dragStart_ < 0 || dragStart_ >= int(Link.Data.List.size()))
        return false;
    AppendToPocket(Link.Data.List[size_t(dragStart_)]);
    // A plain drag moves, while Ctrl at the press or copyOnly leaves the row in place.
    // DeleteElement works on the selection, so the dragged row is selected first, and clearing
    // CtrlHeld makes it ask. Declining keeps the row, yet the copy is already in the pocket and
    // the result is still true.
    if (!copyOnly && !dragCtrl_) {
        SelectItem(dragStart_);
        Link.CtrlHeld = false;
        DeleteElement();
    }
    return true;
}

// Switches between the work and administration pages, telling the Studio with UR on entering and
// UE on leaving. Without a connection it falls back to the offline view.
void TFRemote::AdminClick()
{
    if (!Link.Connected()) {
        Link.SetView(rvOffline);
    } else if (Link.View == rvAdmin) {
        Link.SetView(rvWork);
        Command("UE");
    } else {
        Link.View = rvAdmin;
        ShowView();
        Command("UR");
    }
}

// Starts from an empty card, which makes the dialog's name field editable. A name already in the
// user list is refused with a message, and the typed card is then discarded.
void TFRemote::AddUser()
{
    TRemoteUserCard card;
    if (!EditRemoteUser(card))
        return;
    for (const TRemoteUserEntry& user : Link.Data.Users)
        if (user.Name == card.Name) {
            MessageDialogRequest request;
            request.text = "Пользователь уже существует";
            request.type = mtError;
            Dialogs().MessageDialog(request);
            return;
        }
    // The password enters the line in the scrambled form that EditUser reverses for incoming
    // cards.
    Command(UserLine("UA", card.Name, ScrambleRemotePassword(card.Password, RemoteKeyWord()),
                     card.Rights));
}

void TFRemote::EditUser(const std::string& data)
{
    // Expects name, password and rights separated by tabs. For user1, abc and 6 the tabs are at 5
    // and 9, so the password is the 3 characters from 6. With fewer than two tabs the data is
    // ignored.
    const size_t first = data.find('\t');
    const size_t second = first == std::string::npos ? first : data.find('\t', first + 1);
    if (second == std::string::npos)
        return;
    TRemoteUserCard card;
    card.Name = CharLeft(data.substr(0, first), 32);
    card.Password = CharLeft(
        UnscrambleRemotePassword(data.substr(first + 1, second - first - 1), RemoteKeyWord()), 32);
    // Rights that are not a number become 0, a card without any right.
    card.Rights = static_cast<uint8_t>(StrToIntDef(data.substr(second + 1), 0));
    // A line goes out only if the dialog was saved with a change.
    if (EditRemoteUser(card))
        Command(UserLine("UC", card.Name, ScrambleRemotePassword(card.Password, RemoteKeyWord()),
                         card.Rights));
}

// Handles the grids' events in order, and the order matters: the right-button branch must come
// before the general mouse branch, which also sees presses. Returning true keeps the event from
// the grid; events not claimed go on to TFrame.
bool TFRemote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGPList->viewport() && event->type() == QEvent::Resize) {
        // Artist, title and category share what the number and length columns leave.
        const int rest =
            std::max(0, SGPList->ClientWidth() - SGPList->ColWidths(0) - SGPList->ColWidths(4) - 8);
        // With a client width of 508 and fixed columns of 40 and 60, the rest is 400 and gives
        // 140, 140 and 120.
        SGPList->SetColWidths(1, rest * 35 / 100);
        SGPList->SetColWidths(2, rest * 35 / 100);
        SGPList->SetColWidths(3, rest * 30 / 100);
    }
    // The playlist's filter is installed in Build before SGUsers is created, hence the null test.
    if (SGUsers && watched == SGUsers->viewport() && event->type() == QEvent::Resize) {
        // The rights column keeps 40 pixels; name and connected-from share the rest.
        const int half = std::max(0, SGUsers->ClientWidth() - 40 - 6) / 2;
        SGUsers->SetColWidths(0, half);
        SGUsers->SetColWidths(1, 40);
        SGUsers->SetColWidths(2, half);
    }
    if (watched == SGPList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int index = SelectedItem();
        const bool alt = (key->modifiers() & Qt::AltModifier) != 0;
        // Recorded before the key is handled, so that Ctrl with Delete removes the item without
        // the question.
        Link.CtrlHeld = (key->modifiers() & Qt::ControlModifier) != 0;
        if (index >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            CallTracker(1);
            return true;
        }
        if (index >= 0 && key->key() == Qt::Key_Space) {
            PlayFileClick();
            return true;
        }
        // The button's state stands for the right to delete this item, as SelectCell last worked
        // it out.
        if (index >= 0 && key->key() == Qt::Key_Delete && RT_Delete->isEnabled()) {
            DeleteElement();
            return true;
        }
        if (index >= 0 && alt && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            Link.MayEdit()) {
            MoveElement(index, key->key() == Qt::Key_Up ? index - 1 : index + 1);
            return true;
        }
        // Keys not used here, such as plain arrows, go on to the grid.
        return false;
    }
    if (watched == SGPList->viewport() && Link.MayEdit() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop)) {
        // Drags from the office's other lists insert their items before the row under the
        // pointer; below the last row they are appended.
        auto* drag = static_cast<QDropEvent*>(event);
        const int code = DragSourceOf(drag->mimeData());
        const bool taken = code == DragBrowserSongs || code == DragJingles || code == DragBeds ||
                           code == DragExplorerFiles || code == DragVoiceTracks ||
                           code == DragHourPresets || code == DragPocket ||
                           code == DragRemoteList;
        int col = -1, row = -1;
        SGPList->MouseToCell(int(drag->position().x()), int(drag->position().y()), col, row);
        // The heading takes one row, so grid row 3 means index 2; a negative row lies below the
        // items and gives the count.
        const int dropRow = row < 0 ? int(Link.Data.List.size()) : row - 1;
        // Enter and move events are only answered, so the pointer shows whether a drop would work;
        // the heading row refuses.
        if (event->type() != QEvent::Drop) {
            AnswerDrag(*static_cast<QDragMoveEvent*>(event), taken && row != 0);
        } else if (taken && row != 0) {
            drag->acceptProposedAction();
            // A row of this list dropped onto another moves there.
            if (code == DragRemoteList)
                MoveElement(dragStart_, dropRow);
            else
                DropItems(code, dropRow);
            // The drag is finished, so the note of its source is reset.
            DragSourceKind = 0;
        }
        return true;
    }
    if (watched == SGPList->viewport() && Link.MayEdit() &&
        event->type() == QEvent::MouseButtonDblClick) {
        // Ctrl is taken from the event, so it is the state at the double-click.
        MixClick((static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier) != 0);
        return true;
    }
    if (watched == SGPList->viewport() && Link.MayEdit() &&
        event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1, row = -1;
        SGPList->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        if (row >= 1 && row - 1 < int(Link.Data.List.size())) {
            // The row is selected before the menu opens, because its commands act on the selection
            // and its entries copy the buttons that SelectCell sets.
            SelectItem(row - 1);
            if (RemoteToolsFor(Link.Rights, &Link.Data.List[size_t(row - 1)]).Enabled)
                PMList->popup(mouse->globalPosition().toPoint());
        }
        // Consumed even when no menu appears, so a right press never reaches the drag code below.
        return true;
    }
    const bool mouseEvent = event->type() == QEvent::MouseButtonPress ||
                            event->type() == QEvent::MouseMove ||
                            event->type() == QEvent::MouseButtonRelease;
    if (watched == SGPList->viewport() && Link.MayEdit() && mouseEvent) {
        // A row pressed with the left button starts a drag once the pointer moves on: onto
        // another row it moves the item, onto the pocket it goes there.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            int col = -1, row = -1;
            SGPList->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
            // Ctrl is kept twice: CtrlHeld may be overwritten by later events, while dragCtrl_
            // holds the state at the press until fPocket_Copy reads it.
            Link.CtrlHeld = (mouse->modifiers() & Qt::ControlModifier) != 0;
            dragCtrl_ = Link.CtrlHeld;
            // Outside the items the start is -1, which MoveElement and fPocket_Copy both refuse.
            dragStart_ = row >= 1 && row - 1 < int(Link.Data.List.size()) ? row - 1 : -1;
            // Disarmed first, so that a press on an unsuitable row or with another button leaves
            // no earlier drag armed.
            dragArm_.Disarm();
            if (dragStart_ >= 0 && mouse->button() == Qt::LeftButton &&
                RemoteToolsFor(Link.Rights, &Link.Data.List[size_t(dragStart_)]).Enabled)
                dragArm_.Arm(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseMove && dragArm_.Reached(*mouse)) {
            // Both actions are offered because the target decides: the list moves the row, while
            // the pocket may copy it.
            StartSourceDrag(SGPList, DragRemoteList, Qt::MoveAction | Qt::CopyAction);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A release before the pointer has moved far enough was a plain click, and later moves
            // must not start a drag.
            dragArm_.Disarm();
        }
    }
    // A left press ends up here as well and is not consumed, so the grid can still select the row.
    return TFrame::eventFilter(watched, event);
}
