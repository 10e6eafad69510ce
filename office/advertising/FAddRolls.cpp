/*
 * Offers the audio files found in a client's advertising subfolder as candidates, lets the user
 * describe and pre-listen to them, and saves the selected ones as the client's rolls. AddFiles
 * fills candidates_, ShowList sorts them into the grid, and ListRollClick shows the selected one
 * in the parameter panel. Edits in the panel go straight into the selected candidates, and
 * BtnSaveClick hands those over for saving. While the dialog exists it holds the shared player's
 * OnIdle callback, through which ViewCurrentStatus keeps the position slider, level meter and play
 * button up to date.
 */
#include "office/advertising/FAddRolls.h"

#include <algorithm>
#include <filesystem>

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvRollOps.h"
#include "office/advertising/AdvTables.h"
#include "office/advertising/AdvWidgets.h"
#include "office/library/F_SmallPlayer.h"
#include "office/library/LibraryTables.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/mixing/SetMix.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/LedMetter.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/FRMessage.h"

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

// The width counts characters by CharCount, not bytes by size(), so a text in Cyrillic is not cut
// short.
std::string Cut(const std::string& text, size_t width)
{
    return CharCount(text) <= width ? text : CharLeft(text, width);
}

}  // namespace

// The widgets come first, then the layouts, the signal handlers, and last the takeover of the
// player and the choice of the start folder. No files are looked for here: the caller must run
// AddFiles and then ShowList before showing the dialog.
TFAddRollsForm::TFAddRollsForm(TAdvCatalogue& lists, TAdvClientRec& client, QWidget* parent)
    : QDialog(parent), lists_(lists), client_(client)
{
    setObjectName("FAddRollsForm");
    setWindowTitle(QString::fromUtf8("Добавление роликов клиенту ") + Q(client.ShortName));
    setMinimumWidth(460);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Takes two thirds of the free screen area but at least 610 in height: with 900 available,
        // 600 is raised to 610.
        resize(area.width() * 2 / 3, std::max(610, area.height() * 2 / 3));
        move(area.center() - rect().center());
    }
    DEPath = new QLineEdit(this);
    DEPath->setObjectName("DEPath");
    DEPath->setReadOnly(true);
    SBPath = NewAdvButton(this, "SBPath", "...", "Выбрать папку");
    SBUpDown = NewAdvButton(this, "SBUpDown", ">>", "Размернуть/свернуть список файлов ");
    EFnd = new QLineEdit(this);
    EFnd->setObjectName("EFnd");
    ListRoll = NewAdvGrid(this, "ListRoll", {"Путь к файлу", "Дата"});
    // Range selection lets one change in the panel apply to several files at once.
    ListRoll->SetOptions(ListRoll->Options() | goRangeSelect);
    SBPlayStop = NewAdvButton(this, "SBPlayStop", "▶", "Запустить/остановить проигрывание");
    PlayImg = new QSlider(Qt::Horizontal, this);
    PlayImg->setObjectName("PlayImg");
    PlayImg->setToolTip(QString::fromUtf8("Позиция проигрывателя"));
    // An empty range while nothing plays; ViewCurrentStatus sets it in tenths of a second once a
    // channel is active.
    PlayImg->setRange(0, 0);
    iLed = new TLedMetter(this);
    iLed->setObjectName("iLed");
    iLed->setFixedHeight(16);
    SBSetMix = NewAdvButton(this, "SBSetMix", "Настроить звучание",
                            "Настройка громкости и отступов файлов");

    // The parameter fields share this parent, so the panel can be folded away by SBUpDown and
    // disabled as a whole when no file is selected.
    PanParms = new QWidget(this);
    PanParms->setObjectName("PanParms");
    EName = new QLineEdit(PanParms);
    EName->setObjectName("EName");
    EName->setMaxLength(64);
    CBType = NewTypeBox(PanParms);
    CBMode = NewValueBox(PanParms, "CBMode", 32);
    CBDictor = NewValueBox(PanParms, "CBDictor", 32);
    CBAuthor = NewValueBox(PanParms, "CBAuthor", 32);
    CBProducer = NewValueBox(PanParms, "CBProducer", 32);
    ETime = new QLabel(PanParms);
    ETime->setObjectName("ETime");
    ECalcTime = new QDoubleSpinBox(PanParms);
    ECalcTime->setObjectName("ECalcTime");
    ECalcTime->setDecimals(1);
    ECalcTime->setSingleStep(0.1);
    ECalcTime->setRange(1.0, 3599.9);
    ECalcTime->setSuffix(QString::fromUtf8(" с"));
    SBSetLen = NewAdvButton(PanParms, "SBSetLen", "Сброс", "Сброс");
    EDate = new QDateEdit(PanParms);
    EDate->setObjectName("EDate");
    EDate->setDisplayFormat("dd.MM.yyyy");
    EDate->setToolTip(QString::fromUtf8("Дата поступления ролика"));
    PrepareTypedEdit(*EDate);
    RxDeniedMode = NewDeniedModeList(PanParms, 0.7);
    SBSetDefault = NewAdvButton(PanParms, "SBSetDefault", "Установить по умолчанию");
    BtnSave = NewAdvButton(this, "BtnSave", "Сохранить");
    BtnClose = NewAdvButton(this, "BtnClose", "Закрыть");

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Наименование"), EName);
    form->addRow(QString::fromUtf8("Тип ролика"), CBType);
    form->addRow(QString::fromUtf8("Что рекламирует"), CBMode);
    form->addRow(QString::fromUtf8("Диктор"), CBDictor);
    form->addRow(QString::fromUtf8("Автор музыки"), CBAuthor);
    form->addRow(QString::fromUtf8("Изготовитель"), CBProducer);
    form->addRow(QString::fromUtf8("Время"), ETime);
    auto* calc = new QHBoxLayout;
    calc->addWidget(ECalcTime, 1);
    calc->addWidget(SBSetLen);
    form->addRow(QString::fromUtf8("Расчетное"), calc);
    form->addRow(QString::fromUtf8("Дата "), EDate);
    auto* parms = new QVBoxLayout(PanParms);
    parms->setContentsMargins(0, 0, 0, 0);
    parms->addLayout(form);
    parms->addWidget(new QLabel(QString::fromUtf8(" Запретить выпуск ролика при"), PanParms));
    parms->addWidget(RxDeniedMode);
    parms->addWidget(SBSetDefault);
    parms->addStretch(1);

    auto* left = new QVBoxLayout;
    auto* folder = new QHBoxLayout;
    folder->addWidget(DEPath, 1);
    folder->addWidget(SBPath);
    folder->addWidget(SBUpDown);
    left->addLayout(folder);
    left->addWidget(EFnd);
    left->addWidget(ListRoll, 1);
    auto* player = new QHBoxLayout;
    player->addWidget(SBPlayStop);
    player->addWidget(PlayImg, 1);
    left->addLayout(player);
    left->addWidget(iLed);
    left->addWidget(SBSetMix);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addWidget(PanParms, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // No row is ever grey here. The painter, the header click and ShowList share sort_, so the
    // marked column is the one the list is sorted by.
    PaintSortedGreyRows(*ListRoll, sort_, [](int) { return false; });
    SortOnHeaderClick(*ListRoll, sort_, [this] { ShowList(); });
    ListRoll->SetColWidths(1, 110);
    KeepColPercents(*ListRoll, {100, 0});
    connect(ListRoll, &TStringGrid::SelectionChanged, this, &TFAddRollsForm::ListRollClick);
    connect(ListRoll, &TStringGrid::CellDoubleClicked, this, [this] {
        // Stopping first makes a double click start the file from the beginning even while another
        // one plays.
        SBStopClick();
        SBPlayClick();
    });
    connect(SBPath, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, QString(), Q(SubfolderOnDisk(lists_.AdvFolder, subfolder_)));
        if (!chosen.isEmpty())
            ChooseFolder(S(chosen));
    });
    connect(SBUpDown, &QPushButton::clicked, this, [this] {
        PanParms->setVisible(!PanParms->isVisible());
        SBUpDown->setText(PanParms->isVisible() ? ">>" : "<<");
    });
    connect(EFnd, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A matching search moves the grid to the row, and the panel is then refreshed for it;
        // without a match the selection is left alone.
        if (GridFindPrefix(S(text), *ListRoll, 0))
            ListRollClick();
    });
    connect(SBPlayStop, &QPushButton::clicked, this, [this] {
        if (playing_)
            SBStopClick();
        else
            SBPlayClick();
    });
    // While the handle is held, ViewCurrentStatus leaves the slider alone; otherwise playback
    // would pull it away from the user's hand.
    connect(PlayImg, &QSlider::sliderPressed, this, [this] { dragging_ = true; });
    connect(PlayImg, &QSlider::sliderReleased, this, [this] {
        dragging_ = false;
        if (TZMPlayer* player = SharedPlayer()) {
            int id = 0;
            double position = 0;
            double length = 0;
            player->GetCurrentChannel(id, position, length);
            // The slider counts tenths of a second, so a value of 125 seeks to 12.5 s.
            if (id != 0)
                player->SeekSeconds(id, PlayImg->value() / 10.0);
        }
    });
    connect(SBSetMix, &QPushButton::clicked, this, &TFAddRollsForm::SBSetMixClick);
    connect(SBSetLen, &QPushButton::clicked, this, &TFAddRollsForm::SBSetLenClick);
    connect(SBSetDefault, &QPushButton::clicked, this, &TFAddRollsForm::SBSetDefaultClick);
    connect(BtnSave, &QPushButton::clicked, this, &TFAddRollsForm::BtnSaveClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    // textEdited fires for typing only, not for setText. The name goes to the first selected file
    // alone, unlike the other fields, so a range does not end up with identical names.
    connect(EName, &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto selected = Selected();
        if (!filling_ && !selected.empty())
            selected.front()->Name = Cut(Trim(S(text)), 64);
    });
    connect(CBType, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A box without a current entry reports -1, which is stored as type 0.
        EditSelected([index](TRollCandidate& c) { c.Type = std::max(index, 0); });
    });
    // Pairs each box with the candidate field it edits and the longest text that field may take,
    // so one handler serves all four.
    const std::pair<QComboBox*, std::pair<std::string TRollCandidate::*, size_t>> boxes[] = {
        {CBMode, {&TRollCandidate::Mode, 64}},
        {CBDictor, {&TRollCandidate::Announcer, 48}},
        {CBAuthor, {&TRollCandidate::Author, 48}},
        {CBProducer, {&TRollCandidate::Producer, 32}}};
    for (const auto& [box, target] : boxes)
        connect(box, &QComboBox::currentTextChanged, this, [this, target](const QString& text) {
            const std::string value = Cut(Trim(S(text)), target.second);
            EditSelected([&](TRollCandidate& c) { c.*(target.first) = value; });
        });
    connect(ECalcTime, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
        EditSelected([seconds](TRollCandidate& c) { c.CalcLength = seconds; });
    });
    connect(EDate, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        EditSelected([date](TRollCandidate& c) { c.Date = FromQDate(date); });
    });
    connect(RxDeniedMode, &QListWidget::itemChanged, this, [this] {
        // The whole list is read into one mask at each tick, so all selected files receive the
        // complete set of denied modes, not just the box that changed.
        const int16_t denied = DeniedModes(*RxDeniedMode);
        EditSelected([denied](TRollCandidate& c) { c.Denied = denied; });
    });

    // The dialog plays through the shared player: the pre-listen window gives it up.
    CloseSmallPlayer();
    if (TZMPlayer* player = SharedPlayer()) {
        // The former callback is kept so that the destructor can give it back. The new one
        // captures this, so it must not outlive the dialog.
        savedIdle_ = std::move(player->OnIdle);
        player->OnIdle = [this](TZMPlayer&) { ViewCurrentStatus(); };
    }
    defaultDenied_ = ReadDefaultDenied();
    subfolder_ = ClientSubfolder(lists_.AdvFolder, client_.ShortName);
    DEPath->setText(Q(subfolder_));
}

