/*
 * Browses the disk by folder and turns a selected media file into a playlist element. The free
 * functions sort a path by its media folder, convert it to the form stored in the tables, list
 * playable files and look up their base state; the widget ties them to a folder tree, a grid and
 * an info panel. A folder change runs ShowFiles, which refills Files and the grid. A row change
 * records GuideSelectedFile, and GuidePrepareFileItem fills GuideSelectedItem from it, either on
 * the next Tick or straight from a mouse press. Browsing works between Init and Bye, and delayed
 * work needs Tick to be called repeatedly.
 */
#include "office/library/FR_Guide.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/library/FrOrg.h"
#include "office/library/LibraryTables.h"
#include "office/library/SongDefaultMix.h"
#include "office/library/SongEdStyle.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/PlainFileName.h"
#include "shared/ZMFolder.h"
#include "shared/ZMLanguage.h"
#include "shared/ZM_Grids.h"
#include "shared/media/MediaConversions.h"
#include "shared/media/MediaTags.h"

namespace fs = std::filesystem;

std::string GuideSelectedFile;
TMediaFileRec GuideSelectedItem;

namespace {

// Stands in for the artist when neither the tags nor the kind's caption gave one.
constexpr char UnknownArtist[] = "-?UNKNOWN?-";

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// An empty prefix is refused explicitly, because comparing zero characters would succeed for every
// text.
bool StartsWithUpper(const std::string& text, const std::string& prefix)
{
    const std::string a = AnsiUpperCase(text);
    const std::string b = AnsiUpperCase(prefix);
    return !b.empty() && a.compare(0, b.size(), b) == 0;
}

// The BaseSong card of a stored path, read over the card's fields; false without one.
bool ReadBaseSongCard(const std::string& storedPath, TSongCard& card)
{
    TQuery query;
    query.SQL.Add("SELECT * FROM " + BaseSongTable() + " WHERE FPath = :P");
    query.ParamByName("P").SetAsString(storedPath);
    query.Open();
    if (query.Eof())
        return false;
    // The card is written only when a row exists, so on false the caller keeps the values it
    // filled in beforehand. SBAddBaseClick relies on this to offer a new song's details.
    ReadSongRecord(query, card);
    return true;
}

// The kind's element from its table row of that path (letter case ignored); false without one.
bool ReadElementRow(int table, const std::string& relative, const std::string& file, TMediaFileRec& item)
{
    // The item is left untouched when there is no row, so the caller can go on to the tags. The
    // artist is not set here either; the kind's caption put there by GuidePrepareFileItem stays.
    TQuery query;
    query.SQL.Add("SELECT * FROM \"" + LibraryTable(table) + "\" WHERE UPPER(FPath) = :P");
    query.ParamByName("P").SetAsString(AnsiUpperCase(relative));
    query.Open();
    if (query.Eof())
        return false;
    // Time columns are read as date-time values, counted in days, while the mix works in seconds.
    auto seconds = [&](const char* name) { return static_cast<float>(DaysToSeconds(query.FieldByName(name).AsDateTime())); };
    item.Title = query.FieldByName("FName").AsString();
    item.Category = query.FieldByName("FGroup").AsString();
    TMixParams& mix = item.Mix;
    mix.NoAutoMix = query.FieldByName("FNoAutoMix").AsBoolean();
    mix.FadeIn = seconds("FFadeInLen");
    mix.FadeOut = seconds("FFadeOutLen");
    mix.MixOut = seconds("FMixOut");
    mix.MixIn = seconds("FMixIn");
    mix.StartVolume = static_cast<int32_t>(query.FieldByName("FStartVol").AsInteger());
    mix.EndVolume = static_cast<int32_t>(query.FieldByName("FEndVol").AsInteger());
    mix.Start = seconds("FStartTime");
    // Abort follows the fade-out but is at least one second: a fade of 0.5 gives 1.0, a fade of 3
    // gives 3.
    mix.Abort = std::max(mix.FadeOut, 1.0f);
    mix.Length = seconds("FTime");
    // A row without a stored time gets its length measured from the file itself.
    if (mix.Length == 0)
        mix.Length = static_cast<float>(GetFileDuration(file));
    return true;
}

}  // namespace

