#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QGroupBox>
#include <QImage>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// An edit with its own caption label above it.
class TLabeledEdit : public QWidget {
    Q_OBJECT
public:
    explicit TLabeledEdit(QWidget* parent = nullptr);

    QLabel* EditLabel() const { return label_; }
    QLineEdit* Edit() const { return edit_; }

private:
    QLabel* label_;
    QLineEdit* edit_;
};

// A group box of radio buttons, one per item; ItemIndex is the checked one (-1 none).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    int ItemCount() const { return static_cast<int>(buttons_.size()); }
    std::string Item(int index) const;
    void SetItem(int index, std::string_view text);
    void SetItems(const std::vector<std::string>& items);
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void ItemIndexChanged(int index);

private:
    QVBoxLayout* layout_;
    QButtonGroup* group_;
    std::vector<QAbstractButton*> buttons_;
};

// A control that shows a picture (a bitmap) and lets the program draw into it.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    bool HasPicture() const { return picture_.has_value() && !picture_->isNull(); }
    // The picture's bitmap; only when HasPicture().
    QImage& Bitmap() { return *picture_; }
    void SetBitmap(QImage bitmap);
    void ClearPicture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> picture_;
};
