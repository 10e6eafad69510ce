#include "office/shell/OfficeSettings.h"

TOfficeSettings OfficeSettings;

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/shell/CreateDB.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/Selradio.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/ExtCtrls.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMPassword.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/DataBaseCheck.h"

namespace {

constexpr const char* Root = "C:\\Zelmora\\";
constexpr const char* DefaultLanguage = "Russian.lng";
constexpr size_t LanguageChars = 32;

// Each folder key with its member, in the order of the section.
struct FolderKey {
    const char* key;
    std::string TOfficeSettings::*member;
};
const FolderKey FolderKeys[] = {
    {"Bases", &TOfficeSettings::Bases},         {"EditDays", &TOfficeSettings::EditDays},
    {"Music", &TOfficeSettings::Music},         {"Jingles", &TOfficeSettings::Jingles},
    {"Advertisting", &TOfficeSettings::Advertisting}, {"Effect", &TOfficeSettings::Effect},
    {"Samples", &TOfficeSettings::Samples},     {"Beats", &TOfficeSettings::Beats},
    {"Liner", &TOfficeSettings::Liner},         {"Blocks", &TOfficeSettings::Blocks},
    {"PlayBack", &TOfficeSettings::PlayBack},   {"AdvEmpty", &TOfficeSettings::AdvEmpty},
    {"Report", &TOfficeSettings::Report},       {"TextMsg", &TOfficeSettings::TextMsg},
    {"VoiceTracks", &TOfficeSettings::VoiceTracks}, {"Shape", &TOfficeSettings::Shape},
};

bool FolderExists(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    return std::filesystem::is_directory(ResolveStoredPath(ExcludeBackslash(folder)), error);
}

void SetDefaultFolders(TOfficeSettings& s)
{
    const std::string root = Root;
    s.Bases = "C:\\Zelmora";
    s.Music = root + "Music";
    s.Jingles = root + "Jingles";
    s.Advertisting = root + "Advertising";
    s.Effect = root + "Effects";
    s.Samples = root + "Samples";
    s.Beats = root + "Beats";
    s.Liner = root + "Liners";
    s.Blocks = root + "Blocks";
    s.PlayBack = root + "PlayBack";
    s.AdvEmpty = root + "AdvEmpty";
    s.Report = root + "Report";
    s.TextMsg = root + "Texts";
    s.VoiceTracks = root + "VoiceTrack";
    s.Shape = ExcludeBackslash(ToStoredPath(ProgramFolder()));
}

// The stored password form read from the ini: "pbkdf2-..." hashes and the older
// scrambled hexadecimal texts are both kept as they are.
std::string StoredPassword(TIniFile& ini, const char* key)
{
    return Trim(ini.ReadString("Office", key, ""));
}

std::filesystem::path ZmIniPath()
{
    return ResolveStoredPath(IncludeBackslash(OfficeSettings.Bases) + "ZM.ini");
}

// The record as the ini holds it; folders the ini does not name keep the defaults.
TOfficeSettings ReadSettingsRecord(TIniFile& ini)
{
    TOfficeSettings s;
    SetDefaultFolders(s);
    for (const FolderKey& folder : FolderKeys)
        s.*folder.member = ExcludeBackslash(ini.ReadString("Settings", folder.key, s.*folder.member));
    s.ModeAdsMiniList = ini.ReadBool("Settings", "ModeAdsMiniList", false);
    s.ModeAdsText = ini.ReadBool("Settings", "ModeAdsText", false);

    s.AccRun = StoredPassword(ini, "AccRun");
    s.AccMode = ini.ReadInteger("Office", "AccMode", 0);
    s.Password = StoredPassword(ini, "Password");
    s.Device = CharLeft(ini.ReadString("Office", "Device", ""), 64);
    s.OutputMode = std::clamp(ini.ReadInteger("Office", "OutputMode", 0), 0, 1);
    s.ReadTag_Lirycist = ini.ReadInteger("Office", "ReadTag_Lirycist", 0);
    s.ReadTag_Source1 = ini.ReadInteger("Office", "ReadTag_Source1", 0);
    s.ReadTag_Source2 = ini.ReadInteger("Office", "ReadTag_Source2", 0);
    s.Write_Tag = ini.ReadBool("Office", "Write_Tag", false);
    s.QuickOpen = ini.ReadBool("Office", "QuickOpen", false);
    s.MuffleLiner = ini.ReadInteger("Office", "MuffleLiner", 20);
    s.MuffleVoice = ini.ReadInteger("Office", "MuffleVoice", 20);
    s.NoUpdate = ini.ReadBool("Office", "NoUpdate", false);
    s.DateUpdate = ini.ReadInteger("Office", "DateUpdate", 0);
    s.Bitrate = ValidBitrate(ini.ReadInteger("Office", "Bitrate", 44100));
    s.ExportBTN = ini.ReadBool("Office", "ExportBTN", false);
    return s;
}

// A key SaveSettings stores: section and name.
using TStoredKey = std::pair<std::string, std::string>;
// Every key SaveSettings stores, with its text as stored, in the order of the file.
std::vector<std::pair<TStoredKey, std::string>> StoredKeys(const TOfficeSettings& s)
{
    std::vector<std::pair<TStoredKey, std::string>> keys;
    const auto add = [&keys](const char* section, const char* key, std::string text) {
        keys.push_back({{section, key}, std::move(text)});
    };
    const auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
    for (const FolderKey& folder : FolderKeys)
        add("Settings", folder.key, ExcludeBackslash(s.*folder.member));
    add("Settings", "ModeAdsMiniList", flag(s.ModeAdsMiniList));
    add("Settings", "ModeAdsText", flag(s.ModeAdsText));
    add("Office", "AccRun", s.AccRun);
    add("Office", "AccMode", std::to_string(s.AccMode));
    add("Office", "Password", s.Password);
    add("Office", "Device", s.Device);
    add("Office", "OutputMode", std::to_string(s.OutputMode));
    add("Office", "ReadTag_Lirycist", std::to_string(s.ReadTag_Lirycist));
    add("Office", "ReadTag_Source1", std::to_string(s.ReadTag_Source1));
    add("Office", "ReadTag_Source2", std::to_string(s.ReadTag_Source2));
    add("Office", "QuickOpen", flag(s.QuickOpen));
    add("Office", "NoUpdate", flag(s.NoUpdate));
    add("Office", "Bitrate", std::to_string(ValidBitrate(s.Bitrate)));
    add("Office", "ExportBTN", flag(s.ExportBTN));
    return keys;
}

// The stored keys as this office last read or wrote them: a value in memory that differs was
// changed by this office.
std::map<TStoredKey, std::string> KeysRead;

void TakeKeysRead(const TOfficeSettings& s)
{
    KeysRead.clear();
    for (auto& [key, text] : StoredKeys(s))
        KeysRead[key] = std::move(text);
}

}  // namespace

