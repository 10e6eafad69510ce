#pragma once

// The small window of the special broadcast modes: the current mode since when and until
// when, and the next one; it can re-read the periods on request.

#include <QDialog>

class QLabel;
class QLineEdit;

class TF_Mourning : public QDialog {
    Q_OBJECT
public:
    explicit TF_Mourning(QWidget* parent = nullptr);

    QLineEdit* E_Current;
    QLineEdit* E_Start;
    QLineEdit* E_To;
    QLineEdit* E_NextStatus;
    QLineEdit* E_NextTo;
    QLabel* LabNextStatus;

    void ShowState();
    void UpdateClick();
};
