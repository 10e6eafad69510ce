/*
 * Wires plain Qt widgets into a captioned edit, a radio group addressed by item index, and a
 * picture view. The radio group keeps its button vector and the button group's ids in step, so an
 * id reported by Qt serves directly as an index. The picture view holds an optional image and asks
 * for a repaint when it is set or cleared.
 */
#include "platform/ui/ExtCtrls.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

TLabeledEdit::TLabeledEdit(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), edit_(new QLineEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(label_);
    layout->addWidget(edit_);
    label_->setBuddy(edit_);
}

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), layout_(new QVBoxLayout(this)), group_(new QButtonGroup(this))
{
    // Moving the check from item 0 to item 1 toggles both buttons; only the checked one is
    // reported, so listeners hear 1 once. Clearing the choice emits nothing.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit ItemIndexChanged(id);
    });
}

std::string TRadioGroup::Item(int index) const
{
    if (index < 0 || index >= ItemCount())
        return {};
    return buttons_[static_cast<size_t>(index)]->text().toStdString();
}

void TRadioGroup::SetItem(int index, std::string_view text)
{
    if (index < 0 || index >= ItemCount())
        return;
    buttons_[static_cast<size_t>(index)]->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TRadioGroup::SetItems(const std::vector<std::string>& items)
{
    // Every old button goes, the checked one included, so ItemIndex is -1 after a refill.
    for (QAbstractButton* button : buttons_) {
        group_->removeButton(button);
        delete button;
    }
    buttons_.clear();
    for (const std::string& item : items) {
        auto* button = new QRadioButton(QString::fromStdString(item), this);
        // The id is the vector's size before the push, so three items get 0, 1 and 2.
        group_->addButton(button, static_cast<int>(buttons_.size()));
        layout_->addWidget(button);
        buttons_.push_back(button);
    }
}

int TRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < ItemCount()) {
        buttons_[static_cast<size_t>(index)]->setChecked(true);
        return;
    }
    // No item checked: the exclusive group would refuse to clear, so lift it for a moment.
    group_->setExclusive(false);
    for (QAbstractButton* button : buttons_)
        button->setChecked(false);
    group_->setExclusive(true);
}

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetBitmap(QImage bitmap)
{
    picture_ = std::move(bitmap);
    update();
}

void TImage::ClearPicture()
{
    picture_.reset();
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (!HasPicture())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, *picture_);
}
