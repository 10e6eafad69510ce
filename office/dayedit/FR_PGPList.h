#pragma once

// "Импорт плейлиста из базы PowerGold": the outside scheduler's played days, hour by hour,
// and the import of the shown day into the working day. The reading, matching and writing
// live in PlaylistImport; the form shows and asks.

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

#include "office/dayedit/PlaylistImport.h"

class QLineEdit;
class QPushButton;
class TStringGrid;

class TFR_PGPListForm : public QDialog {
    Q_OBJECT
public:
    explicit TFR_PGPListForm(TDateTime target, QWidget* parent = nullptr);
    ~TFR_PGPListForm() override;

    QLineEdit* EPath = nullptr;
    QPushButton* SBSet = nullptr;
    TStringGrid* SGDate = nullptr;
    std::array<QPushButton*, 24> TabHour{};
    TStringGrid* SGPList = nullptr;
    QPushButton* SBRunImport = nullptr;

    // The folder of the field: both tables there, or the error box naming the missing one.
    bool CheckFolder();
    // "Установить": the folder is stored and its days listed.
    void SBSetClick();
    void SGDateClick();
    void TabHourChange(int hour);
    void SBRunImportClick();
    int ShownHour() const { return shownHour_; }

private:
    void CreateListMenu();
    void DrawCell(int col, int row, const struct TRect& rect, uint8_t state);

    TDateTime target_;
    std::unique_ptr<TImportBases> bases_;
    std::unique_ptr<TPGTypes> types_;
    TImportQuestions questions_;
    std::vector<TDateTime> dates_;
    TPGDay day_;
    int shownHour_ = 0;
};

// Shows the form for the target date; true when the import ran to its end.
bool ShowPowerGoldImport(TDateTime target);
