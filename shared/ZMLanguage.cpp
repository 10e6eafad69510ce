/*
 * Finds the language files in the program folder, loads one and translates windows, message texts
 * and dialogs with it. The constructor lists the files, Init picks one, and LoadFile reads its
 * "Constants" section, which references inside texts and the dialog captions draw on. Sections for
 * windows go into lists owned by the caller, sorted by upper-cased key so that Lookup can search
 * them by halves. A value found there has its escapes replaced and its ".Name" references expanded
 * before use. The texts already on a control serve as fallbacks, so a missing key does not blank
 * it.
 */
#include "shared/ZMLanguage.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ProgramKind.h"
#include "shared/QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <system_error>

// May be empty: LanguageText then uses its built-in text.
std::unique_ptr<TLanguage> Lang;

namespace {

// The studio held keys and values in short strings.
constexpr size_t StudioEntryChars = 192;
// Bounds of reference expansion against blow-up (see the class comment): far above what
// any ordinary text needs.
constexpr int MaxReferenceLookups = 4096;
// Tested before a lookup, not after it, so the last value admitted can carry the total past this
// number.
constexpr size_t MaxExpandedChars = 1 << 20;

// Handler numbers of the class table.
enum Handler : uint8_t {
    // Each number is also the position of the class in ClassNames, because BuildClassTable stores
    // the index as the handler. Both lists must therefore change together, and hImage must stay
    // last, since the studio's table is cut off just before it.
    hPanel, hLabel, hSpeedButton, hButton, hBitBtn, hGroupBox, hCheckBox, hRadioButton, hStaticText,
    hEdit, hLabeledEdit, hStatusBar, hTabSheet, hPageControl, hTabControl, hRadioGroup, hComboBox,
    hListBox, hCheckListBox, hRxCheckListBox, hMenuItem, hToolButton, hStringGrid, hTreeView, hImage
};

const char* const ClassNames[] = {
    "TPanel", "TLabel", "TSpeedButton", "TButton", "TBitBtn", "TGroupBox", "TCheckBox", "TRadioButton",
    "TStaticText", "TEdit", "TLabeledEdit", "TStatusBar", "TTabSheet", "TPageControl", "TTabControl",
    "TRadioGroup", "TComboBox", "TListBox", "TCheckListBox", "TRxCheckListBox", "TMenuItem", "TToolButton",
    "TStringGrid", "TTreeView", "TImage"};

// The one order for the class table, the file list and the sections. The sorts, the binary
// searches and the removal of duplicates rely on it alike; a list sorted by any other rule would
// make searches miss entries that are there.
int CompareKeys(std::string_view a, std::string_view b)
{
    if (const int byCodes = CompareTextAscii(a, b); byCodes != 0)
        return byCodes;
    // Characters code page 1251 cannot hold all compare as "?" there: keys equal only in
    // that reading are told apart by their own text.
    return UpperCaseAscii(a).compare(UpperCaseAscii(b));
}

std::string ReplaceEscapes(std::string text)
{
    if (text.find('\\') == std::string::npos)
        return text;
    // "\0" needs its length given, since as a plain C string the replacement would be empty. No
    // replacement contains a backslash or a letter, so one pass cannot create an escape for a
    // later one and their order does not matter.
    static const std::pair<const char*, std::string_view> escapes[] = {
        {"\\0", std::string_view("\0", 1)}, {"\\a", "\a"}, {"\\b", "\b"}, {"\\t", "\t"},
        {"\\n", "\r\n"}, {"\\v", "\v"}, {"\\f", "\f"}, {"\\r", "\n\r"}};
    for (const auto& [from, to] : escapes)
        text = StringReplaceAll(text, from, to);
    return text;
}

// The dot belongs to a name, so ".Button.OK" is one reference to "Button.OK". A space, an
// underscore or any byte outside ASCII ends the name.
bool IsReferenceChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Returns the extension with its dot: "a.b.lng" gives ".lng". A dot in a folder name does not
// count, so "v1.2/German" has no extension.
std::string ExtensionOf(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find_first_of("/\\", dot) != std::string_view::npos)
        return {};
    return std::string(name.substr(dot));
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && CompareTextAscii(text.substr(text.size() - suffix.size()), suffix) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && CompareTextAscii(text.substr(0, prefix.size()), prefix) == 0;
}

