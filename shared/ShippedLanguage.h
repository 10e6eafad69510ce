#pragma once

// Test helper: the program's language service `Lang` with the language file the system ships
// (the demo station's, in scripts/demo) in the program folder (ZM_HOME, which the test has set),
// or with no language file there, so that every text is the program's built-in one. `Lang`
// goes with the object. With it, the check of what windows show.

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/rtl/ProgramFolder.h"
#include "platform/testing/SourceTree.h"
#include "shared/ZMLanguage.h"

class ShippedLanguage {
public:
    // `program` names the language file's program: "ZMOffice" or "ZMStudio".
    ShippedLanguage(const std::string& program, bool shipped)
    {
        const std::string file = program + ".Russian.lng";
        std::filesystem::remove(ProgramFolder() / file);
        if (shipped)
            std::filesystem::copy_file(SourceTreeFolder() / "scripts" / "demo" / file,
                                       ProgramFolder() / file);
        Lang = std::make_unique<TLanguage>(program + ".");
        Lang->LoadFile("Russian.lng");
    }
    ~ShippedLanguage() { Lang.reset(); }
    ShippedLanguage(const ShippedLanguage&) = delete;
    ShippedLanguage& operator=(const ShippedLanguage&) = delete;
};

// A caption a window shows, and what it must say with the shipped language file and without.
struct TShownCaption {
    const char* what;
    QString shown;
    const char* russian;
    const char* builtIn;
};

// Each caption says the shipped file's words, or without a language file its built-in text.
inline void ExpectCaptions(std::initializer_list<TShownCaption> captions, bool shipped)
{
    for (const TShownCaption& caption : captions)
        EXPECT_EQ(caption.shown.toStdString(), shipped ? caption.russian : caption.builtIn)
            << caption.what;
}

// The text of the window's child of that class and name (a label, a button, a check box), or a
// note that it has none.
template <class Child>
QString ChildText(const QWidget& window, const char* name)
{
    const auto* child = window.findChild<Child*>(name);
    return child ? child->text() : QString("<no %1>").arg(name);
}