// Puts the former callback back; without this the player would go on calling into a destroyed
// dialog.
TFAddRollsForm::~TFAddRollsForm()
{
    if (TZMPlayer* player = SharedPlayer())
        player->OnIdle = std::move(savedIdle_);
}

// Stops playback before the window goes away, as the file was started from here.
void TFAddRollsForm::closeEvent(QCloseEvent* event)
{
    SBStopClick();
    QDialog::closeEvent(event);
}

// Rebuilds the list from the current subfolder, so values typed for unsaved files are lost. The
// result is false only when nothing was found and the subfolder is the root "\", the case in which
// ShowAddRolls does not open the dialog at all.
bool TFAddRollsForm::AddFiles()
{
    candidates_ = ListRollCandidates(lists_, lists_.AdvFolder, subfolder_, Date(),
                                     [](const std::string& text, int percent) {
                                         ShowProgress(text, static_cast<float>(percent));
                                     });
    // Each new candidate starts with the default denied modes; the panel can then change them file
    // by file.
    for (TRollCandidate& candidate : candidates_)
        candidate.Denied = defaultDenied_;
    return !candidates_.empty() || subfolder_ != "\\";
}

// A folder without a valid subfolder gives a message and leaves the list and path untouched.
// Otherwise the list is rebuilt, and if that leaves the root empty, ListRollClick closes the
// dialog.
bool TFAddRollsForm::ChooseFolder(const std::string& folder)
{
    const auto subfolder = SubfolderOfFolder(lists_.AdvFolder, folder);
    if (!subfolder) {
        LibraryMessage("Нельзя выбрать папку выше " + IncludeBackslash(lists_.AdvFolder));
        return false;
    }
    subfolder_ = *subfolder;
    DEPath->setText(Q(subfolder_));
    AddFiles();
    ShowList();
    return true;
}

