#pragma once

// "Расчет ротации песен без учета защит": the rotation estimate of a day template.

#include <QDialog>

#include <string>

class QPushButton;
class TStringGrid;

class TFCalcPatternForm : public QDialog {
    Q_OBJECT
public:
    explicit TFCalcPatternForm(QWidget* parent = nullptr);
    void Run(const std::string& templateName);

    TStringGrid* SGRes = nullptr;
    QPushButton* SBClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

void ShowRotationEstimate(const std::string& templateName);