// The first folder that matches wins, so if the jingle folder lay inside the music folder, its
// files would count as music. Unset folders are skipped. Only the text of the path is compared;
// the file need not exist.
int GuideFileKind(const std::string& file)
{
    // Holds pointers to the settings, so each call sees the folders as they are set now.
    const std::pair<const std::string*, int> folders[] = {{&OfficeSettings.Music, etMusic},
                                                          {&OfficeSettings.Jingles, etJingle},
                                                          {&OfficeSettings.VoiceTracks, etVoiceTrack},
                                                          {&OfficeSettings.Effect, etEffect},
                                                          {&OfficeSettings.PlayBack, etUnderlay}};
    for (const auto& [folder, kind] : folders)
        if (!Trim(*folder).empty() && StartsWithUpper(file, FolderOnDisk(*folder)))
            return kind;
    return etOutsideFolders;
}

// Builds the key under which the tables store a path. With the folder "/m/Music/", the file
// "/m/Music/Rock/a.wav" becomes "\ROCK\A.WAV".
std::string GuideRelativePath(const std::string& file, const std::string& mediaFolder)
{
    const std::string folder = FolderOnDisk(mediaFolder);
    if (folder.empty() || !StartsWithUpper(file, folder))
        return "";
    // Cutting one character early keeps the folder's closing separator, which becomes the leading
    // backslash of the key.
    std::string relative = file.substr(folder.size() - 1);
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return AnsiUpperCase(relative);
}

// Failures come back in Error instead of as exceptions, since the iterator is built and advanced
// with an error code.
TGuideListing ListGuideFiles(const std::string& folder, const std::string& filter)
{
    TGuideListing listing;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        IdleStep();
        // A separate error code for the entry's type: an entry that cannot be examined is skipped
        // and does not end the listing.
        std::error_code kind;
        if (!it->is_regular_file(kind))
            continue;
        const std::string name = it->path().filename().string();
        if (!IsMediaFileExt(it->path().extension().string()))
            continue;
        // Tested after the extension, so Filtered reports hidden playable files and not, say, a
        // text file that would not have been listed anyway.
        if (!filter.empty() && AnsiUpperCase(name).find(filter) == std::string::npos) {
            listing.Filtered = true;
            continue;
        }
        listing.Files.push_back({name, 0});
    }
    if (error) {
        // A listing broken off halfway is dropped whole, so a partial folder is not shown as if it
        // were complete.
        listing.Files.clear();
        listing.Error = FileFailureReason(error.value());
    }
    // Plain byte order: "B.wav" comes before "a.wav". Grid rows follow this order.
    std::sort(listing.Files.begin(), listing.Files.end(),
              [](const TGuideFile& a, const TGuideFile& b) { return a.Name < b.Name; });
    return listing;
}

// The folder must end with a separator, because its key is joined directly to the file names:
// "\ROCK\" and "a.wav" give "\ROCK\A.WAV". The result is also false for an empty list, and true
// when files were looked up but none was found.
bool LoadGuideBaseStates(const std::string& folder, std::vector<TGuideFile>& files)
{
    const std::string relative = GuideRelativePath(folder, OfficeSettings.Music);
    if (files.empty() || relative.empty())
        return false;
    // Only the rows of this folder are read; the wildcard may take in a few more, which the
    // exact comparison below leaves out.
    TQuery query;
    query.SQL.Add("SELECT FPath,FNoAutoMix FROM " + BaseSongTable() + " WHERE FPath LIKE :P ORDER BY FPath");
    query.ParamByName("P").SetAsString(relative + "%");
    query.Open();
    // Maps the stored path to its no-automix flag. Should a path occur twice, emplace keeps the
    // first row.
    std::map<std::string, bool> rows;
    for (; !query.Eof(); query.Next())
        rows.emplace(query.Fields(0).AsString(), query.Fields(1).AsBoolean());
    for (TGuideFile& file : files) {
        // Names are upper-cased to meet the stored form. A missing row gives 0, a row with the
        // flag off 1, with the flag on 2.
        const auto found = rows.find(relative + AnsiUpperCase(file.Name));
        file.State = found == rows.end() ? 0 : found->second ? 2 : 1;
    }
    return true;
}

