#include "office/mixing/GroupSetMix.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "office/library/LibraryTables.h"
#include "office/mixing/DefaultMix.h"
#include "office/mixing/FSetAutoGlean.h"
#include "office/mixing/SetMix.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/DB.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/audio/FAutoAmplif.h"
#include "shared/audio/FAutoGlean.h"
#include "shared/station/DataBase.h"

TGroupMixSettings GroupMixSettings;

namespace {

bool ShiftTime(float& value, float difference)
{
    if (std::round(double(difference) * 1000) == 0)
        return false;
    value = std::max(0.0f, value + difference);
    return true;
}

bool ShiftVolume(int32_t& value, int32_t difference)
{
    if (difference == 0)
        return false;
    value = std::clamp(value + difference, 0, 100);
    return true;
}

// The times and volumes a change block sets or shifts.
constexpr float TMixParams::*ChangeTimes[] = {&TMixParams::Start,  &TMixParams::FadeIn, &TMixParams::FadeOut,
                                              &TMixParams::MixIn,  &TMixParams::MixOut, &TMixParams::Abort,
                                              &TMixParams::Intro,  &TMixParams::LinerTime, &TMixParams::Outro};
constexpr int32_t TMixParams::*ChangeVolumes[] = {&TMixParams::StartVolume, &TMixParams::EndVolume};

void WriteTime(TDataSet& table, const char* column, double seconds)
{
    table.FieldByName(column).SetAsDateTime(SecondsToDateTime(seconds));
}

}  // namespace

bool ApplyGroupSetMix(TMixParams& mix)
{
    const TMixParams& d = GroupMixSettings.Change;
    bool changed = false;
    for (float TMixParams::*time : ChangeTimes)
        changed |= ShiftTime(mix.*time, d.*time);
    for (int32_t TMixParams::*volume : ChangeVolumes)
        changed |= ShiftVolume(mix.*volume, d.*volume);
    return changed;
}

void ClearChangeBlock(TMixParams& mix, bool hint)
{
    mix = TMixParams{};
    mix.StartVolume = 100;
    mix.EndVolume = 100;
    if (hint)
        DataBaseMessage(SetMixText("DChange", "Укажите изменяемые параметры"), mtInformation, mbOKOnly);
}

namespace {

// Above this an RMS target is too loud to be meant; it is then taken as the usual one.
constexpr float LoudestRmsTarget = -5;
constexpr float UsualRmsTarget = -9;

// The settings' targets in the hundredths of a dB the default row keeps, and back.
TLevelDefaults GroupLevels(const TGroupMixSettings& settings)
{
    TLevelDefaults levels;
    levels.PeakLevel = FloatToHundredths(settings.PeakTarget);
    levels.RmsLevel = FloatToHundredths(settings.RmsTarget);
    return levels;
}

void SetGroupLevels(TGroupMixSettings& settings, const TLevelDefaults& levels)
{
    settings.PeakTarget = static_cast<float>(levels.PeakLevel / 100.0);
    settings.RmsTarget = static_cast<float>(levels.RmsLevel / 100.0);
}

}  // namespace

TLevelDefaults LoadGroupLevelDefaults(int type, TGroupMixSettings& settings)
{
    settings.RmsBlock = ReadRmsBlockSize();
    if (const std::optional<TLevelDefaults> levels = ReadLevelDefaults(type))
        SetGroupLevels(settings, *levels);
    if (settings.RmsTarget > LoudestRmsTarget)
        settings.RmsTarget = UsualRmsTarget;
    return GroupLevels(settings);
}

TLevelDefaultsSave SaveGroupLevelDefaults(int type, const TLevelDefaults& read,
                                          const TGroupMixSettings& settings, TRowWrite mode)
{
    if (!settings.MeasuresLevel())
        return {true, {}, read, read};
    WriteRmsBlockSize(settings.RmsBlock);
    return WriteLevelDefaults(type, read, GroupLevels(settings), false, mode);
}

