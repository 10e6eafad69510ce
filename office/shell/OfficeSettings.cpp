/*
 * Loads, saves and edits the office's settings, which live in the station ini and in one global
 * record. ReadSettingsRecord fills a record from the ini; SettingKeys lists what a save stores,
 * and KeyText gives the stored text by which saving, conflict checks and merging compare values.
 * The settings window works on the global record and keeps two copies: opened_, put back when it
 * closes without a save, and shown_, the ini's record that edits are measured against. Its save
 * runs from StoreSettings through the folder checks to SaveSettings, which writes the changed keys
 * under the ini's lock.
 */
#include "office/shell/OfficeSettings.h"

TOfficeSettings OfficeSettings;

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>
#include <variant>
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
#include "platform/ui/ShownCaption.h"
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

// The items of the settings window's tag options: the stored numbers are their indexes.
const char* const AuthorItems[] = {"-Нет-", "Ориг. автор (TOPE)", "Поэт (TEXT)",
                                   "Ориг. поэт (TOLY)", "Слова (USLT)"};
const char* const SourceItems[] = {"-Нет-", "Диск (TPOS) ", "Права (TCOP)"};

// Each folder key with its member, in the order of the section.
struct FolderKey {
    const char* key;
    std::string TOfficeSettings::*member;
};
// Reading, saving and the settings window walk this table. FolderEdits pairs the window's edits
// with it by position, so a row added or moved here needs the same change there; a row without an
// edit would leave a null pointer that FillControls uses.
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
    // With an error code the check does not throw: a folder that cannot be queried, such as one on
    // a lost network drive, counts as missing.
    std::error_code error;
    return std::filesystem::is_directory(ResolveStoredPath(ExcludeBackslash(folder)), error);
}

// EditDays gets no default and stays empty, which StoreSettings accepts as "no such folder".
// Folder names may differ from their keys: TextMsg defaults to "Texts" and VoiceTracks to
// "VoiceTrack".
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
    // Goes by the bases folder of the global record, so the settings have to be loaded before this
    // is called.
    return ResolveStoredPath(IncludeBackslash(OfficeSettings.Bases) + "ZM.ini");
}

