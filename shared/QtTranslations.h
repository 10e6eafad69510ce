#pragma once

// Qt's own texts (the standard buttons of its dialogs, the file and colour choosers, the
// context menus of edit fields) follow the language the program's language file is in.

#include <string>

// The language code ("ru") of a Windows locale number (1049), as the language files name their
// language under "Locale"; empty for a number of no language we know.
std::string LocaleLanguageCode(int locale);

// Loads Qt's own translations of the code (qtbase_<code> of Qt's translation folder) in place
// of those loaded before; an empty code, or one Qt has no translations for, leaves Qt's own
// English texts. True when translations were loaded.
bool InstallQtTranslations(const std::string& code);