namespace {

bool SetTime(float& value, float wanted)
{
    if (wanted == 0 || value == wanted)
        return false;
    value = wanted;
    return true;
}

bool SetVolume(int32_t& value, int32_t wanted)
{
    if (wanted == 100 || value == wanted)
        return false;
    value = wanted;
    return true;
}

// Mode 2: the times the change block gives (not 0) and the volumes (not 100).
bool SetChangedValues(TMixParams& mix, const TMixParams& change)
{
    bool changed = false;
    for (float TMixParams::*time : ChangeTimes)
        changed |= SetTime(mix.*time, change.*time);
    for (int32_t TMixParams::*volume : ChangeVolumes)
        changed |= SetVolume(mix.*volume, change.*volume);
    return changed;
}

}  // namespace

TGroupMixChange ApplyGroupMixSettings(TMediaFileRec& item, TAutoAmplif* amplif)
{
    const TGroupMixSettings& s = GroupMixSettings;
    TGroupMixChange result;
    switch (s.FadesMode) {
    case 1: result.Mix = AutoMixFile(item, s.Shape); break;
    case 2: result.Mix = SetChangedValues(item.Mix, s.Change); break;
    case 3: result.Mix = ApplyGroupSetMix(item.Mix); break;
    default: break;
    }
    if (s.FadesMode != 1 && s.RemeasureLength) {
        const float length = static_cast<float>(GetFileDuration(item.Path.str()));
        if (length > 0 && length != item.Mix.Length) {
            item.Mix.Length = length;
            result.Mix = true;
        }
    }
    // An automatic pick sets the no-automix flag itself where it found both ends.
    if (s.FadesMode != 1 && (s.AutoMixMode == 1 || s.AutoMixMode == 2)) {
        const bool noAutoMix = s.AutoMixMode == 1;
        result.Level |= item.Mix.NoAutoMix != noAutoMix;
        item.Mix.NoAutoMix = noAutoMix;
    }
    float amplification = item.Mix.Amplification;
    if (s.LevelMode == 1) {
        amplification = s.PeakTarget;
    } else if (s.MeasuresLevel() && amplif) {
        amplif->RmsMode = s.LevelMode == 3;
        amplif->TargetLevel = amplif->RmsMode ? s.RmsTarget : s.PeakTarget;
        amplif->RmsBlock = s.RmsBlock;
        if (amplif->Analyse(item.Path.str()))
            amplification = amplif->Amplification;
    }
    if (amplification != item.Mix.Amplification) {
        item.Mix.Amplification = amplification;
        result.Level = true;
    }
    return result;
}

void WriteMixToTable(TDataSet& table, TMixParams& mix)
{
    table.Edit();
    if (mix.Length > 0)
        WriteTime(table, "FTime", mix.Length);
    mix.Start = std::max(mix.Start, 0.0f);
    mix.MixIn = std::max(mix.MixIn, 0.0f);
    mix.FadeIn = std::max(mix.FadeIn, 0.0f);
    mix.MixOut = std::max(mix.MixOut, 0.0f);
    mix.FadeOut = std::clamp(mix.FadeOut, 0.0f, mix.MixOut);
    WriteTime(table, "FStartTime", mix.Start);
    WriteTime(table, "FMixIn", mix.MixIn);
    WriteTime(table, "FFadeInLen", mix.FadeIn);
    WriteTime(table, "FMixOut", mix.MixOut);
    WriteTime(table, "FFadeOutLen", mix.FadeOut);
    if (table.FindField("FAbort")) {
        mix.Abort = std::max(mix.Abort, 0.0f);
        WriteTime(table, "FAbort", mix.Abort);
    }
    mix.StartVolume = std::clamp(mix.StartVolume, 0, 100);
    mix.EndVolume = std::clamp(mix.EndVolume, 0, 100);
    table.FieldByName("FStartVol").SetAsInteger(mix.StartVolume);
    table.FieldByName("FEndVol").SetAsInteger(mix.EndVolume);
    table.FieldByName("FNoAutoMix").SetAsBoolean(mix.NoAutoMix);
    if (TField* amplification = table.FindField("FHAmplif")) {
        try {
            amplification->SetAsInteger(FloatToHundredths(mix.Amplification));
        } catch (const std::exception&) {
            // Out of the 16-bit range of hundredths: the stored value stays.
        }
    }
    table.Post();
}

