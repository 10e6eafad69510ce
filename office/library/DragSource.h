#pragma once

// The office's one drag protocol. Every list that can be dragged from puts the code of its
// kind of source into the drag's data under one MIME type; a drop target reads the code and
// then takes the elements from the source itself (the selection of that list), as the lists
// of this program share them. DragSourceKind holds the code while a drag of this program runs.

#include <QPoint>
#include <QtCore/qnamespace.h>

#include <functional>
#include <memory>

class QDragMoveEvent;
class QMimeData;
class QMouseEvent;
class QEvent;
class QWidget;
class TStringGrid;

inline constexpr char kDragSourceMimeType[] = "application/x-zm-drag-source";

// The codes of the drag sources.
inline constexpr int DragHourGrid = 1;       // the workbench's hour grid
inline constexpr int DragBrowserSongs = 2;   // songs of the music base
inline constexpr int DragJingles = 3;        // the jingles panel
inline constexpr int DragBeds = 5;           // the beds panel
inline constexpr int DragExplorerFiles = 9;  // a file of the folder explorer
inline constexpr int DragVoiceTracks = 17;   // the voice-track panel
inline constexpr int DragChartRows = 18;     // a row of the chart frame
inline constexpr int DragHourPresets = 22;   // a row of the hour presets
inline constexpr int DragPocket = 23;        // the pocket
inline constexpr int DragRemoteList = 24;    // the studio's live hour list (remote control)

// The code of the drag in progress: 0 none.
extern int DragSourceKind;

// The drag data of a source code.
std::unique_ptr<QMimeData> DragSourceData(int code);
// The source code the data carries; 0 when it is none of ours or not the drag this program
// runs (DragSourceKind).
int DragSourceOf(const QMimeData* data);
// Runs a drag of the source code from the widget (DragSourceKind set while it runs).
Qt::DropAction StartSourceDrag(QWidget* source, int code, Qt::DropActions actions);
// Answers a drag entering or moving over a drop target: its proposed action when accepted,
// else refused.
void AnswerDrag(QDragMoveEvent& drag, bool accepted);

// A drag begins once the pointer, with the left button held since the press, has left the
// platform's drag distance (QApplication::startDragDistance): a plain click stays a click.
class TDragArm {
public:
    void Arm(const QPoint& at);
    void Disarm() { armed_ = false; }
    bool Armed() const { return armed_; }
    // True when the move starts the drag (the arm is then released).
    bool Reached(const QMouseEvent& move);

private:
    QPoint at_;
    bool armed_ = false;
};

// Presses, drags and drops of a string grid whose rows 1 .. Count() stand for items 0 .. n-1:
// a press on such a row goes to Press (which selects it and tells whether a left press may
// begin a drag); such a press arms a drag of the grid's source code, remembering the item and
// whether Ctrl was held; drags of accepted sources land on an item index.
class TGridDrag {
public:
    TStringGrid* Grid = nullptr;
    int SourceCode = 0;
    std::function<int()> Count;
    std::function<bool(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)> Press;
    std::function<bool(int code)> Accepts;
    std::function<void(int code, int index)> Drop;
    bool MoveFlag = false;  // Ctrl held when the drag began: a drop elsewhere moves the item
    int DragStart = -1;

    // An event of the grid's viewport; true when it was used. (The application delivers drag
    // events only while a real drag runs, so tests hand them in here.)
    bool Event(QEvent* event);
    // The item a drop at the viewport position lands on (below the last row: the end of the
    // list), clamped to 0 .. count; -1 over the header or outside.
    int DropIndex(const QPoint& at) const;

private:
    TDragArm arm_;
};