// The record as the ini holds it; folders the ini does not name keep the defaults.
TOfficeSettings ReadSettingsRecord(TIniFile& ini)
{
    TOfficeSettings s;
    SetDefaultFolders(s);
    // Each member's present value is passed as the default, so the default folders must be set
    // before this loop.
    for (const FolderKey& folder : FolderKeys)
        s.*folder.member = ExcludeBackslash(ini.ReadString("Settings", folder.key, s.*folder.member));
    s.ModeAdsMiniList = ini.ReadBool("Settings", "ModeAdsMiniList", false);
    s.ModeAdsText = ini.ReadBool("Settings", "ModeAdsText", false);

    s.AccRun = StoredPassword(ini, "AccRun");
    s.AccMode = ini.ReadInteger("Office", "AccMode", 0);
    s.Password = StoredPassword(ini, "Password");
    // Cut to 64 characters, as ECardOutChange cuts the chosen name.
    s.Device = CharLeft(ini.ReadString("Office", "Device", ""), 64);
    // Held to the two items of the window's RGOut group: 5 becomes 1 and -2 becomes 0. The tag
    // options are taken as they are; SettingsAsShown brings them into range.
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

// A key SaveSettings stores: its section and name, and the member of the record it holds.
struct TSettingKey {
    std::string Section;
    std::string Key;
    // KeyText has one overload for each of these types, so a member of a new type needs another
    // overload there before the code compiles.
    std::variant<std::string TOfficeSettings::*, bool TOfficeSettings::*, int TOfficeSettings::*>
        Member;
};

// Every key SaveSettings stores, in the order of the file.
const std::vector<TSettingKey>& SettingKeys()
{
    // Built at the first call and constant afterwards, so SaveSettings can hold pointers to its
    // entries. Write_Tag, MuffleLiner, MuffleVoice and DateUpdate are read from the ini but are
    // not listed here, so a save leaves their stored values alone.
    static const std::vector<TSettingKey> keys = [] {
        std::vector<TSettingKey> all;
        for (const FolderKey& folder : FolderKeys)
            all.push_back({"Settings", folder.key, folder.member});
        all.push_back({"Settings", "ModeAdsMiniList", &TOfficeSettings::ModeAdsMiniList});
        all.push_back({"Settings", "ModeAdsText", &TOfficeSettings::ModeAdsText});
        all.push_back({"Office", "AccRun", &TOfficeSettings::AccRun});
        all.push_back({"Office", "AccMode", &TOfficeSettings::AccMode});
        all.push_back({"Office", "Password", &TOfficeSettings::Password});
        all.push_back({"Office", "Device", &TOfficeSettings::Device});
        all.push_back({"Office", "OutputMode", &TOfficeSettings::OutputMode});
        all.push_back({"Office", "ReadTag_Lirycist", &TOfficeSettings::ReadTag_Lirycist});
        all.push_back({"Office", "ReadTag_Source1", &TOfficeSettings::ReadTag_Source1});
        all.push_back({"Office", "ReadTag_Source2", &TOfficeSettings::ReadTag_Source2});
        all.push_back({"Office", "QuickOpen", &TOfficeSettings::QuickOpen});
        all.push_back({"Office", "NoUpdate", &TOfficeSettings::NoUpdate});
        all.push_back({"Office", "Bitrate", &TOfficeSettings::Bitrate});
        all.push_back({"Office", "ExportBTN", &TOfficeSettings::ExportBTN});
        return all;
    }();
    return keys;
}

// The key's text as stored: folders without a trailing backslash, the sample rate validated.
std::string KeyText(const TSettingKey& key, const TOfficeSettings& s)
{
    struct TText {
        const TSettingKey& key;
        const TOfficeSettings& s;
        std::string operator()(std::string TOfficeSettings::*member) const
        {
            // String members of the "Settings" section are the folders; the section's two flags go
            // to the bool overload. Cutting the backslash here makes "D:\Music" and "D:\Music\"
            // compare as the same value.
            return key.Section == "Settings" ? ExcludeBackslash(s.*member) : s.*member;
        }
        std::string operator()(bool TOfficeSettings::*member) const
        {
            return s.*member ? "1" : "0";
        }
        std::string operator()(int TOfficeSettings::*member) const
        {
            // The member pointer tells the sample rate from the other numbers, so a rate outside
            // the list compares and is written as 44100.
            return std::to_string(member == &TOfficeSettings::Bitrate ? ValidBitrate(s.*member)
                                                                      : s.*member);
        }
    };
    return std::visit(TText{key, s}, key.Member);
}

void TakeKey(const TSettingKey& key, TOfficeSettings& into, const TOfficeSettings& from)
{
    // The generic lambda is compiled for each member type of the variant, so one call copies a
    // text, a flag or a number.
    std::visit([&](auto member) { into.*member = from.*member; }, key.Member);
}

}  // namespace

// Applied on reading, in KeyText and in StoreSettings, so a rate outside OfficeBitrates is neither
// loaded nor written by a save.
int ValidBitrate(int rate)
{
    return std::find(OfficeBitrates.begin(), OfficeBitrates.end(), rate) != OfficeBitrates.end()
               ? rate
               : 44100;
}

// Replaces the whole global record, then returns true when the ini already had its "Settings"
// section and both the bases and the report folders exist. False thus covers a first run as well
// as a missing folder, and the record is filled in either case. TablePaths is not in the ini and
// is reset by this call; StoreSettings builds the paths again right after it.
bool LoadSettings()
{
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    const bool existed = ini.SectionExists("Settings");
    OfficeSettings = ReadSettingsRecord(ini);
    CloseStationIni();

    const TOfficeSettings& s = OfficeSettings;
    const bool basesMissing = !FolderExists(s.Bases);
    const bool reportMissing = !FolderExists(s.Report);
    if (basesMissing || reportMissing) {
        // When both folders are missing, the message names the report folder.
        const std::string which = reportMissing ? "базами отчетов " + s.Report : "базами данных " + s.Bases;
        DataBaseMessage("Каталог с " + which + " не найден!\rБудет выполнен переход к настройкам", mtWarning, mbOKOnly);
        return false;
    }
    return existed;
}

