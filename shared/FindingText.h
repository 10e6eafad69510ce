#pragma once

// What the table engine found, in the words the user reads: why a table is damaged ("в блоке 1
// невозможное число записей"), or why it is refused ("ключевая (с первичным индексом):
// программа такие таблицы только читает"). It follows the table's name and the cause
// ("таблица «X» повреждена: ..."; "таблица «X» ..."). Empty for nothing found.

#include <string>

#include "platform/rtl/Exceptions.h"

std::string FindingText(const TFailureFinding& finding);
