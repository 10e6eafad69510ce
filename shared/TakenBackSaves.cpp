#include "shared/TakenBackSaves.h"

#include <QMetaObject>
#include <QObject>

#include "platform/db/paradox/SaveJournal.h"

TErrorKind TakenBackSaveError(const std::filesystem::path& table)
{
    const std::string name = table.filename().string();
    const std::string text =
        "Сохранение было прервано (программа остановлена во время записи) и отменено: таблица «" +
        name + "» возвращена к состоянию до него";
    return {DatabaseErrorKind, text, TFailureCause::Unknown, name};
}

TTakenBackSavesReport::TTakenBackSavesReport() : context_(std::make_unique<QObject>())
{
    QObject* context = context_.get();
    paradox::SetSaveTakenBackHandler([context](const std::filesystem::path& table) {
        // The engine holds the table's locks now: the report is made later, on its thread.
        QMetaObject::invokeMethod(
            context,
            [table] {
                if (TErrorReport* report = TErrorReport::Current())
                    report->Report(TakenBackSaveError(table), TakenBackSaveSource);
            },
            Qt::QueuedConnection);
    });
}

TTakenBackSavesReport::~TTakenBackSavesReport()
{
    // Waits for a handler under way: none reaches the context once it is gone.
    paradox::SetSaveTakenBackHandler(nullptr);
}
