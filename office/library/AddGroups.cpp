/*
 * Adds song files from the station's music folder to the song base. The window lists the media
 * files of the chosen folder by their stored paths; on save, paths already in the base are
 * dropped, each remaining file is checked and read into a working card, good ones go to the card
 * editor as a batch and the rest into a list of skipped files with the reason. The file functions
 * at the top work without the window. `Files` is shared state: its order is that of the rows on
 * screen, which pre-listening relies on.
 */
#include "office/library/AddGroups.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/library/LibraryTables.h"
#include "office/library/SongDefaultMix.h"
#include "office/library/SongEdStyle.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DisabledWhile.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/ZMFolder.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMTDate.h"
#include "shared/media/FileInfo.h"
#include "shared/media/MediaConversions.h"

namespace fs = std::filesystem;

namespace {

// Passes the length along because a string_view need not end in a zero byte.
QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowError(const std::string& text)
{
    MessageDialogRequest request;
    request.text = text;
    request.type = mtError;
    Dialogs().MessageDialog(request);
}

// Seconds written after the first "~" of a path (blanks, then digits followed by another
// character); -1 when there are none.
int SecondsAfterTilde(const std::string& path)
{
    const size_t tilde = path.find('~');
    if (tilde == std::string::npos)
        return -1;
    size_t p = tilde + 1;
    while (p < path.size() && path[p] == ' ')
        ++p;
    const size_t digits = p;
    int value = 0;
    // The bound stops the reading at seven digits, long before an int could overflow.
    while (p < path.size() && path[p] >= '0' && path[p] <= '9' && value < 1000000)
        value = value * 10 + (path[p++] - '0');
    // "\SONG~12.MP3" gives 12; "\SONG~12" gives -1, as nothing follows the digits, and so does
    // "\SONG~X.MP3".
    return p > digits && p < path.size() ? value : -1;
}

void NameParts(const std::string& fileOnDisk, const TNameOptions& options, TSongCard& card)
{
    const std::string name = fs::path(fileOnDisk).stem().string();
    const std::string separator = options.Separator.empty() ? " - " : options.Separator;
    TMediaFileRec& e = card.Element;
    e.Mood = "-?UNKNOWN?-";
    e.Style = "-?UNKNOWN?-";
    // The first separator splits the name: "A - B - C" gives "A" and "B - C", and ArtistFirst
    // decides which of them is the artist. Without a separator the whole name becomes the title.
    const size_t at = name.find(separator);
    if (at == std::string::npos) {
        e.Title = name;
        e.Artist = "-?UNKNOWN?-";
        return;
    }
    const std::string first = name.substr(0, at);
    const std::string second = name.substr(at + separator.size());
    e.Artist = options.ArtistFirst ? first : second;
    e.Title = options.ArtistFirst ? second : first;
}

} // namespace

