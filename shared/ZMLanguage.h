#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Format.h"
#include "platform/ui/Dialogs.h"

class QObject;
class QTabWidget;
class QWidget;

// One entry of a key/value list read from a language file section (the key upper-cased),
// and, in the list of language files, a file name (without the program's prefix) and the
// language's display name.
struct tZMLanguage_Rec {
    std::string Key;
    std::string Value;
};

// A section's entries sorted by key; the variable that holds it may hold none.
using TLanguageList = std::vector<tZMLanguage_Rec>;
using TLanguageListVar = std::unique_ptr<TLanguageList>;

// A translatable control class: its handler number and its name upper-cased.
struct tZMLanguage_Type {
    uint8_t Handler = 0;
    std::string ClassName;
};

// Arguments of a formatted text; may be empty.
using TFormatArgs = std::initializer_list<FormatArg>;

// The language service: finds the program's language files, reads their sections, looks
// texts up (with escapes and references to [Constants] texts), translates windows and
// shows translated message dialogs. Each program creates one at start-up in `Lang`.
//
// References (".Key" inside a text) resolve as deep as they go; a reference to a constant
// that is already being expanded (a text referring to itself, directly or in a circle) is
// left as written. Against blow-up one text makes at most 4096 look-ups and substitutes at
// most a million characters; past that references are left as written.
//
// Keys compare as the original's (code page 1251 codes, a-z folded), and keys that reading
// cannot tell apart (characters outside code page 1251) by their own text.
class TLanguage {
public:
    // The prefix is the program's file name with its extension replaced by a point
    // ("ZMStudio."). Lists the program's language files at once.
    explicit TLanguage(std::string prefix);
    ~TLanguage();
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;

    // Chooses and loads the language: the only file there is, else the one the ini's key
    // "Language" of the section names (default: the given name), else the first. With no
    // language file at all it tells so (in English), asks the application to end and
    // returns false. An empty ini means the program's own ini in the program folder.
    bool Init(const std::string& iniFile, std::string_view section, std::string_view defaultFileName);
    void GetLanguageNames(std::vector<std::string>& names) const;
    bool LoadByIndex(int index);
    // Loads a language by its file name (prefix, ".lng" and the program folder are added
    // where missing). True even when the file does not exist: every look-up then gives its
    // default. False for an empty name.
    bool LoadFile(std::string_view fileName);
    int IndexOfLanguage(std::string_view name) const;
    std::string FileNameByIndex(int index) const;
    int LanguageCount() const { return static_cast<int>(files_.size()); }

    const std::string& Prefix() const { return prefix_; }
    // The full path of the current language file; empty until one is chosen.
    const std::string& CurrentFile() const { return currentFile_; }
    const TLanguageList& Constants() const { return constants_; }

    // Reads one section of the current file into the list (created when the variable holds
    // none and the file exists; emptied first when it holds one).
    void LoadSection(std::string_view section, TLanguageListVar& list) const;
    void FreeSection(TLanguageListVar& list) const;
    void ClearList(TLanguageListVar& list, bool freeList) const;

    // The text for a key in the list, or the default; escapes and references applied.
    std::string GetValue(std::string_view key, const TLanguageList* list, std::string_view fallback) const;
    std::string GetText(std::string_view section, std::string_view key, const TLanguageList* list,
                        std::string_view fallback) const;
    std::string GetConst(std::string_view key, std::string_view fallback) const;
    std::string GetSectionText(std::string_view section, std::string_view key, std::string_view fallback) const;
    // The [Constants] value read as a whole number the Val way; 0 when absent.
    int GetConstInt(std::string_view key) const;

    // --- Window translation ---
    // A window is a form or a frame (TFrame); its components are the named objects below
    // it, not those inside a frame placed on it, nor Qt's own internal children ("qt_*").
    void TranslateForm(QWidget& window, TLanguageListVar& list) const;
    void TranslateFormAs(QWidget& window, std::string_view section, TLanguageListVar& list) const;
    void Translate(QWidget& window) const;
    void TranslateAs(QWidget& window, std::string_view section) const;
    void ApplyList(QWidget& window, const TLanguageList* list) const;
    // Tab captions whose pages are no tab sheets (frames or grids placed as pages, which the
    // window's translation does not take for tab sheets): each page's caption from its key of
    // the list, else as it stands. A page the tabs do not hold is passed over.
    void TranslateTabs(QTabWidget& tabs, const TLanguageList* list,
                       std::initializer_list<std::pair<QWidget*, const char*>> pages) const;
    // The handler number of a class name; -1 when the class is not translated.
    int ClassHandler(std::string_view className) const;

    // --- Message texts and dialogs ---
    std::string GetDialogText(std::string_view name, const TLanguageList* list) const;
    std::string GetDialogTextFmt(std::string_view name, const TLanguageList* list, TFormatArgs args) const;
    // The office's text of "section.key" in the list (or the default), formatted with the
    // arguments when there are any; a text that does not format is returned as it stands.
    std::string GetTextFmt(std::string_view section, std::string_view key, const TLanguageList* list,
                           std::string_view fallback, TFormatArgs args) const;
    std::string GetMsg(std::string_view name, const TLanguageList* list, TFormatArgs args = {}) const;
    std::string GetMsgText(std::string_view name, const TLanguageList* list) const;
    // Shows the dialog text "Dialog.<name>" of the list (or [Constants]) formatted with the
    // arguments, with translated title and buttons; the modal result of the pressed button.
    // A missing or malformed text shows an error text naming the key instead (OK alone).
    TModalResult MessageDlgFmt(std::string_view name, TMsgDlgType type, TMsgDlgButtons buttons,
                               const TLanguageList* list, TFormatArgs args) const;
    TModalResult ShowMessageDlg(std::string_view name, TMsgDlgType type, TMsgDlgButtons buttons,
                                const TLanguageList* list) const;
    // A ready text in the same dialog (no look-up, no formatting).
    TModalResult ShowTextDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) const;

private:
    struct ExpandBudget;

    std::string Lookup(std::string_view key, const TLanguageList* list, std::string_view fallback,
                       ExpandBudget& budget) const;
    std::string ExpandReferences(std::string_view text, ExpandBudget& budget) const;
    std::string CutToEntryLength(std::string_view text) const;
    bool CurrentFileExists() const;
    void ListLanguageFiles();
    void BuildClassTable();
    void TranslateWindow(QWidget& window, bool isForm, const TLanguageList& list) const;
    void TranslateComponent(QObject& component, int handler, const TLanguageList& list) const;
    TModalResult ShowDialog(std::string text, TMsgDlgType type, TMsgDlgButtons buttons) const;

    std::string prefix_;
    std::string currentFile_;
    TLanguageList constants_;
    std::vector<tZMLanguage_Type> classTable_;
    TLanguageList files_;   // Key: file name without prefix, Value: display name
};

// The program's language service; created at start-up by the main window, freed at its end.
extern std::unique_ptr<TLanguage> Lang;

// The text of a key of a section of the language file (read for this one look-up), else the
// built-in text (also when the key is empty or there is no language service); formatted with
// the arguments, a text that does not format being shown as it stands. For the texts a window
// shows now and then, such as a message, that no translation of its controls reaches.
std::string LanguageText(std::string_view section, std::string_view key, std::string_view builtIn,
                         TFormatArgs args = {});
