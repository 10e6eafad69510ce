#pragma once

// "Добавление роликов клиенту": the playable files under a folder of the advertising folder
// that no spot uses yet; the user pre-listens to them, names them, sets their properties and
// saves the selected ones as the client's spots.

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "office/advertising/AddRollOps.h"

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QWidget;
class TLedMetter;
class TStringGrid;
class TZMPlayer;

class TFAddRollsForm : public QDialog {
    Q_OBJECT
public:
    TFAddRollsForm(TAdvCatalogue& lists, TAdvClientRec& client, QWidget* parent = nullptr);
    ~TFAddRollsForm() override;

    QLineEdit* DEPath;
    QPushButton* SBPath;
    QPushButton* SBUpDown;
    QLineEdit* EFnd;
    TStringGrid* ListRoll;
    QPushButton* SBPlayStop;
    QSlider* PlayImg;
    TLedMetter* iLed;
    QPushButton* SBSetMix;
    QWidget* PanParms;
    QLineEdit* EName;
    QComboBox* CBType;
    QComboBox* CBMode;
    QComboBox* CBDictor;
    QComboBox* CBAuthor;
    QComboBox* CBProducer;
    QLabel* ETime;
    QDoubleSpinBox* ECalcTime;
    QPushButton* SBSetLen;
    QDateEdit* EDate;
    QListWidget* RxDeniedMode;
    QPushButton* SBSetDefault;
    QPushButton* BtnSave;
    QPushButton* BtnClose;

    // The candidates of the subfolder, each with the default denied set; false when there
    // are none and the subfolder is the advertising folder itself.
    bool AddFiles();
    // Takes a folder chosen on disk as the subfolder; false (with the message) when it lies
    // outside the advertising folder.
    bool ChooseFolder(const std::string& folder);
    void ShowList();
    void ListRollClick();
    void BtnSaveClick();
    void SBSetLenClick();
    void SBSetDefaultClick();
    void SBPlayClick();
    void SBStopClick();
    void SBSetMixClick();

    const std::string& Subfolder() const { return subfolder_; }
    std::vector<TRollCandidate>& Candidates() { return candidates_; }
    // The selected candidates, first to last selected row.
    std::vector<TRollCandidate*> Selected();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void EditSelected(const std::function<void(TRollCandidate&)>& change);
    void ViewCurrentStatus();
    void FillBoxes();

    TAdvCatalogue& lists_;
    TAdvClientRec& client_;
    std::string subfolder_ = "\\";
    std::vector<TRollCandidate> candidates_;
    int16_t defaultDenied_ = 0;
    TGridSortState sort_{0, 0};
    bool filling_ = false;
    bool playing_ = false;
    bool dragging_ = false;
    std::function<void(TZMPlayer&)> savedIdle_;
};

// Opens the dialog for the client; without new files (in the advertising folder itself) the
// message "Отсутствующих в базе роликов не найдено." instead. The caller sorts the spots.
void ShowAddRolls(TAdvCatalogue& lists, TAdvClientRec& client);
