#include "studio/panels/Fr_Guide.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shared/Engine.h"
#include "shared/ZMDialogs.h"
#include "shared/ZMFolder.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/GuideFiles.h"
#include "studio/panels/MediaFileList.h"
#include "studio/panels/PanelDrag.h"
#include "studio/panels/PreListen.h"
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
    SGFiles = new QListWidget(this);
    SGFiles->setObjectName("SGFiles");
    Header = new QLabel(this);
    Header->setObjectName("Header");
    Header->setMinimumWidth(1);
    EFilter = new QLineEdit(this);
    EFilter->setObjectName("EFilter");
    EFilter->setToolTip(QString::fromUtf8("Фильтр"));
    grid->addWidget(DLBT, 0, 0, 3, 1);
    grid->addWidget(Header, 0, 1);
    grid->addWidget(SGFiles, 1, 1);
    grid->addWidget(EFilter, 2, 1);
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
    grid->addLayout(mix, 3, 0, 1, 2);
    for (size_t i = 0; i < Labels.size(); ++i) {
        Labels[i] = new QLabel(this);
        Labels[i]->setMinimumWidth(1);
        grid->addWidget(Labels[i], 4 + int(i), 0, 1, 2);
    }
    grid->setColumnStretch(0, 45);
    grid->setColumnStretch(1, 55);
    AskKind = [this](uint16_t& kind) { return TFGuideSelectType::SelectGuideKind(kind, this); };
    auto* drag = new TPanelDragSource(*SGFiles, dsGuide);
    drag->OnLeftPress = [this](int) { SGFilesClick(); };
    drag->OnRightPress = [this](int) {
        SGFilesClick();
        if (!Element.Path.empty())
            SendElementToListen(Element, lsLibrary);
    };
    connect(SGFiles, &QListWidget::currentRowChanged, this, &TFrGuide::SGFilesClick);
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
    const std::string root =
        StudioSettings.DirGuide.empty() ? StudioSettings.Music : StudioSettings.DirGuide;
    ShowFiles(tree_ && !tree_->CurrentPath().empty() ? tree_->CurrentPath() : root);
}

void TFrGuide::Bye()
{
    tree_.reset();
    if (Lang)
        Lang->FreeSection(texts_);
}

void TFrGuide::Tick(uint64_t now)
{
    LastTick = now;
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
    Files = ShowMediaFileList(folder, *SGFiles, *EFilter, *Header);
    SelectedPath.clear();
    Show1File();
}

void TFrGuide::SGFilesClick()
{
    const int row = SGFiles->currentRow();
    if (row < 0 || size_t(row) >= Files.size())
        return;
    std::string path = folder_;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += Files[size_t(row)];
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
    Element = GuideElement(SelectedPath, MixMode, length);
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
