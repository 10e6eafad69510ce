/*
 * Edits a batch of song cards in one window, where the user changes texts and attributes, listens,
 * renames or deletes files and stores the cards. LbArray shows Batch row for row, so a row number
 * is also an index into Batch. ShowCard copies a card into the controls and CheckCard copies them
 * back after an edit; loading_ silences the handlers while controls are filled. ReadCards keeps
 * the cards as read, for StoreSongCard. Callers create the editor, add cards, then run it; stored
 * cards leave the batch, and an empty batch closes the window.
 */
#include "office/library/SongEdStyle.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/library/FrOrgCommands.h"
#include "office/library/LibraryTables.h"
#include "office/library/PanelLayout.h"
#include "office/library/SongEdGrpArt.h"
#include "office/library/SongStore.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/DayEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StoredValue.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/LedMetter.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"
#include "shared/ZMTDate.h"
#include "shared/audio/FAutoGlean.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/media/MediaConversions.h"
#include "shared/media/MediaTags.h"
#include "shared/media/SongFileOps.h"

// The card stored last. RunSongCardEditor sets it to the caller's card first and returns it from
// here afterwards, so a run that stores nothing gives the caller's card back.
TSongCard LastCard;

namespace {

QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text)
{
    return text.toStdString();
}

// Whole days: the date kept in NowParts when it is set, otherwise the current time with its day
// fraction cut off.
double Today()
{
    return NowParts.Date > 0 ? NowParts.Date : std::floor(Now());
}

TModalResult Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    MessageDialogRequest request;
    request.text = text;
    request.type = type;
    request.buttons = buttons;
    return Dialogs().MessageDialog(request);
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    return AnsiCompareText(a, b);
}

} // namespace

// Returns a ready sentence, or an empty text when the card can be stored. Artist and title are
// trimmed and unquoted as in ApplyCardValues, so a blank text counts as missing. Mood, language,
// sex and tempo may stay empty. Without a title and a style it gives "Чтобы сохранить, укажите
// название, стиль."
std::string MissingForSave(const TCardValues& values)
{
    std::vector<std::string> missing;
    if (Unquote(Trim(values.Artist)).empty())
        missing.emplace_back("исполнителя");
    if (Unquote(Trim(values.Title)).empty())
        missing.emplace_back("название");
    if (values.Attributes[usCategory].empty())
        missing.emplace_back("категорию");
    if (values.Attributes[usStyle].empty())
        missing.emplace_back("стиль");
    if (values.Attributes[usDayPart].empty())
        missing.emplace_back("часы суток");
    if (missing.empty())
        return {};
    std::string text = "Чтобы сохранить, укажите";
    for (size_t i = 0; i < missing.size(); ++i)
        text += (i == 0 ? " " : ", ") + missing[i];
    return text + ".";
}

// "Имя~2" gives "Имя"; without a tilde find returns npos and substr keeps the whole title.
std::string TitleBeforeTilde(std::string_view title)
{
    return std::string(title.substr(0, title.find('~')));
}

// The sort is stable, so cards with equal keys keep their order. Dates run from newest to oldest,
// names and paths upwards without regard to letter case. Since the batch itself is reordered,
// pointers and row numbers taken before may mean other cards afterwards.
void SortBatch(std::vector<TSongCard>& batch, TBatchSort mode)
{
    auto fileName = [](const TSongCard& card) {
        const std::string_view path = card.Element.Path.view();
        // Stored paths use backslashes, so the name starts after the last one; a path without any
        // is the name itself.
        const size_t slash = path.find_last_of('\\');
        return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    };
    std::stable_sort(batch.begin(), batch.end(), [&](const TSongCard& a, const TSongCard& b) {
        switch (mode) {
        case bsFileName: return CompareNoCase(fileName(a), fileName(b)) < 0;
        case bsFileDate: return a.Element.FileDate > b.Element.FileDate;
        case bsPath: break;
        }
        return CompareNoCase(a.Element.Path.str(), b.Element.Path.str()) < 0;
    });
}

double SeekMarkerAt(int x, int barWidth, double length, double marker)
{
    // Pixels 0 to barWidth - 3 map to 0 to length: with a bar of 203 and a length of 200, x = 50
    // gives 50 and x = 200 gives 200. Further right the marker stays as it was, left of the bar
    // counts as 0, and a bar of 3 or less would make the divisor zero or negative.
    if (x >= barWidth - 2 || barWidth <= 3)
        return marker;
    return length * std::max(x, 0) / (barWidth - 3);
}

// Gives a card its final form before it is stored. Unlike CheckCard, it applies the letter case
// modes and copies empty attributes too, so a choice taken back clears the card's value.
void ApplyCardValues(TSongCard& card, const TCardValues& values, int artistMode, int titleMode)
{
    TMediaFileRec& e = card.Element;
    e.Artist = ApplyCaseMode(Unquote(Trim(values.Artist)), artistMode);
    e.Title = ApplyCaseMode(Unquote(Trim(values.Title)), titleMode);
    e.Category = values.Attributes[usCategory];
    e.Style = values.Attributes[usStyle];
    e.Mood = values.Attributes[usMood];
    e.Language = values.Attributes[usLanguage];
    e.Sex = values.Attributes[usSex];
    e.Tempo = values.Attributes[usTempo];
    // A card without a day part gets the reserved one, so the field is not left empty.
    card.DayPart = values.Attributes[usDayPart].empty() ? std::string(ReservedDayPart) : values.Attributes[usDayPart];
    card.MusicAuthor = Trim(values.AuthorM);
    card.LyricsAuthor = Trim(values.AuthorT);
    card.Source = Trim(values.Source);
    card.Slipping = values.Slipping;
    card.SlipDate = values.SlipDate;
    card.DateAdded = values.DateAdded;
    card.ReleaseYear = static_cast<int16_t>(values.ReleaseYear);
}

// ---------------------------------------------------------------------------------------