// Tries the sources in order of authority: the song card for music, the kind's table for jingles,
// effects and underlays, then the file's tags. The first one found ends the search. It works on
// the global path and may clear it, so callers must look at GuideSelectedFile again afterwards.
void GuidePrepareFileItem(TMediaFileRec& item)
{
    // Reset first, so nothing of the previous file survives when the path is empty or a source
    // leaves fields unset.
    item = TMediaFileRec{};
    const std::string path = GuideSelectedFile;
    if (path.empty())
        return;
    const int kind = GuideFileKind(path);
    if (kind == etMusic) {
        TSongCard card;
        // A music file without a base row falls through to the tags below.
        if (ReadBaseSongCard(GuideRelativePath(path, OfficeSettings.Music), card)) {
            item = card.Element;
            // The file as the base names it, found on disk as every song is.
            item.Path = SongFileOnDisk(card.Element.Path.str());
            item.Kind = etMusic;
            return;
        }
    }
    if (kind == etVoiceTrack || kind == etJingle || kind == etEffect || kind == etUnderlay) {
        // Built once, which is fine because it keeps pointers to the folder settings and not their
        // text.
        static const std::map<int, std::pair<const char*, const std::string*>> captions = {
            {etVoiceTrack, {"VoiceTrack", &OfficeSettings.VoiceTracks}},
            {etJingle, {"Джингл", &OfficeSettings.Jingles}},
            {etEffect, {"Эффект", &OfficeSettings.Effect}},
            {etUnderlay, {"Подложка", &OfficeSettings.PlayBack}}};
        const auto& [caption, folder] = captions.at(kind);
        item.Artist = caption;
        const std::string relative = GuideRelativePath(path, *folder);
        // A voice track also ends up with the underlay table here, but the kind check in the next
        // condition keeps it from being queried.
        const int table = kind == etJingle ? kJinglesTable : kind == etEffect ? kEffectsTable : kUnderlaysTable;
        if (kind != etVoiceTrack && ReadElementRow(table, relative, path, item)) {
            item.Path = path;
            item.Kind = static_cast<uint16_t>(kind);
            return;
        }
    }
    ID3TAGs tags;
    const TTagOptions options{OfficeSettings.ReadTag_Lirycist, OfficeSettings.ReadTag_Source1,
                              OfficeSettings.ReadTag_Source2};
    // When tags are read, their artist replaces the caption set above, even if it is blank; a
    // blank one becomes UnknownArtist below. The caption therefore survives only for files without
    // tags.
    if (ReadTags(path, tags, options)) {
        item.Title = Trim(tags.Title);
        item.Artist = Trim(tags.Artist);
        item.Style = Trim(tags.Genre);
    }
    // These fields are not taken from the tags, so they get the explorer's placeholder.
    for (auto* field : {&item.Category, &item.Mood})
        *field = ExplorerText;
    for (auto* field : {&item.Sex, &item.Language})
        *field = ExplorerText;
    // A nameless file is titled after itself without the extension: "out.wav" becomes "out".
    if (item.Title.view().empty())
        item.Title = fs::path(path).stem().string();
    if (item.Artist.view().empty())
        item.Artist = UnknownArtist;
    if (item.Style.view().empty())
        item.Style = ExplorerText;
    item.Path = path;
    item.Kind = static_cast<uint16_t>(kind);
    item.Mix.Length = static_cast<float>(GetFileDuration(path));
    // The default mix is applied only to a file whose length could be measured.
    if (item.Mix.Length != 0) {
        LoadDefaultMix(kind, item.Mix);
    } else {
        // Clearing the global path is how callers learn that the file cannot be used; PlayRow then
        // starts no playback.
        GuideSelectedFile.clear();
        item = TMediaFileRec{};
    }
}

// ---------------------------------------------------------------------------------------

