#pragma once

// The pocket page of the library window: the pocket's elements in a grid with the values of
// the selected one, deleting, the copy mode, reordering by dragging, pre-listening, and
// dragging an element into the playlists, which take it through GetSelectFile. Rows of other
// lists dragged onto it come in through the list they were dragged from.

#include <functional>
#include <memory>

#include <QWidget>

#include "office/library/DragSource.h"
#include "office/library/PocketFile.h"

class QLabel;
class TAPHeadLabel;
class QToolButton;
class TStringGrid;
struct TRect;

// A list whose rows can be dragged onto the pocket registers, by its drag code, how it hands
// over its selected row: a copy goes into the pocket (AppendFile), and unless `copyOnly` or
// the list's own Ctrl press says otherwise the row leaves the list; false when nothing was
// selected. An empty function takes the registration back.
void SetPocketSource(int code, std::function<bool(bool copyOnly)> give);
// Whether the pocket takes a drag of the code: its own rows and the registered lists.
bool PocketAccepts(int code);
// A drop of the code on the item index (the pocket's count: below the last row): its own row
// moves there (the last place at most), a registered list hands over its row.
void PocketDrop(TPocket& pocket, int code, int index);

class TFrPocket : public QWidget {
    Q_OBJECT
public:
    explicit TFrPocket(QWidget* parent = nullptr);
    ~TFrPocket() override;

    TAPHeadLabel* HDCopy;
    TAPHeadLabel* HDDelete;
    QToolButton* SBDelete;
    QToolButton* SBCopy;
    TStringGrid* SGPocket;
    QLabel* LArt;
    QLabel* LTime;
    QLabel* LMoo;
    QLabel* LSty;
    QLabel* LIOu;
    QLabel* LPath;
    QLabel* LCat;
    QLabel* LLang;
    QLabel* LTemp;

    std::unique_ptr<TPocket> Pocket;
    // The grid's presses, drags and drops.
    TGridDrag Drag;

    // Once: reads the pocket file (a damaged one is reported) and shows the list.
    void Init();
    void Bye();
    void AppendFile(const TMediaFileRec& element);
    bool GetSelectFile(TMediaFileRec& element);
    void ShowPocketList();
    void SGPocketClick();
    void EchoFileParam();
    void ShowModeCopy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Player();
    void DrawCell(int col, int row, const TRect& rect, uint8_t state);
};

// The file path of a pocket element on disk: a song's library path, else below its kind's folder.
std::string PocketFullFileName(const TMediaFileRec& element);