TSongEdStyleForm::TSongEdStyleForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SongEdStyleForm");
    setWindowTitle(Q("Редактирование карточек песен"));
    setMinimumSize(700, 740);
    resize(900, 760);
    CloseSmallPlayer();  // the editor plays on the shared player itself

    auto tool = [this](const char* name, const char* text, const char* hint) {
        return NamedToolButton(this, name, text, hint);
    };
    LbArray = new QListWidget(this);
    LbArray->setObjectName("LbArray");
    LbArray->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EFnd = new QLineEdit(this);
    EFnd->setObjectName("EFnd");
    EArtist = new QComboBox(this);
    EArtist->setObjectName("EArtist");
    EArtist->setEditable(true);
    EName = new QLineEdit(this);
    EName->setObjectName("EName");
    ETime = new QLineEdit(this);
    ETime->setObjectName("ETime");
    ETime->setReadOnly(true);
    DateAdd = new QDateEdit(this);
    DateAdd->setObjectName("DateAdd");
    DateAdd->setCalendarPopup(true);
    PrepareDayEdit(*DateAdd);
    RxSlipping = new QSpinBox(this);
    RxSlipping->setObjectName("RxSlipping");
    RxSlipping->setRange(0, 9999);
    RxSlipDate = new QDateEdit(this);
    RxSlipDate->setObjectName("RxSlipDate");
    RxSlipDate->setCalendarPopup(true);
    PrepareDayEdit(*RxSlipDate);
    auto combo = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(true);
        return box;
    };
    EAuthorM = combo("EAuthorM");
    EAuthorT = combo("EAuthorT");
    ESource = combo("ESource");
    EYRelease = new QSpinBox(this);
    EYRelease->setObjectName("EYRelease");
    EYRelease->setRange(1900, 2099);
    CB_MArtist = new QComboBox(this);
    CB_MArtist->setObjectName("CB_MArtist");
    CB_MArtist->addItems({Q("Исполнитель"), Q("ИСПОЛНИТЕЛЬ-"), Q("Исполнитель_как_есть")});
    CB_MName = new QComboBox(this);
    CB_MName->setObjectName("CB_MName");
    CB_MName->addItems({Q("Наименование"), Q("НАИМЕНОВАНИЕ-"), Q("Наименование_как_есть")});
    CBWriteTag = new QCheckBox(Q("Записывать TAG"), this);
    CBWriteTag->setObjectName("CBWriteTag");
    BtnSave = new QPushButton(Q("Сохранить параметры"), this);
    BtnSave->setObjectName("BtnSave");
    BtnClose = new QPushButton(Q("Закрыть"), this);
    BtnClose->setObjectName("BtnClose");
    SBPlay = tool("SBPlay", "▶", "Прослушать");
    SBStop = tool("SBStop", "■", "Остановить плавно");
    SBReadName = tool("SBReadName", "Прочитать", "Прочитать название и исполнителя из имени файла");
    SBExchange = tool("SBExchange", "⇅", "Поменять название и исполнителя местами");
    SBRenIn = tool("SBRenIn", "Переименовать", "Переименовать");
    SBRenFldr = tool("SBRenFldr", "Перенести", "Перенести в папку с первой буквой исполнителя");
    SBDelete = tool("SBDelete", "Удалить", "Удалить");
    SBRdTag = tool("SBRdTag", "Прочитать TAG", "Прочитать TAG");
    SBDuet = tool("SBDuet", "Дуэт", "Дуэт");
    SBSetMix = tool("SBSetMix", "Настроить звучание", "Настроить звучание");
    SBSetMix->setEnabled(static_cast<bool>(LibraryMixTools().EditMixModal));
    LabMissing = new QLabel(this);
    LabMissing->setObjectName("LabMissing");
    LabMissing->setWordWrap(true);
    LabState = new QLabel(this);
    LabState->setObjectName("LabState");
    LabState->setWordWrap(true);
    static const char* const sortNames[] = {"SBSort0", "SBSort1", "SBSort2"};
    static const char* const sortCaptions[] = {"Путь", "Имя файла", "Дата"};
    auto* sortBar = new QWidget(this);
    sortBar->setObjectName("PanSort");
    sortBar->setFixedHeight(26);
    for (int mode = 0; mode < 3; ++mode) {
        QToolButton* button = tool(sortNames[mode], sortCaptions[mode], sortCaptions[mode]);
        // Auto-exclusive buttons exclude their siblings, so the three need the same parent.
        // eventFilter also recognises the bar as the parent of SBSort[0] and lays the buttons out
        // on resize; the geometry set here holds until then.
        button->setParent(sortBar);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setGeometry(0, 1, 80, 24);
        SBSort[static_cast<size_t>(mode)] = button;
        connect(button, &QToolButton::clicked, this, [this, mode] { SortClick(static_cast<TBatchSort>(mode)); });
    }
    SBSort[bsPath]->setChecked(true);
    sortBar->installEventFilter(this);
    SBPlayStop = tool("SBPlayStop", "▶", "Прослушать");
    iLed = new TLedMetter(this);
    iLed->setObjectName("iLed");
    iLed->setFixedHeight(14);
    PlayImg = new TImage(this);
    PlayImg->setObjectName("PlayImg");
    PlayImg->setFixedHeight(12);
    PlayImg->installEventFilter(this);
    TimerPlay = new QTimer(this);
    TimerPlay->setInterval(30);
    connect(TimerPlay, &QTimer::timeout, this, &TSongEdStyleForm::TimerPlayTick);

    // These arrays are indexed by attribute type, so their order must follow the type numbers:
    // category, style, mood, language, sex, day part, tempo. ShowCard lists a card's values in the
    // same order.
    static const char* const boxNames[] = {"LBCategory", "LBStyle", "LBMood", "LbLang", "LBSex", "LbDayPart", "LBTemp"};
    static const char* const captions[] = {"Категория", "Стиль", "Настроение", "Язык", "Пол", "Часы суток", "Темп"};
    static const char* const addNames[] = {"", "SBADDSt", "SBAMood", "SBALang", "SBASex", "SBADPart", "SBATemp"};
    std::array<QGroupBox*, UseStyleTypeCount> groups{};
    for (int type = 0; type < UseStyleTypeCount; ++type) {
        auto* box = new QListWidget(this);
        box->setObjectName(boxNames[type]);
        AttributeBoxes[static_cast<size_t>(type)] = box;
        auto* group = new QGroupBox(Q(captions[type]), this);
        auto* layout = new QVBoxLayout(group);
        if (type != usCategory) {
            auto* buttons = new QHBoxLayout;
            buttons->addStretch();
            QToolButton* add = tool(addNames[type], "+", "Добавить");
            QToolButton* remove = tool((std::string(addNames[type]) + "Del").c_str(), "−", "Удалить");
            buttons->addWidget(add);
            buttons->addWidget(remove);
            layout->addLayout(buttons);
            connect(add, &QToolButton::clicked, this, [this, type] { AddAttribute(type); });
            connect(remove, &QToolButton::clicked, this, [this, type] { DeleteAttribute(type); });
        }
        layout->addWidget(box);
        groups[static_cast<size_t>(type)] = group;
        connect(box, &QListWidget::currentRowChanged, this, [this, type] {
            if (loading_)
                return;
            // The category's slip defaults go into the controls first, so that CheckCard reads the
            // new values.
            if (type == usCategory)
                CategoryChosen();
            CheckCard();
        });
        // A mouse click makes the row current before it selects it, and a click on the current
        // row selects it without a change of row: the choice is read again once selected.
        connect(box, &QListWidget::itemSelectionChanged, this, [this] {
            if (!loading_)
                CheckCard();
        });
    }
    connect(AttributeBoxes[usDayPart], &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The reserved day part has to keep all its hours, so it does not open in the editor.
        if (S(item->text()) == ReservedDayPart)
            ShowError("Часы суток \"*\" редактировать запрещено. Зарезервировано программой");
        else
            EditDayPart(S(item->text()));
    });

    // Layout: the batch list beside the card, the attribute lists below.
    auto* listPanel = new QWidget(this);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->addWidget(sortBar);
    listLayout->addWidget(EFnd);
    listLayout->addWidget(LbArray, 1);
    listLayout->addWidget(PlayImg);
    listLayout->addWidget(iLed);
    // Two rows, so that the captions stay whole in a narrow list panel.
    auto* playButtons = new QHBoxLayout;
    for (QToolButton* b : {SBPlayStop, SBPlay, SBStop, SBRdTag, SBSetMix})
        playButtons->addWidget(b);
    playButtons->addStretch();
    auto* fileButtons = new QHBoxLayout;
    for (QToolButton* b : {SBRenIn, SBRenFldr, SBDelete})
        fileButtons->addWidget(b);
    fileButtons->addStretch();
    listLayout->addLayout(playButtons);
    listLayout->addLayout(fileButtons);
    auto* card = new QWidget(this);
    auto* form = new QFormLayout(card);
    auto* artistButtons = new QHBoxLayout;
    artistButtons->addWidget(SBDuet);
    artistButtons->addWidget(SBExchange);
    artistButtons->addWidget(SBReadName);
    artistButtons->addStretch();
    form->addRow(Q("Исполнитель"), EArtist);
    form->addRow(QString(), artistButtons);
    form->addRow(Q("Наименование"), EName);
    auto* modes = new QHBoxLayout;
    modes->addWidget(CB_MArtist);
    modes->addWidget(CB_MName);
    form->addRow(Q("Регистр"), modes);
    form->addRow(Q("Продолжительность"), ETime);
    form->addRow(Q("Дата внесения"), DateAdd);
    form->addRow(Q("Год выпуска"), EYRelease);
    form->addRow(Q("Смена категории после выходов"), RxSlipping);
    form->addRow(Q("или с даты"), RxSlipDate);
    form->addRow(Q("Автор музыки"), EAuthorM);
    form->addRow(Q("Автор слов"), EAuthorT);
    form->addRow(Q("Источник"), ESource);
    form->addRow(CBWriteTag);
    form->addRow(LabState);
    auto* top = new QSplitter(this);
    top->addWidget(listPanel);
    top->addWidget(card);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 1);
    auto* attributes = new QWidget(this);
    attributes->setMinimumHeight(200);
    auto* grid = new QGridLayout(attributes);
    grid->addWidget(groups[usCategory], 0, 0, 2, 1);
    grid->addWidget(groups[usStyle], 0, 1);
    grid->addWidget(groups[usLanguage], 1, 1);
    grid->addWidget(groups[usMood], 0, 2);
    grid->addWidget(groups[usSex], 1, 2);
    grid->addWidget(groups[usTempo], 0, 3);
    grid->addWidget(groups[usDayPart], 1, 3);
    auto* vertical = new QSplitter(Qt::Vertical, this);
    vertical->addWidget(top);
    vertical->addWidget(attributes);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LabMissing, 1);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vertical, 1);
    layout->addLayout(buttons);

    FillAttributeBoxes();
    OpenStationIni();
    const int modeCase = ZMIni.StationIni->ReadInteger("Settings", "ModeCase", 0);
    CloseStationIni();
    // ModeCase holds the artist mode in the hundreds and the title mode in the units: 102 gives 1
    // and 2. Clamping keeps both within the three entries of the combo boxes, whatever the setting
    // holds.
    ArtistMode = std::clamp(modeCase / 100, 0, 2);
    TitleMode = std::clamp(modeCase % 10, 0, 2);
    CB_MArtist->setCurrentIndex(ArtistMode);
    CB_MName->setCurrentIndex(TitleMode);
    auto fill = [](QComboBox* box, const char* column) {
        for (const std::string& value : DistinctSongValues(column))
            box->addItem(Q(value));
    };
    // The boxes are filled before their signals are connected, so adding the values does not count
    // as an edit.
    fill(EArtist, "FArtist");
    fill(EAuthorM, "FAuthorM");
    fill(EAuthorT, "FAuthorT");
    fill(ESource, "FSource");

    connect(LbArray, &QListWidget::currentRowChanged, this, [this] {
        if (!loading_)
            ShowCard();
    });
    connect(LbArray, &QListWidget::itemDoubleClicked, this, &TSongEdStyleForm::SBPlayClick);
    connect(EFnd, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!loading_ && ListBoxFindPrefix(*LbArray, S(text)))
            ShowCard();
    });
    auto edited = [this] {
        if (!loading_)
            CheckCard();
    };
    connect(EArtist, &QComboBox::editTextChanged, this, edited);
    connect(EName, &QLineEdit::textEdited, this, edited);
    for (QComboBox* box : {EAuthorM, EAuthorT, ESource})
        connect(box, &QComboBox::editTextChanged, this, edited);
    connect(DateAdd, &QDateEdit::dateChanged, this, edited);
    connect(EYRelease, &QSpinBox::valueChanged, this, edited);
    connect(RxSlipping, &QSpinBox::valueChanged, this, edited);
    // Choosing a mode changes the texts shown for the current card and goes into the settings at
    // once, even if the card is not saved afterwards.
    auto modeChanged = [this] {
        ArtistMode = CB_MArtist->currentIndex();
        TitleMode = CB_MName->currentIndex();
        EArtist->setEditText(Q(ApplyCaseMode(S(EArtist->currentText()), ArtistMode)));
        EName->setText(Q(ApplyCaseMode(S(EName->text()), TitleMode)));
        OpenStationIni();
        ZMIni.StationIni->WriteInteger("Settings", "ModeCase", ArtistMode * 100 + TitleMode);
        CloseStationIni();
        CheckCard();
    };
    connect(CB_MArtist, &QComboBox::activated, this, modeChanged);
    connect(CB_MName, &QComboBox::activated, this, modeChanged);
    connect(BtnSave, &QPushButton::clicked, this, &TSongEdStyleForm::BtnSaveClick);
    // Closing gives mrCancel and leaves the remaining cards in the batch unsaved; cards stored
    // before that stay stored.
    connect(BtnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(SBPlay, &QToolButton::clicked, this, &TSongEdStyleForm::SBPlayClick);
    connect(SBStop, &QToolButton::clicked, this, &TSongEdStyleForm::SBStopClick);
    connect(SBPlayStop, &QToolButton::clicked, this, &TSongEdStyleForm::SBPlayStopClick);
    connect(SBReadName, &QToolButton::clicked, this, &TSongEdStyleForm::SBReadNameClick);
    connect(SBExchange, &QToolButton::clicked, this, &TSongEdStyleForm::SBExchangeClick);
    connect(SBRenIn, &QToolButton::clicked, this, [this] { MoveOrRename(false); });
    connect(SBRenFldr, &QToolButton::clicked, this, [this] { MoveOrRename(true); });
    connect(SBDelete, &QToolButton::clicked, this, &TSongEdStyleForm::SBDeleteClick);
    connect(SBRdTag, &QToolButton::clicked, this, &TSongEdStyleForm::SBRdTagClick);
    connect(SBDuet, &QToolButton::clicked, this, &TSongEdStyleForm::SBDuetClick);
    connect(SBSetMix, &QToolButton::clicked, this, &TSongEdStyleForm::SBSetMixClick);
    if (Lang)
        Lang->Translate(*this);
    HookPlayer();
}