int ValidBitrate(int rate)
{
    return std::find(OfficeBitrates.begin(), OfficeBitrates.end(), rate) != OfficeBitrates.end()
               ? rate
               : 44100;
}

bool LoadSettings()
{
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    const bool existed = ini.SectionExists("Settings");
    OfficeSettings = ReadSettingsRecord(ini);
    CloseStationIni();
    TakeKeysRead(OfficeSettings);

    const TOfficeSettings& s = OfficeSettings;
    const bool basesMissing = !FolderExists(s.Bases);
    const bool reportMissing = !FolderExists(s.Report);
    if (basesMissing || reportMissing) {
        const std::string which = reportMissing ? "базами отчетов " + s.Report : "базами данных " + s.Bases;
        DataBaseMessage("Каталог с " + which + " не найден!\rБудет выполнен переход к настройкам", mtWarning, mbOKOnly);
        return false;
    }
    return existed;
}

bool SaveSettings()
{
    const TOfficeSettings& s = OfficeSettings;
    if (!FolderExists(IncludeBackslash(s.Bases))) {
        DataBaseMessage("Каталог с базами " + s.Bases + " не существует", mtError, mbOKOnly);
        return false;
    }
    struct TIniClose {
        ~TIniClose() { CloseStationIni(); }
    } close;
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    // A first run writes the whole record: the section tells the next start it was set up.
    const bool whole = !ini.SectionExists("Settings");
    std::map<TStoredKey, std::string> station;
    for (auto& [key, text] : StoredKeys(ReadSettingsRecord(ini)))
        station[key] = std::move(text);
    const auto mine = StoredKeys(s);
    std::string conflicts;
    for (const auto& [key, text] : mine) {
        const std::string& read = KeysRead[key];
        if (!whole && text != read && station[key] != read && station[key] != text) {
            conflicts += (conflicts.empty() ? "" : ", ") + key.second;
            // Told once: the next save writes this office's value over it.
            KeysRead[key] = station[key];
        }
    }
    if (!conflicts.empty()) {
        DataBaseMessage(
            "Пока настройки были открыты, на другом рабочем месте изменены: " + conflicts +
                ".\rНастройки не записаны. Сохраните их ещё раз, чтобы записать ваши "
                "значения вместо тех.",
            mtWarning, mbOKOnly);
        return false;
    }
    ini.BeginUpdate();
    for (const auto& [key, text] : mine)
        if (whole || text != KeysRead[key])
            ini.WriteString(key.first, key.second, text);
    ini.EndUpdate();
    TakeKeysRead(s);
    return true;
}