// Walks the folders with a stack of its own instead of recursion, and returns the paths in stored
// form: relative to the music folder, with a leading backslash, in upper case. The result is
// sorted unless `progress` ends the search early.
std::vector<std::string> ListMediaFiles(const std::string& musicFolder, const std::string& folderOnDisk,
                                        bool withSubfolders, const std::function<bool(size_t)>& progress)
{
    std::vector<std::string> paths;
    // The trailing backslash is removed so that what remains after cutting this prefix starts with
    // a separator.
    const fs::path music = ResolveStoredPath(ExcludeBackslash(musicFolder));
    const std::string musicText = music.lexically_normal().string();
    std::error_code error;
    std::vector<fs::path> folders{fs::path(folderOnDisk)};
    while (!folders.empty()) {
        const fs::path folder = folders.back();
        folders.pop_back();
        // A folder without read rights is passed over; its files cannot be added anyway.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            // Names that begin with a dot are skipped, folders included.
            if (name.empty() || name[0] == '.')
                continue;
            // A separate error code keeps a failed look at one entry from ending the walk, which
            // stops on `error`.
            std::error_code kind;
            if (it->is_directory(kind)) {
                if (withSubfolders)
                    folders.push_back(it->path());
                continue;
            }
            const std::string extension = it->path().extension().string();
            if (extension.size() < 2 || !IsMediaFileExt(extension.substr(1)))
                continue;
            std::string full = it->path().lexically_normal().string();
            // A path that does not begin with the music folder has no stored form.
            if (full.compare(0, musicText.size(), musicText) != 0)
                continue;
            // With the music in /st/MUSIC, the file /st/MUSIC/Rock/a.mp3 becomes \ROCK\A.MP3.
            paths.push_back(UpperCaseText(StringReplaceAll(full.substr(musicText.size()), "/", "\\")));
            // Asked after each hundredth file found; a false answer returns the paths found so
            // far, still unsorted.
            if (paths.size() % 100 == 0 && progress && !progress(paths.size()))
                return paths;
        }
        error.clear();
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Reads the whole FPath column once and looks each file up by binary search, instead of running
// one query per file. The paths that stay are left in sorted order.
void DropPathsInBase(std::vector<std::string>& paths, const std::string& baseSongPath)
{
    std::sort(paths.begin(), paths.end());
    TQuery query;
    query.SQL.Add("SELECT FPath FROM \"" + baseSongPath + "\"");
    query.Open();
    std::vector<std::string> inBase;
    inBase.reserve(static_cast<size_t>(query.RecordCount()));
    for (; !query.Eof(); query.Next())
        inBase.push_back(UpperCaseText(query.Fields(0).AsString()));
    std::sort(inBase.begin(), inBase.end());
    // Both sides are upper-cased with the same letter tables, so equal means equal ignoring case.
    std::erase_if(paths, [&](const std::string& path) {
        return std::binary_search(inBase.begin(), inBase.end(), UpperCaseText(path));
    });
}

TSongCard NewWorkingCard()
{
    TSongCard card;
    // Takes the shared date when it is set, otherwise the clock's; `floor` cuts off the time of
    // day.
    const double today = NowParts.Date > 0 ? NowParts.Date : std::floor(Now());
    card.DateAdded = today;
    card.DateMark = today;
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(today, year, month, day);
    card.ReleaseYear = static_cast<int16_t>(year);
    card.DayPart = "*";
    LoadDefaultMix(etMusic, card.Element.Mix);
    return card;
}

// Checks the file, reads its texts and length, then fills `card`. On a false return `reason` says
// why and `card` is as it was, since writing to it starts after the last check. Fields not set
// here keep their old values, which matters because AddFolderFiles reuses one card for all files
// of a run.
bool PrepareSongFile(const std::string& musicFolder, const std::string& path, const TNameOptions& options,
                     TSongCard& card, std::string& reason)
{
    // `path` starts with a backslash, so the folder has to come without its own.
    const std::string full = ResolveStoredPath(ExcludeBackslash(musicFolder) + path).string();
    std::error_code error;
    if (!fs::is_regular_file(full, error)) {
        reason = "Не найден";
        return false;
    }
    // On an error file_size returns the largest value, not 0, so the error code must be checked
    // too.
    if (fs::file_size(full, error) == 0 || error) {
        reason = "Пустой файл";
        return false;
    }
    if (!std::ifstream(full, std::ios::binary)) {
        reason = "Нет доступа";
        return false;
    }
    // Reading into a fresh card keeps texts of the previous song from showing up where this file
    // has none.
    TSongCard read;
    // A negative value means the length is not known yet: a file name carries none, so the file is
    // measured below.
    double seconds = -1;
    if (options.FromName)
        NameParts(full, options, read);
    else
        seconds = ReadTagsIntoSongWithLength(full, read, options.Tags);
    if (seconds < 0)
        seconds = GetFileDuration(full);
    if (seconds <= 0) {
        reason = "Файл повреждён или его формат не распознан";
        return false;
    }
    TMediaFileRec& e = card.Element;
    e.FileDate = FileDateOf(full);
    e.Artist = read.Element.Artist.view();
    e.Title = read.Element.Title.view();
    card.MusicAuthor = read.MusicAuthor.view();
    card.LyricsAuthor = read.LyricsAuthor.view();
    card.Source = read.Source.view();
    e.Path = path;
    // LoadSongFileInfo is tried first and ImportDigMarkers second. When both return false the
    // default mix applies, with the seconds after "~" as mix-out if there are such, and
    // underscores in title and artist become blanks.
    if (!LoadSongFileInfo(musicFolder, card) && !ImportDigMarkers(full, e)) {
        LoadDefaultMix(etMusic, e.Mix);
        if (const int mixOut = SecondsAfterTilde(path); mixOut >= 0)
            e.Mix.MixOut = static_cast<float>(mixOut);
        e.Title = StringReplaceAll(e.Title.view(), "_", " ");
        e.Artist = StringReplaceAll(e.Artist.view(), "_", " ");
    }
    // Set last, so the length read from this file replaces whatever the steps above put there.
    e.Mix.Length = static_cast<float>(seconds);
    return true;
}

std::string SongFolderNote(const std::string& musicFolder)
{
    const std::string shown = ResolveStoredPath(ExcludeBackslash(musicFolder)).string();
    return "Песни добавляются только из папки музыки станции:\n" + shown +
           "\nи папок в ней. Файлы из других мест сначала скопируйте сюда, затем нажмите «Обновить "
           "проводник».";
}

// ---------------------------------------------------------------------------------------

TAddGrpForm::TAddGrpForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("AddGrpForm");
    setWindowTitle(Q("Укажите папку для добавления песен"));
    resize(900, 600);

    DLBT = new QTreeWidget(this);
    DLBT->setObjectName("DLBT");
    DLBT->header()->hide();
    DLBT->setMinimumWidth(150);
    folders_ = std::make_unique<TZMFolder>(DLBT);
    BtnRefresh = new QPushButton(Q("Обновить проводник"), this);
    BtnRefresh->setObjectName("BtnRefresh");
    // Songs are stored by their place in the music folder: say so, and what to do with files
    // that lie elsewhere.
    LabWhere = new QLabel(Q(SongFolderNote(OfficeSettings.Music)), this);
    LabWhere->setObjectName("LabWhere");
    LabWhere->setWordWrap(true);

    CBWithSubdir = new QCheckBox(Q("Включить в список с подпапками"), this);
    CBWithSubdir->setObjectName("CBWithSubdir");
    CBNew = new QCheckBox(Q("Только новые"), this);
    CBNew->setObjectName("CBNew");
    CBNew->setToolTip(Q("Показывать только невнесенные в базу файлы"));
    CBRead = new QCheckBox(Q("Не читать информацию из TAG-ов"), this);
    CBRead->setObjectName("CBRead");
    CBN1 = new QComboBox(this);
    CBN1->setObjectName("CBN1");
    CBN1->addItems({Q("Исполнитель"), Q("Песня")});
    CBR = new QComboBox(this);
    CBR->setObjectName("CBR");
    CBR->setEditable(true);
    CBR->addItems({" - ", "-", " = ", "="});
    CBN2 = new QComboBox(this);
    CBN2->setObjectName("CBN2");
    // The two lists run in opposite order, so equal indexes name different parts. The second box
    // is disabled and follows the first, which keeps artist and title from being chosen twice.
    CBN2->addItems({Q("Песня"), Q("Исполнитель")});
    CBN2->setEnabled(false);
    CBAuthorT = new QComboBox(this);
    CBAuthorT->setObjectName("CBAuthorT");
    // The item index is the value used in the settings and in TNameOptions, so the order of the
    // items must not change.
    CBAuthorT->addItems({Q("-Нет-"), Q("Ориг. автор (TOPE)"), Q("Поэт (TEXT)"), Q("Ориг. поэт (TOLY)"), Q("Слова (USLT)")});
    CBSource1 = new QComboBox(this);
    CBSource1->setObjectName("CBSource1");
    CBSource2 = new QComboBox(this);
    CBSource2->setObjectName("CBSource2");
    for (QComboBox* box : {CBSource1, CBSource2})
        box->addItems({Q("-Нет-"), Q("Диск (TPOS) "), Q("Права (TCOP)")});
    SGFiles = new QListWidget(this);
    SGFiles->setObjectName("SGFiles");
    LbSkipped = new QListWidget(this);
    LbSkipped->setObjectName("LbSkipped");
    LbSkipped->setMaximumHeight(90);
    DirAdd = new QLabel(this);
    DirAdd->setObjectName("DirAdd");
    PB1 = new QProgressBar(this);
    PB1->setObjectName("PB1");
    PB1->hide();
    BtnSave = new QPushButton(Q("Добавить файлы из этого каталога"), this);
    BtnSave->setObjectName("BtnSave");
    BtnCancelRun = new QPushButton(Q("Прервать"), this);
    BtnCancelRun->setObjectName("BtnCancelRun");
    BtnCancelRun->setEnabled(false);
    BtnClose = new QPushButton(Q("Закрыть"), this);
    BtnClose->setObjectName("BtnClose");

    auto* nameBox = new QGroupBox(Q("Имя файла"), this);
    nameBox->setObjectName("GBName");
    auto* nameLayout = new QHBoxLayout(nameBox);
    nameLayout->addWidget(CBN1);
    nameLayout->addWidget(CBR);
    nameLayout->addWidget(CBN2);
    auto* tagBox = new QGroupBox(Q("TAG"), this);
    tagBox->setObjectName("GBTag");
    auto* tagLayout = new QGridLayout(tagBox);
    tagLayout->addWidget(new QLabel(Q("Автор слов"), tagBox), 0, 0);
    tagLayout->addWidget(CBAuthorT, 0, 1);
    tagLayout->addWidget(new QLabel(Q("Источник"), tagBox), 1, 0);
    tagLayout->addWidget(CBSource1, 1, 1);
    tagLayout->addWidget(CBSource2, 1, 2);

    auto* right = new QWidget(this);
    right->setMinimumSize(440, 300);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(CBWithSubdir);
    rightLayout->addWidget(CBNew);
    rightLayout->addWidget(CBRead);
    rightLayout->addWidget(nameBox);
    rightLayout->addWidget(tagBox);
    rightLayout->addWidget(new QLabel(Q("Список найденных файлов"), right));
    rightLayout->addWidget(SGFiles, 1);
    rightLayout->addWidget(new QLabel(Q("Пропущенные файлы"), right));
    rightLayout->addWidget(LbSkipped);
    rightLayout->addWidget(DirAdd);
    rightLayout->addWidget(PB1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancelRun);
    buttons->addStretch();
    buttons->addWidget(BtnClose);
    rightLayout->addLayout(buttons);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(BtnRefresh);
    leftLayout->addWidget(DLBT, 1);
    leftLayout->addWidget(LabWhere);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // Pre-listening: a right click plays the row under the mouse, a double click the selected one.
    SGFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGFiles, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QListWidgetItem* item = SGFiles->itemAt(at)) {
            SGFiles->setCurrentItem(item);
            PlayFileRow(SGFiles->row(item));
        }
    });
    connect(SGFiles, &QListWidget::itemDoubleClicked, this, [this] { PlayFileRow(SGFiles->currentRow()); });

    // `setting` is a reference, so a value outside the list is set to 0 in OfficeSettings itself,
    // not just in the box.
    auto choose = [](QComboBox* box, int& setting) {
        if (setting < 0 || setting >= box->count())
            setting = 0;
        box->setCurrentIndex(setting);
    };
    choose(CBAuthorT, OfficeSettings.ReadTag_Lirycist);
    choose(CBSource1, OfficeSettings.ReadTag_Source1);
    choose(CBSource2, OfficeSettings.ReadTag_Source2);
    // Without a first source the second is set back to its first item and disabled.
    auto source2 = [this] {
        CBSource2->setEnabled(CBSource1->currentIndex() != 0);
        if (CBSource1->currentIndex() == 0)
            CBSource2->setCurrentIndex(0);
    };
    // Run once by hand, as the connection below is made after the boxes got their first values.
    source2();
    ShowOptions();

    connect(CBSource1, &QComboBox::currentIndexChanged, this, source2);
    connect(CBRead, &QCheckBox::toggled, this, &TAddGrpForm::ShowOptions);
    connect(CBN1, &QComboBox::currentIndexChanged, this, [this](int index) { CBN2->setCurrentIndex(index); });
    connect(CBWithSubdir, &QCheckBox::toggled, this, &TAddGrpForm::BuildFileList);
    connect(CBNew, &QCheckBox::toggled, this, &TAddGrpForm::BuildFileList);
    connect(BtnSave, &QPushButton::clicked, this, &TAddGrpForm::BtnSaveClick);
    // Just sets a flag, which AddFolderFiles looks at before each file.
    connect(BtnCancelRun, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    connect(BtnClose, &QPushButton::clicked, this, [this] {
        // During a run the button does nothing, since the loop still uses the window.
        if (!running_)
            done(Stored ? mrOk : mrCancel);
    });
    // Set before the first BuildTree, so that a selection made there reaches SelectFolder.
    folders_->OnFolderChange = [this] { SelectFolder(folders_->CurrentPath()); };
    connect(BtnRefresh, &QPushButton::clicked, this, &TAddGrpForm::BuildTree);
    BuildTree();
    if (Lang)
        Lang->Translate(*this);
}

