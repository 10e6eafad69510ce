#pragma once

// The windows of the element group bases: the information rolls ("База инфороликов
// (программ)"), opened from the minilist content editor, and the stings, fill-ups and fillers
// of the advertising blocks on four tabs ("Отбивки и добивки рекламных блоков"). Both show
// the groups with their counts, the current group's elements and every playable file of the
// base folder with its group.

#include <QDialog>

#include <string>
#include <vector>

#include "office/minilists/GroupBases.h"

class QLineEdit;
class QPushButton;
class QTabBar;
class TStringGrid;

class TFr_InfoBeats : public QDialog {
    Q_OBJECT
public:
    // One base, or the sting bases on tabs when `stings`.
    explicit TFr_InfoBeats(bool stings, QWidget* parent = nullptr);

    void PC1Change();
    // The information-roll base scans its folder under the progress window.
    void FilesLoad();
    void ViewCategory();
    void SGCategoryClick();
    void ShowElements();
    void ShowFiles();
    void ListRollClick();
    void ListBeatsClick();
    void SBAddClick();
    void SBAddGroupClick();
    void SBDelClick();
    void SBDelGroupClick();
    void SBEditClick();
    void SBExportClick();
    void SBUpDownClick();
    // The folder chosen on disk becomes the subfolder when it lies in the base folder.
    void ChooseFolder(const std::string& chosen);
    void PlayFile(int row);
    void PlayElement(int row);

    TGroupBase Base;
    std::vector<TBaseElement> Elements;
    QTabBar* PC1 = nullptr;
    TStringGrid *SGCategory = nullptr, *ListBeats = nullptr, *ListRoll = nullptr;
    QLineEdit *E_FndCat = nullptr, *E_FndBeat = nullptr, *E_FndRoll = nullptr, *DEPath = nullptr;
    QPushButton *SBAdd = nullptr, *SBAddGroup = nullptr, *SBDel = nullptr, *SBDelGroup = nullptr,
                *SBEdit = nullptr, *SBExport = nullptr, *SBUpDown = nullptr, *SBPath = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Stings() const { return PC1 != nullptr; }
    std::vector<std::string> SelectedNames() const;
    std::vector<std::string> SelectedFiles() const;
    void AddSelectedFiles();
    void EditElement(const std::string& name);
    void SortBy(TStringGrid& grid, int column);
    // The name columns fill their grids; the file list by its view mode.
    void LayoutColumns();
    int beatSort_ = 0, fileSort_ = 0;
    bool beatDescending_ = false, fileDescending_ = false;
    bool wide_ = true;
};

// "База" of the content editor: the information-roll base, modal.
void ShowInfoRollBase();
// The stings, fill-ups and fillers of the advertising blocks, modal.
void ShowBeatBases();