TSongEdStyleForm::~TSongEdStyleForm()
{
    // The shared player's callbacks capture this form, so playback is stopped and the previous
    // callbacks are put back before the form goes.
    SBStopClick();
    UnhookPlayer();
}

void TSongEdStyleForm::HookPlayer()
{
    TZMPlayer* player = SharedPlayer();
    // A second call must not save the callbacks again: it would take the form's own ones for the
    // previous ones, and UnhookPlayer could no longer restore those.
    if (!player || hooked_)
        return;
    savedStart_ = player->OnStartChannel;
    savedStop_ = player->OnStopChannel;
    player->OnStartChannel = [this](TMediaFileRec&) {
        // The flag follows the player's report of a start, not the click, so a click that starts
        // nothing leaves SBPlayStop ready to try again.
        playing_ = true;
        SBPlayStop->setText(Q("■"));
    };
    player->OnStopChannel = [this](TMediaFileRec&) { StopDisplay(); };
    hooked_ = true;
}

void TSongEdStyleForm::UnhookPlayer()
{
    TZMPlayer* player = SharedPlayer();
    if (!player || !hooked_)
        return;
    player->OnStartChannel = savedStart_;
    player->OnStopChannel = savedStop_;
    hooked_ = false;
}

void TSongEdStyleForm::StopDisplay()
{
    iLed->SetLevels(-96, -96);
    TimerPlay->stop();
    // While the image has no size there is nothing to blank, and a QImage without width or height
    // would be null.
    if (PlayImg->width() > 0 && PlayImg->height() > 0) {
        QImage blank(PlayImg->width(), PlayImg->height(), QImage::Format_RGB32);
        blank.fill(palette().color(QPalette::Window));
        PlayImg->SetBitmap(std::move(blank));
    }
    playing_ = false;
    SBPlayStop->setText(Q("▶"));
}