// Defaulted here, where TZMFolder is a complete type, as the unique_ptr needs for deleting it.
TAddGrpForm::~TAddGrpForm() = default;

void TAddGrpForm::BuildTree()
{
    // The music folder itself is the tree's top node: songs may lie in it or in any folder
    // under it, and an empty one is seen as such.
    const fs::path music = ResolveStoredPath(ExcludeBackslash(OfficeSettings.Music));
    std::error_code error;
    if (!fs::is_directory(music, error)) {
        ShowError("Папка музыки не существует! " + OfficeSettings.Music);
        return;
    }
    // Taken before SetRoot, because a folder change reported from there would overwrite
    // CurrentFolder. While no folder has been chosen, the music folder itself is selected.
    const std::string selected = CurrentFolder.empty() ? music.string() : CurrentFolder;
    folders_->SetRoot(music.string());
    folders_->SelectPath(selected);
}

void TAddGrpForm::ShowOptions()
{
    // The boxes are found by object name, so the names given in the constructor must stay the
    // same; findChild returns null for an unknown one.
    findChild<QGroupBox*>("GBName")->setVisible(CBRead->isChecked());
    findChild<QGroupBox*>("GBTag")->setVisible(!CBRead->isChecked());
}

TNameOptions TAddGrpForm::Options() const
{
    TNameOptions options;
    options.FromName = CBRead->isChecked();
    options.ArtistFirst = CBN1->currentIndex() == 0;
    options.Separator = CBR->currentText().toStdString();
    options.Tags = {CBAuthorT->currentIndex(), CBSource1->currentIndex(), CBSource2->currentIndex()};
    return options;
}

