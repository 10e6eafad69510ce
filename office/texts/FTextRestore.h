#pragma once

// "Восстановление удаленных объявлений": the texts the schedule's cleaning set aside as
// ".bak" files, previewed and given back their extension. Modal.

#include <filesystem>
#include <string>

#include <QDialog>

#include "office/texts/TextOpen.h"

class QPushButton;
class QTableWidget;
class QTextEdit;

class TFrTextRestore : public QDialog {
    Q_OBJECT
public:
    explicit TFrTextRestore(QWidget* parent = nullptr);

    QTableWidget* SGTexts;
    QTextEdit* MemoTXT;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

    void ShowFiles();
    void Preview(int row);
    void RestoreFile();

private:
    void ClearPreview();
    void ShowPreview(TOpenedText text);

    std::string chosen_;
    bool previewRich_ = false;
    TTextOpening* preview_;
};

// Shows the window modally over the texts folder.
void ShowTextRestore();
