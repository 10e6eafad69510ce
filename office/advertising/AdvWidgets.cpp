/*
 * Builds and fills the controls that the advertising windows have in common. The two delegates
 * paint by row number, so the type box and the mode list must keep their rows in the order of the
 * types and of SpecialModes. The fill functions silence the box, rebuild its items and put the
 * earlier text back, so a refill looks like no change to listeners. The mode list converts between
 * check marks and a bit set, one bit per row.
 */
#include "office/advertising/AdvWidgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "office/minilists/MinilistModel.h"
#include "platform/ui/StoredValue.h"
#include "shared/Engine.h"
#include "shared/station/AdvFollow.h"

namespace {

QColor ToQColor(TColor color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Items painted on the colour of their spot type.
class TTypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the whole item without the base class, which would draw the style's own background
    // and selection over the type colour.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The row is taken as the spot type, which holds because NewTypeBox adds the types from 0
        // without gaps.
        const TColor color = GetAdvTypeColor(index.row());
        painter->fillRect(option.rect, ToQColor(color));
        painter->setPen(ToQColor(ContrastTextColor(color)));
        painter->drawText(option.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data().toString());
        // Selection shows as a frame, since the background already carries the type. The rectangle
        // is one pixel smaller because drawRect's outline reaches one pixel past its width and
        // height.
        if (option.state & QStyle::State_Selected)
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
};

// A mode on its colour when checked, on white when not, with its check mark.
class TModeDelegate : public QStyledItemDelegate {
public:
    TModeDelegate(QObject* parent, double low) : QStyledItemDelegate(parent), low_(low) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The row is used as an index into SpecialModes, so the list may not hold more rows than
        // there are modes.
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const TColor base =
            checked ? SpecialModes[static_cast<size_t>(index.row())].Color : TColor(0xFFFFFF);
        QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
        gradient.setColorAt(0, ToQColor(base));
        // An unchecked mode gets the same white at both ends, which makes the gradient a flat
        // fill.
        gradient.setColorAt(1, ToQColor(checked ? ScaleColor(base, low_) : base));
        painter->fillRect(option.rect, gradient);
        painter->setPen(ToQColor(ContrastTextColor(base)));
        // The mark is drawn as part of the text because the base paint, which draws the check box,
        // is not called. Clicks still toggle the item through the inherited editorEvent.
        painter->drawText(option.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          QString::fromUtf8(checked ? "☑ " : "☐ ") + index.data().toString());
    }

private:
    double low_;
};

}  // namespace

QPushButton* NewAdvButton(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(name);
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

QComboBox* NewValueBox(QWidget* parent, const char* name, int maxLength)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Must come before the next line: a box that is not editable has no line edit, and lineEdit()
    // returns null.
    box->setEditable(true);
    box->lineEdit()->setMaxLength(maxLength);
    // Pressing Enter leaves the typed text in the field without adding it to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

void FillValueBox(QComboBox& box, const std::vector<std::string>& values)
{
    // Clearing an editable box empties its field too, and the first item added becomes current, so
    // the text is saved here and set again after the fill. It survives even when it is not among
    // the values.
    const QString text = box.currentText();
    const bool blocked = box.blockSignals(true);
    box.clear();
    for (const std::string& value : values)
        box.addItem(QString::fromStdString(value));
    box.setCurrentText(text);
    // Restores the earlier state instead of plain false, so a caller that had blocked the signals
    // keeps them blocked.
    box.blockSignals(blocked);
}

QComboBox* NewTypeBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName("CBType");
    // The box does not take ownership of a delegate; making the box its parent is what deletes it.
    box->setItemDelegate(new TTypeDelegate(box));
    // Stops at the first missing name instead of skipping it, so that row and type stay equal.
    // With names for 0, 1 and 3 the box gets two rows.
    for (int type = 0; type < AdvRollTypeCount; ++type) {
        const std::string name = GetAdvTypeFullName(type);
        if (name.empty())
            break;
        box->addItem(QString::fromStdString(name));
    }
    if (box->count() == 0)
        box->addItems({QString::fromUtf8("Коммерческий"), QString::fromUtf8("Политический"),
                       QString::fromUtf8("Анонсный"), QString::fromUtf8("Другое")});
    return box;
}

QListWidget* NewDeniedModeList(QWidget* parent, double low)
{
    auto* list = new QListWidget(parent);
    list->setObjectName("RxDeniedMode");
    list->setItemDelegate(new TModeDelegate(list, low));
    for (const TSpecialMode& mode : SpecialModes) {
        auto* item = new QListWidgetItem(QString::fromStdString(std::string(mode.Caption)), list);
        // Without ItemIsSelectable a row can be checked but not selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Room for all rows without scrolling: six modes give 6 * 18 + 6 = 114 pixels.
    list->setFixedHeight(static_cast<int>(SpecialModes.size()) * 18 + 6);
    return list;
}

void SetDeniedModes(QListWidget& list, int16_t denied)
{
    // Listeners of the list hear nothing while the checks are set from code; the view still
    // repaints, as it follows the model.
    const bool blocked = list.blockSignals(true);
    for (int m = 0; m < list.count(); ++m)
        list.item(m)->setCheckState((denied >> m) & 1 ? Qt::Checked : Qt::Unchecked);
    list.blockSignals(blocked);
}

// The reverse of SetDeniedModes: row m gives bit m, so checks on rows 0 and 2 give 1 + 4 = 5.
int16_t DeniedModes(const QListWidget& list)
{
    int denied = 0;
    for (int m = 0; m < list.count(); ++m)
        if (list.item(m)->checkState() == Qt::Checked)
            denied |= 1 << m;
    return static_cast<int16_t>(denied);
}

QComboBox* NewChoiceBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

void FillChoiceBox(QComboBox& box, const char* first, const std::vector<std::string>& values)
{
    // Read before the clear, which would lose the selection. The blocker below lasts until return,
    // so SelectChoice is silent as well.
    const std::string chosen = ChoiceText(box);
    const QSignalBlocker blocker(box);
    box.clear();
    box.addItem(QString::fromUtf8(first));
    for (const std::string& value : values)
        box.addItem(QString::fromStdString(value));
    SelectChoice(box, chosen);
}

void SelectChoice(QComboBox& box, const std::string& text)
{
    // An empty text is replaced by the first item's caption, so the box must already have that
    // item.
    ShowStoredItem(box, text.empty() ? box.itemText(0) : QString::fromStdString(text), {});
}

std::string ChoiceText(const QComboBox& box)
{
    // Decided by position and not by caption, so the wording of the first item can change freely.
    return box.currentIndex() == 0 ? std::string() : StoredItem(box).toStdString();
}
