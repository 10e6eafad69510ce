#pragma once

// The media table check: walks the element tables one row per timer tick, stores the new
// size and length of every file whose size changed, and lists files that are missing or
// unreadable, in a small non-modal window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "shared/media/MediaFileRec.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QTimer;
class TStringGrid;
class TTable;

inline constexpr int MediaCheckStepCount = 10;

// One checked table: its kind, the label shown while it is checked, and its file.
struct TMediaCheckStep {
    uint16_t Kind;
    const char* Label;
    std::string TablePath;
};
// The ten steps in checking order, their tables from the station's table paths.
std::vector<TMediaCheckStep> MediaCheckSteps();
// Whether a step runs under the access mode and the minilist-advertising mode.
bool MediaCheckStepRuns(int step, int accMode, bool modeAdsMiniList);
// The "Тип" caption of a kind.
std::string MediaKindName(uint16_t kind);

bool IsUpdateAutoRun();
void SetUpdateAutoRun(bool on);

// The check without its window: OneStep does one row (or opens or closes a table).
class TMediaTableCheck {
public:
    enum TState : uint8_t { msNoChange = 0, msChanged = 1, msInterruptedAfterChanges = 2, msFinished = 3 };
    struct TLine {
        std::string Path;
        uint16_t Kind = etMusic;
        std::string Status;
    };

    TMediaTableCheck();
    ~TMediaTableCheck();

    // Returns false once every step is done (the caller then finishes).
    bool OneStep();

    TState State = msNoChange;
    std::vector<TMediaCheckStep> Steps;
    int Step = 0;
    std::string StepLabel;  // the current table's label
    std::string FileLabel;  // "Файл: " and the current file
    int Gauge = 0;          // percentage of the current table
    std::vector<TLine> Lines;
    std::function<void(const TLine&)> OnLine;

private:
    void Out(const std::string& path, uint16_t kind, bool changed, const std::string& status);
    void CloseTable();
    std::unique_ptr<TTable> table_;
    int rows_ = 0;
};

class TFUpdateBases : public QWidget {
    Q_OBJECT
public:
    explicit TFUpdateBases(QWidget* parent = nullptr);
    ~TFUpdateBases() override;

    TStringGrid* SGMsg;
    QLabel* LabType;
    QLabel* LabPath;
    QProgressBar* Gaug;
    QCheckBox* CBAutoRun;
    QTimer* Timer1;
    TMediaTableCheck Check;

    void TimerTick();
    void Finish();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddLine(const TMediaTableCheck::TLine& line);
    uint64_t closeAt_ = 0;
    bool busy_ = false;
    int nextRow_ = 1;
};

// Creates the window and shows it, not modally; it frees itself when it closes.
TFUpdateBases* ShowMediaTableCheck();
// The launcher's button: the question "RunUpdate" first; Yes opens the check.
void AskAndShowMediaTableCheck();