void TFAddRollsForm::FillBoxes()
{
    FillValueBox(*CBMode, RollValues(lists_, &TAdvRollRec::Mode));
    FillValueBox(*CBDictor, RollValues(lists_, &TAdvRollRec::Announcer));
    FillValueBox(*CBAuthor, RollValues(lists_, &TAdvRollRec::Author));
    FillValueBox(*CBProducer, RollValues(lists_, &TAdvRollRec::Producer));
}

// Sorting must come before filling, because Selected maps grid rows to candidates by position. It
// ends in ListRollClick, so a refresh also stops playback and reloads the panel.
void TFAddRollsForm::ShowList()
{
    SortCandidates(candidates_, sort_);
    FillBoxes();
    TGridRows rows;
    for (const TRollCandidate& candidate : candidates_)
        rows.push_back({candidate.RelPath, FormatDateTime("hh:nn  dd.mm.yy", candidate.Date)});
    FillAdvGrid(*ListRoll, rows);
    ListRollClick();
}

// Row 0 is the header, so row 1 is the first candidate. Rows past the end are ignored: rows 2 to 4
// with three candidates give the second and third. The pointers lead into candidates_ and become
// invalid, or point at other files, once the list is rebuilt, sorted or erased from.
std::vector<TRollCandidate*> TFAddRollsForm::Selected()
{
    std::vector<TRollCandidate*> selected;
    const TGridRect range = ListRoll->Selection();
    for (int row = std::max(range.Top, 1); row <= range.Bottom; ++row)
        if (row - 1 < static_cast<int>(candidates_.size()))
            selected.push_back(&candidates_[static_cast<size_t>(row - 1)]);
    return selected;
}