void TSongEdStyleForm::SBPlayStopClick()
{
    if (playing_)
        SBStopClick();
    else
        SBPlayClick();
}

void TSongEdStyleForm::TimerPlayTick()
{
    TZMPlayer* player = SharedPlayer();
    if (!player)
        return;
    iLed->SetLevels(player->LevelRight(), player->LevelLeft());
    // -1 stands for no marker; during a drag the marker keeps the place set in eventFilter.
    if (!Dragging)
        SeekMarker = -1;
    DrawProgressBar(*PlayImg, FromQColor(palette().color(QPalette::Window)), RGB(0xE0, 0xE0, 0xE0),
                    player->FirstLength(), player->FirstPosition(), SeekMarker);
}

void TSongEdStyleForm::SortClick(TBatchSort mode)
{
    SortMode = mode;
    SBSort[static_cast<size_t>(mode)]->setChecked(true);
    SortBatch(Batch, mode);
    // ShowList keeps the row number, not the card, so another card may be shown after sorting.
    ShowList();
}

bool TSongEdStyleForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PlayImg) {
        // A drag just moves the marker; the player seeks once, on release. Returning true keeps
        // these events from going further, while mouse events without a player and other kinds of
        // event fall through to QDialog.
        TZMPlayer* player = SharedPlayer();
        const auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (mouse && player) {
            const int x = static_cast<int>(mouse->position().x());
            switch (event->type()) {
            case QEvent::MouseButtonPress:
                Dragging = true;
                SeekMarker = SeekMarkerAt(x, PlayImg->width(), player->FirstLength(), SeekMarker);
                return true;
            case QEvent::MouseMove:
                if (Dragging)
                    SeekMarker = SeekMarkerAt(x, PlayImg->width(), player->FirstLength(), SeekMarker);
                return true;
            case QEvent::MouseButtonRelease:
                // A marker still at -1 means that the drag never reached a part of the bar that
                // maps to a time; then there is no seek.
                if (Dragging && SeekMarker >= 0)
                    player->SeekFirst(SeekMarker);
                Dragging = false;
                return true;
            default: break;
            }
        }
    } else if (event->type() == QEvent::Resize && SBSort[0] && watched == SBSort[0]->parentWidget()) {
        // The three sort buttons share the bar equally.
        PanelLayoutPercent(*static_cast<QWidget*>(watched), {SBSort[0], SBSort[1], SBSort[2]}, {34, 33, 33});
    }
    return QDialog::eventFilter(watched, event);
}

void TSongEdStyleForm::ShowError(const std::string& text)
{
    Ask(text, mtError, mbOKOnly);
}

void TSongEdStyleForm::FillAttributeBoxes()
{
    // The previous flag is restored instead of being cleared, so that a caller that is itself
    // loading stays silent.
    const bool wasLoading = loading_;
    loading_ = true;
    for (int type = 0; type < UseStyleTypeCount; ++type) {
        QListWidget* box = AttributeBoxes[static_cast<size_t>(type)];
        // The choice is remembered by its text, because rows shift when values are added or
        // deleted; a value that is gone leaves nothing chosen.
        const QString selected = box->currentItem() ? box->currentItem()->text() : QString();
        box->clear();
        for (const std::string& value : AttributeLists[static_cast<size_t>(type)])
            box->addItem(Q(value));
        const auto found = box->findItems(selected, Qt::MatchExactly);
        box->setCurrentRow(selected.isEmpty() || found.isEmpty() ? -1 : box->row(found.front()));
    }
    loading_ = wasLoading;
}

// The pointer goes into Batch and is good until Batch is changed or reordered; it is null when no
// row is current or the row has no card.
TSongCard* TSongEdStyleForm::Current()
{
    const int row = LbArray->currentRow();
    return row >= 0 && row < static_cast<int>(Batch.size()) ? &Batch[static_cast<size_t>(row)] : nullptr;
}