// Reads the ini into a separate record and leaves the global one alone, so the caller can compare
// the two.
TOfficeSettings ReadStationSettings()
{
    OpenStationIni();
    TOfficeSettings s = ReadSettingsRecord(*ZMIni.StationIni);
    CloseStationIni();
    return s;
}

// Gives the tag options as the window can show them: an index outside its list becomes item 0, and
// the second source is 0 while the first is. With five author items a stored 7 becomes 0. Edits
// are compared with this form, so such a correction, made by filling the window, does not pass for
// a change by the user.
TOfficeSettings SettingsAsShown(TOfficeSettings s)
{
    const auto valid = [](int index, size_t items) {
        return index < 0 || index >= static_cast<int>(items) ? 0 : index;
    };
    s.ReadTag_Lirycist = valid(s.ReadTag_Lirycist, std::size(AuthorItems));
    s.ReadTag_Source1 = valid(s.ReadTag_Source1, std::size(SourceItems));
    // Uses the first source as already corrected above, so an invalid first source clears the
    // second as well.
    s.ReadTag_Source2 =
        s.ReadTag_Source1 > 0 ? valid(s.ReadTag_Source2, std::size(SourceItems)) : 0;
    return s;
}

// Writes the keys in which edited differs from what the window showed. Stored is true when they
// were written or when there was nothing to write. If another office changed one of the same keys
// meanwhile, nothing at all is written: Conflicts names the keys and Station carries the ini's
// present record for MergedSettings. A missing bases folder gives neither, after a message.
TSettingsSave SaveSettings(const TOfficeSettings& edited, const TOfficeSettings& shown)
{
    TSettingsSave result;
    if (!FolderExists(IncludeBackslash(edited.Bases))) {
        DataBaseMessage("Каталог с базами " + edited.Bases + " не существует", mtError, mbOKOnly);
        return result;
    }
    // Closes the station ini on each way out of the function: the early return, the normal end and
    // an exception.
    struct TIniClose {
        ~TIniClose() { CloseStationIni(); }
    } close;
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    const TOfficeSettings asShown = SettingsAsShown(shown);
    const auto changed = [&](const TSettingKey& key) {
        return KeyText(key, edited) != KeyText(key, asShown);
    };
    // A save that changed nothing writes nothing and takes no lock, as a reader.
    result.Stored = ini.SectionExists("Settings") &&
                    std::none_of(SettingKeys().begin(), SettingKeys().end(), changed);
    if (result.Stored)
        return result;
    // The check and the write are one step under the ini's lock: another office's save comes
    // before the check, and is seen, or after the write, never in between.
    ini.LockedUpdate([&] {
        // A first run writes the whole record: the section tells the next start it was set up.
        const bool whole = !ini.SectionExists("Settings");
        // Read again under the lock, since another office may have saved after the shown record
        // was read.
        const TOfficeSettings station = ReadSettingsRecord(ini);
        std::vector<const TSettingKey*> written;
        for (const TSettingKey& key : SettingKeys()) {
            const std::string mine = KeyText(key, edited);
            if (!whole && !changed(key))
                continue;
            const std::string now = KeyText(key, station);
            // A conflict needs three different texts. Shown D:\Music, edited E:\Music: an ini that
            // now holds F:\Music is a conflict, one that holds E:\Music is not, as both offices
            // chose the same. The comparison is with shown as it was read, not as corrected for
            // display; otherwise a corrected value would look like another office's change.
            if (!whole && now != KeyText(key, shown) && now != mine)
                result.Conflicts.push_back(key.Key);
            written.push_back(&key);
        }
        // Decided after the loop, so the user hears of all conflicting keys together and no key is
        // written before the last one is checked.
        if (!result.Conflicts.empty()) {
            result.Station = station;
            return;
        }
        for (const TSettingKey* key : written)
            ini.WriteString(key->Section, key->Key, KeyText(*key, edited));
    });
    result.Stored = result.Conflicts.empty();
    return result;
}