// Does nothing while ListRollClick fills the panel, so that showing a candidate does not count as
// editing it.
void TFAddRollsForm::EditSelected(const std::function<void(TRollCandidate&)>& change)
{
    if (filling_)
        return;
    for (TRollCandidate* candidate : Selected())
        change(*candidate);
}

// Only a single selected file is shown in the panel. With several selected the fields keep their
// last contents, and the next change the user makes goes to all of them.
void TFAddRollsForm::ListRollClick()
{
    SBStopClick();
    const auto selected = Selected();
    PanParms->setEnabled(!selected.empty());
    BtnSave->setEnabled(!selected.empty());
    SBSetMix->setEnabled(!selected.empty());
    if (selected.size() == 1) {
        TRollCandidate& c = *selected.front();
        // Measuring comes before filling, since ETime and ECalcTime show the lengths held in the
        // candidate.
        MeasureCandidate(lists_.AdvFolder, subfolder_, c);
        // Setting the fields fires their change signals. Without this flag a calculated length of
        // 0, shown as the box's minimum 1.0, would be written back as 1.0.
        filling_ = true;
        EName->setText(Q(c.Name));
        ETime->setText(Q(SecondsToText(c.Length)));
        ECalcTime->setValue(std::max(c.CalcLength, 1.0));
        // A type beyond the last entry is shown as the last one: type 9 in a box of five selects
        // index 4.
        CBType->setCurrentIndex(std::min(c.Type, CBType->count() - 1));
        CBMode->setCurrentText(Q(c.Mode));
        CBDictor->setCurrentText(Q(c.Announcer));
        CBAuthor->setCurrentText(Q(c.Author));
        CBProducer->setCurrentText(Q(c.Producer));
        EDate->setDate(ToQDate(c.Date));
        SetDeniedModes(*RxDeniedMode, c.Denied);
        filling_ = false;
    }
    // Closes the dialog when the root has no files left to offer, for example after the last one
    // was saved. The visibility test matters because ShowAddRolls calls ShowList before the dialog
    // is shown.
    if (selected.empty() && subfolder_ == "\\" && isVisible())
        close();
}

// Writes to the candidates directly instead of through the box, so ShowList is needed to bring the
// new value into the panel.
void TFAddRollsForm::SBSetLenClick()
{
    for (TRollCandidate* candidate : Selected())
        candidate->CalcLength = candidate->Length;
    ShowList();
}