TFrGuide::TFrGuide(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrGuide");
    // Widgets created with the splitter as parent become its panes in order of creation: left is
    // 0, centre is 1. The stretch factor set further down depends on that.
    auto* split = new QSplitter(this);
    split->setObjectName("Splitter1");
    auto* left = new QWidget(split);
    left->setObjectName("PanL");
    SBRefresh = NamedToolButton(left, "SBRefresh", "Обновить проводник", "");
    SBRefresh->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    DLBT = new QTreeWidget(left);
    DLBT->setObjectName("DLBT");
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(SBRefresh);
    leftLayout->addWidget(DLBT, 1);

    auto* centre = new QWidget(split);
    centre->setObjectName("PanC");
    LabDir = new QLabel(centre);
    LabDir->setObjectName("LabDir");
    LabDir->setWordWrap(true);
    SBAddBase = NamedToolButton(centre, "SBAddBase", "+", "Добавить песню в базу");
    EFind = new QLineEdit(centre);
    EFind->setObjectName("EFind");
    EFind->setPlaceholderText(Q("Поиск"));
    EFilter = new QLineEdit(centre);
    EFilter->setObjectName("EFilter");
    EFilter->setPlaceholderText(Q("Фильтр"));
    SGFiles = new TStringGrid(centre);
    SGFiles->setObjectName("SGFiles");
    SGFiles->SetColCount(1);
    SGFiles->SetFixedCols(0);
    SGFiles->SetRowCount(2);
    SGFiles->SetFixedRows(1);
    SGFiles->SetDefaultRowHeight(18);
    SGFiles->SetOptions(SGFiles->Options() | goRowSelect);
    // With default drawing off, DrawCell has to paint every cell, the header included.
    SGFiles->SetDefaultDrawing(false);
    SGFiles->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        DrawCell(col, row, rect, state);
    };
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    bar->addWidget(EFind, 1);
    bar->addWidget(EFilter, 1);
    bar->addWidget(SBAddBase);
    auto* info = new QWidget(this);
    info->setObjectName("PanInfo");
    auto label = [info](const char* name) {
        auto* l = new QLabel(info);
        l->setObjectName(name);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    LBFile = label("LBFile");
    LBName = label("LBName");
    LBArtist = label("LBArtist");
    LbGenre = label("LbGenre");
    LbTime = label("LbTime");
    auto* infoGrid = new QGridLayout(info);
    infoGrid->setContentsMargins(4, 2, 4, 2);
    infoGrid->addWidget(LBFile, 0, 0, 1, 2);
    infoGrid->addWidget(LBName, 1, 0);
    infoGrid->addWidget(LBArtist, 1, 1);
    infoGrid->addWidget(LbGenre, 2, 0);
    infoGrid->addWidget(LbTime, 2, 1);
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(LabDir);
    centreLayout->addLayout(bar);
    centreLayout->addWidget(SGFiles, 1);
    // Pane 1 is the file side, which takes the extra width when the window grows.
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(split, 1);
    layout->addWidget(info);

    // The folder object exists only between Init and Bye, hence the check.
    connect(SBRefresh, &QToolButton::clicked, this, [this] {
        if (folders_)
            folders_->Refresh();
    });
    connect(SBAddBase, &QToolButton::clicked, this, &TFrGuide::SBAddBaseClick);
    connect(SGFiles, &TStringGrid::SelectionChanged, this, &TFrGuide::SGFilesClick);
    // Upper-cases the typed text for the search in column 0; a hit is then treated like a click on
    // that row.
    connect(EFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (GridFindPrefix(AnsiUpperCase(text.toStdString()), *SGFiles, 0))
            SGFilesClick();
    });
    // Each change restarts the countdown, so the folder is read again 15 ticks after the last
    // keystroke and not once per letter.
    connect(EFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_ = AnsiUpperCase(text.toStdString());
        reloadCountdown_ = 15;
    });
    // The grid's mouse events arrive at its viewport, so the filter has to sit there.
    SGFiles->viewport()->installEventFilter(this);
    // Comes last, when all child widgets exist and can be translated.
    if (Lang)
        Lang->Translate(*this);
}

// Defined here because the header only declares TZMFolder, and unique_ptr needs the complete type
// to delete it.
TFrGuide::~TFrGuide() = default;

// May be called repeatedly. Later calls rewrite the header and drop a pending filter reload, but
// keep the chosen folder and its files until Bye.
void TFrGuide::Init()
{
    SGFiles->SetCells(0, 0, "Имя файла");
    reloadCountdown_ = 0;
    if (folders_)
        return;
    Files.clear();
    GridClear(*SGFiles);
    SGFiles->SetCells(0, 0, "Имя файла");
    LabDir->clear();
    folders_ = std::make_unique<TZMFolder>(DLBT);
    folders_->SetRoot("");
    // Set before SelectPath, so that the first selection already fills the grid.
    folders_->OnFolderChange = [this] { ShowFiles(); };
    folders_->SelectPath(OfficeSettings.Music);
}

// After this RowFile returns an empty path, which makes clicks and playback harmless until Init
// runs again.
void TFrGuide::Bye()
{
    folders_.reset();
    Files.clear();
}

// Carries out what the handlers postponed. Several row changes between two ticks cost one
// preparation, that of the last file.
void TFrGuide::Tick()
{
    if (preparePending_) {
        preparePending_ = false;
        GuidePrepareFileItem(GuideSelectedItem);
        Show1File();
    }
    // Zero means no reload is waiting. Counting down from 15 lists the files once, on the
    // fifteenth tick.
    if (reloadCountdown_ > 0 && --reloadCountdown_ == 0)
        ShowFiles();
}

