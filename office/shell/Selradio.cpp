#include "office/shell/Selradio.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/shell/FDialog.h"
#include "office/shell/OfficeCommandLine.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"

std::vector<std::string> StationList;
bool SeveralStations = false;

namespace {

constexpr const char* DefaultStation = "Zelmora";

std::filesystem::path ProductIni()
{
    return ProductIniPath.empty() ? ProgramFolder() / "Zelmora.ini" : std::filesystem::path(ProductIniPath);
}

std::string HeldName(const std::string& name)
{
    return CharLeft(Trim(name), StationNameChars);
}

bool NameTaken(const std::string& name, int except)
{
    for (size_t i = 0; i < StationList.size(); ++i)
        if (static_cast<int>(i) != except && SameText(StationList[i], name))
            return true;
    return false;
}

bool ValidName(const std::string& name, int except)
{
    return IsValidStationName(name) && !NameTaken(HeldName(name), except);
}

void RefuseName(const std::string& name)
{
    DataBaseMessage("Недопустимое имя радиостанции: \"" + name + "\"", mtError, mbOKOnly);
}

// A station ini named in [RadioNames] that stays inside the program folder: a plain file
// name, not a path.
bool IsPlainFileName(const std::string& file)
{
    return !file.empty() && file.find_first_of("/\\:") == std::string::npos && file != "." && file != "..";
}

std::string StationIniFile(TIniFile& ini, const std::string& name)
{
    std::string file = ini.ReadString("RadioNames", name, name + ".ini");
    return file.empty() ? name + ".ini" : file;
}

// What an edit of the station list found in the product ini as it stands, under its lock:
// another office may have changed the list since this one read it.
enum class TListEdit { Done, Gone, Taken };

// Tells why the edit was not made and reads the list again, as the product ini holds it now.
void TellListChanged(TListEdit found, const std::string& name)
{
    if (found == TListEdit::Taken)
        RefuseName(name);
    else
        DataBaseMessage("Радиостанция \"" + name +
                            "\" переименована или удалена на другом рабочем месте. Список "
                            "радиостанций прочитан заново.",
                        mtWarning, mbOKOnly);
    LoadStationList();
}

} // namespace

