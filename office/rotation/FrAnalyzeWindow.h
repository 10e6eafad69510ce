#pragma once

// "Анализ постановки файла": the candidates judged for one position of the generated day and
// the penalties of the selected one.

#include <QDialog>

#include "office/rotation/FrAnalyze.h"

class QLineEdit;
class QPushButton;
class TStringGrid;

class TFrAnalyze : public QDialog {
    Q_OBJECT
public:
    explicit TFrAnalyze(const TPlayListerData& data = PlayListerData, QWidget* parent = nullptr);

    bool LoadPosition(int hour, int position);
    void SGClick();
    bool FindInSG(int from);
    void SBTopClick();

    TStringGrid* SG = nullptr;
    TStringGrid* SGDetails = nullptr;
    QPushButton* SBTop = nullptr;
    QLineEdit* EFndName = nullptr;
    QLineEdit* EFndArt = nullptr;
    QPushButton* SBNext = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TAnalyzeView view_;
};

// Opens the window for a position of the day; nothing when the position has no record.
void ShowPlacementAnalysis(int hour, int position);
