#include "studio/panels/Fr_Guide.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shared/ElidedLabel.h"
#include "shared/Engine.h"
#include "shared/ZMDialogs.h"
#include "shared/ZMFolder.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/ElementBrowsers.h"
#include "studio/panels/GuideFiles.h"
#include "studio/panels/PanelDrag.h"
#include "studio/panels/PreListen.h"
#include "studio/shell/PageNote.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioSettings.h"

namespace {

struct TKindItem {
    const char* Caption;
    uint16_t Kind;
};
constexpr TKindItem KindItems[] = {{"Музыка", etMusic},
                                   {"Джингл", etJingle},
                                   {"VoiceTrack", etVoiceTrack},
                                   {"Эффект", etEffect},
                                   {"Подложка", etUnderlay}};

// A cell of the file list; a narrow column cuts its text, pointing at it shows it whole.
QTableWidgetItem* GuideFileCell(const std::string& text)
{
    auto* cell = new QTableWidgetItem(QString::fromStdString(text));
    cell->setToolTip(cell->text());
    return cell;
}

constexpr const char* MixCaptions[] = {"Automix", "Off", "Hard mix", "Soft mix", "Smooth mix"};

}  // namespace

TFGuideSelectType::TFGuideSelectType(QWidget* parent) : QDialog(parent)
{
    setObjectName("FGuideSelectType");
    setWindowTitle(QString::fromUtf8("Тип элемента"));
    auto* column = new QVBoxLayout(this);
    RGType = new QButtonGroup(this);
    for (int i = 0; i < int(std::size(KindItems)); ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(KindItems[i].Caption), this);
        RGType->addButton(item, i);
        column->addWidget(item);
    }
    auto* choose = new QPushButton(QString::fromUtf8("Выбрать"), this);
    choose->setObjectName("BtnSelect");
    column->addWidget(choose);
    connect(choose, &QPushButton::clicked, this, &QDialog::accept);
}