std::string ReadLanguageSetting()
{
    OpenStationIni();
    std::string name = CharLeft(ZMIni.StationIni->ReadString("Language", "Language", DefaultLanguage), LanguageChars);
    CloseStationIni();
    return name;
}

void WriteLanguageSetting(const std::string& fileName)
{
    OpenStationIni();
    ZMIni.StationIni->WriteString("Language", "Language", CharLeft(fileName, LanguageChars));
    CloseStationIni();
}

void WriteLastArchiveDate()
{
    TIniFile ini(ZmIniPath());
    ini.WriteInteger("Setting", "LastBackupBases", static_cast<int>(Date()));
}

std::string ReadSettingsPassword()
{
    OpenStationIni();
    std::string password = StoredPassword(*ZMIni.StationIni, "Password");
    CloseStationIni();
    return password;
}

void ReplaceStoredPassword(bool startPassword, const std::string& hash)
{
    std::string& field = startPassword ? OfficeSettings.AccRun : OfficeSettings.Password;
    field = hash;
    OpenStationIni();
    ZMIni.StationIni->WriteString("Office", startPassword ? "AccRun" : "Password", hash);
    CloseStationIni();
}

// ---------------------------------------------------------------------------------------
// The settings window

namespace {

const char* const AuthorItems[] = {"-Нет-", "Ориг. автор (TOPE)", "Поэт (TEXT)", "Ориг. поэт (TOLY)", "Слова (USLT)"};
const char* const SourceItems[] = {"-Нет-", "Диск (TPOS) ", "Права (TCOP)"};
constexpr int PasswordChars = 16;
// Characters of a folder edit at the window's default size.
constexpr int FolderEditChars = 60;

QLineEdit* MakeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QLineEdit* MakePasswordEdit(QWidget* parent, const char* name)
{
    QLineEdit* edit = MakeEdit(parent, name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(PasswordChars);
    return edit;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    return box;
}

QComboBox* MakeCombo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

void SetLabelColor(QLabel& label, const QColor& color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

std::function<void()>& DefaultMixEditor()
{
    static std::function<void()> editor;
    return editor;
}

// The window's folder edits, in the order of FolderKeys.
std::array<QLineEdit*, std::size(FolderKeys)> FolderEdits(const TSetForm& form)
{
    return {form.EBase,   form.EEditDays, form.EMusic,      form.EJingle, form.EAds,    form.EDJEffect,
            form.ESample, form.EBeats,    form.ELiner,      form.EBlocks, form.EBackGround, form.EFree,
            form.EReport, form.ETextMsg,  form.EVoiceTrack, form.EShape};
}

// An index that the box does not have becomes 0.
int ValidItemIndex(int index, const QComboBox& box)
{
    return index < 0 || index >= box.count() ? 0 : index;
}

} // namespace

void SetDefaultMixEditor(std::function<void()> editor)
{
    DefaultMixEditor() = std::move(editor);
}

TSetForm::TSetForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SetForm");
    setWindowTitle(QString::fromUtf8("Установки"));

    struct FolderEdit {
        QLineEdit** edit;
        const char* name;
        const char* caption;
    };
    const FolderEdit folders[] = {
        {&EBase, "EBase", "Базы данных"},          {&EEditDays, "EEditDays", "Монтажные сутки"},
        {&EMusic, "EMusic", "Музыка"},              {&EJingle, "EJingle", "Джинглы"},
        {&EAds, "EAds", "Рекламные ролики"},        {&EDJEffect, "EDJEffect", "Эффекты DJ"},
        {&ESample, "ESample", "Образцы ретрансляции"}, {&EBeats, "EBeats", "Отбивки"},
        {&ELiner, "ELiner", "Лайнеры"},             {&EBlocks, "EBlocks", "Информационные блоки"},
        {&EBackGround, "EBackGround", "Подложки"},  {&EFree, "EFree", "Пустышки"},
        {&EReport, "EReport", "Отчеты"},            {&ETextMsg, "ETextMsg", "Текстовые объявления"},
        {&EVoiceTrack, "EVoiceTrack", "VoiceTrack"}, {&EShape, "EShape", "Шаблоны отчетов"},
    };
    auto* folderBox = new QGroupBox(this);
    auto* folderForm = new QFormLayout(folderBox);
    // The folder edits grow with the window and are wide enough at the default size for a
    // station's paths to be read whole.
    folderForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const int pathWidth = fontMetrics().averageCharWidth() * FolderEditChars;
    int labelNumber = 0;
    for (const FolderEdit& f : folders) {
        *f.edit = MakeEdit(folderBox, f.name);
        (*f.edit)->setMinimumWidth(pathWidth);
        auto* label = new QLabel(QString::fromUtf8(f.caption), folderBox);
        label->setObjectName(QString("LabFolder%1").arg(++labelNumber));
        label->setBuddy(*f.edit);
        folderForm->addRow(label, *f.edit);
    }

    auto* options = new QWidget(this);
    auto* grid = new QGridLayout(options);
    int row = 0;
    EditPass = MakePasswordEdit(options, "EditPass");
    EditPass2 = MakePasswordEdit(options, "EditPass2");
    LRetSett = new QLabel(QString::fromUtf8("Повтор"), options);
    LRetSett->setObjectName("LRetSett");
    auto* labPass = new QLabel(QString::fromUtf8("Пароль настроек"), options);
    labPass->setObjectName("LabPass");
    grid->addWidget(labPass, row, 0);
    grid->addWidget(EditPass, row, 1);
    grid->addWidget(LRetSett, row, 2);
    grid->addWidget(EditPass2, row++, 3);
    EditPassRun = MakePasswordEdit(options, "EditPassRun");
    EditPassRun2 = MakePasswordEdit(options, "EditPassRun2");
    // The two edits of a pair are alike in size.
    for (QLineEdit* edit : {EditPass, EditPass2, EditPassRun, EditPassRun2})
        edit->setMinimumWidth(fontMetrics().averageCharWidth() * PasswordChars);
    LRetRun = new QLabel(QString::fromUtf8("Повтор"), options);
    LRetRun->setObjectName("LRetRun");
    auto* labRun = new QLabel(QString::fromUtf8("Пароль запуска"), options);
    labRun->setObjectName("LabPassRun");
    grid->addWidget(labRun, row, 0);
    grid->addWidget(EditPassRun, row, 1);
    grid->addWidget(LRetRun, row, 2);
    grid->addWidget(EditPassRun2, row++, 3);

    CBAccAdv = new TRadioGroup(options);
    CBAccAdv->setObjectName("CBAccAdv");
    CBAccAdv->SetItems({"Полный доступ", "Доступ только к рекламе", "Доступ без рекламы"});
    RGOut = new TRadioGroup(options);
    RGOut->setObjectName("RGOut");
    RGOut->SetItems({"В файлы HTML", "В шаблоны Excel"});
    grid->addWidget(CBAccAdv, row, 0, 1, 2);
    grid->addWidget(RGOut, row++, 2, 1, 2);

    auto* tagGroup = new QGroupBox(QString::fromUtf8("Чтение из TAG-a данных "), options);
    tagGroup->setObjectName("RGReagTag");
    auto* tagLayout = new QVBoxLayout(tagGroup);
    CBAuthorT = MakeCombo(tagGroup, "CBAuthorT");
    CBSource1 = MakeCombo(tagGroup, "CBSource1");
    CBSource2 = MakeCombo(tagGroup, "CBSource2");
    for (const char* item : AuthorItems)
        CBAuthorT->addItem(QString::fromUtf8(item));
    for (const char* item : SourceItems) {
        CBSource1->addItem(QString::fromUtf8(item));
        CBSource2->addItem(QString::fromUtf8(item));
    }
    tagLayout->addWidget(CBAuthorT);
    tagLayout->addWidget(CBSource1);
    tagLayout->addWidget(CBSource2);
    grid->addWidget(tagGroup, row++, 0, 1, 4);

    ECardOut = MakeCombo(options, "ECardOut");
    CBBitrate = MakeCombo(options, "CBBitrate");
    CBLanguage = MakeCombo(options, "CBLanguage");
    ECardOut->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ECardOut->setMinimumContentsLength(24);
    const struct {
        QComboBox* box;
        const char* name;
        const char* caption;
    } labelled[] = {
        {ECardOut, "LabCardOut", "Устройство предпрослушивания"},
        {CBBitrate, "LabBitrate", "Частота дискретизации, Гц"},
        {CBLanguage, "LabLanguage", "Язык"},
    };
    for (const auto& l : labelled) {
        auto* label = new QLabel(QString::fromUtf8(l.caption), options);
        label->setObjectName(l.name);
        label->setBuddy(l.box);
        grid->addWidget(label, row, 0);
        grid->addWidget(l.box, row++, 1, 1, 3);
    }

    CBAdsMini = MakeCheck(options, "CBAdsMini", "Миниплейлисты относятся к рекламе");
    CBAdsText = MakeCheck(options, "CBAdsText", "Текстовые объявления относятся к рекламе");
    CBQuickOpen = MakeCheck(options, "CBQuickOpen", "Быстрое открытие файлов");
    CBNewVersion = MakeCheck(options, "CBNewVersion", "Не проверять новые версии");
    CBExport = MakeCheck(options, "CBExport", "Кнопка экспорта разметки файлов");
    for (QCheckBox* box : {CBAdsMini, CBAdsText, CBQuickOpen, CBNewVersion, CBExport})
        grid->addWidget(box, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    SBSel = new QToolButton(this);
    SBSel->setObjectName("SBSel");
    SBSel->setText(QString::fromUtf8("Выбор радиостанции"));
    SBSetDefFader = new QToolButton(this);
    SBSetDefFader->setObjectName("SBSetDefFader");
    SBSetDefFader->setText(QString::fromUtf8("Настроить фейды по умолчанию"));
    SBSetDefFader->setEnabled(static_cast<bool>(DefaultMixEditor()));
    BtnCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    BtnCancel->setObjectName("BtnCancel");
    BtnSave = new QPushButton(QString::fromUtf8("Сохранить настройки"), this);
    BtnSave->setObjectName("BtnSave");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SBSel);
    bottom->addWidget(SBSetDefFader);
    bottom->addStretch();
    bottom->addWidget(BtnCancel);
    bottom->addWidget(BtnSave);
    auto* columns = new QHBoxLayout;
    columns->addWidget(folderBox, 3);
    columns->addWidget(options, 2);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(bottom);

    FormCreate();

    connect(EditPass, &QLineEdit::textChanged, this, &TSetForm::EditPassChange);
    connect(EditPass2, &QLineEdit::textChanged, this, &TSetForm::EditPassChange);
    connect(EditPassRun, &QLineEdit::textChanged, this, &TSetForm::EditPassRunChange);
    connect(EditPassRun2, &QLineEdit::textChanged, this, &TSetForm::EditPassRunChange);
    connect(ECardOut, &QComboBox::currentIndexChanged, this, &TSetForm::ECardOutChange);
    connect(CBAccAdv, &TRadioGroup::ItemIndexChanged, this, [](int index) { OfficeSettings.AccMode = index; });
    connect(RGOut, &TRadioGroup::ItemIndexChanged, this, [](int index) { OfficeSettings.OutputMode = index; });
    connect(CBAuthorT, &QComboBox::currentIndexChanged, this, [](int index) { OfficeSettings.ReadTag_Lirycist = index; });
    connect(CBSource1, &QComboBox::currentIndexChanged, this, &TSetForm::CBSource1Change);
    connect(CBSource2, &QComboBox::currentIndexChanged, this, [](int index) { OfficeSettings.ReadTag_Source2 = index; });
    connect(CBAdsMini, &QCheckBox::toggled, this, [](bool on) { OfficeSettings.ModeAdsMiniList = on; });
    connect(CBAdsText, &QCheckBox::toggled, this, [](bool on) { OfficeSettings.ModeAdsText = on; });
    connect(CBNewVersion, &QCheckBox::toggled, this, [](bool on) { OfficeSettings.NoUpdate = on; });
    connect(CBExport, &QCheckBox::toggled, this, [](bool on) { OfficeSettings.ExportBTN = on; });
    connect(CBLanguage, &QComboBox::currentIndexChanged, this, &TSetForm::CBLanguageChange);
    connect(SBSel, &QToolButton::clicked, this, &TSetForm::SBSelClick);
    connect(SBSetDefFader, &QToolButton::clicked, this, &TSetForm::SBSetDefFaderClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TSetForm::BtnCancelClick);
    connect(BtnSave, &QPushButton::clicked, this, &TSetForm::BtnSaveClick);
}

TSetForm::~TSetForm() = default;

void TSetForm::FormCreate()
{
    opened_ = OfficeSettings;
    {
        const QSignalBlocker blocker(CBLanguage);
        CBLanguage->clear();
        if (Lang) {
            std::vector<std::string> names;
            Lang->GetLanguageNames(names);
            for (const std::string& name : names)
                CBLanguage->addItem(QString::fromStdString(name));
            const std::string current = std::filesystem::path(Lang->CurrentFile()).filename().string();
            const int index = current.empty() ? -1 : Lang->IndexOfLanguage(current.substr(Lang->Prefix().size()));
            CBLanguage->setCurrentIndex(index);
        }
        if (CBLanguage->currentIndex() < 0 && CBLanguage->count() > 0)
            CBLanguage->setCurrentIndex(0);
    }
    if (Lang)
        Lang->Translate(*this);
    baseCaption_ = windowTitle().toStdString();
    ShowCaption();
    FillControls();
}

void TSetForm::ShowCaption()
{
    std::string caption = baseCaption_;
    if (!ZMIni.StationName.empty())
        caption += " " + ZMIni.StationName;
    setWindowTitle(QString::fromStdString(caption));
}

void TSetForm::FillControls()
{
    const TOfficeSettings& s = OfficeSettings;
    const auto folders = FolderEdits(*this);
    for (size_t i = 0; i < folders.size(); ++i)
        folders[i]->setText(QString::fromStdString(ExcludeBackslash(s.*FolderKeys[i].member)));

    // Filling the controls is not an edit: the handlers stay quiet meanwhile.
    const QSignalBlocker b1(CBQuickOpen), b2(CBNewVersion), b3(CBAdsMini), b4(CBAdsText), b5(CBExport),
        b6(CBAccAdv), b7(RGOut), b8(EditPass), b9(EditPass2), b10(EditPassRun), b11(EditPassRun2), b12(ECardOut),
        b13(CBAuthorT), b14(CBSource1), b15(CBSource2), b16(CBBitrate);
    CBQuickOpen->setChecked(s.QuickOpen);
    CBNewVersion->setChecked(s.NoUpdate);
    CBAdsMini->setChecked(s.ModeAdsMiniList);
    CBAdsText->setChecked(s.ModeAdsText);
    CBExport->setChecked(s.ExportBTN);
    CBAccAdv->SetItemIndex(s.AccMode);
    RGOut->SetItemIndex(s.OutputMode);

    // The stored passwords are hashes and cannot be shown: the edits start empty and a
    // password changes only when both edits of a pair are typed alike.
    EditPass->clear();
    EditPass2->clear();
    EditPassRun->clear();
    EditPassRun2->clear();
    newPassword_.reset();
    newAccRun_.reset();
    SetLabelColor(*LRetSett, Qt::black);
    SetLabelColor(*LRetRun, Qt::black);

    TZMPlayer& player = CreateSharedPlayer();
    ECardOut->clear();
    ECardOut->setCurrentIndex(-1);
    for (int i = 0; i < player.DeviceCount(); ++i) {
        const std::string name = Trim(player.DeviceName(i));
        ECardOut->addItem(QString::fromStdString(name));
        if (name == Trim(s.Device))
            ECardOut->setCurrentIndex(i);
    }

    OfficeSettings.ReadTag_Lirycist = ValidItemIndex(s.ReadTag_Lirycist, *CBAuthorT);
    OfficeSettings.ReadTag_Source1 = ValidItemIndex(s.ReadTag_Source1, *CBSource1);
    OfficeSettings.ReadTag_Source2 = ValidItemIndex(s.ReadTag_Source2, *CBSource2);
    CBAuthorT->setCurrentIndex(s.ReadTag_Lirycist);
    CBSource1->setCurrentIndex(s.ReadTag_Source1);
    CBSource2->setCurrentIndex(s.ReadTag_Source2);
    CBSource1Change();

    CBBitrate->clear();
    for (int rate : OfficeBitrates) {
        CBBitrate->addItem(QString::number(rate));
        if (rate == s.Bitrate)
            CBBitrate->setCurrentIndex(CBBitrate->count() - 1);
    }
}

void TSetForm::EditPassChange()
{
    if (EditPass->text() != EditPass2->text()) {
        SetLabelColor(*LRetSett, Qt::red);
        return;
    }
    SetLabelColor(*LRetSett, Qt::black);
    newPassword_ = EditPass->text().left(PasswordChars).toStdString();
}

void TSetForm::EditPassRunChange()
{
    if (EditPassRun->text() != EditPassRun2->text()) {
        SetLabelColor(*LRetRun, Qt::red);
        return;
    }
    SetLabelColor(*LRetRun, Qt::black);
    newAccRun_ = EditPassRun->text().left(PasswordChars).toStdString();
}

void TSetForm::ECardOutChange()
{
    OfficeSettings.Device = ECardOut->currentIndex() < 0 ? std::string() : CharLeft(ECardOut->currentText().toStdString(), 64);
}

void TSetForm::CBSource1Change()
{
    OfficeSettings.ReadTag_Source1 = std::max(CBSource1->currentIndex(), 0);
    const bool frame = CBSource1->currentIndex() > 0;
    CBSource2->setEnabled(frame);
    if (!frame) {
        const QSignalBlocker blocker(CBSource2);
        CBSource2->setCurrentIndex(0);
        OfficeSettings.ReadTag_Source2 = 0;
    }
}

void TSetForm::CBLanguageChange()
{
    if (!Lang || CBLanguage->currentIndex() < 0)
        return;
    Lang->LoadByIndex(CBLanguage->currentIndex());
    Lang->Translate(*this);
    baseCaption_ = windowTitle().toStdString();
    ShowCaption();
}

void TSetForm::SBSelClick()
{
    ChooseStation(true, parentWidget());
    LoadSettings();
    // The new station's settings are what a cancel goes back to now.
    opened_ = OfficeSettings;
    ShowCaption();
    FillControls();
}

void TSetForm::SBSetDefFaderClick()
{
    const std::string& path = OfficeSettings.TablePaths[kDefaultFaderTable];
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(ResolveStoredPath(path), error)) {
        DataBaseMessage("Базы еще не созданы или настройки еще не сохранены", mtError, mbOKOnly);
        return;
    }
    if (DefaultMixEditor())
        DefaultMixEditor()();
}

