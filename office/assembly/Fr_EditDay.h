#pragma once

// The assembly day frame, the workbench's page "Сутки": the page of day files (open, create,
// delete) and the hour editor of the open day. Every edit writes the day file at once; a watch
// on the folder and the file's stamp make the editor read the file again, so it always shows
// what the file holds.

#include <QWidget>

#include <memory>
#include <vector>

#include "office/assembly/EditDayFiles.h"
#include "office/assembly/EditDayRows.h"
#include "office/library/DragSource.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileSystemWatcher;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolBar;

class TF_EditDay : public QWidget {
    Q_OBJECT
public:
    explicit TF_EditDay(QWidget* parent = nullptr);
    ~TF_EditDay() override;

    // While the page is shown: the folder watched and the timer running.
    void Run();
    void Stop();
    // One tick of the timer: a new day or a changed folder brings the lists and the open day
    // up to date with the disk.
    void TimerTimer();

    // The page of day files.
    void ShowFiles();
    void OpenSelected(bool toEditor);
    void CreateDay();
    void DeleteOldDays();
    // Runs the import of the parts into the open day after checking the choices.
    bool RunImport(int parts);
    // Refills the template and playlist choices for the creation date.
    void ShowImportChoices();
    // The hour editor.
    void ViewHour();
    void SetViewMode(int mode);
    void DeleteSelected();
    void CloseDay();
    void NeedUpdate();
    // A drop of the source code on a grid row (the grid's own rows: from the row of the last
    // press). Whatever it added is written to the day file at once.
    void GridDrop(int code, int row);

    QTabWidget* PCEditDay = nullptr;
    QLabel* PDayName = nullptr;
    QListWidget* LBExists = nullptr;
    QPushButton* SBOpen = nullptr;
    QPushButton* SBToEditor = nullptr;
    QDateEdit* DECDate = nullptr;
    QPushButton* SBCreate = nullptr;
    QDateEdit* DEDD = nullptr;
    QPushButton* SBDelete = nullptr;
    // What the import takes.
    QComboBox* CBShapeMode = nullptr;
    QComboBox* CBPattern = nullptr;
    QComboBox* CBILMode = nullptr;
    QComboBox* LBLists = nullptr;
    std::vector<QCheckBox*> LBSkip;
    QPushButton* SBImport = nullptr;
    std::vector<QPushButton*> TabHour;
    QToolBar* ToolB = nullptr;
    QAction* TB_SetView = nullptr;
    QAction* TB_Delete = nullptr;
    QAction* TB_Close = nullptr;
    QTableWidget* SGPList = nullptr;
    int ShownHour = 0;
    int ViewMode = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Presses, drags and drops on the grid; true when the event was used.
    bool GridDragEvent(QEvent* event);
    bool EditDayTakes(int code) const;
    void BuildFilesPage();
    // The grid's column widths for the view and the grid's present width.
    void LayoutColumns();
    void BuildEditorPage();
    void ShowDayName();
    void PaintHourTabs();
    void OpenDay(int32_t date);
    void WriteDay();
    double NowInDay() const;

    std::vector<TEditDayFileEntry> files_;
    std::vector<int32_t> sourceDates_;
    std::vector<TEditDayRow> rows_;
    std::unique_ptr<QFileSystemWatcher> watch_;
    QTimer* timer_ = nullptr;
    bool changed_ = false;
    int32_t today_ = 0;
    TDragArm arm_;
    int dragStart_ = -1;
    bool dragCopy_ = false;
};

// Adds the page "Сутки" to the workbench when the folder of assembly days is set and exists;
// returns the workbench.
class TPListFrame;
TPListFrame* AddAssemblyDayPage(TPListFrame* workbench);
