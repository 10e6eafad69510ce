/*
 * Shows the voice-track folder as a tree beside the playable files of the chosen folder, and turns
 * the chosen file into a playlist element. Choosing a row just notes the file and sets
 * PreparePending; the next Tick measures it and fills Prepared, which the labels, the preview and
 * GetSelectedVoice read. Typing in the filter likewise starts a countdown that Tick runs down
 * before the folder is read again. Init builds the folder tree and Bye drops it; while folders_ is
 * null, choosing a row and refreshing do nothing.
 */
#include "office/library/Fr_VoiceT.h"

#include <algorithm>
#include <filesystem>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/library/LibraryTables.h"
#include "office/library/SongDefaultMix.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZMFolder.h"
#include "shared/media/MediaTags.h"
#include "shared/station/StationTypes.h"

namespace fs = std::filesystem;

namespace {

// Counted in calls of Tick. Each change of the filter text starts the count again, so quick typing
// leads to one folder read and not to one per letter.
constexpr int FilterDelayTicks = 15;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// The folder is walked with error codes, so a missing folder gives an empty list and a failure
// midway keeps the names found so far. The filter must arrive upper-cased, because only the names
// are converted here.
TVoiceFiles ListVoiceFiles(const std::string& folder, const std::string& filter)
{
    TVoiceFiles files;
    std::error_code error;
    for (fs::directory_iterator it(ResolveStoredPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind))
            continue;
        // The extension comes with its dot: ".wav" is passed on as "wav", and a length below 2
        // means no extension or a bare dot.
        const std::string extension = it->path().extension().string();
        if (extension.size() < 2 || !IsMediaFileExt(extension.substr(1)))
            continue;
        const std::string name = it->path().filename().string();
        if (!filter.empty() && UpperText(name).find(filter) == std::string::npos) {
            // Reached only by playable files, so a text file in the folder does not turn the
            // filter field yellow.
            files.Hidden = true;
            continue;
        }
        files.Names.push_back(name);
    }
    std::sort(files.Names.begin(), files.Names.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    return files;
}

TMediaFileRec PrepareVoiceElement(const std::string& file)
{
    TMediaFileRec element;
    std::error_code error;
    // The empty Path of the returned element is how the preview and GetSelectedVoice recognise
    // that there is nothing to play.
    if (file.empty() || !fs::is_regular_file(ResolveStoredPath(file), error))
        return element;
    element.Path = file;
    element.Title = fs::path(file).stem().string();
    element.Artist = "VoiceTrack";
    element.Kind = etVoiceTrack;
    // A file that cannot be measured gives a negative duration, which is raised to 0 here.
    element.Mix.Length =
        static_cast<float>(std::max(MediaDurationSeconds(ResolveStoredPath(file).string()), 0.0));
    element.Mix.FadeIn = 0.1f;
    element.Mix.FadeOut = 0.5f;
    element.Mix.MixOut = 0.5f;
    element.Mix.Abort = 0.5f;
    element.Mix.StartVolume = 100;
    return element;
}

TMediaFileRec VoiceForPlaylist(const TMediaFileRec& prepared)
{
    TMediaFileRec element = prepared;
    LoadDefaultMix(etVoiceTrack, element.Mix);
    // Set after LoadDefaultMix, so that the loaded mix cannot replace the station's value.
    element.Mix.LinerMute = OfficeSettings.MuffleVoice;
    element.Kind = etVoiceTrack;
    return element;
}

TF_Voice::TF_Voice(QWidget* parent) : QWidget(parent)
{
    setObjectName("F_Voice");
    auto* splitter = new QSplitter(this);
    auto* panL = new QWidget(splitter);
    SBRefresh = NamedToolButton(panL, "SBRefresh", "Обновить проводник", "Обновить проводник");
    SBRefresh->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    DLBT = new QTreeWidget(panL);
    DLBT->setObjectName("DLBT");
    DLBT->setHeaderHidden(true);
    auto* left = new QVBoxLayout(panL);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(SBRefresh);
    left->addWidget(DLBT, 1);
    auto* panC = new QWidget(splitter);
    LabDir = new QLabel("Voice", panC);
    LabDir->setObjectName("LabDir");
    SGFiles = new QListWidget(panC);
    SGFiles->setObjectName("SGFiles");
    // Mouse events of a list widget arrive at its viewport, so a filter on the list itself would
    // not see the presses and moves.
    SGFiles->viewport()->installEventFilter(this);
    EFind = new QLineEdit(panC);
    EFind->setPlaceholderText("Поиск");
    EFilter = new QLineEdit(panC);
    EFilter->setObjectName("EFilter");
    EFilter->setPlaceholderText("Фильтр");
    auto* search = new QHBoxLayout;
    search->addWidget(EFind);
    search->addWidget(EFilter);
    LBFile = new QLabel("Файл", panC);
    LbTime = new QLabel("Время", panC);
    auto* centre = new QVBoxLayout(panC);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(LabDir);
    centre->addWidget(SGFiles, 1);
    centre->addLayout(search);
    centre->addWidget(LBFile);
    centre->addWidget(LbTime);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);