bool TFGuideSelectType::SelectGuideKind(uint16_t& kind, QWidget* parent)
{
    TFGuideSelectType dialog(parent);
    int item = 0;
    for (int i = 0; i < int(std::size(KindItems)); ++i)
        if (KindItems[i].Kind == kind)
            item = i;
    dialog.RGType->button(item)->setChecked(true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    kind = KindItems[std::max(dialog.RGType->checkedId(), 0)].Kind;
    return true;
}

TFrGuide::TFrGuide(QWidget* parent) : QFrame(parent)
{
    setObjectName("FrGuide");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(2);
    DLBT = new QTreeWidget(this);
    DLBT->setObjectName("DLBT");
    DLBT->setHeaderHidden(true);
    SGFiles = new QTableWidget(0, 3, this);
    SGFiles->setObjectName("SGFiles");
    SGFiles->horizontalHeader()->hide();
    SGFiles->verticalHeader()->hide();
    SGFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    SGFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGFiles->setShowGrid(false);
    SGFiles->setWordWrap(false);
    SGFiles->verticalHeader()->setDefaultSectionSize(SGFiles->fontMetrics().height() + 4);
    // The three columns fill the grid's width (FitColumns): a narrow panel column cuts the
    // length and date rather than hiding them behind a scroll bar.
    SGFiles->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The widths are the ones worked out, however narrow: no style's least width over them.
    SGFiles->horizontalHeader()->setMinimumSectionSize(0);
    SGFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGFiles->viewport()->installEventFilter(this);
    Header = new TElidedLabel(this);
    Header->setObjectName("Header");
    Header->SetElideMode(Qt::ElideMiddle);
    EFilter = new QLineEdit(this);
    EFilter->setObjectName("EFilter");
    EFilter->setToolTip(QString::fromUtf8("Фильтр"));
    // The folder's path has the whole width above the tree and the file list: its own row.
    grid->addWidget(Header, 0, 0, 1, 2);
    grid->addWidget(DLBT, 1, 0, 3, 1);
    auto* sortRow = new QHBoxLayout();
    sortRow->addStretch(1);
    const char* sortNames[] = {"SBN", "SBT", "SBD"};
    const char* sortCaptions[] = {"Имя", "Время", "Дата"};
    for (size_t i = 0; i < SBSort.size(); ++i) {
        SBSort[i] = new QToolButton(this);
        SBSort[i]->setObjectName(sortNames[i]);
        SBSort[i]->setText(QString::fromUtf8(sortCaptions[i]));
        SBSort[i]->setCheckable(true);
        sortRow->addWidget(SBSort[i]);
        connect(SBSort[i], &QToolButton::clicked, this, [this, i](bool down) {
            // One group that may be all up.
            for (QToolButton* other : SBSort)
                if (other != SBSort[i])
                    other->setChecked(false);
            if (down)
                SortFiles(TGuideSortKey(i));
        });
    }
    SBSort[0]->setChecked(true);
    grid->addLayout(sortRow, 1, 1);
    grid->addWidget(SGFiles, 2, 1);
    grid->addWidget(EFilter, 3, 1);
    // Two rows, so the captions fit the narrow panel place.
    auto* mix = new QGridLayout();
    for (int i = 0; i < 5; ++i) {
        SBMix[size_t(i)] = new QToolButton(this);
        SBMix[size_t(i)]->setObjectName(
            QString("SB_Mix%1").arg(i == 0 ? "A" : QString::number(i - 1)));
        SBMix[size_t(i)]->setText(MixCaptions[i]);
        SBMix[size_t(i)]->setCheckable(true);
        SBMix[size_t(i)]->setAutoExclusive(true);
        SBMix[size_t(i)]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        mix->addWidget(SBMix[size_t(i)], i / 3, i % 3);
        connect(SBMix[size_t(i)], &QToolButton::clicked, this, [this, i] {
            SetFileDragMode(i - 1);
            StudioSettings.GuideMix = int8_t(MixMode);
            SaveQuickSettings();
        });
    }
    grid->addLayout(mix, 4, 0, 1, 2);
    for (size_t i = 0; i < Labels.size(); ++i) {
        Labels[i] = new QLabel(this);
        Labels[i]->setMinimumWidth(1);
        grid->addWidget(Labels[i], 5 + int(i), 0, 1, 2);
    }
    LabUnread = new TPageNote(this);
    grid->addWidget(LabUnread, 5 + int(Labels.size()), 0, 1, 2);
    auto* effects = new QHBoxLayout();
    effects->setSpacing(2);
    SBStopLiner = new QToolButton(this);
    SBStopLiner->setObjectName("SBStopLiner");
    SBStopLiner->setText("Stop");
    effects->addWidget(SBStopLiner);
    for (int i = 0; i < GuideEffectCount; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString("SBEff%1").arg(i));
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumWidth(1);
        button->setStyleSheet("QToolButton { font-weight: bold; }");
        button->installEventFilter(this);
        SBEffect[size_t(i)] = button;
        effects->addWidget(button, 1);
        connect(button, &QToolButton::clicked, this, [this, i] {
            SBPlayEffect(i, pressKeys_);
            pressKeys_ = Qt::NoModifier;
        });
    }
    connect(SBStopLiner, &QToolButton::clicked, this, [this] {
        Effects.Stop();
        ViewEffects();
    });
    grid->addLayout(effects, 6 + int(Labels.size()), 0, 1, 2);
    Effects.Player = [] { return StudioPlayers[AirPlayer].get(); };
    // The file list's name, length and date need more room than the folder tree.
    grid->setColumnStretch(0, 25);
    grid->setColumnStretch(1, 75);
    AskKind = [this](uint16_t& kind) { return TFGuideSelectType::SelectGuideKind(kind, this); };
    auto* drag = new TPanelDragSource(*SGFiles, dsGuide);
    drag->OnLeftPress = [this](int) { SGFilesClick(); };
    drag->OnRightPress = [this](int) {
        SGFilesClick();
        if (!Element.Path.empty())
            SendElementToListen(Element, lsLibrary);
    };
    connect(SGFiles, &QTableWidget::currentCellChanged, this, &TFrGuide::SGFilesClick);
    connect(EFilter, &QLineEdit::textChanged, this, [this] { ReloadTime = LastTick + 1000; });
}

TFrGuide::~TFrGuide() = default;

std::string TFrGuide::Text(const char* key, const char* fallback) const
{
    return Lang ? Lang->GetValue(key, texts_.get(), fallback) : std::string(fallback);
}

void TFrGuide::Init()
{
    if (Lang)
        Lang->TranslateFormAs(*this, "Guide", texts_);
    if (!tree_) {
        tree_ = std::make_unique<TZMFolder>(DLBT);
        tree_->OnFolderChange = [this] { ShowFiles(tree_->CurrentPath()); };
    }
    const std::string root =
        StudioSettings.DirGuide.empty() ? StudioSettings.Music : StudioSettings.DirGuide;
    tree_->SetRoot(root);
    ReloadTime = 0;
    SetFileDragMode(StudioSettings.GuideMix);
    // "-" switches the guide off.
    setVisible(StudioSettings.DirGuide != "-");
    Show1File();
}

