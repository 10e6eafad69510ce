#pragma once

// "Все ролики": every spot of every client, searchable by name and by client; the user picks
// one.

#include <string>
#include <vector>

#include <QDialog>

#include "office/advertising/AdvRollOps.h"

class QLineEdit;
class QPushButton;
class TStringGrid;

class TFormShowAll : public QDialog {
    Q_OBJECT
public:
    explicit TFormShowAll(const TAdvCatalogue& lists, QWidget* parent = nullptr);

    TStringGrid* SGRolls;
    QLineEdit* EFND;
    QLineEdit* EFnd1;
    QPushButton* SBSave;
    QPushButton* SBCancel;

    void Show_Rolls();
    void SBSaveClick();

    std::string ChosenRoll;
    std::string ChosenClient;

private:
    const TAdvCatalogue& lists_;
    std::vector<TAdvRollRec*> rolls_;
    TGridSortState sort_{0, 0};
};

// True when a spot was picked; the name and client are empty otherwise.
bool ShowAllRolls(const TAdvCatalogue& lists, std::string& roll, std::string& client);