// Rebuilds everything that depends on the folder, and drops the selection. The filter text stays
// in force when the folder changes.
void TFrGuide::ShowFiles()
{
    const std::string folder = folders_ ? folders_->CurrentPath() : "";
    LabDir->setText(Q("Чтение файлов"));
    Files.clear();
    TGuideListing listing;
    if (!folder.empty())
        listing = ListGuideFiles(folder, filter_);
    EFilter->setStyleSheet(listing.Filtered ? "QLineEdit { background: yellow; }" : QString());
    Files = std::move(listing.Files);
    // Adding is offered only for a folder inside the music folder that lists at least one file.
    SBAddBase->setEnabled(LoadGuideBaseStates(folder, Files));
    // One data row remains even for an empty list; its old text is blanked, and RowFile gives it
    // no file.
    SGFiles->SetRowCount(1 + std::max<int>(1, static_cast<int>(Files.size())));
    SGFiles->SetCells(0, 1, "");
    for (size_t i = 0; i < Files.size(); ++i)
        SGFiles->SetCells(0, static_cast<int>(i) + 1, Files[i].Name);
    GridSetColPercents(SGFiles, {100});
    // A folder that cannot be read says so instead of looking empty.
    LabDir->setText(Q(listing.Error.empty() ? folder : "Папка не читается: " + folder + " (" + listing.Error + ")"));
    // A preparation still pending from before finds this path empty on the next tick and leaves
    // the item zeroed.
    GuideSelectedFile.clear();
    GuideSelectedItem = TMediaFileRec{};
    Show1File();
}

// Maps a grid row to a full path: row 0 is the header, so row 1 is Files[0]. The current path
// already ends with a separator.
std::string TFrGuide::RowFile(int row) const
{
    if (!folders_ || row < 1 || row > static_cast<int>(Files.size()))
        return "";
    return folders_->CurrentPath() + Files[static_cast<size_t>(row - 1)].Name;
}

// Only notes the choice; reading the file waits for Tick, so moving quickly through rows stays
// cheap. Until then GuideSelectedItem still describes the previous file. Choosing the same file
// again does nothing.
void TFrGuide::SGFilesClick()
{
    const std::string file = RowFile(SGFiles->Row());
    if (file != GuideSelectedFile) {
        GuideSelectedFile = file;
        preparePending_ = true;
    }
}

void TFrGuide::Show1File()
{
    const TMediaFileRec& item = GuideSelectedItem;
    const bool chosen = !GuideSelectedFile.empty();
    LBFile->setText(Q("Файл: " + GuideSelectedFile));
    LBName->setText(Q("Наименование: " + (chosen ? item.Title.str() : "")));
    LBArtist->setText(Q("Исполнитель: " + (chosen ? item.Artist.str() : "")));
    LbGenre->setText(Q("Стиль: " + (chosen ? item.Style.str() : "")));
    LbTime->setText(Q("Время: " + (chosen ? DurationToText(1, item.Mix.Length) : "")));
    std::error_code error;
    // A path that cannot be checked counts as missing too, since exists returns false on an error.
    const bool missing = chosen && !fs::exists(GuideSelectedFile, error);
    LBFile->setAutoFillBackground(missing);
    LBFile->setStyleSheet(missing ? "QLabel { background: red; color: white; }" : QString());
}

// The index counts from 0 in Files, one less than the grid row. Out of range is ignored.
void TFrGuide::LoadInfo_AfterEdit(int index)
{
    if (index < 0 || index >= static_cast<int>(Files.size()) || !folders_)
        return;
    // A list of one file lets the folder lookup serve for a single entry; the other marks stay as
    // they are.
    std::vector<TGuideFile> one{Files[static_cast<size_t>(index)]};
    if (LoadGuideBaseStates(folders_->CurrentPath(), one))
        Files[static_cast<size_t>(index)].State = one[0].State;
    SGFiles->viewport()->update();
}