void TAddGrpForm::SelectFolder(const std::string& folderOnDisk)
{
    CurrentFolder = folderOnDisk;
    BuildFileList();
}

// Fills `Files` and shows it row for row; the two must stay in step because PlayFileRow uses the
// row as index.
void TAddGrpForm::BuildFileList()
{
    Files.clear();
    DirAdd->setText(Q(CurrentFolder));
    if (!CurrentFolder.empty()) {
        Files = ListMediaFiles(OfficeSettings.Music, CurrentFolder, CBWithSubdir->isChecked(), [this](size_t count) {
            DirAdd->setText(Q("Найдено " + std::to_string(count) + " файлов..."));
            IdleStep();
            return true;
        });
    }
    if (CBNew->isChecked())
        DropPathsInBase(Files, LibraryTable(kBaseSongTable));
    SGFiles->clear();
    for (const std::string& path : Files)
        SGFiles->addItem(Q(path));
    DirAdd->setText(Q(CurrentFolder));
}

void TAddGrpForm::BtnSaveClick()
{
    std::error_code error;
    if (!fs::is_directory(CurrentFolder, error)) {
        ShowError("Каталог " + CurrentFolder + " не существует");
        return;
    }
    {
        // However the run ends (a table another workplace holds stops it), the window can be
        // closed and the run started again.
        running_ = true;
        cancelled_ = false;
        // Keeps a second click from starting another run while this one is going.
        const TDisabledWhile adding(*BtnSave);
        BtnCancelRun->setEnabled(true);
        const auto ended = qScopeGuard([this] {
            running_ = false;
            BtnCancelRun->setEnabled(false);
            PB1->hide();
        });
        AddFolderFiles();
    }
    // The run drops paths from `Files` without touching the rows on screen, so the list is built
    // anew.
    BuildFileList();
}

