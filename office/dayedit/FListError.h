#pragma once

// "Ошибки существования файлов в плейлисте": the missing files of the working day.

#include <QDialog>

#include <vector>

#include "office/dayedit/Fr_PlistCheck.h"

class QPushButton;
class TStringGrid;

class TFR_ListError : public QDialog {
    Q_OBJECT
public:
    explicit TFR_ListError(QWidget* parent = nullptr);
    void AddListError(const TMissingFile& missing);
    TStringGrid* SGPList = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Lists the missing files in the window, modally.
void ShowListErrorForm(const std::vector<TMissingFile>& missing);
