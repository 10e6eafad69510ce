#include "studio/shell/F_Setting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "office/shell/FAccess.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMPassword.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/StudioPlayers.h"

namespace {

bool dialogOpen = false;
constexpr std::array<int, 6> Rates{32000, 44100, 48000, 64000, 88200, 96000};

struct FolderRow {
    std::string TStudioSettings::* field;
    const char* key;
    const char* caption;
};

// The order the folders are checked and created in when the dialog is saved.
const std::array<FolderRow, 14> FolderRows = {{
    {&TStudioSettings::Bases, "Bases", "баз данных"},
    {&TStudioSettings::Music, "Music", "музыкальных файлов"},
    {&TStudioSettings::Jingles, "Jingles", "джинглов"},
    {&TStudioSettings::Advertisting, "AdvRolls", "рекламных роликов"},
    {&TStudioSettings::Effect, "Effects", "эффектов DJ"},
    {&TStudioSettings::Report, "Reports", "отчетов о работе эфира"},
    {&TStudioSettings::Samples, "Samples", "ретрансляционных образцов"},
    {&TStudioSettings::Liner, "Liners", "лайнеров"},
    {&TStudioSettings::Beats, "Beats", "отбивок на начало и конец рекламы"},
    {&TStudioSettings::Blocks, "Blocks", "миниплейлистов"},
    {&TStudioSettings::AdvEmpty, "AdvFree", "пустышек к рекламным блокам"},
    {&TStudioSettings::PlayBack, "Undercoat", "подложек"},
    {&TStudioSettings::TextMsg, "Messages", "объявлений"},
    {&TStudioSettings::VoiceTracks, "Voices", "VoiceTrack-ов"},
}};

void ShowSettingMessage(const char* name, TMsgDlgType type, TMsgDlgButtons buttons, TFormatArgs args,
                        TModalResult* answer = nullptr)
{
    TModalResult result = mrNone;
    if (Lang) {
        TLanguageListVar texts;
        Lang->LoadSection("Settings", texts);
        result = Lang->MessageDlgFmt(name, type, buttons, texts.get(), args);
    }
    else {
        MessageDialogRequest request;
        request.type = type;
        request.buttons = buttons;
        request.text = name;
        result = Dialogs().MessageDialog(request);
    }
    if (answer)
        *answer = result;
}

QComboBox* DeviceList(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    TZMPlayer* air = StudioPlayers[AirPlayer].get();
    if (air) {
        air->RefreshDevices();
        for (int i = 0; i < air->DeviceCount(); ++i)
            box->addItem(QString::fromStdString(Trim(air->DeviceName(i))));
    }
    for (const char* test : {"null", "memory"})
        if (box->findText(test) < 0)
            box->addItem(test);
    return box;
}

QComboBox* RateList(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (int rate : Rates)
        box->addItem(QString::number(rate), rate);
    return box;
}

} // namespace

TSourceCheck CheckRelaySources(const std::array<TRelaySourceSettings, 4>& sources, int defaultSource, bool relayOn)
{
    if (!relayOn)
        return {};
    if (defaultSource < 1)
        return {"ErrDefaultSource", {}};
    if (defaultSource <= 4 && sources[static_cast<size_t>(defaultSource - 1)].SrcMode.empty())
        return {"NoDefaultSource", {}};
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            const auto& sa = sources[static_cast<size_t>(a)];
            const auto& sb = sources[static_cast<size_t>(b)];
            if (!sa.SrcMode.empty() && !sb.SrcMode.empty() && sa.SrcMode == sb.SrcMode && sa.PID == sb.PID)
                return {"EqualSources", {a + 1, b + 1}};
        }
    for (int s = 1; s <= 4; ++s) {
        const auto& source = sources[static_cast<size_t>(s - 1)];
        if (source.SrcMode.empty() || source.SilenceMode == 0)
            continue;
        if (source.SilenceMode == 2 && source.SilenceSrc + 1 == s)
            return {"SourceSelf", {s}};
        int current = s;
        for (int links = 1;; ++links) {
            const int target = sources[static_cast<size_t>(current - 1)].SilenceSrc + 1;
            if (target < 1 || target > 4)
                return {"SourceError", {target}};
            const auto& next = sources[static_cast<size_t>(target - 1)];
            if (next.SrcMode.empty())
                return {"SourceOff", {target, current}};
            if (next.SilenceMode != 1)
                break;
            if (links >= 5)
                return {"SourceCycled", {target}};
            current = target;
        }
    }
    return {};
}

