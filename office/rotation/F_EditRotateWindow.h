#pragma once

// The rotation page of the library window: one category's songs in rotation order, reordered
// by dragging a row onto another, shuffled, their memory cleared or rebuilt from the history.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "office/rotation/F_EditRotate.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TStringGrid;

class TFr_EditRotate : public QWidget {
    Q_OBJECT
public:
    explicit TFr_EditRotate(QWidget* parent = nullptr);

    // Lists the categories again and shows the selected one (each time the page is shown).
    void Init();
    void ShowCategories();
    void ListRootClick();
    void ShowSong();
    // Drops the song of row `from` onto row `to` (grid rows, 1 = first song).
    void DropSong(int from, int to);
    void SBRebuildClick();
    void SBClearMemoryClick();
    void SBSetMemoryClick();
    void SrSongChange();

    // The random source of the shuffle.
    std::function<int(int)> Random;

    QListWidget* ListRoot = nullptr;
    QLabel* LabSlip = nullptr;
    QPushButton* SBRebuild = nullptr;
    QPushButton* SBClearMemory = nullptr;
    QPushButton* SBSetMemory = nullptr;
    QLineEdit* SrSong = nullptr;
    TStringGrid* ListSong = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string Selected() const;
    std::vector<TRotateCategory> categories_;
    std::vector<TRotateSongRec> songs_;
    std::string shown_;
    int dragRow_ = -1;
};

// "Расставить историю выхода песен в плейлистах".
class TF_SetMemorySong : public QDialog {
    Q_OBJECT
public:
    explicit TF_SetMemorySong(const std::string& category, QWidget* parent = nullptr);
    TSetMemoryOptions Options() const;

    QRadioButton* RGCategory[2] = {};
    QRadioButton* RGDate[3] = {};
    QRadioButton* RGExcluse[3] = {};
    QCheckBox* CBClearNotFound = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    std::string category_;
};

void ShowSetMemorySong(const std::string& category);