void TAddGrpForm::AddFolderFiles()
{
    LbSkipped->clear();
    Skipped.clear();

    PB1->setValue(0);
    PB1->show();
    DirAdd->setText(Q("Удаление из списка занесенных файлов"));
    IdleStep(true);
    // Done whatever CBNew says, so that files already in the base are not read again.
    DropPathsInBase(Files, LibraryTable(kBaseSongTable));
    PB1->hide();
    const size_t total = Files.size();
    DirAdd->setText(Q("Выполняется чтение файлов " + std::to_string(total)));
    IdleStep(true);

    if (total > 0) {
        std::unique_ptr<TSongEdStyleForm> editor = CreateSongCardEditor(this);
        TSongCard card = NewWorkingCard();
        // Read once, so all files of a run are treated alike.
        const TNameOptions options = Options();
        PB1->show();
        for (size_t k = 0; k < total && !cancelled_; ++k) {
            std::string reason;
            if (PrepareSongFile(OfficeSettings.Music, Files[k], options, card, reason)) {
                AddSongToEditor(*editor, card);
            } else {
                Skipped.push_back(Files[k] + ": " + reason);
                LbSkipped->addItem(Q(Skipped.back()));
            }
            // Every fiftieth file, the first included, updates the display: k = 50 of 200 shows
            // 25%.
            if (k % 50 == 0) {
                DirAdd->setText(Q("Выполняется чтение файлов " + std::to_string(k) + " / " + std::to_string(total)));
                PB1->setValue(static_cast<int>(k * 100 / total));
                IdleStep(true);
            }
        }
        PB1->hide();
        DirAdd->clear();
        IdleStep(true);
        // After a cancel the editor is not opened. `Stored` is set here but not reset at the next
        // run, so one finished run is enough for the window to close with mrOk.
        if (!cancelled_ && editor->BatchSize() > 0 && RunSongCardEditor(*editor, card))
            Stored = true;
    }
}

void TAddGrpForm::PlayFileRow(int row)
{
    // currentRow is -1 when no row is selected.
    if (row < 0 || row >= static_cast<int>(Files.size()))
        return;
    // Prepared as for saving, so a file that would be skipped is refused here with the same
    // reason.
    TSongCard card = NewWorkingCard();
    std::string reason;
    if (!PrepareSongFile(OfficeSettings.Music, Files[static_cast<size_t>(row)], Options(), card, reason)) {
        ShowError(Files[static_cast<size_t>(row)] + "\n" + reason);
        return;
    }
    TMediaFileRec element = card.Element;
    // The player gets a copy with the path on disk in place of the stored one.
    element.Path = SongFileOnDisk(element.Path.str());
    PlaySmallPlayer(element);
}

// Returns true when at least one run was stored; an exception is shown to the user and gives
// false.
bool ShowAddFilesDialog()
{
    try {
        TAddGrpForm form;
        Dialogs().RunModal(form);
        return form.Stored;
    } catch (const std::exception& failure) {
        ShowError("Добавление файлов в базу невозможно: " + FailureText(failure));
        return false;
    }
}