// Merges by key: a value the user left as shown takes the station's, a value the user changed
// stays. Shown 20, edited 20, station 30 gives 30; shown 20, edited 25, station 30 gives 25.
// Members outside SettingKeys, such as TablePaths, come from edited.
TOfficeSettings MergedSettings(const TOfficeSettings& edited, const TOfficeSettings& shown,
                               const TOfficeSettings& station)
{
    const TOfficeSettings asShown = SettingsAsShown(shown);
    TOfficeSettings merged = edited;
    for (const TSettingKey& key : SettingKeys())
        if (KeyText(key, edited) == KeyText(key, asShown))
            TakeKey(key, merged, station);
    return merged;
}

// Reading and writing cut the file name to the same 32 characters.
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

// Stored as a whole day number in the ZM.ini of the bases folder, not in the station ini.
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

// replaced is the stored text the caller found before, hash is what takes its place. The global
// record then receives what the ini holds: the new hash, or the other office's password when the
// stored text was no longer the one expected.
void ReplaceStoredPassword(bool startPassword, const std::string& replaced, const std::string& hash)
{
    struct TIniClose {
        ~TIniClose() { CloseStationIni(); }
    } close;
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    const char* key = startPassword ? "AccRun" : "Password";
    // Checked and written as one step under the ini's lock: a password another office set
    // after this one read the old one stays, never replaced by the old one's hash.
    std::string stored;
    ini.LockedUpdate([&] {
        stored = StoredPassword(ini, key);
        if (stored != replaced)
            return;
        ini.WriteString("Office", key, hash);
        stored = hash;
    });
    (startPassword ? OfficeSettings.AccRun : OfficeSettings.Password) = stored;
}

// ---------------------------------------------------------------------------------------
// The settings window

namespace {

// Limits what can be typed and also what the change handlers pass on for hashing.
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

// The function-local static is made at first use, so an editor can be registered even while other
// files' globals are being initialised.
std::function<void()>& DefaultMixEditor()
{
    static std::function<void()> editor;
    return editor;
}

// The window's folder edits, in the order of FolderKeys.
std::array<QLineEdit*, std::size(FolderKeys)> FolderEdits(const TSetForm& form)
{
    // The order is the link to the ini keys: the third edit, EMusic, is read and written as
    // FolderKeys[2], "Music". Swapping two edits here would swap their stored folders.
    return {form.EBase,   form.EEditDays, form.EMusic,      form.EJingle, form.EAds,    form.EDJEffect,
            form.ESample, form.EBeats,    form.ELiner,      form.EBlocks, form.EBackGround, form.EFree,
            form.EReport, form.ETextMsg,  form.EVoiceTrack, form.EShape};
}

} // namespace

// Has to run before a TSetForm is made: the constructor enables the SBSetDefFader button once, by
// whether an editor is set.
void SetDefaultMixEditor(std::function<void()> editor)
{
    DefaultMixEditor() = std::move(editor);
}