// Looks the card up by its upper-cased path, the key that AddSongToEditor, BtnSaveClick and
// MoveOrRename use. A card without an entry is taken as its own starting state and as new.
TSongEdStyleForm::TReadCard TSongEdStyleForm::ReadCard(const TSongCard& card) const
{
    const auto read = ReadCards.find(UpperCaseText(card.Element.Path.view()));
    return read != ReadCards.end() ? read->second : TReadCard{card, TSongOrigin::New};
}

std::vector<int> TSongEdStyleForm::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < LbArray->count(); ++i)
        if (LbArray->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

// Makes the list match Batch again, then shows the current card once. Existing rows get new texts
// instead of being rebuilt: with two of five cards gone, the last two rows are dropped and the
// other three are given the remaining paths. loading_ keeps the row changes from calling ShowCard
// in between.
void TSongEdStyleForm::ShowList()
{
    loading_ = true;
    int row = LbArray->currentRow();
    while (LbArray->count() > static_cast<int>(Batch.size()))
        delete LbArray->takeItem(LbArray->count() - 1);
    for (size_t i = 0; i < Batch.size(); ++i) {
        const QString path = Q(Batch[i].Element.Path.view());
        if (static_cast<int>(i) < LbArray->count())
            LbArray->item(static_cast<int>(i))->setText(path);
        else
            LbArray->addItem(path);
    }
    // The row was read before rows were dropped, so it can lie past the end: row 4 with three
    // cards left becomes 2. An empty list gives -1.
    if (row >= LbArray->count())
        row = LbArray->count() - 1;
    if (row < 0 && LbArray->count() > 0)
        row = 0;
    LbArray->setCurrentRow(row);
    loading_ = false;
    ShowCard();
}

// Shows the current card and prepares it for saving: the title, the length and the offered
// attributes are changed on the card itself, not just in the controls.
void TSongEdStyleForm::ShowCard()
{
    SBStopClick();
    if (LbArray->count() == 0) {
        // The last card was stored or deleted, so the window closes with mrOk, which
        // RunSongCardEditor needs to report success.
        done(mrOk);
        return;
    }
    TSongCard* card = Current();
    if (!card)
        return;
    loading_ = true;
    TMediaFileRec& e = card->Element;
    EArtist->setEditText(Q(e.Artist.view()));
    const bool group = card->ArtistGroupId > 0;
    // The artist text of a group is built from its members, so it is changed through SBDuetClick
    // and not typed or swapped here.
    EArtist->setEnabled(!group);
    SBExchange->setEnabled(!group);
    if (TitleMode != 2)
        e.Title = ApplyCaseMode(e.Title.view(), TitleMode);
    EFnd->setText(Q(e.Path.view()));
    const std::string file = SongFileOnDisk(e.Path.str());
    std::error_code error;
    LabState->clear();
    if (std::filesystem::is_regular_file(file, error)) {
        const double seconds = GetFileDuration(e.Path.str());
        // The measured length replaces the card's; when the file is missing the card keeps the
        // length it has. BtnSaveClick refuses a card whose length is not above zero.
        e.Mix.Length = static_cast<float>(seconds);
        if (seconds < 0.01)
            LabState->setText(Q(file + "\nРазмер файла не определен! "));
    } else {
        LabState->setText(Q("Файл не найден!\n" + file));
    }
    e.Title = TitleBeforeTilde(e.Title.view());
    EName->setText(Q(e.Title.view()));
    const std::array<std::string, UseStyleTypeCount> values = {e.Category.str(), e.Style.str(),   e.Mood.str(),
                                                               e.Language.str(), e.Sex.str(),     card->DayPart.str(),
                                                               e.Tempo.str()};
    for (int type = 0; type < UseStyleTypeCount; ++type) {
        QListWidget* box = AttributeBoxes[static_cast<size_t>(type)];
        const std::string& value = values[static_cast<size_t>(type)];
        if (value.empty() && type != usCategory)
            continue;  // the value chosen for the card shown before is offered
        const auto found = box->findItems(Q(value), Qt::MatchExactly);
        // A value missing from the list leaves nothing chosen, but the card keeps it, because
        // CheckCard skips empty choices.
        box->setCurrentRow(found.isEmpty() ? -1 : box->row(found.front()));
    }
    EAuthorM->setEditText(Q(card->MusicAuthor.view()));
    EAuthorT->setEditText(Q(card->LyricsAuthor.view()));
    ESource->setEditText(Q(card->Source.view()));
    ShowStoredNumber(*RxSlipping, card->Slipping);
    SetDayEditValue(*RxSlipDate, card->SlipDate);
    ETime->setText(Q(DurationToText(6, e.Mix.Length)));
    SetDayEditValue(*DateAdd, card->DateAdded);
    // A year not given (0) shows nothing and stays so until the user types one.
    ShowStoredNumber(*EYRelease, card->ReleaseYear);
    // With the handlers live again, CheckCard puts the controls back into the card, including
    // attribute values carried over from the card shown before, and sets the save button.
    loading_ = false;
    CheckCard();
}

TCardValues TSongEdStyleForm::ControlValues() const
{
    TCardValues values;
    values.Artist = S(EArtist->currentText());
    values.Title = S(EName->text());
    for (int type = 0; type < UseStyleTypeCount; ++type) {
        const QListWidgetItem* item = AttributeBoxes[static_cast<size_t>(type)]->currentItem();
        // A row can be current without being selected, as happens in the middle of a mouse click;
        // such a row counts as no choice.
        values.Attributes[static_cast<size_t>(type)] = item && item->isSelected() ? S(item->text()) : std::string();
    }
    values.AuthorM = S(EAuthorM->currentText());
    values.AuthorT = S(EAuthorT->currentText());
    values.Source = S(ESource->currentText());
    values.Slipping = StoredNumber(*RxSlipping);
    values.SlipDate = DayEditValue(*RxSlipDate);
    values.DateAdded = DayEditValue(*DateAdd);
    values.ReleaseYear = StoredNumber(*EYRelease);
    return values;
}

std::vector<TRowFieldCaption> TSongEdStyleForm::FieldCaptions() const
{
    std::vector<TRowFieldCaption> captions =
        ShownFieldCaptions({{"FArtist", EArtist},
                            {"FName", EName},
                            {"FCategory", AttributeBoxes[usCategory]},
                            {"FStyle", AttributeBoxes[usStyle]},
                            {"FMood", AttributeBoxes[usMood]},
                            {"FLanguage", AttributeBoxes[usLanguage]},
                            {"FSex", AttributeBoxes[usSex]},
                            {"FDayPart", AttributeBoxes[usDayPart]},
                            {"FTemp", AttributeBoxes[usTempo]},
                            {"FDateAdd", DateAdd},
                            {"FYoRelease", EYRelease},
                            {"FSlipping", RxSlipping},
                            {"FSlipDate", RxSlipDate},
                            {"FAuthorM", EAuthorM},
                            {"FAuthorT", EAuthorT},
                            {"FSource", ESource}});
    // The sound fields have no control in the list above, so their captions are added separately
    // for the conflict question.
    captions.insert(captions.end(), SongSoundCaptions.begin(), SongSoundCaptions.end());
    return captions;
}

// Brings the current card up to date with the controls after an edit. The letter case modes are
// left to ApplyCardValues. MoveOrRename, SBSetMixClick and SBDuetClick call it first because they
// work on the card, not on the controls.
void TSongEdStyleForm::CheckCard()
{
    const TCardValues values = ControlValues();
    if (TSongCard* card = Current()) {
        TMediaFileRec& e = card->Element;
        for (int type = 0; type < UseStyleTypeCount; ++type) {
            const std::string& value = values.Attributes[static_cast<size_t>(type)];
            if (value.empty())
                continue;
            switch (type) {
            case usCategory: e.Category = value; break;
            case usStyle: e.Style = value; break;
            case usMood: e.Mood = value; break;
            case usLanguage: e.Language = value; break;
            case usSex: e.Sex = value; break;
            case usDayPart: card->DayPart = value; break;
            default: e.Tempo = value; break;
            }
        }
        e.Title = Unquote(Trim(values.Title));
        e.Artist = Unquote(Trim(values.Artist));
        card->DateAdded = values.DateAdded;
        card->ReleaseYear = static_cast<int16_t>(values.ReleaseYear);
        card->MusicAuthor = Trim(values.AuthorM);
        card->LyricsAuthor = Trim(values.AuthorT);
        card->Source = Trim(values.Source);
        card->Slipping = values.Slipping;
    }
    // A disabled button says why: the user sees which choice is still missing.
    const std::string missing = MissingForSave(values);
    BtnSave->setEnabled(missing.empty());
    BtnSave->setToolTip(Q(missing));
    LabMissing->setText(Q(missing));
}

void TSongEdStyleForm::CategoryChosen()
{
    const QListWidgetItem* item = AttributeBoxes[usCategory]->currentItem();
    if (!item)
        return;
    // With 7 plays and 30 days in the category's row, the count becomes 7 and the date today plus
    // 30; 0 days sets the date to 0. Filling the form does not come here, so a card's stored slip
    // values are not replaced by the defaults.
    const auto [plays, days] = CategorySlipDefaults(S(item->text()));
    RxSlipping->setValue(plays);
    SetDayEditValue(*RxSlipDate, days == 0 ? 0 : Today() + days);
}

void TSongEdStyleForm::BtnSaveClick()
{
    std::vector<int> rows = SelectedRows();
    if (rows.empty() && LbArray->currentRow() >= 0)
        rows.push_back(LbArray->currentRow());
    const bool several = rows.size() > 1;
    // Yes asks for the mix shape; the cards get automatic fades only when one was chosen.
    std::optional<TMixShape> autoShape;
    if (several) {
        // Cancel returns before a card has been changed, so the batch stays as it is.
        const TModalResult answer =
            Ask("Вы добавляете в в базу несколько файлов с c одинаковыми параметрами.\n"
                "Произвести подбор фейдов старта и окончания  ?",
                mtConfirmation, mbYesNoCancel);
        if (answer == mrCancel)
            return;
        TMixShape shape;
        if (answer == mrYes && LibraryMixTools().ChooseAutoMixShape &&
            LibraryMixTools().ChooseAutoMixShape(0, shape))
            autoShape = shape;
    }
    // The values on screen are read once, before the loop: in a joint save the attributes, slip
    // values, authors and source shown for the current card go to all the selected cards.
    const TCardValues shown = ControlValues();
    // Marks stored cards instead of erasing them, so the row numbers stay valid through the loop.
    // Inside this method the name hides QDialog::done.
    std::vector<bool> done(Batch.size(), false);
    // Goes from the last row to the first, so LastCard ends as the stored card with the lowest row
    // number.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        TSongCard& card = Batch[static_cast<size_t>(*it)];
        TCardValues values = shown;
        if (several) {
            // Each card keeps its own title, artist, date added and release year.
            values.Artist = card.Element.Artist.str();
            values.Title = TitleBeforeTilde(card.Element.Title.view());
            values.DateAdded = card.DateAdded;
            values.ReleaseYear = card.ReleaseYear;
            // ShowCard measures a length when a card is shown; other selected cards may not have
            // been shown, so theirs is read here. A failed reading keeps the old length.
            const double seconds = GetFileDuration(card.Element.Path.str());
            if (seconds > 0)
                card.Element.Mix.Length = static_cast<float>(seconds);
        }
        if (card.Element.Mix.Length <= 0) {
            ShowError("Продолжительность " + card.Element.Path.str() + " не определена! Сохранение невозможно");
            continue;
        }
        ApplyCardValues(card, values, ArtistMode, TitleMode);
        if (autoShape)
            AutoMixCard(card, *autoShape);
        // The lookup goes by path, which neither ApplyCardValues nor the automatic fades change.
        const TReadCard read = ReadCard(card);
        // Filled inside the callback and read after it: the callback returns just the conflicts,
        // while the merged and stored cards are needed further down.
        TSongStoreResult result;
        try {
            if (!SaveAskingConflicts(
                    SongRecordText(read.Card), FieldCaptions(), [&](const TRowWrite& mode) {
                        result = StoreSongCard(read.Card, card, read.Origin, false, mode);
                        return result.conflicts;
                    })) {
                // The card stays in the batch as the row is now, with the user's other
                // changes, which the next save writes.
                ReadCards[UpperCaseText(card.Element.Path.view())] = {result.stored,
                                                                      TSongOrigin::Base};
                card = result.merged;
                continue;
            }
        } catch (const std::exception& failure) {
            // One failed card does not end the run: it is reported, stays in the batch, and the
            // next row follows.
            ShowError("Карточка " + card.Element.Path.str() +
                      " не сохранена: " + FailureText(failure));
            continue;
        }
        // The row to be changed is gone; the user is told and the card stays in the batch.
        if (result.state == TSongStore::Gone) {
            ShowError(RowGoneText(SongRecordText(read.Card)));
            continue;
        }
        card = result.stored;
        // Tags are written from the card as stored, after the table; a failure is reported, but
        // the card still counts as saved.
        if (CBWriteTag->isChecked()) {
            const std::string file = SongFileOnDisk(card.Element.Path.str());
            if (!WriteTags(file, card, std::max(0, OfficeSettings.ReadTag_Lirycist),
                           std::max(0, OfficeSettings.ReadTag_Source1)))
                ShowError("Не удалось записать TAG в файл " + file);
        }
        LastCard = card;
        done[static_cast<size_t>(*it)] = true;
    }
    // Cards not stored keep their order. ShowList then shows one of them or, with none left,
    // closes the window.
    std::vector<TSongCard> left;
    for (size_t i = 0; i < Batch.size(); ++i)
        if (!done[i])
            left.push_back(Batch[i]);
    Batch = std::move(left);
    ShowList();
}

