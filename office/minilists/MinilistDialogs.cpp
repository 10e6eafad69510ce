#include "office/minilists/MinilistDialogs.h"

#include <QDate>
#include <QListWidget>

#include "office/minilists/MinilistModel.h"

TModalResult MinilistMessage(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    MessageDialogRequest request;
    request.text = std::string(text);
    request.type = type;
    request.buttons = buttons;
    return Dialogs().MessageDialog(request);
}

QDate ToQDate(TDateTime date)
{
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(date, year, month, day);
    return QDate(year, month, day);
}

TDateTime FromQDate(const QDate& date)
{
    return EncodeDate(date.year(), date.month(), date.day());
}

QListWidget* NewSpecialModeList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName("RxDeniedMode");
    for (const TSpecialMode& mode : SpecialModes) {
        auto* item = new QListWidgetItem(
            QString::fromUtf8(mode.Caption.data(), qsizetype(mode.Caption.size())), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // Windows colour values keep blue in the high byte.
        const int32_t c = mode.Color;
        const QColor colour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        item->setBackground(colour);
        item->setForeground(colour.lightness() < 128 ? Qt::white : Qt::black);
    }
    return list;
}

void ShowDenied(QListWidget& list, int denied)
{
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setCheckState((denied >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

int GetDenied(const QListWidget& list)
{
    int denied = 0;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked)
            denied |= 1 << i;
    return denied;
}