// Applies the ticked modes to all files in the list, not only the selected ones, and stores them.
// defaultDenied_ is updated too, so a folder chosen later in this dialog starts with the same
// modes.
void TFAddRollsForm::SBSetDefaultClick()
{
    defaultDenied_ = DeniedModes(*RxDeniedMode);
    for (TRollCandidate& candidate : candidates_)
        candidate.Denied = defaultDenied_;
    WriteDefaultDenied(defaultDenied_);
}

// Messages are shown one by one while the rest of the work goes on. Candidates not marked Saved
// stay in the list, so the user can correct them and try again.
void TFAddRollsForm::BtnSaveClick()
{
    for (const std::string& message :
         SaveRollCandidates(lists_, client_, lists_.AdvFolder, subfolder_, Selected()))
        LibraryMessage(message);
    // Erasing must wait until saving is over, because Selected handed out pointers into this
    // vector.
    std::erase_if(candidates_, [](const TRollCandidate& c) { return c.Saved; });
    ShowList();
}

// Plays only the first file of a selection, with its own mix settings. If the player does not
// accept it, the button and playing_ keep their state.
void TFAddRollsForm::SBPlayClick()
{
    const auto selected = Selected();
    TZMPlayer* player = SharedPlayer();
    if (selected.empty() || !player)
        return;
    TMediaFileRec item;
    item.Kind = etAdvRoll;
    item.Path = CandidateFile(lists_.AdvFolder, subfolder_, *selected.front());
    item.Title = selected.front()->Name;
    item.Mix = selected.front()->Mix;
    // The player's item gets the candidate's measured length rather than whatever length its mix
    // settings carried.
    item.Mix.Length = static_cast<float>(selected.front()->Length);
    if (!player->AddAndPlay(item))
        return;
    playing_ = true;
    SBPlayStop->setText(QString::fromUtf8("■"));
}

// The player is told to stop even when playing_ is false, but the meter, slider and button are
// reset only if this dialog believed something was playing.
void TFAddRollsForm::SBStopClick()
{
    if (TZMPlayer* player = SharedPlayer())
        player->StopAll();
    if (!playing_)
        return;
    playing_ = false;
    iLed->SetLevels(-96, -96);
    PlayImg->setRange(0, 0);
    SBPlayStop->setText(QString::fromUtf8("▶"));
}

// Runs from the player's idle callback and follows the player's real state, not the dialog's own
// clicks. Channel id 0 means nothing is playing: if playing_ is still set, the file has ended and
// SBStopClick resets the controls.
void TFAddRollsForm::ViewCurrentStatus()
{
    TZMPlayer* player = SharedPlayer();
    if (!player)
        return;
    int id = 0;
    double position = 0;
    double length = 0;
    player->GetCurrentChannel(id, position, length);
    if (id == 0) {
        if (playing_)
            SBStopClick();
        return;
    }
    playing_ = true;
    SBPlayStop->setText(QString::fromUtf8("■"));
    iLed->SetLevels(player->LevelRight(), player->LevelLeft());
    if (!dragging_) {
        // Seconds become tenths: a position of 12.34 in a file of 30.5 gives 123 on a scale of 0
        // to 305. The range is set first, since the slider would clamp a value beyond its old
        // range.
        PlayImg->setRange(0, static_cast<int>(length * 10));
        PlayImg->setValue(static_cast<int>(position * 10));
    }
}

// Playback is stopped first because the mix editor is given the same player. It works on a copy in
// item, so cancelling leaves the candidate's settings as they were. Only the first selected file
// is edited.
void TFAddRollsForm::SBSetMixClick()
{
    SBStopClick();
    const auto selected = Selected();
    if (selected.empty())
        return;
    TRollCandidate& c = *selected.front();
    TMediaFileRec item;
    item.Kind = etAdvRoll;
    item.Path = CandidateFile(lists_.AdvFolder, subfolder_, c);
    item.Title = c.Name;
    item.Mix = c.Mix;
    item.Mix.Length = static_cast<float>(c.Length);
    if (EditMixModal(item, true, true, SharedPlayer()))
        c.Mix = item.Mix;
}

// Scans the folder before showing anything, so a client with nothing to add gets a message instead
// of an empty window. The form is filled while still hidden and then runs modally until it is
// closed.
void ShowAddRolls(TAdvCatalogue& lists, TAdvClientRec& client)
{
    TFAddRollsForm form(lists, client);
    if (!form.AddFiles()) {
        LibraryMessage("Отсутствующих в базе роликов не найдено.", mtInformation);
        return;
    }
    form.ShowList();
    Dialogs().RunModal(form);
}
