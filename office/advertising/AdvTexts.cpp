/*
 * Looks up a window's texts through Lang and falls back to the built-in ones when Lang is null or
 * a text is empty. Translate hands list_ to Lang to be filled, and the other methods read from it,
 * so it should run first; the destructor gives the list back.
 */
#include "office/advertising/AdvTexts.h"

#include <exception>

#include "shared/station/DataBase.h"

TAdvTexts::TAdvTexts(std::string section) : section_(std::move(section)) {}

TAdvTexts::~TAdvTexts()
{
    if (Lang)
        Lang->FreeSection(list_);
}

void TAdvTexts::Translate(QWidget& window)
{
    if (Lang)
        Lang->TranslateFormAs(window, section_, list_);
}

void TAdvTexts::TranslateTabs(QTabWidget& tabs,
                              std::initializer_list<std::pair<QWidget*, const char*>> pages) const
{
    if (Lang)
        Lang->TranslateTabs(tabs, list_.get(), pages);
}

namespace {

// Without arguments the text is not parsed, so a percent sign in it stays as it is. A text whose
// format does not fit the arguments is shown unformatted instead of throwing.
std::string Formatted(std::string_view text, TFormatArgs args)
{
    if (args.size() == 0)
        return std::string(text);
    try {
        return Format(text, args);
    } catch (const std::exception&) {
        return std::string(text);
    }
}

}  // namespace

std::string TAdvTexts::Text(std::string_view key, std::string_view builtIn) const
{
    const std::string text = Lang && list_ ? Lang->GetValue(key, list_.get(), "") : std::string();
    return text.empty() ? std::string(builtIn) : text;
}

std::string TAdvTexts::Msg(std::string_view key, std::string_view builtIn, TFormatArgs args) const
{
    const std::string text = Lang ? Lang->GetMsgText(key, list_.get()) : std::string();
    return Formatted(text.empty() ? builtIn : std::string_view(text), args);
}

TModalResult TAdvTexts::Dialog(std::string_view key, TMsgDlgType type, TMsgDlgButtons buttons,
                               std::string_view builtIn, TFormatArgs args) const
{
    // Lang shows the dialog only if it has a text for the key.
    if (Lang && !Lang->GetDialogText(key, list_.get()).empty())
        return Lang->MessageDlgFmt(key, type, buttons, list_.get(), args);
    return DataBaseMessage(Formatted(builtIn, args), type, buttons);
}
