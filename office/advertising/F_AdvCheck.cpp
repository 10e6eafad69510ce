/*
 * Lists the items of a finished spot check in a read-only window, one row for each item in the
 * order given; the check itself is done by the caller.
 */
#include "office/advertising/F_AdvCheck.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/AdvFollow.h"

TFAdvCheck::TFAdvCheck(const std::vector<TAdvCheckItem>& items, QWidget* parent) : QDialog(parent)
{
    setObjectName("FAdvCheck");
    setWindowTitle(QString::fromUtf8("Список нарушений  роликов"));
    resize(700, 400);
    SGList = NewAdvGrid(this, "SGList", {"Ошибка", "Наименование ролика", "Тип", "Клиент", "Путь"});
    auto* close = new QPushButton(QString::fromUtf8("Закрыть"), this);
    close->setObjectName("SBClose");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SGList);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    TGridRows rows;
    for (const TAdvCheckItem& item : items) {
        // A spot missing from the base gets two cells only; type, client and path are filled just
        // for a missing file.
        if (item.Missing)
            rows.push_back({"Нет в базе", item.Name});
        else
            rows.push_back({"Нет файла", item.Name,
                            item.Type >= 0 && item.Type < AdvRollTypeCount
                                ? GetAdvTypeShortName(item.Type)
                                : std::string("???"),
                            item.Client, item.Path});
    }
    FillAdvGrid(*SGList, rows);
    // Name and client take a quarter of the width each and the path half.
    KeepColPercents(*SGList, {0, 25, 0, 25, 50});
}

void ShowAdvCheck(const std::vector<TAdvCheckItem>& items)
{
    TFAdvCheck form(items);
    Dialogs().RunModal(form);
}
