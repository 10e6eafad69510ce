#include "office/library/DragSource.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

int DragSourceKind = 0;

std::unique_ptr<QMimeData> DragSourceData(int code)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(kDragSourceMimeType, QByteArray::number(code));
    return data;
}

int DragSourceOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(kDragSourceMimeType))
        return 0;
    bool ok = false;
    const int code = data->data(kDragSourceMimeType).trimmed().toInt(&ok);
    return ok && code > 0 ? code : 0;
}

Qt::DropAction StartSourceDrag(QWidget* source, int code, Qt::DropActions actions)
{
    auto* drag = new QDrag(source);
    drag->setMimeData(DragSourceData(code).release());
    DragSourceKind = code;
    const Qt::DropAction done = drag->exec(actions);
    DragSourceKind = 0;
    return done;
}

void TDragArm::Arm(const QPoint& at)
{
    at_ = at;
    armed_ = true;
}

bool TDragArm::Reached(const QMouseEvent& move)
{
    if (!armed_ || !(move.buttons() & Qt::LeftButton) ||
        (move.position().toPoint() - at_).manhattanLength() < QApplication::startDragDistance())
        return false;
    armed_ = false;
    return true;
}