void WriteMixChangeToTable(TDataSet& table, const TMixParams& change)
{
    table.Edit();
    WriteTime(table, "FTime", change.Length);
    const std::pair<const char*, float> times[] = {{"FStartTime", change.Start},   {"FMixIn", change.MixIn},
                                                   {"FFadeInLen", change.FadeIn},  {"FFadeOutLen", change.FadeOut},
                                                   {"FMixOut", change.MixOut}};
    for (const auto& [column, value] : times)
        if (value != 0)
            WriteTime(table, column, value);
    if (change.Abort != 0 && table.FindField("FAbort"))
        WriteTime(table, "FAbort", change.Abort);
    if (change.StartVolume != 100)
        table.FieldByName("FStartVol").SetAsInteger(change.StartVolume);
    if (change.EndVolume != 100)
        table.FieldByName("FEndVol").SetAsInteger(change.EndVolume);
    table.Post();
}

// ---------------------------------------------------------------------------------------
// The window

namespace {

constexpr int MinLevel = -36;

QButtonGroup* RadioGroup(QGroupBox* box, std::initializer_list<const char*> captions)
{
    auto* group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    int id = 0;
    for (const char* caption : captions) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), box);
        button->setObjectName(QString("%1_%2").arg(box->objectName()).arg(id));
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    return group;
}

}  // namespace

