#pragma once

// "Экспорт в текстовый файл": the advertising placements of a date range written as text
// files, one a day, into a folder. Opened modally from the exchange window's "Текст".

#include <string>

#include <QDialog>

#include "office/archive/AdvTextExport.h"

class QDateEdit;
class QLineEdit;
class QPushButton;

class TFR_ExpTextForm : public QDialog {
    Q_OBJECT
public:
    explicit TFR_ExpTextForm(const std::string& folder, QWidget* parent = nullptr);

    QLineEdit* DEPath;
    QPushButton* SBBrowse;
    QDateEdit* DEStart;
    QDateEdit* DEEnd;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

    // Tests choose the stings themselves; the program picks them at random.
    TStingChooser Choose = RandomStingChooser();

    // Checks the range, loads the stings and placements and writes the days; true when every
    // day was written (any failure already told).
    bool ExecExport(TDateTime start, TDateTime end);
};

// Opens the dialog on the folder; its failures are told, never passed on.
void ShowAdvTextExport(const std::string& folder);
