#pragma once

// The rows of the panels' element lists (songs, jingles): the title, and the play length as
// minutes and seconds at the right edge, where a narrow list keeps it whole and shortens the
// title before it (with an ellipsis, so that a cut title shows as cut).

#include <string>

#include <QRect>
#include <QStyledItemDelegate>

class QListWidget;

// Adds a row: the item's text is the title, the length (seconds) goes with it.
void AddElementItem(QListWidget& list, const std::string& title, double playLength);
// The length text a row shows ("mm:ss"), empty for a row without one.
QString ElementItemLength(const QModelIndex& index);
// Makes the list draw its rows so and never scroll sideways.
void UseElementItems(QListWidget& list);

// Where a row draws its parts: the length as wide as its text at the right edge, the title
// in the rest with a gap before the length; in a row too narrow for both the title is empty.
struct ElementRowParts {
    QRect title;
    QRect length;
};
ElementRowParts SplitElementRow(const QRect& row, int lengthWidth);

class TElementItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Rows ask for no width of their own: they are as wide as the list.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
