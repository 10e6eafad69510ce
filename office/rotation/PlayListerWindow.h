#pragma once

// The windows of the generator: the list of slots a generation left unfilled, and the list of
// songs that moved to another category when a day was accepted.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "office/rotation/PlayLister.h"
#include "office/rotation/PlayLister_Slipping.h"

class QPushButton;
class TStringGrid;
struct TSongCard;

// "Ошибки набора плейлиста на сутки": one row an unfilled slot.
class TFPlayListerWindow : public QDialog {
    Q_OBJECT
public:
    explicit TFPlayListerWindow(const std::vector<TUnfilledSlot>& unfilled, QWidget* parent = nullptr);
    TStringGrid* SGPList = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
};

// Generates the date into EditList (which the workbench emptied) and, when slots stayed
// unfilled, shows their list modally. True when every slot was filled.
bool MakeDayPlayList(const std::string& patternName, bool quickSelection, bool incompleteAnalysis, TDateTime date);

// Opens the song card editor on a card; true when the user saved. The library's editor
// (DefaultSlippingEditSongCard) unless replaced; emptied, the edit button stays disabled.
extern std::function<bool(TSongCard&)> SlippingEditSongCard;
bool DefaultSlippingEditSongCard(TSongCard& card);

// "Список песен изменяющих свои категории по правилам схождения".
class TFPlayLister_Slipping : public QDialog {
    Q_OBJECT
public:
    explicit TFPlayLister_Slipping(std::vector<TSlipInfoRec> moved, QWidget* parent = nullptr);
    TStringGrid* SGPList = nullptr;
    QPushButton* BtnCancel = nullptr;
    QPushButton* BtnEdit = nullptr;
    const std::vector<TSlipInfoRec>& Moved() const { return moved_; }

    void Full();
    void BtnEditClick();

protected:

private:
    std::vector<TSlipInfoRec> moved_;
};

// Shows the moved songs modally when there are any.
void ShowSlippingResult(const std::vector<TSlipInfoRec>& moved);