// Builds the controls, lets FormCreate fill and translate them, and connects the handlers last.
// The object names are set as the controls are made.
TSetForm::TSetForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SetForm");
    setWindowTitle(QString::fromUtf8("Установки"));

    // Holds the address of the form's pointer, so that one loop can create each edit and store it
    // in its member.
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
        // The names run from LabFolder1 to LabFolder16 in the order of the list, so a folder
        // inserted in the middle renames the labels after it.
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
    labPass->setBuddy(EditPass);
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
    labRun->setBuddy(EditPassRun);
    grid->addWidget(labRun, row, 0);
    grid->addWidget(EditPassRun, row, 1);
    grid->addWidget(LRetRun, row, 2);
    grid->addWidget(EditPassRun2, row++, 3);

    CBAccAdv = new TRadioGroup(options);
    CBAccAdv->setObjectName("CBAccAdv");
    // The position of an item is the number stored as AccMode, so new items belong at the end;
    // reordering would change the meaning of stored settings. The same holds for RGOut and
    // OutputMode.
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
    // The width follows the 24 characters set below and not the longest device name, so a long
    // name does not stretch the window.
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
    // row is now one past the last used row, and this empty row takes the spare height.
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

    // Runs before the connections, so the first filling reaches none of the handlers.
    FormCreate();

    connect(EditPass, &QLineEdit::textChanged, this, &TSetForm::EditPassChange);
    connect(EditPass2, &QLineEdit::textChanged, this, &TSetForm::EditPassChange);
    connect(EditPassRun, &QLineEdit::textChanged, this, &TSetForm::EditPassRunChange);
    connect(EditPassRun2, &QLineEdit::textChanged, this, &TSetForm::EditPassRunChange);
    connect(ECardOut, &QComboBox::currentIndexChanged, this, &TSetForm::ECardOutChange);
    // These handlers write straight to the global record, so a choice is in force before it is
    // saved, and done() takes it back if no save follows. The folder edits, CBQuickOpen and
    // CBBitrate have no handler; StoreSettings reads them.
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
    // Taken before ReadStation replaces the global record, so a cancel returns to the settings the
    // office was running with.
    opened_ = OfficeSettings;
    ReadStation();
    {
        const QSignalBlocker blocker(CBLanguage);
        CBLanguage->clear();
        if (Lang) {
            std::vector<std::string> names;
            Lang->GetLanguageNames(names);
            for (const std::string& name : names)
                CBLanguage->addItem(QString::fromStdString(name));
            // The prefix is cut off by its length, so the current language file's name has to
            // begin with it.
            const std::string current = std::filesystem::path(Lang->CurrentFile()).filename().string();
            const int index = current.empty() ? -1 : Lang->IndexOfLanguage(current.substr(Lang->Prefix().size()));
            CBLanguage->setCurrentIndex(index);
        }
        if (CBLanguage->currentIndex() < 0 && CBLanguage->count() > 0)
            CBLanguage->setCurrentIndex(0);
        // Remembers the item shown at opening. StoreSettings writes the language when the choice
        // differs from it, so the first item, shown for want of a known current language, is not
        // stored unasked.
        languageShown_ = CBLanguage->currentIndex();
    }
    if (Lang)
        Lang->Translate(*this);
    // Taken after the translation, which may change the title, and before ShowCaption adds the
    // station's name.
    baseCaption_ = windowTitle().toStdString();
    ShowCaption();
    FillControls();
}

// Makes the ini's present record both the base for later comparisons and the working record. The
// table paths are not in the ini, so they are carried over from the global record; a plain copy
// would lose them.
void TSetForm::ReadStation()
{
    shown_ = ReadStationSettings();
    TOfficeSettings station = shown_;
    station.TablePaths = OfficeSettings.TablePaths;
    OfficeSettings = station;
}

// Starts from the bare caption each time, so repeated calls do not pile up station names.
void TSetForm::ShowCaption()
{
    std::string caption = baseCaption_;
    if (!ZMIni.StationName.empty())
        caption += " " + ZMIni.StationName;
    setWindowTitle(QString::fromStdString(caption));
}

// Shows the global record in the controls. It runs when the window is made, after another station
// is chosen and after a save conflict, and what was typed but not yet in the record is lost.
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
    // An empty optional means "keep the stored password"; StoreSettings hashes the ones that hold
    // a value.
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
        // A stored device that is not connected now matches no item. Because the signals are
        // blocked, the setting still keeps its name until the user picks another device.
        if (name == Trim(s.Device))
            ECardOut->setCurrentIndex(i);
    }

    // s refers to the global record, so the indexes used below are the corrected ones and fit
    // their lists.
    OfficeSettings = SettingsAsShown(OfficeSettings);
    CBAuthorT->setCurrentIndex(s.ReadTag_Lirycist);
    CBSource1->setCurrentIndex(s.ReadTag_Source1);
    CBSource2->setCurrentIndex(s.ReadTag_Source2);
    // Called directly, as the blocked signal does not reach it; this sets whether CBSource2 is
    // enabled.
    CBSource1Change();

    CBBitrate->clear();
    for (int rate : OfficeBitrates) {
        CBBitrate->addItem(QString::number(rate));
        if (rate == s.Bitrate)
            CBBitrate->setCurrentIndex(CBBitrate->count() - 1);
    }
}