// Works from the prepared item, not from the grid row, so a file that could not be prepared ends
// here with an empty path.
void TFrGuide::SBAddBaseClick()
{
    const std::string path = GuideSelectedItem.Path.str();
    if (path.empty())
        return;
    std::error_code error;
    if (!fs::exists(path, error)) {
        LibraryMessage("Файла " + path + " не существует. Обновите проводник");
        return;
    }
    const std::string relative = GuideRelativePath(path, OfficeSettings.Music);
    if (relative.empty()) {
        LibraryMessage("Добавлять в базу возможно только песни, расположенные \rв каталоге музыки или его подкаталогах");
        return;
    }
    TSongCard card;
    card.Element.Path = relative;
    card.Element.Artist = GuideSelectedItem.Artist;
    card.Element.Title = GuideSelectedItem.Title;
    // Dropping the fraction leaves the bare day.
    card.DateAdded = std::floor(Date());
    card.Element.Mix.NoAutoMix = false;
    // An existing row overwrites the values filled in above, so the editor opens with the stored
    // card; otherwise it opens with what the explorer knows.
    const bool inBase = ReadBaseSongCard(relative, card);
    EditSongCard(this, card, inBase ? TSongOrigin::Base : TSongOrigin::New);
    LoadInfo_AfterEdit(SGFiles->Row() - 1);
    // Forgetting the path makes SGFilesClick see a change, so the next Tick prepares the element
    // again, now from the edited card.
    GuideSelectedFile.clear();
    SGFilesClick();
}

void TFrGuide::PlayRow(int row)
{
    const std::string file = RowFile(row);
    std::error_code error;
    if (file.empty() || !fs::exists(file, error))
        return;
    // Prepared at once, because the player is handed the finished item below.
    GuideSelectedFile = file;
    GuidePrepareFileItem(GuideSelectedItem);
    Show1File();
    if (!GuideSelectedFile.empty())
        PlaySmallPlayer(GuideSelectedItem);
}

bool TFrGuide::ZMReadTag(const std::string& file, ID3TAGs& tags)
{
    // The leading colons pick the global reader; without them the method would call itself without
    // end.
    return ::ZMReadTag(file, tags);
}

void TFrGuide::DrawCell(int col, int row, const TRect& rect, uint8_t state)
{
    if (row == 0) {
        GridDrawCellDefault(*SGFiles, col, row, rect, 0.8, 2, 2);
        return;
    }
    const bool selected = state & gdSelected;
    GridDrawCellText(*SGFiles, col, row, rect, selected ? clHighlight : SGFiles->Color(), clDefault, 0, 0, 2);
    // The blank row of an empty list has no entry in Files.
    if (row > static_cast<int>(Files.size()))
        return;
    const uint8_t base = Files[static_cast<size_t>(row - 1)].State;
    if (base == 0)
        return;
    TCanvas& canvas = SGFiles->Canvas();
    canvas.Brush.Style = bsSolid;
    // Green marks a song in the base, the other colour one whose automatic mixing is off. It is
    // painted after the text, so it stays visible on a selected row.
    canvas.Brush.Color = base == 1 ? TColor(0x00D000) : TColor(0x0000D0);
    // The mark is a six-pixel square centred in height: a row from 18 to 36 has its middle at 27
    // and the mark from 24 to 30.
    const int middle = rect.Top + rect.Height() / 2;
    canvas.FillRect(TRect{rect.Right - 8, middle - 3, rect.Right - 2, middle + 3});
}

// Returning false passes the event on to the grid; true ends its handling here.
bool TFrGuide::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != SGFiles->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1, row = -1;
        SGFiles->MouseToCell(mouse->pos().x(), mouse->pos().y(), col, row);
        // Presses on the header or below the files are left to the grid and do not arm a drag.
        if (row < 1 || row > static_cast<int>(Files.size()))
            return false;
        GridSelectRow(*SGFiles, row);
        if (mouse->button() == Qt::RightButton) {
            PlayRow(row);
            return true;
        }
        const std::string file = RowFile(row);
        std::error_code error;
        // A file already chosen is not read again, and one that has vanished from the disk is not
        // prepared.
        if (fs::exists(file, error) && file != GuideSelectedFile) {
            GuideSelectedFile = file;
            GuidePrepareFileItem(GuideSelectedItem);
            Show1File();
        }
        // Arming only remembers the press; the drag starts once the pointer has moved far enough,
        // so a plain click stays a click.
        fileDrag_.Arm(mouse->pos());
        return false;
    }
    if (event->type() == QEvent::MouseMove && fileDrag_.Reached(*static_cast<QMouseEvent*>(event))) {
        StartSourceDrag(SGFiles, DragExplorerFiles, Qt::CopyAction);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease)
        fileDrag_.Disarm();
    return false;
}
