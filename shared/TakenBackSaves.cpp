/*
 * Turns the table engine's notice about a cut-off save into an entry in the program's error
 * report. The handler, called on whichever thread the engine is using, only queues a call to the
 * context object. That object's thread later words the error and reports it from its event loop,
 * using its own copies of the path and result.
 */
#include "shared/TakenBackSaves.h"

#include <QMetaObject>
#include <QObject>

namespace {

std::string WhyNotTakenBack(paradox::TakeBack result)
{
    switch (result) {
        case paradox::TakeBack::Done:
            break;
        case paradox::TakeBack::NotItsFile:
            return "файл таблицы не тот, в который писало сохранение";
        case paradox::TakeBack::JournalDamaged:
            return "журнал сохранения повреждён";
        case paradox::TakeBack::EarlierVersion:
            return "журнал записан прежней версией программы";
        case paradox::TakeBack::ForeignFile:
            return "журнал ссылается на файл, который не является журналом сохранения";
        case paradox::TakeBack::OutcomeUnknown:
            return "не удалось узнать, закончилось ли сохранение";
    }
    // Reached for Done, which has no reason to give; TakenBackSaveError asks only about the other
    // results.
    return "";
}

}  // namespace

TErrorKind TakenBackSaveError(const std::filesystem::path& table, paradox::TakeBack result)
{
    // The folder is dropped: "/srv/zm/Bases/AdvClient.db" gives "AdvClient.db", both in the text
    // and as the error's subject.
    const std::string name = table.filename().string();
    const std::string text =
        result == paradox::TakeBack::Done
            ? "Сохранение было прервано (программа остановлена во время записи) и отменено: "
              "таблица «" +
                  name + "» возвращена к состоянию до него"
            : "Прерванное сохранение не удалось отменить: таблица «" + name +
                  "» оставлена такой, какой её оставило прерванное сохранение (" +
                  WhyNotTakenBack(result) + "); журнал сохранения отложен рядом с таблицей";
    return {DatabaseErrorKind, text, TFailureCause::Unknown, name};
}

TTakenBackSavesReport::TTakenBackSavesReport() : context_(std::make_unique<QObject>())
{
    QObject* context = context_.get();
    paradox::SetSaveTakenBackHandler(
        [context](const std::filesystem::path& table, paradox::TakeBack result) {
            // The engine holds the table's locks now: the report is made later, on its thread.
            QMetaObject::invokeMethod(
                context,
                [table, result] {
                    // Looked up when the queued call runs, not when the table was opened; if no
                    // report lives by then, the notice is dropped.
                    if (TErrorReport* report = TErrorReport::Current())
                        report->Report(TakenBackSaveError(table, result), TakenBackSaveSource);
                },
                Qt::QueuedConnection);
        });
}

TTakenBackSavesReport::~TTakenBackSavesReport()
{
    // Waits for a handler under way: none reaches the context once it is gone.
    paradox::SetSaveTakenBackHandler(nullptr);
}