// Runs on a change in either edit of the pair. Equal texts become the new password and turn the
// label black, unequal ones turn it red. Clearing both edits after typing is also a match and sets
// an empty text, which is not the same as leaving them untouched.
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
    // No selection is stored as an empty name, which the device wait window shows as "any device".
    OfficeSettings.Device = ECardOut->currentIndex() < 0 ? std::string() : CharLeft(ECardOut->currentText().toStdString(), 64);
}

// The second source depends on the first: with the first at item 0 or unselected, the second is
// disabled and set to 0. SettingsAsShown applies the same rule, and the two must agree, or a
// window nobody edited would count as changed.
void TSetForm::CBSource1Change()
{
    OfficeSettings.ReadTag_Source1 = std::max(CBSource1->currentIndex(), 0);
    const bool frame = CBSource1->currentIndex() > 0;
    CBSource2->setEnabled(frame);
    if (!frame) {
        // The handler of CBSource2 is silenced here, so the setting is cleared by hand two lines
        // below.
        const QSignalBlocker blocker(CBSource2);
        CBSource2->setCurrentIndex(0);
        OfficeSettings.ReadTag_Source2 = 0;
    }
}

// Loads the chosen language and translates the window at once; the ini receives the choice in
// StoreSettings. The translation may replace the title, so the bare caption is taken again and the
// station's name added anew.
void TSetForm::CBLanguageChange()
{
    if (!Lang || CBLanguage->currentIndex() < 0)
        return;
    Lang->LoadByIndex(CBLanguage->currentIndex());
    Lang->Translate(*this);
    baseCaption_ = windowTitle().toStdString();
    ShowCaption();
}

// Switches the window to another station: its settings are loaded, then read again as the base for
// comparisons, and the controls are refilled. Unsaved edits for the former station are dropped.
void TSetForm::SBSelClick()
{
    ChooseStation(true, parentWidget());
    LoadSettings();
    // The new station's settings are what a cancel goes back to now.
    opened_ = OfficeSettings;
    ReadStation();
    ShowCaption();
    FillControls();
}