TFGroupSetMix::TFGroupSetMix(QWidget* parent) : QDialog(parent)
{
    setObjectName("FGroupSetMix");
    setWindowTitle(QString::fromUtf8("Массовая настройка звучания"));

    auto* fades = new QGroupBox(QString::fromUtf8("Фейды"), this);
    fades->setObjectName("RGFades");
    RGFades = RadioGroup(fades, {"Не изменять", "Автоподбор", "Ручные настройки", "Сдвиг фейдов"});
    BtnFadesSettings = new QPushButton(QString::fromUtf8("Настройки..."), this);
    BtnFadesSettings->setObjectName("BtnFadesSettings");
    fades->layout()->addWidget(BtnFadesSettings);
    CBLength = new QCheckBox(QString::fromUtf8("Обновить продолжительность"), this);
    CBLength->setObjectName("CBLength");

    GBAutoMix = new QGroupBox(QString::fromUtf8("Автомикс"), this);
    GBAutoMix->setObjectName("GBAutoMix");
    RGAutoMix = RadioGroup(GBAutoMix, {"Не изменять", "Выключить", "Включить"});

    auto* level = new QGroupBox(QString::fromUtf8("Установить уровень звучания"), this);
    level->setObjectName("RGLevel");
    RGLevel = RadioGroup(level, {"Не изменять", "Установить вручную", "Рассчет по Peak level", "Рассчет по RMS"});
    BtnLevelHelp = new QPushButton("?", this);
    BtnLevelHelp->setObjectName("BtnLevelHelp");
    BtnLevelHelp->setFixedWidth(28);

    PLevel = new QWidget(this);
    PLevel->setObjectName("PLevel");
    SELevel = new QDoubleSpinBox(PLevel);
    SELevel->setObjectName("SELevel");
    SELevel->setDecimals(1);
    SELevel->setSingleStep(0.5);
    SELevel->setSuffix(QString::fromUtf8(" дБ"));
    PRmsBlock = new QWidget(PLevel);
    PRmsBlock->setObjectName("PRmsBlock");
    TBRmsBlock = new QSlider(Qt::Horizontal, PRmsBlock);
    TBRmsBlock->setObjectName("TBRmsBlock");
    TBRmsBlock->setRange(1, MaxRmsBlock / RmsBlockStep);
    TBRmsBlock->setToolTip(QString::fromUtf8("Размер блока звука для расчета звучания (мс)"));
    LRmsBlock = new QLabel(PRmsBlock);
    LRmsBlock->setObjectName("LRmsBlock");
    LRmsBlock->setMinimumWidth(60);
    auto* rmsRow = new QHBoxLayout(PRmsBlock);
    rmsRow->setContentsMargins(0, 0, 0, 0);
    rmsRow->addWidget(TBRmsBlock, 1);
    rmsRow->addWidget(LRmsBlock);
    auto* levelPanel = new QVBoxLayout(PLevel);
    levelPanel->setContentsMargins(0, 0, 0, 0);
    levelPanel->addWidget(SELevel);
    levelPanel->addWidget(PRmsBlock);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(PLevel, 1);
    levelRow->addWidget(BtnLevelHelp, 0, Qt::AlignTop);
    static_cast<QVBoxLayout*>(level->layout())->addLayout(levelRow);

    BtnRun = new QPushButton(QString::fromUtf8("Выполнить"), this);
    BtnRun->setObjectName("BtnRun");
    BtnClose = new QPushButton(QString::fromUtf8("Закрыть"), this);
    BtnClose->setObjectName("BtnClose");

    auto* left = new QVBoxLayout;
    left->addWidget(fades);
    left->addWidget(CBLength);
    left->addWidget(GBAutoMix);
    left->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(level, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnRun);
    buttons->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    if (Lang)
        Lang->Translate(*this);

    connect(RGFades, &QButtonGroup::idClicked, this, [this] { FadesModeClick(); });
    connect(BtnFadesSettings, &QPushButton::clicked, this, [this] { BtnFadesSettingsClick(); });
    connect(RGLevel, &QButtonGroup::idClicked, this, [this] { LevelModeClick(); });
    connect(SELevel, &QDoubleSpinBox::valueChanged, this, [this] { SELevelChange(); });
    connect(TBRmsBlock, &QSlider::valueChanged, this, [this] { TBRmsBlockChange(); });
    connect(BtnLevelHelp, &QPushButton::clicked, this, [this] { BtnLevelHelpClick(); });
    connect(BtnRun, &QPushButton::clicked, this, [this] { BtnRunClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TFGroupSetMix::~TFGroupSetMix() = default;

void TFGroupSetMix::LoadModes(int type)
{
    type_ = type;
    TMixShape shape;
    if (ShowAutoGleanTemplate(type, shape))
        GroupMixSettings.Shape = shape;
    ClearChangeBlock(GroupMixSettings.Change);
    levelsRead_ = LoadGroupLevelDefaults(type, GroupMixSettings);
}

void TFGroupSetMix::Run()
{
    const TGroupMixSettings& s = GroupMixSettings;
    filling_ = true;
    RGFades->button(s.FadesMode)->setChecked(true);
    CBLength->setCheckState(s.RemeasureLength ? Qt::Checked : Qt::Unchecked);
    RGAutoMix->button(s.AutoMixMode)->setChecked(true);
    RGLevel->button(s.LevelMode)->setChecked(true);
    TBRmsBlock->setValue(s.RmsBlock / RmsBlockStep);
    filling_ = false;
    ShowFadesMode();
    ShowLevelMode();
    TBRmsBlockChange();
}

// An automatic pick measures the length and sets the no-automix flag itself: the length box
// shows greyed (taken as set) and the auto-mix choice is not offered.
void TFGroupSetMix::ShowFadesMode()
{
    const int mode = RGFades->checkedId();
    const bool pick = mode == 1;
    BtnFadesSettings->setVisible(mode >= 1);
    if (pick) {
        CBLength->setCheckState(Qt::PartiallyChecked);
    } else if (CBLength->checkState() == Qt::PartiallyChecked) {
        CBLength->setCheckState(Qt::Unchecked);
    }
    CBLength->setEnabled(!pick);
    GBAutoMix->setEnabled(!pick);
    if (pick)
        RGAutoMix->button(1)->setChecked(true);
}

void TFGroupSetMix::OpenFadesEditor(bool fresh)
{
    TGroupMixSettings& s = GroupMixSettings;
    TMediaFileRec item;
    switch (RGFades->checkedId()) {
    case 1: {
        TMixShape shape = s.Shape;
        if (ShowAutoGleanTemplate(type_, shape))
            s.Shape = shape;
        break;
    }
    case 2:
        if (fresh)
            ClearChangeBlock(s.Change, true);
        item.Mix = s.Change;
        EditMixModal(item);
        // Cancelled too: what the editor shows is what the group gets.
        s.Change = item.Mix;
        break;
    case 3:
        if (fresh)
            s.Change = TMixParams{};
        item.Mix = s.Change;
        if (ShiftFadesModal(item, fresh))
            s.Change = item.Mix;
        break;
    default: break;
    }
}

void TFGroupSetMix::FadesModeClick()
{
    ShowFadesMode();
    OpenFadesEditor(true);
}

void TFGroupSetMix::BtnFadesSettingsClick()
{
    OpenFadesEditor(false);
}

void TFGroupSetMix::ShowLevelMode()
{
    const int mode = RGLevel->checkedId();
    PLevel->setVisible(mode >= 1);
    PRmsBlock->setVisible(mode == 3);
    const QSignalBlocker quiet(SELevel);
    if (mode == 3) {
        SELevel->setRange(MinLevel, -6);
        SELevel->setValue(GroupMixSettings.RmsTarget);
    } else {
        SELevel->setRange(MinLevel, 0);
        SELevel->setValue(GroupMixSettings.PeakTarget);
    }
}

void TFGroupSetMix::LevelModeClick()
{
    ShowLevelMode();
}

void TFGroupSetMix::SELevelChange()
{
    if (filling_)
        return;
    const auto value = static_cast<float>(SELevel->value());
    if (RGLevel->checkedId() == 3)
        GroupMixSettings.RmsTarget = value;
    else
        GroupMixSettings.PeakTarget = value;
}

void TFGroupSetMix::TBRmsBlockChange()
{
    const int milliseconds = TBRmsBlock->value() * RmsBlockStep;
    LRmsBlock->setText(QString::fromUtf8("%1 мс").arg(milliseconds));
    if (!filling_)
        GroupMixSettings.RmsBlock = milliseconds;
}

void TFGroupSetMix::BtnLevelHelpClick()
{
    DataBaseMessage("1. Не изменять: данные об уровне громкости элемента не меняются\r"
                    "2. Установить вручную: во все элементы вносятся одинаковый параметр усиления\r"
                    "3. Рассчет по Peak level: для каждого подбирается указанный максимальный уровень\r"
                    "4. Рассчет по RMS: для каждого подбирается уровень по RMS. Участвует размер блока",
                    mtInformation, mbOKOnly);
}

void TFGroupSetMix::ApplyForm()
{
    TGroupMixSettings& s = GroupMixSettings;
    s.FadesMode = static_cast<uint8_t>(RGFades->checkedId());
    s.RemeasureLength = CBLength->checkState() != Qt::Unchecked;
    s.AutoMixMode = static_cast<uint8_t>(RGAutoMix->checkedId());
    s.LevelMode = static_cast<uint8_t>(RGLevel->checkedId());
}

bool TFGroupSetMix::SaveModes()
{
    TLevelDefaultsSave saved;
    // The levels are measured by the choices named so.
    constexpr int peakChoice = 2, rmsChoice = 3;
    if (SaveAskingConflicts("уровней по умолчанию",
                            ShownFieldCaptions({{"FHPeakLevel", RGLevel->button(peakChoice)},
                                                {"FHRMSLevel", RGLevel->button(rmsChoice)}}),
                            [&](const TRowWrite& mode) {
                                saved = SaveGroupLevelDefaults(type_, levelsRead_, GroupMixSettings,
                                                               mode);
                                return saved.conflicts;
                            }))
        return true;
    levelsRead_ = saved.stored;
    SetGroupLevels(GroupMixSettings, saved.merged);
    ShowLevelMode();
    return false;
}

void TFGroupSetMix::BtnRunClick()
{
    ApplyForm();
    if (SaveModes())
        done(mrOk);
}

bool ShowGroupSetMix(int type)
{
    GroupMixSettings = TGroupMixSettings{};
    TFGroupSetMix form(QApplication::activeWindow());
    form.LoadModes(type);
    form.Run();
    return Dialogs().RunModal(form) == mrOk;
}

TGroupMixChange ApplyGroupMixToFile(TMediaFileRec& item)
{
    std::unique_ptr<TAutoAmplif> amplif;
    if (GroupMixSettings.MeasuresLevel())
        amplif = std::make_unique<TAutoAmplif>(ValidBitrate(OfficeSettings.Bitrate));
    return ApplyGroupMixSettings(item, amplif.get());
}