void TSongEdStyleForm::SBPlayClick()
{
    TSongCard* card = Current();
    TZMPlayer* player = SharedPlayer();
    if (!card || !player)
        return;
    player->StopAll();
    iLed->SetLevels(-96, -96);
    // A copy is played, because the player gets the path on disk while the card must keep its
    // stored path.
    playItem_ = card->Element;
    playItem_.Path = SongFileOnDisk(card->Element.Path.str());
    player->AddAndPlay(playItem_);
    // OnStopChannel ends in StopDisplay, which stops this timer, so the timer is started after
    // StopAll and not before.
    TimerPlay->start();
}

void TSongEdStyleForm::SBStopClick()
{
    if (TZMPlayer* player = SharedPlayer())
        player->StopAll();
    // Called directly as well, so that the display is reset even without a player.
    StopDisplay();
}

void TSongEdStyleForm::SBReadNameClick()
{
    if (!Current())
        return;
    for (int row : SelectedRows()) {
        TMediaFileRec& e = Batch[static_cast<size_t>(row)].Element;
        std::string artist = e.Artist.str(), title;
        ReadNameFromFile(e.Path.view(), ArtistMode, TitleMode, artist, title);
        e.Artist = artist;
        e.Title = title;
    }
    ShowCard();
}

void TSongEdStyleForm::SBExchangeClick()
{
    if (!Current() || !EArtist->isEnabled())
        return;
    for (int row : SelectedRows()) {
        TMediaFileRec& e = Batch[static_cast<size_t>(row)].Element;
        // The new artist is held in a variable because the title it comes from is overwritten
        // next. Each text takes the letter case mode of the field it moves to.
        const std::string artist = ApplyCaseMode(e.Title.view(), ArtistMode);
        e.Title = ApplyCaseMode(e.Artist.view(), TitleMode);
        e.Artist = artist;
    }
    ShowCard();
}

