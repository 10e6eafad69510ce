#pragma once

// The pocket page of the library window: the pocket's elements in a grid with the values of
// the selected one, deleting, the copy mode, reordering by dragging, pre-listening, and
// dragging an element into the playlists, which take it through GetSelectFile.

#include <memory>

#include <QWidget>

#include "office/library/DragSource.h"
#include "office/library/PocketFile.h"

class QLabel;
class QTableWidget;
class QToolButton;

class TFrPocket : public QWidget {
    Q_OBJECT
public:
    explicit TFrPocket(QWidget* parent = nullptr);
    ~TFrPocket() override;

    QToolButton* SBDelete;
    QToolButton* SBCopy;
    QTableWidget* SGPocket;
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

    // Once: reads the pocket file (a damaged one is reported) and shows the list.
    void Init();
    void Bye();
    void AppendFile(const TMediaFileRec& element);
    bool GetSelectFile(TMediaFileRec& element);
    void ShowPocketList();
    void EchoFileParam();
    void ShowModeCopy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Player();
    TDragArm arm_;
};

// The file path of a pocket element on disk: a song's library path, else below its kind's folder.
std::string PocketFullFileName(const TMediaFileRec& element);
