/*
 * Lets the user count and delete old records of the advertising archive up to a chosen date. Init
 * presets the date, the captions and the explaining text. Counting and deleting both take their
 * limit from DateE at the moment of the click, so the statistics describe the chosen date only
 * until it is changed. Deleting goes through one or two confirmations first, and only SBStatClick
 * fills the figures in the table.
 */
#include "office/advertising/F_ClearAdvStore.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/advertising/AdvCleanup.h"
#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvTexts.h"
#include "office/advertising/AdvWidgets.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/station/FRMessage.h"

namespace {

// The memo's built-in text, one line a key "Memo1".."Memo9".
const char* const kMemo[] = {
    "Удаление старых записей из базы \"Архив рекламы\".",
    "В архиве хранятся все прошедшие выходы рекламы: он растет без конца и замедляет",
    "запуск программы и работу менеджера рекламы.",
    "Записи, удаленные из архива, пропадают из статистики заказов и отчетов.",
    "Выберите дату, до которой информация будет удалена."};

}  // namespace

TFr_ClearAdvStore::TFr_ClearAdvStore(QWidget* parent)
    : TFrame(parent), texts_(std::make_unique<TAdvTexts>("Fr_ClearAdvStore"))
{
    setObjectName("Fr_ClearAdvStore");
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    DateE = new QDateEdit(this);
    DateE->setObjectName("DateE");
    DateE->setDisplayFormat("dd.MM.yyyy");
    DateE->setCalendarPopup(true);
    PrepareTypedEdit(*DateE);
    SGStat = new TStringGrid(this);
    SGStat->setObjectName("SGStat");
    SGStat->SetFixedCols(0);
    SGStat->SetFixedRows(0);
    SGStat->SetColCount(2);
    SGStat->SetRowCount(4);
    SGStat->SetOptions(goVertLine | goHorzLine);
    // Tied to the four rows set above; another row needs a change here, in the captions of Init
    // and in SBStatClick.
    SGStat->setFixedHeight(4 * 26);
    SBStat = NewAdvButton(this, "SBStat", "Показать статистику");
    SBDelete = NewAdvButton(this, "SBDelete", "Удалить данные");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo, 1);
    auto* date = new QHBoxLayout;
    date->addWidget(new QLabel(QString::fromUtf8("Удалить записи до"), this));
    date->addWidget(DateE);
    date->addStretch(1);
    layout->addLayout(date);
    layout->addWidget(SGStat);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBStat);
    buttons->addWidget(SBDelete);
    layout->addLayout(buttons);
    layout->addStretch(2);
    connect(SBStat, &QPushButton::clicked, this, &TFr_ClearAdvStore::SBStatClick);
    connect(SBDelete, &QPushButton::clicked, this, &TFr_ClearAdvStore::SBDeleteClick);
}

// Defined here because the unique_ptr in texts_ needs the complete TAdvTexts to delete it, and
// AdvTexts.h is included above.
TFr_ClearAdvStore::~TFr_ClearAdvStore() = default;

void TFr_ClearAdvStore::Init()
{
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(Date(), year, month, day);
    // The first of January last year: on any day of 2024 this gives 01.01.2023. The preset is thus
    // at least a full year back.
    DateE->setDate(QDate(year - 1, 1, 1));
    const char* captions[] = {"Всего записей в архиве", "Записей до выбранной даты",
                              "Начальная дата", "Конечная дата"};
    for (int row = 0; row < 4; ++row)
        SGStat->SetCells(0, row, captions[row]);
    texts_->Translate(*this);
    SGStat->SetColWidths(1, 120);
    KeepColPercents(*SGStat, {100, 0});
    Memo->clear();
    // Translated text may have up to nine lines, while the built-in one has five, so the index
    // into kMemo is checked. The first line that comes out empty ends the memo, which means a gap
    // in the middle would cut off the rest.
    for (int i = 1; i <= 9; ++i) {
        const std::string builtIn = i <= 5 ? kMemo[i - 1] : "";
        const std::string line = texts_->Msg("Memo" + std::to_string(i), builtIn);
        if (line.empty())
            break;
        Memo->appendPlainText(QString::fromStdString(line));
    }
}

void TFr_ClearAdvStore::SBStatClick()
{
    const TAdvStoreStats stats =
        AdvStoreStatistics(FromQDate(DateE->date()), [this](const std::string&, int percent) {
            ShowProgress(percent < 0 ? std::string() : texts_->Msg("Execute", "Подсчет записей"),
                         static_cast<float>(percent));
            if (percent >= 0)
                IdleStep();
        });
    // The rows follow the captions set in Init: total, records before the date, first date, last
    // date.
    SGStat->SetCells(1, 0, std::to_string(stats.Total));
    SGStat->SetCells(1, 1, std::to_string(stats.Before));
    SGStat->SetCells(1, 2, DateToStr(stats.First));
    SGStat->SetCells(1, 3, DateToStr(stats.Last));
}

void TFr_ClearAdvStore::SBDeleteClick()
{
    // Read once, so the questions, the date shown in the last one and the deletion itself all use
    // the same day.
    const TDateTime chosen = FromQDate(DateE->date());
    // A recent date brings one extra question, about the month or about the year, not both. With a
    // today of 15.06, a choice of 01.06 is less than a month away.
    switch (StoreDeleteQuestion(chosen, Date())) {
        case TStoreQuestion::Month:
            if (texts_->Dialog("Month", mtConfirmation, mbYesNo,
                               "Выбранная дата отстоит от сегодняшней меньше, чем на месяц. "
                               "Продолжить?") != mrYes)
                return;
            break;
        case TStoreQuestion::Year:
            if (texts_->Dialog("Year", mtConfirmation, mbYesNo,
                               "Выбранная дата отстоит от сегодняшней меньше, чем на год. "
                               "Продолжить?") != mrYes)
                return;
            break;
        case TStoreQuestion::None:
            break;
    }
    // Asked in every case, also after one of the questions above, and it names the exact date. Any
    // answer but yes leaves the archive untouched.
    if (texts_->Dialog("Check", mtConfirmation, mbYesNo,
                       "Удалить из архива рекламы все записи до %s?", {DateToStr(chosen)}) != mrYes)
        return;
    DeleteAdvStoreBefore(chosen);
    texts_->Dialog("Complete", mtInformation, mbOKOnly, "Удаление завершено.");
}
