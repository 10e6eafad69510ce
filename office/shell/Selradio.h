#pragma once

// Station choice: which station (its ini, and so its database and options) the office
// program works on. The product ini lists the stations in [RadioNames], one key per station
// whose value is the station ini's file name in the program folder.

#include <string>
#include <vector>

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QWidget;

// The station names in the order of [RadioNames], each up to 32 characters.
extern std::vector<std::string> StationList;
// Set when more than one station exists.
extern bool SeveralStations;

inline constexpr size_t StationNameChars = 32;

// Station names become ini keys and file names: a name that would leave the program folder,
// name a drive, break the ini syntax or repeat a station (ini keys ignore letter case) is
// refused. The name is taken trimmed and cut to 32 characters.
bool IsValidStationName(const std::string& name);

// Reads [RadioNames] into the station list; an empty list becomes the station "Zelmora"
// with "Zelmora" = "Zelmora.ini" written into the product ini.
void LoadStationList();
// "Радио N" with the smallest N from 1 not yet a station name.
std::string ProposeStationName();
// The edits of the list below check the product ini as it stands and write it as one step
// under its lock: a name another office took meanwhile is refused, and a station it renamed or
// deleted meanwhile is neither renamed nor deleted here; either is told and the list is read
// again.
// Appends the station and its [RadioNames] entry (name + ".ini"). False for a refused name
// (the refusal is shown).
bool AddStation(const std::string& name);
// Gives the station at the index a new key in [RadioNames]; its ini file keeps its name
// (its extension forced to ".ini"). False for a refused name, an out-of-range index or a
// station no longer listed.
bool RenameStation(int index, const std::string& newName);
// Removes the station's entry and its ini file in the program folder.
void DeleteStation(int index);

// Makes the station at the position current; a position past the end means the first.
void SelectStationByPosition(int position);

// Decides the current station: the only one, the one given by the command line's position
// (when any switch was given), or the user's choice in the station window. When there are
// several stations, the launcher's caption becomes "Office " + the station name. Returns
// the several-stations flag.
bool ChooseStation(bool show, QWidget* launcher = nullptr);

class TFrmSelrad : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelrad(QWidget* parent = nullptr);

    QListWidget* LBRadio;
    QToolButton* SBAdd;
    QToolButton* SBReName;
    QToolButton* SBDelete;
    QPushButton* BtnSave;

    void ShowRadioName();
    void LBRadioClick();
    void LBRadioDblClick();
    void BtnSaveClick();
    void SBAddClick();
    void SBReNameClick();
    void SBDeleteClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
};
