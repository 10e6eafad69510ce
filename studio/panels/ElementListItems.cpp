#include "studio/panels/ElementListItems.h"

#include <QListWidget>
#include <QPainter>

#include "shared/Engine.h"

namespace {

constexpr int PlayLengthRole = Qt::UserRole + 2;
// The title ends this far before the right edge; the length starts at the second.
constexpr int TitleRoom = 38;
constexpr int LengthFromRight = 32;

}  // namespace

void AddElementItem(QListWidget& list, const std::string& title, double playLength)
{
    auto* item = new QListWidgetItem(QString::fromStdString(title), &list);
    item->setData(PlayLengthRole, QString::fromStdString(DurationToText(3, playLength)));
}

QString ElementItemLength(const QModelIndex& index)
{
    return index.data(PlayLengthRole).toString();
}

void UseElementItems(QListWidget& list)
{
    list.setItemDelegate(new TElementItemDelegate(&list));
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setTextElideMode(Qt::ElideNone);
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
    QStyleOptionViewItem title = option;
    title.rect.setRight(option.rect.right() - TitleRoom);
    // The selection covers the whole row; the title is drawn in its part of it.
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    row.text.clear();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &row, painter, option.widget);
    painter->save();
    painter->setPen(option.palette.color(
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(title.rect);
    painter->drawText(title.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data().toString());
    painter->setClipping(false);
    painter->drawText(QRect(option.rect.right() - LengthFromRight, option.rect.top(),
                            LengthFromRight + 1, option.rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, length);
    painter->restore();
}