// The original's file system ignored letter case: an exact name that is missing is looked
// for in its folder without regard to case.
std::filesystem::path FindFileNoCase(const std::filesystem::path& file)
{
    // When nothing matches or the folder cannot be read, the path comes back unchanged and simply
    // names a file that is not there. Of several names that differ only in case, the first one the
    // directory yields is taken.
    std::error_code error;
    if (std::filesystem::exists(file, error))
        return file;
    const std::filesystem::path folder = file.parent_path();
    const std::string wanted = file.filename().string();
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (SameText(it->path().filename().string(), wanted))
            return it->path();
    return file;
}

// The length is passed along so that a zero character produced by the escape "\0" does not end the
// text.
QString ToQ(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQ(const QString& text)
{
    return text.toUtf8().toStdString();
}

// These names are the second half of keys such as "Button.NoToAll" in the language files, so they
// are not display texts and must not be translated or respelled.
const char* ButtonKeyName(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return "Yes";
    case mbNo: return "No";
    case mbOK: return "OK";
    case mbCancel: return "Cancel";
    case mbAbort: return "Abort";
    case mbRetry: return "Retry";
    case mbIgnore: return "Ignore";
    case mbAll: return "All";
    case mbNoToAll: return "NoToAll";
    case mbYesToAll: return "YesToAll";
    case mbHelp: return "Help";
    }
    return "";
}

// Completes the key "Dialog.<name>" for a dialog's title. Note that mtConfirmation reads
// "Dialog.Confirm", and a type without a case of its own reads "Dialog.Custom".
const char* TitleKeyName(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return "Custom";
    }
}

} // namespace

// One object is passed by reference through a whole GetValue call, so its limits apply to the sum
// of all branches. The path stops circles; the counters stop growth without a circle. If each
// constant names the next one twice, eleven levels take 2 + 4 + ... + 2048 = 4094 lookups, just
// under the limit of 4096.
struct TLanguage::ExpandBudget {
    std::vector<std::string> path;   // the constants being expanded, outermost first
    int lookups = 0;
    size_t chars = 0;                // substituted so far

    bool OnPath(const std::string& key) const
    {
        return std::any_of(path.begin(), path.end(),
                           [&](const std::string& k) { return CompareKeys(k, key) == 0; });
    }
};

TLanguage::TLanguage(std::string prefix) : prefix_(std::move(prefix))
{
    BuildClassTable();
    ListLanguageFiles();
}

namespace {

// The language whose button captions the dialog service gives requests that name none.
const TLanguage* CaptionLanguage = nullptr;

}  // namespace

TLanguage::~TLanguage()
{
    // The installed sources call back into this object and must go with it. An object whose
    // sources have since been replaced by another language's leaves those in place.
    if (CaptionLanguage == this) {
        CaptionLanguage = nullptr;
        SetButtonCaptionSource(nullptr);
        SetDialogTitleSource(nullptr);
    }
}

// Keys are cut the same way when stored and when looked up. In the studio a 200-character key is
// held as 192 characters and is still found by its full name, because that is cut too.
std::string TLanguage::CutToEntryLength(std::string_view text) const
{
    if (IsOfficeProgram())
        return std::string(text);
    return CharLeft(text, StudioEntryChars);
}

void TLanguage::BuildClassTable()
{
    // The studio leaves out the last class, TImage, so images get no hint there. The handler
    // number is taken before sorting and thus still names the right class afterwards.
    const int count = IsOfficeProgram() ? 25 : 24;
    classTable_.clear();
    for (int i = 0; i < count; ++i)
        classTable_.push_back({static_cast<uint8_t>(i), UpperCaseAscii(ClassNames[i])});
    std::sort(classTable_.begin(), classTable_.end(),
              [](const auto& a, const auto& b) { return CompareKeys(a.ClassName, b.ClassName) < 0; });
}

// Gives the handler number for TranslateComponent, or -1 for a class that is not translated.
int TLanguage::ClassHandler(std::string_view className) const
{
    const std::string key = UpperCaseAscii(className);
    const int index = ListBinarySearch(&classTable_, key, [](const tZMLanguage_Type& entry, const std::string& k) {
        return CompareKeys(entry.ClassName, k);
    });
    return index < 0 ? -1 : classTable_[static_cast<size_t>(index)].Handler;
}