    connect(SBRefresh, &QToolButton::clicked, this, [this] {
        if (!folders_)
            return;
        folders_->Refresh();
        ShowFiles(folders_->CurrentPath());
    });
    connect(EFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_ = UpperText(text.toStdString());
        ReloadCountdown = FilterDelayTicks;
    });
    connect(EFind, &QLineEdit::textEdited, this, [this](const QString& text) {
        for (int i = 0; i < SGFiles->count(); ++i)
            if (SGFiles->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                if (SGFiles->currentRow() != i)
                    SelectRow(i);
                break;
            }
    });
    connect(SGFiles, &QListWidget::currentRowChanged, this, &TF_Voice::SelectRow);
}

TF_Voice::~TF_Voice() = default;

// A second call without Bye in between does nothing, so the tree and its chosen folder stay as
// they are.
void TF_Voice::Init()
{
    if (folders_)
        return;
    folders_ = std::make_unique<TZMFolder>(DLBT);
    folders_->SetRoot(OfficeSettings.VoiceTracks);
    // Assigned before SelectPath, so that a folder change reported during that call already fills
    // the file list.
    folders_->OnFolderChange = [this] { ShowFiles(folders_->CurrentPath()); };
    folders_->SelectPath(OfficeSettings.VoiceTracks);
}

void TF_Voice::Bye()
{
    folders_.reset();
}

// Preparing comes before the countdown: if a reload falls due in the same call, ShowFiles then
// clears the element again together with the selection. The mouse handling also calls this to have
// the element ready at once, and such a call counts toward the filter delay too.
void TF_Voice::Tick()
{
    if (PreparePending) {
        Prepared = PrepareVoiceElement(SelectedFile);
        Show1File();
        PreparePending = false;
    }
    // Set to 15, the countdown reaches 0 in the fifteenth call and reads the folder once; at 0 the
    // first test stops it from going negative.
    if (ReloadCountdown > 0 && --ReloadCountdown == 0 && folders_)
        ShowFiles(folders_->CurrentPath());
}

void TF_Voice::ShowFiles(const std::string& folder)
{
    LabDir->setText("Чтение файлов");
    IdleStep();
    const TVoiceFiles files = ListVoiceFiles(folder, filter_);
    EFilter->setStyleSheet(files.Hidden ? "background: yellow;" : "");
    {
        // Clearing and refilling the list would otherwise report row changes and could choose a
        // file through SelectRow.
        const QSignalBlocker block(SGFiles);
        SGFiles->clear();
        for (const std::string& name : files.Names)
            SGFiles->addItem(Q(name));
    }
    LabDir->setText(Q(folder));
    // A preparation still pending from the former folder then meets an empty name and yields an
    // empty element.
    SelectedFile.clear();
    Prepared = TMediaFileRec{};
    Show1File();
}

// The list reports row -1 when nothing is current, hence the range test. A file that is already
// selected does not set PreparePending, so repeated calls do not measure it again.
void TF_Voice::SelectRow(int row)
{
    if (row < 0 || row >= SGFiles->count() || !folders_)
        return;
    const std::string file =
        (fs::path(folders_->CurrentPath()) / SGFiles->item(row)->text().toStdString()).string();
    if (file != SelectedFile) {
        SelectedFile = file;
        PreparePending = true;
    }
}

void TF_Voice::Show1File()
{
    LBFile->setText(Q("Файл: " + SelectedFile));
    LbTime->setText(Q("Время: " + DurationToText(1, Prepared.Mix.Length)));
}

// The element is filled even when the result is false, then with nothing but its kind and mix.
// Prepared follows the selection only at the next Tick, so a caller that needs the newly chosen
// file must let Tick run first.
bool TF_Voice::GetSelectedVoice(TMediaFileRec& element) const
{
    element = VoiceForPlaylist(Prepared);
    return !Prepared.Path.empty();
}

bool TF_Voice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != SGFiles->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int row = SGFiles->indexAt(mouse->pos()).row();
        if (row < 0)
            return false;
        SGFiles->setCurrentRow(row);
        // setCurrentRow reports nothing when the row is already current, so the file is chosen
        // directly as well. After a reported change this second call has no effect.
        SelectRow(row);
        if (mouse->button() == Qt::RightButton) {
            Tick();  // the element is prepared before it is heard
            if (!Prepared.Path.empty())
                PlaySmallPlayer(Prepared);
            return true;
        }
        // The press goes on to the list; a drag begins only once arm_ finds that a later move has
        // reached its threshold.
        arm_.Arm(mouse->pos());
        return false;
    }
    if (event->type() == QEvent::MouseMove && arm_.Reached(*static_cast<QMouseEvent*>(event))) {
        // The playlist asks the page for its element, so the element has to be prepared before the
        // drag starts.
        Tick();
        StartSourceDrag(SGFiles, DragVoiceTracks, Qt::CopyAction);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease)
        arm_.Disarm();
    return false;
}