// Renames the files of the selected cards after their artist and title, either within their folder
// or into a folder of the artist. For each card the file goes first, then the tables, then the
// card in memory, and a step that fails ends the work on that card alone.
void TSongEdStyleForm::MoveOrRename(bool intoArtistFolder)
{
    if (!Current())
        return;
    CheckCard();
    const std::string music = ExcludeBackslash(OfficeSettings.Music);
    const std::vector<std::string> tables = {LibraryTable(kBaseSongTable), LibraryTable(kPlayListTable),
                                             LibraryTable(kEditListTable)};
    std::vector<int> rows = SelectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        TMediaFileRec& e = Batch[static_cast<size_t>(*it)].Element;
        const std::string path = UpperCaseText(e.Path.view());
        const std::string artist = e.Artist.str();
        const std::string extension = path.substr(std::min(path.size(), path.rfind('.')));
        std::string oldFull = UpperCaseText(music + path);
        std::string newRelative;
        if (intoArtistFolder) {
            // An artist without letters has no folder of its own: the file stays where it is.
            if (Trim(artist).empty())
                continue;
            // For \OLD\X.MP3 with the artist ДДТ and the title Осень the parts make
            // \Д\ДДТ\Осень.MP3, which is put into upper case below.
            newRelative = StripPathChars("\\" + CharLeft(artist, 1) + "\\" + artist + "\\" + e.Title.str() + extension);
        } else {
            // Everything up to the last backslash is kept: \POP\X.MP3 becomes \POP\ДДТ - Осень.MP3
            // before the upper-casing.
            newRelative = StripPathChars(path.substr(0, path.rfind('\\') + 1) + artist + " - " + e.Title.str() + extension);
        }
        newRelative = UpperCaseText(newRelative);
        std::string newFull = music + newRelative;
        std::string error;
        if (!RenameSongFile(oldFull, newFull, error)) {
            // A refusal without a text is passed over in silence; the card keeps its old path
            // either way.
            if (!error.empty())
                ShowError(error);
            continue;
        }
        try {
            ReplacePathInTables(path, newRelative, tables);
        } catch (const std::exception& failure) {
            // The tables still name the old path: the file goes back there.
            std::string back = oldFull, ignored;
            RenameSongFile(newFull, back, ignored);
            ShowError("Файл " + oldFull + " не переименован: " + FailureText(failure));
            continue;
        }
        // The row now holds the new path: the card as read follows it.
        if (auto read = ReadCards.extract(path); !read.empty()) {
            // Under the old key ReadCard would not find the entry and would treat a card read from
            // the base as new.
            read.key() = newRelative;
            read.mapped().Card.Element.Path = newRelative;
            ReadCards.insert(std::move(read));
        }
        e.Path = newRelative;
    }
    ShowList();
}

void TSongEdStyleForm::SBDeleteClick()
{
    TSongCard* card = Current();
    if (!card || Ask("Вы действительно хотите удалить файл с диска?", mtConfirmation, mbYesNo) != mrYes)
        return;
    // A song that has a BaseSong row is refused, so the file of a song in the base is not deleted
    // from here.
    TQuery query;
    query.SQL.Add("SELECT FPath FROM \"" + LibraryTable(kBaseSongTable) + "\" WHERE FPath = :Path");
    query.ParamByName("Path").SetAsString(card->Element.Path.view());
    query.Open();
    if (!query.Eof()) {
        ShowError("Редактируемый файл удалять нельзя.");
        return;
    }
    const std::string file = SongFileOnDisk(card->Element.Path.str());
    std::error_code error;
    // remove also returns false, without an error, when the file does not exist; that counts as a
    // failure too and the card stays.
    if (!std::filesystem::remove(file, error) || error) {
        ShowError("Не удалось удалить файл " + file);
        return;
    }
    // The file is gone from the disk, so cached path lookups must not go on finding it.
    ClearStoredPathCache();
    // The current card alone is taken out, even when several rows are selected.
    Batch.erase(Batch.begin() + LbArray->currentRow());
    ShowList();
}

