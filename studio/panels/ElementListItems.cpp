/*
 * Draws list rows whose play length stays whole at the right edge while the title gives way.
 * AddElementItem stores the length text in the item under its own role, and the delegate set by
 * UseElementItems reads it back when painting. A list needs both: without the delegate the length
 * is stored but not drawn.
 */
#include "studio/panels/ElementListItems.h"

#include <algorithm>

#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>

#include "shared/Engine.h"

namespace {

constexpr int PlayLengthRole = Qt::UserRole + 2;
// Room between the title and the length, and after the length at the row's right edge.
constexpr int ElementRowGap = 6;
constexpr int ElementRowMargin = 2;

}  // namespace

void AddElementItem(QListWidget& list, const std::string& title, double playLength)
{
    // Built with the list as parent, the item is appended to it and owned by it.
    auto* item = new QListWidgetItem(QString::fromStdString(title), &list);
    item->setData(PlayLengthRole, QString::fromStdString(DurationToText(3, playLength)));
    // The whole title on pointing: a narrow list (a 1024-pixel screen) ends it with "…".
    item->setToolTip(item->text());
}

QString ElementItemLength(const QModelIndex& index)
{
    return index.data(PlayLengthRole).toString();
}

void UseElementItems(QListWidget& list)
{
    // setItemDelegate does not take ownership; the list as parent is what deletes the delegate.
    list.setItemDelegate(new TElementItemDelegate(&list));
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setTextElideMode(Qt::ElideNone);
}

ElementRowParts SplitElementRow(const QRect& row, int lengthWidth)
{
    ElementRowParts parts;
    // QRect::right() is left + width - 1, hence the + 1. In a row of 100 pixels from 0, a length
    // 30 wide covers 68 to 97.
    parts.length = QRect(row.right() - ElementRowMargin - lengthWidth + 1, row.top(), lengthWidth,
                         row.height());
    parts.title = QRect(row.left() + ElementRowMargin, row.top(), 0, row.height());
    // In the same row the title ends at 61, six pixels short of the length. In a row too narrow,
    // the max keeps the title's width at 0 instead of negative.
    parts.title.setRight(std::max(parts.title.left(), parts.length.left() - ElementRowGap) - 1);
    return parts;
}

QSize TElementItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    return {1, QStyledItemDelegate::sizeHint(option, index).height()};
}

void TElementItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const QString length = ElementItemLength(index);
    if (length.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QFontMetrics metrics(option.font);
    const ElementRowParts parts = SplitElementRow(option.rect, metrics.horizontalAdvance(length));
    // The selection covers the whole row; the title is drawn in its part of it.
    QStyleOptionViewItem row = option;
    // This fills in the text from the index, so the text is cleared after it; otherwise the style
    // would draw the title as well.
    initStyleOption(&row, index);
    row.text.clear();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &row, painter, option.widget);
    painter->save();
    painter->setPen(option.palette.color(
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(
        parts.title, Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(index.data().toString(), Qt::ElideRight, parts.title.width()));
    painter->drawText(parts.length, Qt::AlignRight | Qt::AlignVCenter, length);
    painter->restore();
}