void TFrGuide::Run()
{
    Effects.Read();
    ViewEffects();
    const std::string root =
        StudioSettings.DirGuide.empty() ? StudioSettings.Music : StudioSettings.DirGuide;
    ShowFiles(tree_ && !tree_->CurrentPath().empty() ? tree_->CurrentPath() : root);
}

void TFrGuide::Bye()
{
    loader_.reset();
    tree_.reset();
    if (Lang)
        Lang->FreeSection(texts_);
}

void TFrGuide::Tick(uint64_t now)
{
    LastTick = now;
    if (loader_ && ShowLoadedInfo())
        loader_.reset();
    if (reading_.Due(now))
        Show1File();
    if (ReloadTime > 0 && now >= ReloadTime) {
        ReloadTime = 0;
        ShowFiles(folder_);
    }
}

void TFrGuide::SetFileDragMode(int mode)
{
    MixMode = std::clamp(mode, -1, 3);
    SBMix[size_t(MixMode + 1)]->setChecked(true);
    if (!Element.Path.empty())
        FillGuideFaders(Element.Mix, MixMode);
}

void TFrGuide::ShowFiles(const std::string& folder)
{
    folder_ = folder;
    loader_.reset();
    bool filtered = false;
    const std::vector<std::string> names =
        ListMediaFiles(folder, UpperText(EFilter->text().toStdString()), filtered);
    EFilter->setStyleSheet(filtered ? "background: yellow;" : QString());
    // Sorting a large folder takes a moment: the header says so meanwhile.
    Header->setText(QString::fromStdString(Text("SortFiles", "Сортировка файлов...")));
    Header->repaint();
    Files.clear();
    for (const std::string& name : names)
        Files.push_back({name, {}, {}});
    SortGuideRows(Files, gkName);
    for (size_t i = 0; i < SBSort.size(); ++i)
        SBSort[i]->setChecked(i == 0);
    FillGrid();
    StartBackgroundLoading();
    Header->setText(QString::fromStdString(folder));
    SelectedPath.clear();
    Show1File();
}

void TFrGuide::FillGrid()
{
    const QSignalBlocker quiet(SGFiles);
    SGFiles->clearContents();
    SGFiles->setRowCount(std::max<int>(int(Files.size()), 1));
    for (size_t row = 0; row < Files.size(); ++row) {
        const TGuideFileRow& file = Files[row];
        const std::string cells[] = {file.Name, file.Length, file.Date};
        for (int column = 0; column < 3; ++column)
            SGFiles->setItem(int(row), column, GuideFileCell(cells[column]));
    }
    const QFontMetrics metrics = SGFiles->fontMetrics();
    widestName_ = 0;
    for (const TGuideFileRow& file : Files)
        widestName_ =
            std::max(widestName_, metrics.horizontalAdvance(QString::fromStdString(file.Name)));
    FitColumns();
}

void TFrGuide::StartBackgroundLoading()
{
    std::vector<std::string> names;
    for (const TGuideFileRow& file : Files)
        names.push_back(file.Name);
    if (!names.empty())
        loader_ = std::make_unique<TFileInfoLoader>(folder_, std::move(names));
}

bool TFrGuide::ShowLoadedInfo()
{
    if (!loader_)
        return true;
    const bool done = loader_->Done();
    for (const TFileInfoLoader::TInfo& info : loader_->Take())
        for (size_t row = 0; row < Files.size(); ++row)
            if (Files[row].Name == info.Name) {
                Files[row].Length = DurationToText(1, info.Seconds);
                Files[row].Date = info.Date;
                for (auto [column, text] :
                     {std::pair{1, &Files[row].Length}, std::pair{2, &Files[row].Date}})
                    if (QTableWidgetItem* cell = SGFiles->item(int(row), column)) {
                        cell->setText(QString::fromStdString(*text));
                        cell->setToolTip(cell->text());
                    }
                break;
            }
    return done;
}

void TFrGuide::SortFiles(TGuideSortKey key)
{
    ShowLoadedInfo();
    const int row = SGFiles->currentRow();
    const std::string selected =
        row >= 0 && size_t(row) < Files.size() ? Files[size_t(row)].Name : std::string();
    SortGuideRows(Files, key);
    FillGrid();
    for (size_t i = 0; i < Files.size(); ++i)
        if (Files[i].Name == selected) {
            const QSignalBlocker quiet(SGFiles);
            SGFiles->setCurrentCell(int(i), 0);
        }
}

