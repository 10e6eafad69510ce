/*
 * Checks the mapping of locale numbers and a real swap of Qt's button texts. The swap needs a
 * running QCoreApplication, since InstallQtTranslations returns false without one.
 */
#include "shared/QtTranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

TEST(QtTranslations, LocaleNumbersGiveTheirLanguage)
{
    // 1033 and 2057 differ only in the country bits; 1041 (0x411) leaves 0x11, which has no entry,
    // so its code is empty.
    const struct {
        int locale;
        const char* code;
    } cases[] = {{1049, "ru"}, {1058, "uk"}, {1033, "en"}, {2057, "en"}, {0, ""}, {1041, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(LocaleLanguageCode(c.locale), c.code) << c.locale;
}

TEST(QtTranslations, QtsStandardButtonsSpeakTheLanguage)
{
    const QDir folder(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!folder.exists("qtbase_ru.qm"))
        GTEST_SKIP() << "Qt's translations are not installed";
    ASSERT_TRUE(InstallQtTranslations("ru"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Отмена");
    // Another language file without a known language gives Qt's own texts back.
    EXPECT_FALSE(InstallQtTranslations(""));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Cancel");
}