void TLanguage::ListLanguageFiles()
{
    files_.clear();
    const std::filesystem::path folder = ProgramFolder();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (it->is_directory(kindError))
            continue;
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix_.size() || !StartsWithNoCase(name, prefix_) || !EndsWithNoCase(name, ".lng"))
            continue;
        // The key is the file name without the prefix but with its extension: with the prefix
        // "App_", the file "App_German.lng" is held as "German.lng".
        files_.push_back({CutToEntryLength(name.substr(prefix_.size())), {}});
    }
    // Init searches this list by halves, and the indexes handed to callers are positions in this
    // order.
    std::sort(files_.begin(), files_.end(),
              [](const auto& a, const auto& b) { return CompareKeys(a.Key, b.Key) < 0; });
    for (tZMLanguage_Rec& entry : files_) {
        // The display name falls back to the bare file name: "German.lng" is shown as "German"
        // when its "Constants" section has no "Language" entry.
        const std::string plain = entry.Key.substr(0, entry.Key.size() - ExtensionOf(entry.Key).size());
        TIniFile ini(folder / (prefix_ + entry.Key));
        entry.Value = CutToEntryLength(ini.ReadString("Constants", "Language", plain));
    }
}

// With a single language file the ini file is not read at all. Otherwise its "Language" entry must
// hold the file name as listed, with the extension: "German.lng" is found in any letter case,
// while an unknown name selects the first file in sorted order.
bool TLanguage::Init(const std::string& iniFile, std::string_view section, std::string_view defaultFileName)
{
    if (files_.empty()) {
        MessageDialogRequest request;
        // A folder that cannot be listed is told as such: its language files may well be there.
        std::error_code unreadable;
        std::filesystem::directory_iterator(ProgramFolder(), unreadable);
        request.text = unreadable ? "The program folder can't be read!\r" + ProgramFolder().string() + "\r" + unreadable.message()
                                  : "The language files don't exits!\r" + (ProgramFolder() / (prefix_ + "*.lng")).string();
        request.type = mtError;
        request.buttons = mbOKOnly;
        // No language is loaded at this point, so the caption cannot come from a language file.
        request.captions[mbOK] = StandardButtonCaption(mbOK);
        request.placement = DialogPlacement::Screen;
        Dialogs().MessageDialog(request);
        // Start-up runs before the event loop: the request to end is queued so that the loop
        // ends as soon as it starts, as the original's terminate flag did.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
    if (files_.size() == 1)
        return LoadByIndex(0);
    std::filesystem::path ini = iniFile.empty() ? ProgramFolder() / (ProgramName() + ".ini") : std::filesystem::path(iniFile);
    // A bare file name is looked for in the program folder, not in the current directory.
    if (!ini.has_parent_path())
        ini = ProgramFolder() / ini;
    const std::string chosen = TIniFile(ini).ReadString(section, "Language", defaultFileName);
    int index = ListBinarySearch(&files_, chosen, [](const tZMLanguage_Rec& entry, const std::string& key) {
        return CompareKeys(entry.Key, key);
    });
    if (index < 0)
        index = 0;
    return LoadByIndex(index);
}

// The names come in the order of the file list, so a position in `names` can be passed to
// LoadByIndex.
void TLanguage::GetLanguageNames(std::vector<std::string>& names) const
{
    names.clear();
    for (const tZMLanguage_Rec& entry : files_)
        names.push_back(entry.Value);
}

bool TLanguage::LoadByIndex(int index)
{
    if (index < 0 || index >= LanguageCount())
        return false;
    return LoadFile(files_[static_cast<size_t>(index)].Key);
}

// Takes a name without the prefix: "German" becomes prefix + "German.lng", and a folder in front
// of it is kept. True says that a name was given, not that the file exists; CurrentFileExists
// answers that.
bool TLanguage::LoadFile(std::string_view fileName)
{
    if (fileName.empty())
        return false;
    const std::filesystem::path given{std::string(fileName)};
    std::string name = prefix_ + given.filename().string();
    if (ExtensionOf(given.filename().string()).empty())
        name += ".lng";
    const std::filesystem::path folder = given.has_parent_path() ? given.parent_path() : ProgramFolder();
    currentFile_ = FindFileNoCase(folder / name).string();
    TLanguageListVar constants;
    LoadSection("Constants", constants);
    // A missing file leaves `constants` null and so empties the constants of the previous
    // language. The member is assigned in place because GetValue recognises it by its address.
    constants_ = constants ? std::move(*constants) : TLanguageList{};
    // Every dialog of the program speaks the language, also one whose request names no
    // button captions or title.
    CaptionLanguage = this;
    // Both sources hold a pointer to this object and look up the text when asked, so they follow a
    // later LoadFile without being installed again.
    SetButtonCaptionSource(
        [this](TMsgDlgBtn button) { return GetSectionText("Button", ButtonKeyName(button), ""); });
    SetDialogTitleSource(
        [this](TMsgDlgType type) { return GetSectionText("Dialog", TitleKeyName(type), ""); });
    // Qt's own dialogs and standard buttons speak the language of the file too.
    InstallQtTranslations(LocaleLanguageCode(GetConstInt("Locale")));
    return true;
}

// Accepts the file name with or without extension, or the display name, in any letter case. The
// search is linear because the list is sorted by file name only; the first match wins and -1 means
// none.
int TLanguage::IndexOfLanguage(std::string_view name) const
{
    for (size_t i = 0; i < files_.size(); ++i) {
        const std::string& file = files_[i].Key;
        const std::string plain = file.substr(0, file.size() - ExtensionOf(file).size());
        if (SameText(file, name) || SameText(plain, name) || SameText(files_[i].Value, name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string TLanguage::FileNameByIndex(int index) const
{
    if (index < 0 || index >= LanguageCount())
        return {};
    return files_[static_cast<size_t>(index)].Key;
}

bool TLanguage::CurrentFileExists() const
{
    // Asked anew for each load, so a file that disappears while the program runs leaves texts
    // untranslated. The error code keeps the check from throwing.
    std::error_code error;
    return !currentFile_.empty() && std::filesystem::is_regular_file(currentFile_, error);
}

// Fills `list` with the section in the form Lookup needs: upper-cased keys, sorted, each once. An
// existing list is emptied first, even when the file is missing; a null list stays null in that
// case.
void TLanguage::LoadSection(std::string_view section, TLanguageListVar& list) const
{
    if (list)
        list->clear();
    if (!CurrentFileExists())
        return;
    TIniFile ini(currentFile_);
    const std::vector<std::string> lines = ini.ReadSectionValues(section);
    if (!list)
        list = std::make_unique<TLanguageList>();
    list->reserve(lines.size());
    for (const std::string& line : lines) {
        // The first "=" splits the line, so "Hint=a=b" has the key "HINT" and the value "a=b".
        // Comments, lines without "=" and lines with an empty key are dropped.
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == ';' || eq == std::string::npos || eq == 0)
            continue;
        list->push_back({CutToEntryLength(AnsiUpperCase(line.substr(0, eq))), CutToEntryLength(line.substr(eq + 1))});
    }
    // Of keys that are equal (also after cutting) the first line counts.
    std::stable_sort(list->begin(), list->end(),
                     [](const auto& a, const auto& b) { return CompareKeys(a.Key, b.Key) < 0; });
    // std::unique compares neighbours only and keeps the first of them, so it depends on the
    // stable sort just before.
    list->erase(std::unique(list->begin(), list->end(),
                            [](const auto& a, const auto& b) { return CompareKeys(a.Key, b.Key) == 0; }),
                list->end());
}

void TLanguage::FreeSection(TLanguageListVar& list) const
{
    ClearList(list, true);
}

// With `freeList` false the emptied list object stays with the caller; with true the pointer
// becomes null. A null list is accepted.
void TLanguage::ClearList(TLanguageListVar& list, bool freeList) const
{
    if (!list)
        return;
    while (!list->empty())
        list->pop_back();
    if (freeList)
        list.reset();
}

std::string TLanguage::GetValue(std::string_view key, const TLanguageList* list, std::string_view fallback) const
{
    ExpandBudget budget;
    // A constant being looked up counts as already under expansion, so "A=x .A" gives "x .A"
    // instead of calling itself. A key from another list is not put on the path: in a window's
    // section "Caption=.Caption" may well refer to the constant of the same name.
    if (list == &constants_)
        budget.path.push_back(CutToEntryLength(AnsiUpperCase(key)));
    return Lookup(key, list, fallback, budget);
}

// The shared step of GetValue and ExpandReferences, which call each other's results through one
// budget. With no list, an empty list or an empty key the fallback returns untouched; otherwise it
// gets the same escapes and expansion as a found value. An entry with an empty value counts as
// found and replaces the fallback with nothing.
std::string TLanguage::Lookup(std::string_view key, const TLanguageList* list, std::string_view fallback,
                              ExpandBudget& budget) const
{
    if (!list || list->empty() || key.empty())
        return std::string(fallback);
    std::string result(fallback);
    const std::string wanted = CutToEntryLength(AnsiUpperCase(key));
    const int index = ListBinarySearch(list, wanted, [](const tZMLanguage_Rec& entry, const std::string& k) {
        return CompareKeys(entry.Key, k);
    });
    if (index >= 0)
        result = (*list)[static_cast<size_t>(index)].Value;
    result = ReplaceEscapes(std::move(result));
    if (!result.empty())
        result = ExpandReferences(result, budget);
    return result;
}

// Replaces each ".Name" by the constant of that name. With "PROGRAM=Studio" the text "Open
// .Program now" becomes "Open Studio now", while "notes.txt" stays as it is when there is no
// constant TXT. Inserted values are not scanned again, since Lookup returns them already expanded.
std::string TLanguage::ExpandReferences(std::string_view text, ExpandBudget& budget) const
{
    if (text.find('.') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '.') {
            out += text[i++];
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && IsReferenceChar(text[end]))
            ++end;
        const std::string_view name = text.substr(i + 1, end - i - 1);
        // A dot with no name after it, as at the end of a sentence, is ordinary text.
        if (name.empty()) {
            out += '.';
        } else {
            std::string value;
            std::string wanted = CutToEntryLength(AnsiUpperCase(name));
            if (!budget.OnPath(wanted) && budget.lookups < MaxReferenceLookups && budget.chars < MaxExpandedChars) {
                ++budget.lookups;
                // The name is on the path only during its own lookup, so a constant may occur
                // twice side by side but not inside itself.
                budget.path.push_back(std::move(wanted));
                value = Lookup(name, &constants_, "", budget);
                budget.path.pop_back();
                // The size is that of the expanded value, so nested text counts once per level:
                // 100 characters reached through another constant add at least 200.
                budget.chars += value.size();
            }
            // An unknown or empty constant, a circle and a used-up budget all end here and leave
            // the reference as written, with its dot.
            if (value.empty()) {
                out += '.';
                out += name;
            } else {
                out += value;
            }
        }
        i = end;
    }
    return out;
}

std::string TLanguage::GetText(std::string_view section, std::string_view key, const TLanguageList* list,
                               std::string_view fallback) const
{
    return GetValue(std::string(section) + "." + std::string(key), list, fallback);
}

std::string TLanguage::GetConst(std::string_view key, std::string_view fallback) const
{
    return GetValue(key, &constants_, fallback);
}

// The "section" is only the first part of a key: "Button" and "OK" read the entry "Button.OK" of
// the "Constants" section, not a section named Button.
std::string TLanguage::GetSectionText(std::string_view section, std::string_view key, std::string_view fallback) const
{
    return GetValue(std::string(section) + "." + std::string(key), &constants_, fallback);
}

int TLanguage::GetConstInt(std::string_view key) const
{
    return static_cast<int>(ValInt(GetConst(key, "")).value);
}

// --- Window translation -----------------------------------------------------------------

void TLanguage::TranslateForm(QWidget& window, TLanguageListVar& list) const
{
    TranslateFormAs(window, "", list);
}

// On return `list` is never null, so a caller can keep it for ApplyList or message texts. Without
// a section name a form uses its object name; a frame has no such default and is left untranslated
// with an empty list.
void TLanguage::TranslateFormAs(QWidget& window, std::string_view section, TLanguageListVar& list) const
{
    if (!list)
        list = std::make_unique<TLanguageList>();
    else
        list->clear();
    const bool isForm = !IsFrame(window);
    std::string name(section);
    if (name.empty()) {
        if (!isForm)
            return;
        name = FromQ(window.objectName());
    }
    if (!CurrentFileExists())
        return;
    LoadSection(name, list);
    TranslateWindow(window, isForm, *list);
}

void TLanguage::Translate(QWidget& window) const
{
    TLanguageListVar list;
    TranslateForm(window, list);
}

void TLanguage::TranslateAs(QWidget& window, std::string_view section) const
{
    TLanguageListVar list;
    TranslateFormAs(window, section, list);
}

// Translates again from a list loaded earlier, for example for controls created since, without
// reading the file.
void TLanguage::ApplyList(QWidget& window, const TLanguageList* list) const
{
    if (!list || !CurrentFileExists())
        return;
    TranslateWindow(window, !IsFrame(window), *list);
}

void TLanguage::TranslateTabs(QTabWidget& tabs, const TLanguageList* list,
                              std::initializer_list<std::pair<QWidget*, const char*>> pages) const
{
    // The tab is found through its page, so the keys stay right when tabs are moved, and a page
    // that is not in the widget is skipped.
    for (const auto& [page, key] : pages) {
        const int index = tabs.indexOf(page);
        if (index >= 0)
            tabs.setTabText(index, ToQ(GetValue(key, list, FromQ(tabs.tabText(index)))));
    }
}

void TLanguage::TranslateWindow(QWidget& window, bool isForm, const TLanguageList& list) const
{
    if (isForm)
        window.setWindowTitle(ToQ(GetValue("Caption", &list, FromQ(window.windowTitle()))));
    // The window's components in creation order, depth first; a frame on the window is a
    // component but its own controls belong to it.
    std::vector<QObject*> pending(window.children().rbegin(), window.children().rend());
    // `pending` is a stack filled in reverse. For the children A and B it holds B, A: A is taken
    // first, and its own children then go on top of B.
    while (!pending.empty()) {
        QObject* object = pending.back();
        pending.pop_back();
        const QString name = object->objectName();
        // Unnamed objects and Qt's internal "qt_" ones have no key and are not translated
        // themselves, but their children are still visited.
        if (!name.isEmpty() && !name.startsWith("qt_")) {
            const int handler = ClassHandler(ComponentClassName(*object));
            if (handler >= 0)
                TranslateComponent(*object, handler, list);
        }
        if (!IsFrame(*object))
            pending.insert(pending.end(), object->children().rbegin(), object->children().rend());
    }
}

// Keys are built from the object name: the name alone for the caption, "Name.Hint" for the hint
// and "Name.1", "Name.2" and so on for items, counted from 1. The current text is passed as the
// fallback each time.
void TLanguage::TranslateComponent(QObject& component, int handler, const TLanguageList& list) const
{
    const std::string k = FromQ(component.objectName());
    const auto text = [&](const std::string& key, const QString& current) {
        return ToQ(GetValue(key, &list, FromQ(current)));
    };
    const auto numbered = [&](int n) { return k + "." + std::to_string(n); };
    // A hint is the control's tool tip; Qt shows a tool tip whenever there is one.
    const auto hint = [&] {
        // Set by property name because QObject itself has no tool tip function, and the component
        // may be a widget or an action.
        component.setProperty("toolTip", text(k + ".Hint", component.property("toolTip").toString()));
    };
    const auto caption = [&] {
        if (handler == hTabSheet) {
            // A page of a QTabWidget is a child of the inner QStackedWidget, so the tab widget is
            // two parents up. The caption belongs to the tab, not to the page.
            auto* page = qobject_cast<QWidget*>(&component);
            auto* stack = page ? qobject_cast<QStackedWidget*>(page->parentWidget()) : nullptr;
            auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
            if (tabs && tabs->indexOf(page) >= 0)
                tabs->setTabText(tabs->indexOf(page), text(k, tabs->tabText(tabs->indexOf(page))));
            return;
        }
        // A group box has a "title" but no "text"; a component that has "text" uses that.
        const char* property = component.property("title").isValid() && !component.property("text").isValid()
                                   ? "title" : "text";
        component.setProperty(property, text(k, component.property(property).toString()));
    };

    switch (handler) {
    case hPanel: case hLabel: case hSpeedButton: case hButton: case hBitBtn: case hGroupBox: case hCheckBox:
    case hRadioButton: case hStaticText: case hTabSheet: case hToolButton: case hEdit:
        caption();
        hint();
        break;
    case hLabeledEdit:
        if (auto* edit = qobject_cast<TLabeledEdit*>(&component)) {
            // The bare name translates the label beside the field, "Name.Text" the content of the
            // field.
            edit->EditLabel()->setText(text(k, edit->EditLabel()->text()));
            edit->Edit()->setText(text(k + ".Text", edit->Edit()->text()));
        }
        hint();
        break;
    case hStatusBar:
        if (auto* bar = qobject_cast<QStatusBar*>(&component))
            bar->showMessage(text(k, bar->currentMessage()));
        hint();
        break;
    // A page control has no captions of its own: each page is visited as a tab sheet with its own
    // name. A tab control has no pages, so its tabs are numbered like list items.
    case hPageControl: case hImage:
        hint();
        break;
    case hTabControl:
        hint();
        if (auto* tabs = qobject_cast<QTabBar*>(&component))
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabText(i, text(numbered(i + 1), tabs->tabText(i)));
        break;
    case hRadioGroup:
        if (auto* group = qobject_cast<TRadioGroup*>(&component)) {
            group->setTitle(text(k, group->title()));
            hint();
            for (int i = 0; i < group->ItemCount(); ++i)
                group->SetItem(i, GetValue(numbered(i + 1), &list, group->Item(i)));
        }
        break;
    case hComboBox:
        if (auto* combo = qobject_cast<QComboBox*>(&component)) {
            // Only an editable combo box has a text of its own; a list-only one shows its
            // selected item, which the items below translate.
            if (combo->isEditable())
                combo->setEditText(text(k, combo->currentText()));
            hint();
            // With -1 nothing is selected, and the combo box is left that way.
            const int selected = combo->currentIndex();
            for (int i = 0; i < combo->count(); ++i)
                combo->setItemText(i, text(numbered(i + 1), combo->itemText(i)));
            if (selected >= 0)
                combo->setCurrentIndex(selected);
        }
        break;
    case hListBox: case hCheckListBox: case hRxCheckListBox:
        hint();
        if (auto* box = qobject_cast<QListWidget*>(&component))
            for (int i = 0; i < box->count(); ++i)
                box->item(i)->setText(text(numbered(i + 1), box->item(i)->text()));   // check state stays
        break;
    case hMenuItem:
        // A menu entry is either an action or a submenu. Separators, also those written as "-",
        // keep their text, as a translation would turn them into ordinary entries.
        if (auto* action = qobject_cast<QAction*>(&component)) {
            if (action->isSeparator() || action->text() == "-")
                break;
            action->setText(text(k, action->text()));
            // A menu item's hint is shown in the status bar.
            action->setStatusTip(text(k + ".Hint", action->statusTip()));
        } else if (auto* menu = qobject_cast<QMenu*>(&component)) {
            if (menu->title() == "-")
                break;
            menu->setTitle(text(k, menu->title()));
            // The entry a submenu shows in its parent menu is its menuAction, so the hint goes
            // there.
            menu->menuAction()->setStatusTip(text(k + ".Hint", menu->menuAction()->statusTip()));
        }
        break;
    case hStringGrid:
        hint();
        // Only header cells are translated; the others hold data. The column comes first in the
        // key, both counted from 1: column 0, row 2 reads "Name.1.3".
        if (auto* grid = qobject_cast<TStringGrid*>(&component))
            for (int row = 0; row < grid->RowCount(); ++row)
                for (int col = 0; col < grid->ColCount(); ++col)
                    if (col < grid->FixedCols() || row < grid->FixedRows())
                        grid->SetCells(col, row,
                                       GetValue(k + "." + std::to_string(col + 1) + "." + std::to_string(row + 1),
                                                &list, grid->Cells(col, row)));
        break;
    case hTreeView:
        hint();
        if (auto* tree = qobject_cast<QTreeWidget*>(&component)) {
            int n = 0;
            // The numbers follow the iterator, parents before children: a first node with two
            // children has 1, 2 and 3, and the next top-level node 4. Inserting a node shifts the
            // keys of those after it.
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                ++n;
                (*it)->setText(0, text(numbered(n), (*it)->text(0)));
            }
        }
        break;
    default:
        break;
    }
}

// --- Message texts and dialogs ----------------------------------------------------------

std::string TLanguage::GetDialogText(std::string_view name, const TLanguageList* list) const
{
    if (!list || list->empty() || name.empty())
        return {};
    return GetValue("Dialog." + std::string(name), list, "");
}

namespace {

// Texts from a translator may not fit their arguments: such a text is shown as it stands.
std::string FormatOrKeep(const std::string& text, TFormatArgs args)
{
    // Without arguments the text is not formatted, so a percent sign in it needs no doubling here,
    // unlike in MessageDlgFmt.
    if (args.size() == 0)
        return text;
    try {
        return Format(text, args);
    } catch (const Exception&) {
        return text;
    }
}

} // namespace

// Usable before a language is loaded. The section is read from the file on each call, and `key` is
// an entry of that section itself. An empty or missing entry gives way to the built-in text.
std::string LanguageText(std::string_view section, std::string_view key, std::string_view builtIn,
                         TFormatArgs args)
{
    std::string text;
    if (Lang) {
        TLanguageListVar list;
        Lang->LoadSection(section, list);
        text = Lang->GetValue(key, list.get(), "");
    }
    return FormatOrKeep(text.empty() ? std::string(builtIn) : text, args);
}

std::string TLanguage::GetDialogTextFmt(std::string_view name, const TLanguageList* list, TFormatArgs args) const
{
    return FormatOrKeep(GetDialogText(name, list), args);
}

std::string TLanguage::GetTextFmt(std::string_view section, std::string_view key, const TLanguageList* list,
                                  std::string_view fallback, TFormatArgs args) const
{
    return FormatOrKeep(GetText(section, key, list, fallback), args);
}

std::string TLanguage::GetMsg(std::string_view name, const TLanguageList* list, TFormatArgs args) const
{
    // Without a list of the window's own the message is taken from the constants.
    return FormatOrKeep(GetValue("MSG." + std::string(name), list ? list : &constants_, ""), args);
}

std::string TLanguage::GetMsgText(std::string_view name, const TLanguageList* list) const
{
    return GetMsg(name, list);
}

TModalResult TLanguage::MessageDlgFmt(std::string_view name, TMsgDlgType type, TMsgDlgButtons buttons,
                                      const TLanguageList* list, TFormatArgs args) const
{
    std::string text = GetDialogText(name, list ? list : &constants_);
    // A missing text is replaced by a message naming the file and the key. The caller's buttons go
    // with it, so the result is then that of a dialog with just OK, not an answer to the question
    // meant.
    if (text.empty()) {
        text = "Error in language file " + currentFile_ + "\r--> Dialog." + std::string(name) + " <---";
        type = mtError;
        buttons = mbOKOnly;
    } else {
        try {
            // Always formatted, also without arguments: a percent sign is written "%%".
            text = Format(text, args);
        } catch (const Exception& error) {
            text = "Error in language file " + currentFile_ + "\r--> Dialog." + std::string(name) + "\rError: "
                   + error.message() + "\rPlease send about this error to author.";
            type = mtError;
            buttons = mbOKOnly;
        }
    }
    return ShowDialog(std::move(text), type, buttons);
}

TModalResult TLanguage::ShowMessageDlg(std::string_view name, TMsgDlgType type, TMsgDlgButtons buttons,
                                       const TLanguageList* list) const
{
    return MessageDlgFmt(name, type, buttons, list, {});
}

TModalResult TLanguage::ShowTextDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) const
{
    return ShowDialog(std::string(text), type, buttons);
}

// Title and button captions come from the constants, even when the text came from a window's list.
// The type passed in picks the title, so a text that failed in MessageDlgFmt appears under the
// error title.
TModalResult TLanguage::ShowDialog(std::string text, TMsgDlgType type, TMsgDlgButtons buttons) const
{
    MessageDialogRequest request;
    request.text = std::move(text);
    request.type = type;
    request.buttons = buttons;
    request.title = GetSectionText("Dialog", TitleKeyName(type), "");
    for (int b = 0; b < MsgDlgBtnCount; ++b) {
        const auto button = static_cast<TMsgDlgBtn>(b);
        // Captions are stored at the button's own number, so entries of buttons not asked for stay
        // as they were.
        if (buttons & ButtonBit(button))
            request.captions[static_cast<size_t>(b)] = GetSectionText("Button", ButtonKeyName(button), "");
    }
    // The studio centres its dialogs on the main window, the office on the screen.
    request.placement = IsOfficeProgram() ? DialogPlacement::Screen : DialogPlacement::MainForm;
    return Dialogs().MessageDialog(request);
}