void TSetForm::SBSetDefFaderClick()
{
    const std::string& path = OfficeSettings.TablePaths[kDefaultFaderTable];
    std::error_code error;
    // The editor is opened when the fader table exists as a file; before the first save there may
    // be neither a path nor a file, and the user gets a message instead.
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

// Escape and the title bar's close button also end here, because QDialog routes them through
// reject() to this virtual method. So closing without a save puts the global record back on those
// ways too, not just after the cancel button.
void TSetForm::done(int result)
{
    if (!stored_)
        OfficeSettings = opened_;
    QDialog::done(result);
}

// Gives the words the user sees beside a setting, for the conflict message. A key that has no
// control is returned as it is.
std::string TSetForm::SettingCaption(const std::string& key) const
{
    const QWidget* control = nullptr;
    const auto folders = FolderEdits(*this);
    for (size_t i = 0; i < folders.size(); ++i)
        if (key == FolderKeys[i].key)
            control = folders[i];
    const std::pair<const char*, const QWidget*> others[] = {
        {"ModeAdsMiniList", CBAdsMini}, {"ModeAdsText", CBAdsText},
        {"AccRun", EditPassRun},        {"AccMode", CBAccAdv},
        {"Password", EditPass},         {"Device", ECardOut},
        {"OutputMode", RGOut},          {"ReadTag_Lirycist", CBAuthorT},
        {"ReadTag_Source1", CBSource1}, {"ReadTag_Source2", CBSource2},
        {"QuickOpen", CBQuickOpen},     {"NoUpdate", CBNewVersion},
        {"Bitrate", CBBitrate},         {"ExportBTN", CBExport},
    };
    for (const auto& [name, widget] : others)
        if (key == name)
            control = widget;
    if (!control)
        return key;
    // The three tag options share their group's title: told apart by their place in it.
    const QComboBox* tags[] = {CBAuthorT, CBSource1, CBSource2};
    // ReadTag_Source1, for instance, gets the group's title followed by ", 2-й список".
    for (size_t i = 0; i < std::size(tags); ++i)
        if (control == tags[i])
            return ShownCaption(*control) + ", " + std::to_string(i + 1) + "-й список";
    std::string caption = ShownCaption(*control);
    // A choice of items without a title is named by its items.
    if (const auto* group = qobject_cast<const TRadioGroup*>(control); group && caption.empty())
        for (int i = 0; i < group->ItemCount(); ++i)
            caption += (i ? " / " : "") + group->Item(i);
    return caption;
}

// Collects the controls into the global record, checks the folders, creates the tables for a new
// bases folder and then saves. False keeps BtnSaveClick from closing the dialog; the edits stay in
// the global record for another try, and done() still puts opened_ back if the user gives up.
bool TSetForm::StoreSettings()
{
    TOfficeSettings& s = OfficeSettings;
    const auto folders = FolderEdits(*this);
    for (size_t i = 0; i < folders.size(); ++i)
        s.*FolderKeys[i].member = ExcludeBackslash(folders[i]->text().toStdString());
    // The editing-days folder may be left blank (none): blanks alone count as empty.
    s.EditDays = ExcludeBackslash(Trim(EEditDays->text().toStdString()));
    // Taken before BuildTablePaths, since the code below must tell a folder that was already there
    // from one that has appeared since; the latter gets new tables.
    const bool basesExisted = FolderExists(s.Bases);

    s.QuickOpen = CBQuickOpen->isChecked();
    s.ExportBTN = CBExport->isChecked();
    s.Bitrate = CBBitrate->currentIndex() < 0 ? 44100 : ValidBitrate(CBBitrate->currentText().toInt());

    if (!BuildTablePaths())
        return false;
    if (!s.EditDays.empty() && !FolderExists(s.EditDays))
        return false;

    // The language another office chose meanwhile stays unless this window chose another.
    if (Lang && CBLanguage->currentIndex() >= 0 && CBLanguage->currentIndex() != languageShown_) {
        WriteLanguageSetting(Lang->FileNameByIndex(CBLanguage->currentIndex()));
        // Moves the base along, so that another try after a failed check below does not write the
        // same language again.
        languageShown_ = CBLanguage->currentIndex();
    }

    if (!basesExisted) {
        if (!FolderExists(s.Bases)) {
            DataBaseMessage("Базы данных не созданы!", mtError, mbOKOnly);
            return false;
        }
        TCreateDB creator;
        // creator lives on the stack, so Qt must not delete it when it closes.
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
    // The hash goes into the record like any other text, so SaveSettings sees it as a changed key
    // and checks it for conflicts too.
    if (newPassword_)
        s.Password = HashPassword(*newPassword_);
    if (newAccRun_)
        s.AccRun = HashPassword(*newAccRun_);
    const TSettingsSave saved = SaveSettings(s, shown_);
    if (!saved.Conflicts.empty()) {
        std::string names;
        for (const std::string& key : saved.Conflicts)
            names += (names.empty() ? "" : ", ") + SettingCaption(key);
        DataBaseMessage("Пока настройки были открыты, на другом рабочем месте изменены: " + names +
                            ".\rНастройки не записаны. Окно показывает настройки, как они записаны "
                            "сейчас, с вашими изменениями. Сохраните их ещё раз, чтобы записать "
                            "ваши значения вместо тех.",
                        mtWarning, mbOKOnly);
        // The order matters. The merge needs the old shown_, and shown_ must then become the
        // station's record. With shown D, edit E and station F, the merged value is E and the base
        // F; the next save finds F in the ini, sees no conflict and writes E. A newly typed
        // password survives the refill, as its hash is already in the record.
        OfficeSettings = MergedSettings(s, shown_, saved.Station);
        shown_ = saved.Station;
        FillControls();
        return false;
    }
    // Without conflicts this means a missing bases folder, which SaveSettings has already
    // reported.
    if (!saved.Stored)
        return false;
    // From here on done() leaves the global record alone, so the saved settings stay in force when
    // the window closes.
    stored_ = true;
    // Reads back what the ini now holds, including keys another office changed and this save left
    // alone. The reload resets the table paths, so they are built again before the tables are
    // checked.
    LoadSettings();
    BuildTablePaths();
    TDataBaseCheck check;
    check.VersionText = MainVersion.Text;
    check.Terminate = TerminateProgram;
    check.VerifyDataBases();
    return true;
}
