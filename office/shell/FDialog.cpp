#include "office/shell/FDialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TypedEdit.h"
#include "shared/APHeadLabel.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"

namespace {

// The prompt and the edited text carried into and out of the window.
std::string promptText;
std::string editedText;

QTime ToQTime(TDateTime value)
{
    return QTime(0, 0).addMSecs(static_cast<int>(DateTimeToMs(TimeOf(value))));
}

// What the header says while the text is blanks only.
QString BlankNote()
{
    return QStringLiteral("Одни пробелы не принимаются");
}

} // namespace

TFDialog::TFDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("FDialog");
    auto* layout = new QVBoxLayout(this);

    PanC = new QWidget(this);
    PanC->setObjectName("PanC");
    auto* centre = new QVBoxLayout(PanC);
    MyLabel = new QLabel(PanC);
    MyLabel->setObjectName("MyLabel");
    MyEdit = new QLineEdit(PanC);
    MyEdit->setObjectName("MyEdit");
    RxTime = new QTimeEdit(PanC);
    RxTime->setObjectName("RxTime");
    RxTime->setDisplayFormat("HH:mm:ss");
    RxTime->setTimeRange(QTime(0, 0), ToQTime(SecondsToTime(3600)));
    PrepareTypedEdit(*RxTime);
    centre->addWidget(MyLabel);
    centre->addWidget(MyEdit);
    centre->addWidget(RxTime);

    PanBtn = new QWidget(this);
    PanBtn->setObjectName("PanBtn");
    auto* buttons = new QHBoxLayout(PanBtn);
    HeadLabel = new TAPHeadLabel(PanBtn);
    HeadLabel->setObjectName("HeadLabel");
    // Room for the note on a blank text, so that it is read whole.
    HeadLabel->setMinimumWidth(
        QFontMetrics(HeadLabel->font()).horizontalAdvance(BlankNote() + QStringLiteral("... ")) +
        HeadLabel->Margin());
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), PanBtn);
    BtnCancel->setObjectName("BtnCancel");
    BtnSave = new QPushButton(QStringLiteral("Принять"), PanBtn);
    BtnSave->setObjectName("BtnSave");
    // Enter and Escape are the edits' own keys below, not the dialog's default button.
    BtnCancel->setAutoDefault(false);
    BtnSave->setAutoDefault(false);
    buttons->addWidget(HeadLabel, 1);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnSave);

    layout->addWidget(PanC);
    layout->addWidget(PanBtn);

    MyEdit->installEventFilter(this);
    RxTime->installEventFilter(this);
    connect(MyEdit, &QLineEdit::textChanged, this, [this] { MyEditChange(); });
    connect(RxTime, &QTimeEdit::timeChanged, this, [this] { RxTimeChange(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

    // Translated before the texts go in, so that the prompt is not replaced by a designed one.
    if (Lang)
        Lang->Translate(*this);
    headCaption_ = HeadLabel->text();
    MyLabel->setText(QString::fromStdString(promptText));
    MyEdit->setText(QString::fromStdString(editedText));
    MyEditChange();
}

TDateTime TFDialog::TimeValue() const
{
    return RxTime->time().msecsSinceStartOfDay() / MSecsPerDay;
}

void TFDialog::SetTimeValue(TDateTime value)
{
    RxTime->setTime(ToQTime(value));
}

void TFDialog::MyEditChange()
{
    const std::string text = MyEdit->text().toStdString();
    const bool blank = Trim(text).empty();
    BtnSave->setEnabled(!blank);
    // A text of blanks is no answer: the dialog says so rather than leave its button dead.
    HeadLabel->SetCaption(blank && !text.empty() ? BlankNote() : headCaption_);
    // A double quote would end the literal of a statement that carries the name.
    const std::string replaced = QuotesToApostrophes(text);
    if (replaced != text) {
        const int cursor = MyEdit->cursorPosition();
        MyEdit->setText(QString::fromStdString(replaced));
        MyEdit->setCursorPosition(cursor);
    }
}

void TFDialog::RxTimeChange()
{
    BtnSave->setEnabled(!RxTime->text().isEmpty());
}

void TFDialog::BtnSaveClick()
{
    editedText = MyEdit->text().toStdString();
    done(mrOk);
}

void TFDialog::BtnCancelClick()
{
    done(mrCancel);
}

bool TFDialog::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == MyEdit || watched == RxTime) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (BtnSave->isEnabled())
                BtnSaveClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            BtnCancelClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::string InputTextDialog(const std::string& text, const std::string& prompt, int maxLength)
{
    promptText = prompt;
    editedText = text;
    TFDialog form;
    form.RxTime->hide();
    if (maxLength > 0)
        form.MyEdit->setMaxLength(maxLength);
    if (Dialogs().RunModal(form) != mrOk)
        return {};
    return editedText;
}

TDateTime InputTimeDialog(const std::string& prompt, TDateTime value)
{
    promptText = prompt;
    editedText.clear();
    TFDialog form;
    form.MyEdit->hide();
    form.SetTimeValue(value);
    form.RxTimeChange();
    if (Dialogs().RunModal(form) != mrOk)
        return 0;
    return form.TimeValue();
}