bool IsValidStationName(const std::string& name)
{
    const std::string held = HeldName(name);
    if (held.empty() || held == "." || held == "..")
        return false;
    // Separators and drive letters would put the ini elsewhere; "=" ends an ini key, "[" or
    // ";" at its start make a section or a comment, enclosing quotes are dropped by the ini.
    if (held.find_first_of("/\\:=\"") != std::string::npos)
        return false;
    if (held.front() == '[' || held.front() == ';' || held.front() == '\'')
        return false;
    return std::none_of(held.begin(), held.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

void LoadStationList()
{
    auto names = std::make_unique<std::vector<std::string>>();
    ReadStationNames(names);
    StationList.clear();
    for (const std::string& name : *names)
        StationList.push_back(CharLeft(name, StationNameChars));
    if (StationList.empty()) {
        StationList.push_back(DefaultStation);
        TIniFile ini(ProductIni());
        ini.WriteString("RadioNames", DefaultStation, std::string(DefaultStation) + ".ini");
    }
}

std::string ProposeStationName()
{
    for (int n = 1;; ++n) {
        const std::string name = "Радио " + std::to_string(n);
        if (std::find(StationList.begin(), StationList.end(), name) == StationList.end())
            return name;
    }
}

bool AddStation(const std::string& name)
{
    if (!ValidName(name, -1)) {
        RefuseName(name);
        return false;
    }
    const std::string held = HeldName(name);
    TIniFile ini(ProductIni());
    TListEdit found = TListEdit::Done;
    // Checked and written as one step under the ini's lock: a station of that name another
    // office added meanwhile keeps its entry.
    ini.LockedUpdate([&] {
        if (ini.ValueExists("RadioNames", held))
            found = TListEdit::Taken;
        else
            ini.WriteString("RadioNames", held, held + ".ini");
    });
    if (found != TListEdit::Done) {
        TellListChanged(found, name);
        return false;
    }
    StationList.push_back(held);
    return true;
}

bool RenameStation(int index, const std::string& newName)
{
    if (index < 0 || index >= static_cast<int>(StationList.size()))
        return false;
    if (!ValidName(newName, index)) {
        RefuseName(newName);
        return false;
    }
    const std::string oldName = StationList[static_cast<size_t>(index)];
    const std::string held = HeldName(newName);
    TIniFile ini(ProductIni());
    TListEdit found = TListEdit::Done;
    // The entry is read and replaced as one step under the ini's lock: a station another office
    // renamed or deleted meanwhile does not come back, and one it added keeps its entry.
    ini.LockedUpdate([&] {
        if (!ini.ValueExists("RadioNames", oldName)) {
            found = TListEdit::Gone;
            return;
        }
        if (!SameText(held, oldName) && ini.ValueExists("RadioNames", held)) {
            found = TListEdit::Taken;
            return;
        }
        const std::string file =
            std::filesystem::path(StationIniFile(ini, oldName)).replace_extension(".ini").string();
        ini.DeleteKey("RadioNames", oldName);
        ini.WriteString("RadioNames", held, file);
    });
    if (found != TListEdit::Done) {
        TellListChanged(found, found == TListEdit::Gone ? oldName : newName);
        return false;
    }
    StationList[static_cast<size_t>(index)] = held;
    return true;
}

void DeleteStation(int index)
{
    if (index < 0 || index >= static_cast<int>(StationList.size()))
        return;
    const std::string name = StationList[static_cast<size_t>(index)];
    TIniFile ini(ProductIni());
    std::string file;
    // The entry is read and removed as one step under the ini's lock: the file of a station
    // another office renamed meanwhile, the same file under another name, is never deleted.
    ini.LockedUpdate([&] {
        if (!ini.ValueExists("RadioNames", name))
            return;
        file = StationIniFile(ini, name);
        ini.DeleteKey("RadioNames", name);
    });
    if (file.empty()) {
        TellListChanged(TListEdit::Gone, name);
        return;
    }
    // Only a station ini of the program folder goes: a value naming a path elsewhere is a
    // product ini edited by hand, and deleting outside files is not this window's business.
    if (IsPlainFileName(file)) {
        std::error_code error;
        std::filesystem::remove(ProgramFolder() / file, error);
    }
    StationList.erase(StationList.begin() + index);
}

void SelectStationByPosition(int position)
{
    if (StationList.empty())
        return;
    if (position < 0 || position >= static_cast<int>(StationList.size()))
        position = 0;
    SelectStation(StationList[static_cast<size_t>(position)]);
}

bool ChooseStation(bool show, QWidget* launcher)
{
    OpenStationIni();
    LoadStationList();
    if (StationList.size() > 1)
        show = true;
    else
        SelectStation(StationList.front());
    if (show) {
        if (CommandLineSwitches.AnySwitch) {
            SelectStationByPosition(CommandLineSwitches.StationPosition);
        } else {
            TFrmSelrad window;
            // The station selected in the list is the current one, however the window closed.
            Dialogs().RunModal(window);
        }
    }
    SeveralStations = false;
    if (StationList.size() > 1) {
        if (launcher)
            launcher->setWindowTitle(QString::fromStdString("Office " + ZMIni.StationName));
        SeveralStations = true;
    }
    if (launcher)
        ApplicationTitle = launcher->windowTitle().toStdString();
    CloseStationIni();
    return SeveralStations;
}

// ---------------------------------------------------------------------------------------

TFrmSelrad::TFrmSelrad(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmSelrad");
    setWindowTitle(QString::fromUtf8("Список радиостанций"));
    resize(254, 193);
    LBRadio = new QListWidget(this);
    LBRadio->setObjectName("LBRadio");
    SBAdd = new QToolButton(this);
    SBAdd->setObjectName("SBAdd");
    SBAdd->setText("+");
    SBAdd->setToolTip(QString::fromUtf8("Добавить радиостанцию"));
    SBReName = new QToolButton(this);
    SBReName->setObjectName("SBReName");
    SBReName->setText(QString::fromUtf8("✎"));
    SBReName->setToolTip(QString::fromUtf8("Переименовать"));
    SBDelete = new QToolButton(this);
    SBDelete->setObjectName("SBDelete");
    SBDelete->setText("-");
    SBDelete->setToolTip(QString::fromUtf8("Удалить настройки"));
    BtnSave = new QPushButton(QString::fromUtf8("Выбрать"), this);
    BtnSave->setObjectName("BtnSave");

    auto* bar = new QHBoxLayout;
    bar->addWidget(SBAdd);
    bar->addWidget(SBReName);
    bar->addWidget(SBDelete);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(LBRadio);
    layout->addWidget(BtnSave);

    connect(LBRadio, &QListWidget::itemClicked, this, [this] { LBRadioClick(); });
    connect(LBRadio, &QListWidget::currentRowChanged, this, [this] { LBRadioClick(); });
    connect(LBRadio, &QListWidget::itemDoubleClicked, this, [this] { LBRadioDblClick(); });
    connect(BtnSave, &QPushButton::clicked, this, &TFrmSelrad::BtnSaveClick);
    connect(SBAdd, &QToolButton::clicked, this, &TFrmSelrad::SBAddClick);
    connect(SBReName, &QToolButton::clicked, this, &TFrmSelrad::SBReNameClick);
    connect(SBDelete, &QToolButton::clicked, this, &TFrmSelrad::SBDeleteClick);
    FormCreate();
}

void TFrmSelrad::FormCreate()
{
    if (Lang)
        Lang->Translate(*this);
    ShowRadioName();
    if (LBRadio->currentRow() <= 0 && LBRadio->count() > 0)
        LBRadio->setCurrentRow(0);
    LBRadioClick();
}

void TFrmSelrad::ShowRadioName()
{
    const QSignalBlocker blocker(LBRadio);
    LBRadio->clear();
    for (const std::string& name : StationList) {
        LBRadio->addItem(QString::fromStdString(name));
        if (name == ZMIni.StationName)
            LBRadio->setCurrentRow(LBRadio->count() - 1);
    }
}

void TFrmSelrad::LBRadioClick()
{
    const int row = LBRadio->currentRow();
    if (row >= 0 && row < static_cast<int>(StationList.size()))
        SelectStation(StationList[static_cast<size_t>(row)]);
    SBDelete->setEnabled(StationList.size() > 1);
}

void TFrmSelrad::LBRadioDblClick()
{
    if (BtnSave->isEnabled())
        BtnSaveClick();
}

void TFrmSelrad::BtnSaveClick()
{
    done(mrOk);
}

void TFrmSelrad::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        BtnSaveClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmSelrad::SBAddClick()
{
    const std::string name = InputTextDialog(ProposeStationName(), "Укажите имя новой радиостанции", 0);
    if (Trim(name).empty())
        return;
    AddStation(name);
    ShowRadioName();
    LBRadioClick();
}

void TFrmSelrad::SBReNameClick()
{
    const int row = LBRadio->currentRow();
    if (row < 0 || row >= static_cast<int>(StationList.size()))
        return;
    const std::string oldName = StationList[static_cast<size_t>(row)];
    const std::string name = InputTextDialog(oldName, "Укажите новое имя радиостанции", 0);
    if (Trim(name).empty() || HeldName(name) == oldName)
        return;
    const bool current = ZMIni.StationName == oldName;
    if (!RenameStation(row, name)) {
        // The list as read again when another office changed it.
        ShowRadioName();
        LBRadioClick();
        return;
    }
    // The current station goes on under its new name (its ini file is the same).
    if (current)
        SelectStation(StationList[static_cast<size_t>(row)]);
    ShowRadioName();
}

void TFrmSelrad::SBDeleteClick()
{
    const int row = LBRadio->currentRow();
    if (row < 0 || row >= static_cast<int>(StationList.size()) || StationList.size() < 2)
        return;
    const std::string name = StationList[static_cast<size_t>(row)];
    const std::string question = "Вы действительно хотите удалить все настройки для " + name + " ?";
    if (DataBaseMessage(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    DeleteStation(row);
    ShowRadioName();
    if (LBRadio->currentRow() < 0 && LBRadio->count() > 0)
        LBRadio->setCurrentRow(0);
    LBRadioClick();
}
