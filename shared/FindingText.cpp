/*
 * Turns a finding of the table engine, a kind with up to two numbers, into the Russian phrase that
 * the user reads. The kind alone picks the phrase, and the numbers are set into it where they
 * help. Most phrases are whole clauses that explain damage, while the last few are predicates that
 * continue the table's name. The function keeps no state and adds neither the file's name nor a
 * closing full stop, so the caller builds the sentence around the result.
 */
#include "shared/FindingText.h"

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// new kind that lacks a phrase. Without a case such a kind would yield an empty text, the same as
// nothing found.
std::string FindingText(const TFailureFinding& finding)
{
    // What this number means depends on the kind: a file type, a version, a code, a size or a
    // block's number. It is formatted once here, and phrases that do not use it ignore it.
    const std::string number = std::to_string(finding.Number);
    switch (finding.What) {
        case TFinding::None:
            break;
        case TFinding::LongerThanATable:
            return "файл длиннее, чем может быть таблица";
        case TFinding::LongerThanAJournal:
            return "файл длиннее, чем может быть журнал";
        case TFinding::TooShortForATable:
            return "файл слишком короток для таблицы Paradox";
        case TFinding::NotADataTable:
            return "это не таблица данных Paradox (тип файла " + number + ")";
        case TFinding::UnknownVersion:
            return "неизвестная версия файла (" + number + ")";
        case TFinding::ImpossibleBlockSize:
            return "в заголовке невозможный размер блока (код " + number + ")";
        case TFinding::ImpossibleRecordSize:
            return "в заголовке невозможный размер записи (" + number + ")";
        case TFinding::ImpossibleHeaderSize:
            return "в заголовке невозможный размер заголовка";
        case TFinding::ShorterThanItsHeader:
            return "файл короче своего заголовка";
        case TFinding::NegativeRecordCount:
            return "в заголовке отрицательное число записей";
        case TFinding::ImpossibleFieldCount:
            return "в заголовке невозможное число полей";
        case TFinding::ImpossibleKeyFieldCount:
            return "в заголовке невозможное число ключевых полей";
        case TFinding::HeaderEndsInTheFieldList:
            return "заголовок обрывается в списке полей";
        case TFinding::HeaderEndsInTheFieldNames:
            return "заголовок обрывается в именах полей";
        case TFinding::UnknownFieldType:
            return "неизвестный тип поля " + number;
        case TFinding::ImpossibleFieldSize:
            return "невозможный размер поля " + number;
        case TFinding::RecordSizeNotOfTheFields:
            return "размер записи не сходится с полями";
        case TFinding::ChainPastTheEnd:
            return "цепочка блоков ведёт за конец файла (блок " + number + ")";
        case TFinding::ChainLoops:
            return "цепочка блоков замкнута в кольцо (блок " + number + ")";
        case TFinding::WrongBackLink:
            return "блок " + number + " ссылается назад не на тот блок";
        case TFinding::ImpossibleRecordCount:
            return "в блоке " + number + " невозможное число записей";
        // The only phrase with two numbers: Number is the count the header claims and Other the
        // count found in the blocks. With 9 and 1 it reads "в заголовке 9 записей, а в блоках 1",
        // so swapping them would turn the statement round.
        case TFinding::RecordCountWrong:
            return "в заголовке " + number + " записей, а в блоках " +
                   std::to_string(finding.Other);
        case TFinding::UsedBlockCountWrong:
            return "в заголовке неверно число занятых блоков";
        case TFinding::LastBlockWrong:
            return "в заголовке неверно указан последний блок";
        case TFinding::ShorterThanItsBlocks:
            return "файл короче своих блоков";
        // From here on the words agree with the feminine "таблица" and follow its name directly,
        // without "повреждена:". They would not fit after "файл".
        case TFinding::Keyed:
            return "ключевая (с первичным индексом): программа такие таблицы только читает";
        case TFinding::MemoFields:
            return "с полями memo: программа такие таблицы только читает";
        case TFinding::Encrypted:
            return "зашифрована: программа такие таблицы не открывает";
        case TFinding::TableFull:
            return "заполнена: больше записей в таблицу Paradox не поместится";
    }
    // Reached for None, and it also gives a defined result for a value outside the enumerators,
    // where running off the end of the function would be undefined behaviour.
    return {};
}