void TFrGuide::FitColumns()
{
    const QFontMetrics metrics = SGFiles->fontMetrics();
    // A cell's text needs its width and the cell's margins.
    const int margin = 8;
    const std::array<int, 3> widths =
        GuideColumnWidths(SGFiles->viewport()->width(), widestName_ + margin,
                          metrics.horizontalAdvance("00:00:00") + margin,
                          metrics.horizontalAdvance("0000-00-00 00:00") + margin);
    for (int column = 0; column < 3; ++column)
        SGFiles->setColumnWidth(column, widths[size_t(column)]);
}

bool TFrGuide::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == SGFiles->viewport())
        FitColumns();
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        pressKeys_ = press->modifiers();
        if (press->button() == Qt::RightButton) {
            for (int i = 0; i < GuideEffectCount; ++i)
                if (watched == SBEffect[size_t(i)])
                    SBEClickRight(i);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TFrGuide::SBPlayEffect(int index, Qt::KeyboardModifiers keys)
{
    if (keys & Qt::ControlModifier) {
        Effects.Bind(index, Element);
    } else if (keys & Qt::AltModifier) {
        if (!Effects.Bindings[size_t(index)].Title.str().empty()) {
            const TModalResult answer =
                Lang ? Lang->ShowMessageDlg("ClearEffect", mtConfirmation, mbYesNo, texts_.get())
                     : ZMMessageDlgTimed("Удалить эффект?", mtConfirmation, mbYesNo, mrNo, 0);
            if (answer == mrYes)
                Effects.Clear(index);
        }
    } else {
        Effects.Play(index);
    }
    ViewEffects();
}

void TFrGuide::SBEClickRight(int index)
{
    TMediaFileRec element;
    bool missing = false;
    if (Effects.ListenElement(index, element, missing))
        SendElementToListen(element, lsGuideEffect);
    else if (missing)
        ZMMessageDlgTimed("Файл " + Effects.Bindings[size_t(index)].Path.str() + " не найден!",
                          mtError, mbOK, mrOk, 0);
    ViewEffects();
}

void TFrGuide::ViewEffects()
{
    for (int i = 0; i < GuideEffectCount; ++i) {
        const QString title = QString::fromStdString(Effects.Bindings[size_t(i)].Title.str());
        SBEffect[size_t(i)]->setText(title);
        SBEffect[size_t(i)]->setToolTip(title);
        SBEffect[size_t(i)]->setChecked(Effects.Playing == i);
    }
}

void TFrGuide::SGFilesClick()
{
    const int row = SGFiles->currentRow();
    if (row < 0 || size_t(row) >= Files.size())
        return;
    std::string path = folder_;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += Files[size_t(row)].Name;
    if (path == SelectedPath)
        return;
    SelectedPath = path;
    Show1File();
    if (Element.Mix.Length <= 0) {
        ZMMessageDlgTimed(Text("ErrorRead", "Не удалось прочитать файл") + ": " + path, mtError,
                          mbOK, mrOk, 10);
        SelectedPath.clear();
        Show1File();
    }
}

void TFrGuide::Show1File()
{
    double length = 0;
    if (!SelectedPath.empty())
        if (TZMPlayer* player = StudioPlayers[AirPlayer].get())
            length = player->FileDuration(SelectedPath);
    if (!reading_.Read(
            0, "База песен не читается",
            [this, length] { Element = GuideElement(SelectedPath, MixMode, length); }, LastTick))
        Element = GuideTagElement(SelectedPath, MixMode, length);
    LabUnread->Say(reading_.Note());
    const bool any = !SelectedPath.empty();
    const std::string values[] = {SelectedPath, any ? Element.Title.str() : std::string(),
                                  any ? Element.Artist.str() : std::string(),
                                  any ? Element.Style.str() : std::string(),
                                  any ? DurationToText(1, length) : std::string()};
    const std::pair<const char*, const char*> captions[] = {{"Path", "Путь к файлу:"},
                                                            {"Name", "Наименование:"},
                                                            {"Artist", "Исполнитель:"},
                                                            {"Style", "Стиль:"},
                                                            {"Time", "Время:"}};
    for (size_t i = 0; i < Labels.size(); ++i)
        Labels[i]->setText(
            QString::fromStdString(Text(captions[i].first, captions[i].second) + " " + values[i]));
}

TAirBlockPtr TFrGuide::_GetToPlayList() const
{
    return GuideBlock(Element, AskKind);
}