void TSetForm::BtnCancelClick()
{
    done(mrCancel);
}

void TSetForm::BtnSaveClick()
{
    if (StoreSettings())
        done(mrOk);
}

void TSetForm::done(int result)
{
    if (!stored_)
        OfficeSettings = opened_;
    QDialog::done(result);
}

bool TSetForm::StoreSettings()
{
    TOfficeSettings& s = OfficeSettings;
    const auto folders = FolderEdits(*this);
    for (size_t i = 0; i < folders.size(); ++i)
        s.*FolderKeys[i].member = ExcludeBackslash(folders[i]->text().toStdString());
    // The editing-days folder may be left blank (none): blanks alone count as empty.
    s.EditDays = ExcludeBackslash(Trim(EEditDays->text().toStdString()));
    const bool basesExisted = FolderExists(s.Bases);

    s.QuickOpen = CBQuickOpen->isChecked();
    s.ExportBTN = CBExport->isChecked();
    s.Bitrate = CBBitrate->currentIndex() < 0 ? 44100 : ValidBitrate(CBBitrate->currentText().toInt());

    if (!BuildTablePaths())
        return false;
    if (!s.EditDays.empty() && !FolderExists(s.EditDays))
        return false;

    if (CBLanguage->currentIndex() >= 0 && Lang)
        WriteLanguageSetting(Lang->FileNameByIndex(CBLanguage->currentIndex()));
    else
        WriteLanguageSetting(ReadLanguageSetting());

    if (!basesExisted) {
        if (!FolderExists(s.Bases)) {
            DataBaseMessage("Базы данных не созданы!", mtError, mbOKOnly);
            return false;
        }
        TCreateDB creator;
        creator.setAttribute(Qt::WA_DeleteOnClose, false);
        SetTableFolders({s.Bases, s.Report});
        if (!creator.CreateBases(s.Bases))
            return false;
        creator.hide();
        hide();
        DataBaseMessage("Базы Zelmora созданы!\rСовет: НАЧНИТЕ РАБОТУ С СОСТАВЛЕНИЯ МУЗЫКАЛЬНЫХ ЧАСОВ!", mtInformation,
                        mbOKOnly);
    }

    if (!FolderExists(s.Report)) {
        DataBaseMessage("Папка отчетов не существует!", mtError, mbOKOnly);
        return false;
    }
    if (newPassword_)
        s.Password = HashPassword(*newPassword_);
    if (newAccRun_)
        s.AccRun = HashPassword(*newAccRun_);
    if (!SaveSettings())
        return false;
    stored_ = true;
    LoadSettings();
    BuildTablePaths();
    TDataBaseCheck check;
    check.VersionText = MainVersion.Text;
    check.Terminate = TerminateProgram;
    check.VerifyDataBases();
    return true;
}