TF_Setting::TF_Setting(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_Setting");
    setWindowTitle("Настройки Студии");
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    auto* folders = new QWidget;
    auto* folderForm = new QFormLayout(folders);
    for (const FolderRow& row : FolderRows) {
        auto* edit = new QLineEdit(folders);
        edit->setObjectName(QString("E") + row.key);
        FolderEdits.emplace_back(row.field, edit);
        folderForm->addRow(QString("Папка ") + row.caption, edit);
    }
    auto* emergency = new QLineEdit(folders);
    FolderEdits.emplace_back(&TStudioSettings::Emergency, emergency);
    folderForm->addRow("Папка роликов ЧП", emergency);
    auto* scroll = new QScrollArea;
    scroll->setWidget(folders);
    scroll->setWidgetResizable(true);
    Pages->addTab(scroll, "Папки");

    auto* sound = new QWidget;
    auto* soundForm = new QFormLayout(sound);
    CBAirCard = DeviceList(sound);
    CBAirRate = RateList(sound);
    CBUseListen = new QCheckBox("Отдельная карта прослушки", sound);
    CBListenCard = DeviceList(sound);
    CBListenRate = RateList(sound);
    TBBuffer = new QSlider(Qt::Horizontal, sound);
    TBBuffer->setRange(1, 12);
    LabBuffer = new QLabel(sound);
    soundForm->addRow("Эфирная звуковая карта", CBAirCard);
    soundForm->addRow("Частота", CBAirRate);
    soundForm->addRow(CBUseListen);
    soundForm->addRow("Звуковая карта прослушки", CBListenCard);
    soundForm->addRow("Частота прослушки", CBListenRate);
    soundForm->addRow(LabBuffer, TBBuffer);
    connect(TBBuffer, &QSlider::valueChanged, this, [this](int value) {
        LabBuffer->setText(QString::fromStdString(Format("Буфер плеера (%2.1f)", {value / 2.0})));
    });
    Pages->addTab(sound, "Звуковые карты");

    auto* admin = new QWidget;
    auto* adminForm = new QFormLayout(admin);
    EPassword = new QLineEdit(admin);
    EPassword->setObjectName("EPassword");
    EPassword->setEchoMode(QLineEdit::Password);
    EPassword->setMaxLength(16);
    EPassword->setPlaceholderText("не меняется, пока поле пусто");
    CBShowPassword = new QCheckBox("Показать пароль", admin);
    CBNoPassword = new QCheckBox("Без пароля", admin);
    CBLogFile = new QCheckBox("Записывать события в файл", admin);
    CBAutorun = new QCheckBox("Запускать программу вместе с Windows", admin);
    CBDisableHotKeys = new QCheckBox("Выключить менеджер горячих клавиш", admin);
    CBDisableEffectKeys = new QCheckBox("Выключить горячие клавиши эффектов", admin);
    SEDelaySelect = new QSpinBox(admin);
    SEDelaySelect->setRange(0, 30);
    adminForm->addRow("Пароль входа в настройки:", EPassword);
    adminForm->addRow(CBShowPassword);
    adminForm->addRow(CBNoPassword);
    adminForm->addRow(CBLogFile);
    adminForm->addRow(CBAutorun);
    adminForm->addRow(CBDisableHotKeys);
    adminForm->addRow(CBDisableEffectKeys);
    adminForm->addRow("Время задержки выбора станции (c)", SEDelaySelect);
    connect(CBShowPassword, &QCheckBox::toggled, this, [this](bool on) {
        EPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(CBAutorun, &QCheckBox::clicked, this, [this](bool on) {
        SetAutorun(on);
        CBAutorun->setChecked(IsAutorun());
    });
    Pages->addTab(admin, "Администрирование");

    auto* display = new QWidget;
    auto* displayLayout = new QVBoxLayout(display);
    auto* modes = new QGroupBox(" Вид Studio ", display);
    auto* modesLayout = new QVBoxLayout(modes);
    const char* modeNames[] = {"Обычный вид", "На весь экран", "Без иконок"};
    for (size_t i = 0; i < RBScreenMode.size(); ++i) {
        RBScreenMode[i] = new QRadioButton(modeNames[i], modes);
        modesLayout->addWidget(RBScreenMode[i]);
    }
    auto* themes = new QGroupBox(" Цветовая схема ", display);
    auto* themesLayout = new QHBoxLayout(themes);
    CBTheme = new QComboBox(themes);
    themesLayout->addWidget(CBTheme, 1);
    displayLayout->addWidget(modes);
    displayLayout->addWidget(themes);
    displayLayout->addStretch();
    Pages->addTab(display, "Отображение");

    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton("Сохранить настройки", QDialogButtonBox::AcceptRole);
    buttons->addButton("Закрыть", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(save, &QPushButton::clicked, this, &TF_Setting::SaveClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    dialogOpen = true;
}

TF_Setting::~TF_Setting()
{
    dialogOpen = false;
}

void TF_Setting::FullScreenParm()
{
    filling_ = true;
    const TStudioSettings& s = StudioSettings;
    for (auto& [field, edit] : FolderEdits)
        edit->setText(QString::fromStdString(s.*field));
    CBAirCard->setCurrentText(QString::fromStdString(s.Air_Device));
    CBListenCard->setCurrentText(QString::fromStdString(s.Listen_Device));
    CBUseListen->setChecked(s.Use_Listen);
    CBAirRate->setCurrentIndex(std::max(0, CBAirRate->findData(s.A_Bitrate)));
    CBListenRate->setCurrentIndex(std::max(0, CBListenRate->findData(s.L_Bitrate)));
    TBBuffer->setValue(s.Buffer);
    LabBuffer->setText(QString::fromStdString(Format("Буфер плеера (%2.1f)", {s.Buffer / 2.0})));
    // The stored password is never shown: the field is for a new one.
    EPassword->clear();
    CBNoPassword->setChecked(false);
    CBNoPassword->setEnabled(PasswordIsSet(s.Access));
    CBLogFile->setChecked(s.LogFile);
    CBAutorun->setChecked(IsAutorun());
    CBDisableHotKeys->setChecked(s.DisableHotKeys);
    CBDisableEffectKeys->setChecked(s.DisableEffectKeys);
    SEDelaySelect->setEnabled(s.DelaySelect >= 0);
    SEDelaySelect->setValue(s.DelaySelect >= 0 ? s.DelaySelect : 10);
    RBScreenMode[static_cast<size_t>(std::clamp(s.ScreenMode, 0, 2))]->setChecked(true);
    CBTheme->clear();
    for (const std::string& name : ListColorThemes())
        CBTheme->addItem(QString::fromStdString(name));
    CBTheme->setCurrentIndex(CBTheme->findText(QString::fromStdString(s.ColorTheme)));
    Pages->setCurrentIndex(0);
    filling_ = false;
}

bool TF_Setting::StoreScreenParm()
{
    TStudioSettings& s = StudioSettings;
    for (const FolderRow& row : FolderRows) {
        QLineEdit* edit = nullptr;
        for (auto& [field, folderEdit] : FolderEdits)
            if (field == row.field)
                edit = folderEdit;
        const std::string folder = ExcludeBackslash(Trim(edit->text().toStdString()));
        const std::string name = Lang ? Lang->GetConst(std::string("Folder.") + row.key, row.caption) : row.caption;
        if (!EnsureFolder(name, folder))
            return false;
        s.*row.field = folder;
    }
    s.Emergency = Trim(FolderEdits.back().second->text().toStdString());
    if (!s.Emergency.empty())
        EnsureFolder("Роликов ЧП", s.Emergency);

    const std::string air = Trim(CBAirCard->currentText().toStdString());
    if (air.empty()) {
        ShowSettingMessage("AirCard", mtError, mbOKOnly, {});
        return false;
    }
    s.Air_Device = air;
    s.Use_Listen = CBUseListen->isChecked();
    std::string listen = Trim(CBListenCard->currentText().toStdString());
    if (s.Use_Listen && listen.empty()) {
        TModalResult answer = mrNo;
        ShowSettingMessage("ListCard", mtConfirmation, mbYesNo, {}, &answer);
        if (answer != mrYes)
            return false;
        s.Use_Listen = false;
    }
    s.Listen_Device = s.Use_Listen ? listen : air;
    s.A_Bitrate = CBAirRate->currentData().toInt();
    s.L_Bitrate = CBListenRate->currentData().toInt();
    s.Buffer = static_cast<uint8_t>(TBBuffer->value());
    s.LogFile = CBLogFile->isChecked();
    s.DisableHotKeys = CBDisableHotKeys->isChecked();
    s.DisableEffectKeys = CBDisableEffectKeys->isChecked();
    for (size_t i = 0; i < RBScreenMode.size(); ++i)
        if (RBScreenMode[i]->isChecked())
            s.ScreenMode = static_cast<int32_t>(i);
    s.ColorTheme = CBTheme->currentIndex() < 0 ? "Default" : CBTheme->currentText().toStdString();
    if (CBNoPassword->isChecked())
        SetSettingsPassword("");
    else if (!EPassword->text().isEmpty())
        SetSettingsPassword(EPassword->text().toStdString());
    if (SEDelaySelect->isEnabled() && SEDelaySelect->value() != s.DelaySelect) {
        s.DelaySelect = static_cast<int16_t>(SEDelaySelect->value());
        SaveDelaySelect();
    }
    return true;
}

void TF_Setting::SaveClick()
{
    const TSourceCheck check = CheckRelaySources(StudioSettings.Sources, StudioSettings.DefaultSource + 1,
                                                 StudioSettings.Use_Retrans);
    if (!check.name.empty()) {
        if (check.args.size() == 2)
            ShowSettingMessage(check.name.c_str(), mtError, mbOKOnly, {check.args[0], check.args[1]});
        else if (check.args.size() == 1)
            ShowSettingMessage(check.name.c_str(), mtError, mbOKOnly, {check.args[0]});
        else
            ShowSettingMessage(check.name.c_str(), mtError, mbOKOnly, {});
        return;
    }
    if (!StoreScreenParm())
        return;
    try {
        SaveLanguageSetting();
        SaveStudioSettings();
    } catch (const std::exception& failure) {
        MessageDialogRequest request;
        request.type = mtError;
        request.text = failure.what();
        Dialogs().MessageDialog(request);
        return;
    }
    done(mrOk);
}

void ShowStudioSettings()
{
    Delay(100);
    if (PasswordIsSet(StudioSettings.Access)) {
        std::string replacement;
        if (!AskPassword(StudioSettings.Access, "изменений настроек", &replacement))
            return;
        if (!replacement.empty()) {
            StudioSettings.Access = replacement;
            SaveStudioSettings();
        }
    }
    ProcessMessages();
    TF_Setting dialog;
    dialog.FullScreenParm();
    Dialogs().RunModal(dialog);
}

bool SettingsDialogOpen()
{
    return dialogOpen;
}