void TSongEdStyleForm::SBRdTagClick()
{
    const TTagOptions options{std::max(0, OfficeSettings.ReadTag_Lirycist), std::max(0, OfficeSettings.ReadTag_Source1),
                              std::max(0, OfficeSettings.ReadTag_Source2)};
    for (int row : SelectedRows()) {
        TSongCard& card = Batch[static_cast<size_t>(row)];
        // The tags are read into a copy and five fields are taken back, so other changes made to
        // the copy do not reach the card. The cards change in memory and are stored by
        // BtnSaveClick.
        TSongCard read = card;
        ReadTagsIntoSong(SongFileOnDisk(card.Element.Path.str()), read, options);
        card.Element.Artist = read.Element.Artist.view();
        card.Element.Title = read.Element.Title.view();
        card.MusicAuthor = read.MusicAuthor.view();
        card.LyricsAuthor = read.LyricsAuthor.view();
        card.Source = read.Source.view();
    }
    ShowCard();
}

// AutoMixSong gets a copy with the path on disk. On success the mix block and DateMark are taken
// back, so the card keeps its stored path; on failure the card is unchanged.
void AutoMixCard(TSongCard& card, const TMixShape& shape)
{
    TSongCard onDisk = card;
    onDisk.Element.Path = SongFileOnDisk(card.Element.Path.str());
    if (!AutoMixSong(onDisk, shape))
        return;
    card.Element.Mix = onDisk.Element.Mix;
    card.DateMark = onDisk.DateMark;
}

void TSongEdStyleForm::SBSetMixClick()
{
    SBStopClick();
    TSongCard* card = Current();
    const auto& edit = LibraryMixTools().EditMixModal;
    if (!card || !edit)
        return;
    CheckCard();
    TSongCard copy = *card;
    copy.Element.Path = SongFileOnDisk(card->Element.Path.str());
    // The fade editor plays through the shared player itself: the editor's own display
    // stays out of it while it is open.
    UnhookPlayer();
    if (edit(copy.Element, true, true))
        copy.DateMark = Date();
    // Hooked again after the modal call, or the play button would stop following the player.
    HookPlayer();
    // The copy carried the path on disk for the fade editor; the stored path goes back before the
    // copy replaces the card.
    copy.Element.Path = card->Element.Path;
    *card = copy;
}

void TSongEdStyleForm::SBDuetClick()
{
    TSongCard* card = Current();
    if (!card)
        return;
    CheckCard();
    TSongCard copy = *card;
    // The window writes the group's rows itself; the artist text and the group number reach the
    // song's row when the card is saved.
    if (EditArtistGroup(copy)) {
        *card = copy;
        ShowCard();
    }
}

void TSongEdStyleForm::AddAttribute(int type)
{
    const std::string name = InputTextDialog("", std::string("Укажите наименование нового ") + AttributeWord(type), 0);
    switch (AddAttributeValue(type, name)) {
    case TAttributeChange::Exists:
        ShowError("Указанный параметр уже существует");
        return;
    case TAttributeChange::Done: {
        // AddAttributeValue has reloaded AttributeLists, so the boxes are filled again before the
        // new value is looked for. The name is trimmed for the search because it is stored
        // trimmed; selecting it also sets it on the current card.
        FillAttributeBoxes();
        QListWidget* box = AttributeBoxes[static_cast<size_t>(type)];
        const auto found = box->findItems(Q(Trim(name)), Qt::MatchExactly);
        if (!found.isEmpty())
            box->setCurrentItem(found.front());
        if (type == usDayPart)
            EditDayPart(Trim(name));
        return;
    }
    default:
        return;
    }
}

void TSongEdStyleForm::DeleteAttribute(int type)
{
    QListWidget* box = AttributeBoxes[static_cast<size_t>(type)];
    const QListWidgetItem* item = box->currentItem();
    if (!item)
        return;
    const std::string value = S(item->text());
    if (type == usDayPart && value == ReservedDayPart) {
        ShowError("Часы суток \"*\" удалить невозможно. Зарезервировано программой");
        return;
    }
    // Counted before the question, so the user is not asked about a value that cannot be deleted;
    // DeleteAttributeValue makes the same test itself.
    const int used = CountSongsWithAttribute(type, value);
    if (used > 0) {
        Ask("Параметр удалить невозможно. Используется в " + std::to_string(used) + " песнях", mtWarning, mbOKOnly);
        return;
    }
    if (Ask("Вы действительно хотите удалить " + value + " ?", mtConfirmation, mbYesNo) != mrYes)
        return;
    int usedBy = 0;
    DeleteAttributeValue(type, value, usedBy);
    FillAttributeBoxes();
}

// ---------------------------------------------------------------------------------------

std::unique_ptr<TSongEdStyleForm> CreateSongCardEditor(QWidget* owner)
{
    // The constructor fills its boxes from AttributeLists, so the lists must be loaded before the
    // form is made.
    LoadAttributeLists();
    return std::make_unique<TSongEdStyleForm>(owner);
}

// The card goes in twice: into Batch, where it is edited, and into ReadCards as it was read, for
// use on saving. The returned index is good until the batch is sorted, which RunSongCardEditor
// does at its start.
int AddSongToEditor(TSongEdStyleForm& editor, const TSongCard& card, TSongOrigin origin)
{
    editor.Batch.push_back(card);
    editor.ReadCards[UpperCaseText(card.Element.Path.view())] = {card, origin};
    return static_cast<int>(editor.Batch.size()) - 1;
}

bool RunSongCardEditor(TSongEdStyleForm& editor, TSongCard& card)
{
    SortBatch(editor.Batch, bsPath);
    LastCard = card;
    editor.CBWriteTag->setChecked(OfficeSettings.Write_Tag);
    editor.ShowList();
    // True needs an empty batch, its cards stored or deleted; closing early gives false even if
    // some cards were stored.
    const bool stored = Dialogs().RunModal(editor) == mrOk && editor.Batch.empty();
    // The tag choice becomes the setting for later runs only after a finished batch.
    if (stored && editor.CBWriteTag->isChecked() != OfficeSettings.Write_Tag) {
        OfficeSettings.Write_Tag = editor.CBWriteTag->isChecked();
        OpenStationIni();
        ZMIni.StationIni->WriteBool("Office", "Write_Tag", OfficeSettings.Write_Tag);
        CloseStationIni();
    }
    card = LastCard;
    return stored;
}

bool EditSongCard(QWidget* owner, TSongCard card, TSongOrigin origin)
{
    std::unique_ptr<TSongEdStyleForm> editor = CreateSongCardEditor(owner);
    const std::string file = SongFileOnDisk(card.Element.Path.str());
    // Sorting by date uses the file's date on disk; for a missing file the card keeps the date it
    // came with.
    if (std::filesystem::exists(file))
        card.Element.FileDate = FileDateOf(file);
    AddSongToEditor(*editor, card, origin);
    return RunSongCardEditor(*editor, card);
}
