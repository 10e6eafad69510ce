/*
 * Maps a Windows locale number to a language code and swaps the application's Qt translator for
 * that language. At most one translator is held at a time, in a function-local static.
 */
#include "shared/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& Installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

// 1049 is 0x419, whose low ten bits are 0x19, so "ru"; 2057 (0x809) and 1033 (0x409) both give
// 0x09, "en".
std::string LocaleLanguageCode(int locale)
{
    // The primary language is the low ten bits of the number; the rest names the country.
    switch (locale & 0x3FF) {
    case 0x05: return "cs";
    case 0x07: return "de";
    case 0x09: return "en";
    case 0x0A: return "es";
    case 0x0C: return "fr";
    case 0x10: return "it";
    case 0x15: return "pl";
    case 0x19: return "ru";
    case 0x1F: return "tr";
    case 0x22: return "uk";
    case 0x23: return "be";
    case 0x3F: return "kk";
    default: return {};
    }
}

bool InstallQtTranslations(const std::string& code)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    // Taken out before the new code is looked at, so an empty code or a failed load does not leave
    // the earlier language in place.
    if (Installed()) {
        QCoreApplication::removeTranslator(Installed().get());
        Installed().reset();
    }
    if (code.empty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromStdString("qtbase_" + code),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Qt does not take ownership, so the static must keep the translator alive; moving the pointer
    // leaves the object's address unchanged.
    Installed() = std::move(translator);
    return true;
}
