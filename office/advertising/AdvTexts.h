#pragma once

// The texts of an advertising window's language section: the window's captions translated
// from it, and its message texts and dialogs, each with a built-in Russian text for a
// language file that lacks the key.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/rtl/Format.h"
#include "platform/ui/Dialogs.h"
#include "shared/ZMLanguage.h"

class QTabWidget;
class QWidget;

class TAdvTexts {
public:
    explicit TAdvTexts(std::string section);
    ~TAdvTexts();
    TAdvTexts(const TAdvTexts&) = delete;
    TAdvTexts& operator=(const TAdvTexts&) = delete;

    // Translates the window from the section and keeps the section's texts.
    void Translate(QWidget& window);
    // Tab captions whose pages are frames or grids, which the translation of the window does
    // not take for tab sheets: each page's caption from its key, else as it stands.
    void TranslateTabs(QTabWidget& tabs,
                       std::initializer_list<std::pair<QWidget*, const char*>> pages) const;
    // "MSG.<key>" of the section (else of the main section), else the built-in text;
    // formatted with the arguments.
    std::string Msg(std::string_view key, std::string_view builtIn, TFormatArgs args = {}) const;
    // The key of the section as it stands (a group and key such as "SGG.1"), else the
    // built-in text.
    std::string Text(std::string_view key, std::string_view builtIn) const;
    // The dialog "Dialog.<key>" of the section (else of the main section), else the built-in
    // text, formatted with the arguments; the pressed button.
    TModalResult Dialog(std::string_view key, TMsgDlgType type, TMsgDlgButtons buttons,
                        std::string_view builtIn, TFormatArgs args = {}) const;

private:
    std::string section_;
    TLanguageListVar list_;
};
