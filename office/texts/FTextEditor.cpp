/*
 * Builds the editor window for announcement texts and carries each user action from the widgets to
 * the files on disk and the schedule table. A folder chosen in the tree fills the file list; a
 * clicked or searched row goes through the opening helper, which reports back before editing is
 * enabled. Saving, renaming and deleting then work on the shared state's current path, not on the
 * selected row. That state also holds the unsaved and loading flags, so programmatic changes to
 * the text must run with the loading flag up. Init must run before folders can be listed, and Bye
 * undoes it.
 */
#include "office/texts/FTextEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "office/shell/FDialog.h"
#include "office/shell/OfficeSettings.h"
#include "office/texts/TextFiles.h"
#include "office/texts/TextOpen.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/ErrorReport.h"
#include "shared/PlainFileName.h"
#include "shared/RichText.h"
#include "shared/ZMFolder.h"
#include "shared/ZMLanguage.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TextNames.h"

namespace {

namespace fs = std::filesystem;

// Decodes the bytes as UTF-8. Bytes that are not valid UTF-8 would be lost here, so a file name
// that has to lead back to the disk is kept separately as raw bytes.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string TextSetPath()
{
    return GetTablePath(kTextSetTable);
}

// The result keeps its dot: "/t/a.txt" gives ".TXT", and a name without an extension gives an
// empty string. Comparisons must therefore be made with ".TXT", not "TXT".
std::string UpperExtension(const std::string& path)
{
    return AnsiUpperCase(fs::path(path).extension().string());
}

// The display size the editor starts with, and the limits of zooming.
constexpr int StartPoints = 10;
constexpr int ZoomStep = 2;
// Both zoom limits are compared with the size before a step is taken, so they are not the sizes at
// which the display stops; see ZoomBy.
constexpr int ZoomMost = 26;
constexpr int ZoomLeast = 8;
// An exclusive bound: a typed size of 5 is ignored, while 5.5 is applied.
constexpr double SmallestSize = 5;
constexpr int FileButtonMost = 90;
constexpr int StyleButtonMost = 60;
constexpr int ColorBoxLeast = 120;
constexpr int TreeLeast = 160;
constexpr int ListLeast = 200;

// The colour is stored as each entry's item data, which is both what gets applied to the text and
// what is searched for to show the colour at the cursor. A colour missing from this table can
// still occur in a text but cannot be shown in the box.
const std::pair<const char*, QColor> BoxColors[] = {
    {"Чёрный", Qt::black},
    {"Тёмно-красный", QColor(128, 0, 0)},
    {"Зелёный", QColor(0, 128, 0)},
    {"Оливковый", QColor(128, 128, 0)},
    {"Тёмно-синий", QColor(0, 0, 128)},
    {"Пурпурный", QColor(128, 0, 128)},
    {"Сине-зелёный", QColor(0, 128, 128)},
    {"Серый", QColor(128, 128, 128)},
    {"Красный", Qt::red},
    {"Салатовый", Qt::green},
    {"Жёлтый", Qt::yellow},
    {"Синий", Qt::blue},
    {"Фуксия", Qt::magenta},
    {"Голубой", Qt::cyan},
    {"Белый", Qt::white},
};

// A null hint is allowed and leaves the button without a tooltip. The parent owns the button, so
// callers do not delete it.
QPushButton* Button(const char* text, const char* hint, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    if (hint)
        button->setToolTip(QString::fromUtf8(hint));
    return button;
}

// A typed text name names one file of the chosen folder only: a path in it ("../x", "/tmp/x")
// would write or move the text outside the texts folder, out of the list, while the
// schedule's rows took the outside name. Shows why a refused name cannot be taken.
void ShowNameRefusal(const std::string& typed, const std::string& refusal)
{
    DataBaseMessage("Недопустимое имя объявления \"" + Trim(typed) + "\": " + refusal, mtError,
                    mbOKOnly);
}

// Says why a name cannot be taken, and returns false then.
bool PlainTextName(const std::string& typed, const std::string& name)
{
    // The name checked may differ from the one typed, for instance by an added extension, but the
    // message quotes what the user typed.
    const std::string refusal = PlainFileNameRefusal(name);
    if (refusal.empty())
        return true;
    ShowNameRefusal(typed, refusal);
    return false;
}

// The name on disk of a row of the text list: its bytes as they are, which the row's text
// shows read in code page 1251 when they are not UTF-8.
std::string OnDiskName(const QTableWidgetItem& item)
{
    return item.data(Qt::UserRole).toByteArray().toStdString();
}

}  // namespace

// One state object serves the whole process and is created on first use. It outlives any editor
// widget, which is how Init can return to the folder of the text that was open before.
TTextEditorState& TextEditorState()
{
    static TTextEditorState state;
    return state;
}

// Lays out three panes (folders, files, editor), then connects the signals, and ends with editing
// disabled because no text is open yet.
TTextEditor::TTextEditor(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter);

    auto* treeSide = new QWidget(splitter);
    auto* treeLayout = new QVBoxLayout(treeSide);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    DLBT = new QTreeWidget(treeSide);
    DLBT->setHeaderHidden(true);
    DLBT->setMinimumWidth(TreeLeast);
    SBUpdate = Button("Обновить проводник", nullptr, treeSide);
    treeLayout->addWidget(DLBT);
    treeLayout->addWidget(SBUpdate);

    auto* listSide = new QWidget(splitter);
    auto* listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    SGTexts = new QTableWidget(0, 1, listSide);
    SGTexts->setHorizontalHeaderLabels({Q("Название объявления")});
    SGTexts->horizontalHeader()->setStretchLastSection(true);
    SGTexts->verticalHeader()->hide();
    SGTexts->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGTexts->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names are not edited in the table itself; a new name has to pass the checks in
    // SBRenameClick.
    SGTexts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGTexts->setMinimumWidth(ListLeast);
    TextFind = new QLineEdit(listSide);
    TextFind->setToolTip(Q("Строка поиска"));
    listLayout->addWidget(SGTexts);
    listLayout->addWidget(TextFind);

    auto* editSide = new QWidget(splitter);
    auto* editLayout = new QVBoxLayout(editSide);
    editLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    SBNewText = Button("Новый", "Создать объявление", editSide);
    SBSave = Button("Сохранить", "Сохранить объявление", editSide);
    SBSaveAs = Button("Как...", "Сохранить как...", editSide);
    SBDel = Button("Удалить", "Удалить объявление", editSide);
    SBRename = Button("Имя", "Переименовать объявление", editSide);
    SBBold = Button("B", nullptr, editSide);
    SBItalic = Button("I", nullptr, editSide);
    SBUnderLine = Button("U", nullptr, editSide);
    CBSize = new QComboBox(editSide);
    // Editable so that sizes outside the list, such as 13, can be typed; the handler below rejects
    // what is not a usable number.
    CBSize->setEditable(true);
    for (const char* size : {"9", "10", "11", "12", "14", "16", "18", "20", "22", "24"})
        CBSize->addItem(size);
    CBColor = new QComboBox(editSide);
    for (const auto& [name, color] : BoxColors) {
        QPixmap swatch(12, 12);
        swatch.fill(color);
        CBColor->addItem(QIcon(swatch), QString::fromUtf8(name), color);
    }
    SBZoomIn = Button("A+", "Увеличить шрифт", editSide);
    SBZoomOut = Button("A-", "Уменьшить шрифт", editSide);
    // Two rows: the file buttons (at most 90 pixels each), then the style, size, colour and
    // zoom of the selection, the colour box taking what is left.
    for (QPushButton* button : {SBNewText, SBSave, SBSaveAs, SBDel, SBRename}) {
        button->setMaximumWidth(FileButtonMost);
        bar->addWidget(button);
    }
    bar->addStretch();
    auto* styleBar = new QHBoxLayout;
    for (QPushButton* button : {SBBold, SBItalic, SBUnderLine, SBZoomIn, SBZoomOut})
        button->setMaximumWidth(StyleButtonMost);
    // The element type is spelled out because buttons and combo boxes have different pointer
    // types, from which a braced list cannot deduce a common one.
    for (QWidget* control : std::initializer_list<QWidget*>{SBBold, SBItalic, SBUnderLine, CBSize,
                                                            CBColor, SBZoomIn, SBZoomOut})
        styleBar->addWidget(control);
    CBColor->setMinimumWidth(ColorBoxLeast);
    styleBar->setStretchFactor(CBColor, 1);
    MemoTxt = new QTextEdit(editSide);
    EItog = new QLineEdit(editSide);
    EItog->setReadOnly(true);
    editLayout->addLayout(bar);
    editLayout->addLayout(styleBar);
    editLayout->addWidget(MemoTxt);
    editLayout->addWidget(EItog);
    // Only the editor pane, index 2, has a stretch factor, so it takes the extra width when the
    // window grows.
    splitter->setStretchFactor(2, 1);
    splitter->setSizes({170, 210, 1000});
    QFont display = MemoTxt->font();
    display.setPointSize(StartPoints);
    MemoTxt->setFont(display);

    connect(SBUpdate, &QPushButton::clicked, this, [this] {
        if (!CheckChange())
            return;
        TextEditorState().Changed = false;
        if (folder_)
            folder_->Refresh();
        ShowFiles();
    });
    connect(SGTexts, &QTableWidget::cellClicked, this, [this](int row, int) { OpenRow(row); });
    // textEdited fires for the user's typing only. OpenRow fills this field with setText, and with
    // textChanged that would start another search.
    connect(TextFind, &QLineEdit::textEdited, this, [this] { TextFindChange(); });
    connect(SBNewText, &QPushButton::clicked, this, [this] { SBNewTextClick(); });
    connect(SBSave, &QPushButton::clicked, this, [this] { SaveText(); });
    connect(SBSaveAs, &QPushButton::clicked, this, [this] { SbSaveAsClick(); });
    connect(SBDel, &QPushButton::clicked, this, [this] { SBDelClick(); });
    connect(SBRename, &QPushButton::clicked, this, [this] { SBRenameClick(); });
    // The new weight is the opposite of the format at the cursor, so a selection of mixed weight
    // becomes uniform. Merging a format that carries just this one property leaves size, colour
    // and the other styles of the selection alone.
    connect(SBBold, &QPushButton::clicked, this, [this] {
        QTextCharFormat format;
        format.setFontWeight(
            MemoTxt->currentCharFormat().fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        MemoTxt->mergeCurrentCharFormat(format);
        ShowSelectionStyle();
    });
    connect(SBItalic, &QPushButton::clicked, this, [this] {
        QTextCharFormat format;
        format.setFontItalic(!MemoTxt->currentCharFormat().fontItalic());
        MemoTxt->mergeCurrentCharFormat(format);
        ShowSelectionStyle();
    });
    connect(SBUnderLine, &QPushButton::clicked, this, [this] {
        QTextCharFormat format;
        format.setFontUnderline(!MemoTxt->currentCharFormat().fontUnderline());
        MemoTxt->mergeCurrentCharFormat(format);
        ShowSelectionStyle();
    });
    // Reacts to the user's choice, not to setCurrentText, so ShowSelectionStyle can display the
    // size at the cursor without applying it to the text.
    connect(CBSize, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        if (!ok || size <= SmallestSize)
            return;
        QTextCharFormat format;
        format.setFontPointSize(size);
        MemoTxt->mergeCurrentCharFormat(format);
    });
    connect(CBColor, &QComboBox::activated, this, [this](int index) {
        QTextCharFormat format;
        format.setForeground(CBColor->itemData(index).value<QColor>());
        MemoTxt->mergeCurrentCharFormat(format);
    });
    connect(SBZoomIn, &QPushButton::clicked, this, [this] { ZoomBy(ZoomStep); });
    connect(SBZoomOut, &QPushButton::clicked, this, [this] { ZoomBy(-ZoomStep); });
    // Qt emits this for formatting as well as typing, so a change of style also counts as unsaved
    // work. While Loading is set the changes come from the program and must not raise the flag.
    connect(MemoTxt, &QTextEdit::textChanged, this, [this] {
        if (TextEditorState().Loading)
            return;
        TextEditorState().Changed = true;
        ShowWords();
    });
    connect(MemoTxt, &QTextEdit::currentCharFormatChanged, this, [this] { ShowSelectionStyle(); });
    // Takes a reference to the text widget, so it has to be created after MemoTxt. Each finished
    // opening, failed or not, is handled in ShowOpened.
    opening_ =
        new TTextOpening(*MemoTxt, [this](TOpenedText text) { ShowOpened(std::move(text)); });
    SetEditing(false);
}

// Defined here, where TZMFolder is a complete type, as destroying the owned folder_ requires.
TTextEditor::~TTextEditor() = default;

// The folder tree is set up only when folder_ is empty, that is, the first time or after Bye.
// Another call in between keeps the tree and its chosen folder and merely resets the unsaved flag
// and the header.
void TTextEditor::Init()
{
    if (!folder_) {
        folder_ = std::make_unique<TZMFolder>(DLBT);
        // Attached before the root and path are set, so that a folder change reported during those
        // calls already reaches the list.
        folder_->OnFolderChange = [this] { ShowFiles(); };
        std::error_code error;
        const fs::path texts = TextsFolderOnDisk();
        if (fs::is_directory(texts, error)) {
            folder_->SetRoot(texts.string());
            const std::string current = TextEditorState().CurrentFile;
            // Goes back to the folder of the current text: for "/texts/a/b.RTF" it selects
            // "/texts/a". With no current text the root itself is selected.
            folder_->SelectPath(current.empty() ? texts.string()
                                                : fs::path(current).parent_path().string());
        } else {
            DataBaseMessage("Папка текстовых объявлений не существует!\r" + texts.string(), mtError,
                            mbOKOnly);
        }
    }
    TextEditorState().Changed = false;
    SGTexts->setHorizontalHeaderLabels({Q("Название объявления")});
}

// Once folder_ is gone, ChosenFolder returns an empty string and the file list comes out blank
// until Init runs again.
void TTextEditor::Bye()
{
    folder_.reset();
}

// Returns true when the caller may go on. Answering No also returns true but leaves Changed set,
// so a caller that then replaces the text clears the flag itself, as OpenRow does.
bool TTextEditor::CheckChange()
{
    if (!TextEditorState().Changed)
        return true;
    switch (DataBaseMessage("Измененный текст не был сохранен. Сохранить текст?", mtConfirmation,
                            mbYesNoCancel)) {
        case mrCancel:
            return false;
        case mrYes:
            // A text that could not be saved stays, with the window.
            return SaveText();
        default:
            return true;
    }
}

// The result is either empty, when no folder is chosen, or ends with "/", so callers can append a
// file name directly: "/texts" becomes "/texts/". They must test for empty first, or the name
// would become a relative path.
std::string TTextEditor::ChosenFolder() const
{
    if (!folder_ || folder_->CurrentPath().empty())
        return {};
    std::string folder = folder_->CurrentPath();
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Rebuilds the list from disk and selects the row of the current file, without opening it.
// Existing table items are destroyed, so an item pointer must not be kept across a call.
void TTextEditor::ShowFiles()
{
    const std::string folder = ChosenFolder();
    const std::vector<TListedFile> files =
        folder.empty() ? std::vector<TListedFile>{} : ListTextFiles(folder);
    const QSignalBlocker block(SGTexts);
    SGTexts->clearSelection();
    // At least one row always remains. In an empty folder it holds a blank item with no stored
    // name, which OpenRow recognises and does not open.
    SGTexts->setRowCount(std::max<int>(static_cast<int>(files.size()), 1));
    SGTexts->setItem(0, 0, new QTableWidgetItem);
    const std::string current = AnsiUpperCase(TextEditorState().CurrentFile);
    for (size_t row = 0; row < files.size(); ++row) {
        auto* item = new QTableWidgetItem(Q(files[row].Shown));
        // The shown name may be a converted form of the name on disk; the stored bytes are the
        // ones OpenRow uses to build the path.
        item->setData(Qt::UserRole, QByteArray::fromStdString(files[row].OnDisk));
        if (files[row].Foreign())
            item->setToolTip(Q(ForeignTextNameNote()));
        SGTexts->setItem(static_cast<int>(row), 0, item);
        // The whole path is compared, not just the name, so a file of the same name in another
        // folder is not selected. Case is ignored on both sides.
        if (AnsiUpperCase(folder + files[row].OnDisk) == current)
            SGTexts->selectRow(static_cast<int>(row));
    }
}

// Passing true enables the style controls too, so for a plain text they have to be switched off
// again afterwards, as ShowOpened does. Creating a new text and zooming stay available either way.
void TTextEditor::SetEditing(bool canEdit)
{
    MemoTxt->setEnabled(canEdit);
    SBSave->setEnabled(canEdit);
    SBDel->setEnabled(canEdit);
    SBRename->setEnabled(canEdit);
    SBSaveAs->setEnabled(canEdit);
    for (QWidget* style :
         std::initializer_list<QWidget*>{SBBold, SBItalic, SBUnderLine, CBSize, CBColor})
        style->setEnabled(canEdit);
}

// Starts opening the text of a row and returns before it is necessarily finished. CurrentFile
// still names the previous text until ShowOpened reports success, and editing stays disabled in
// the meantime.
void TTextEditor::OpenRow(int row)
{
    // Must come before the item is read: answering Yes saves the text, and SaveText rebuilds the
    // list, which would leave an earlier item pointer dangling.
    if (!CheckChange())
        return;
    TTextEditorState& state = TextEditorState();
    // Raised before the editor is cleared and filled, so that neither counts as an edit. On the
    // path that opens a file it stays up until ShowOpened lowers it; the early return below has to
    // lower it itself.
    state.Loading = true;
    state.Changed = false;
    opening_->Cancel();
    SGTexts->selectRow(row);
    const QTableWidgetItem* item = SGTexts->item(row, 0);
    const std::string name = item ? OnDiskName(*item) : std::string();
    // During a search the field holds the few letters typed so far; replacing them with the full
    // name would disturb the user's typing.
    if (!finding_)
        TextFind->setText(item ? item->text() : QString());
    const std::string path = ChosenFolder() + name;
    std::error_code error;
    const bool canOpen =
        !name.empty() && !ChosenFolder().empty() && fs::is_regular_file(path, error);
    SetEditing(false);
    // A row that cannot be opened hides the search field, except during a search, when the user is
    // still typing in it.
    TextFind->setVisible(canOpen || finding_);
    MemoTxt->clear();
    if (!canOpen) {
        state.Loading = false;
        return;
    }
    // For a .TXT file pasted text loses its formatting on entry, since a plain file could not keep
    // it.
    MemoTxt->setAcceptRichText(UpperExtension(path) != ".TXT");
    // A larger text is read off the window's thread, and any text is filled in slices; the
    // editor waits disabled meanwhile.
    opening_->Open(path, OpenTextFile);
}

bool TTextEditor::TextLoading() const
{
    return opening_->Busy();
}

// Completes what OpenRow started. On failure the message takes the place of the text while Loading
// is still set, so it is not taken for an edit; the editor stays disabled and CurrentFile is
// unchanged.
void TTextEditor::ShowOpened(TOpenedText text)
{
    const std::string path = text.File.string();
    TTextEditorState& state = TextEditorState();
    if (!text.Error.empty()) {
        MemoTxt->setPlainText(Q("Ошибка: Файл " + path + " не открыт. " + text.Error));
        state.Loading = false;
        return;
    }
    SetEditing(true);
    // Overrides the style part of SetEditing(true): a .TXT file can be edited but not formatted.
    for (QWidget* style :
         std::initializer_list<QWidget*>{SBBold, SBItalic, SBUnderLine, CBSize, CBColor})
        style->setEnabled(UpperExtension(path) != ".TXT");
    state.CurrentFile = path;
    state.Changed = false;
    // The count arrives with the opened text because the textChanged handler skips counting while
    // Loading is set.
    EItog->setText(Q(WordCountText(text.Words)));
    state.Loading = false;
    if (!text.Mended.empty()) {
        std::string report = "Текст " + path + " открыт с исправлениями:";
        for (const std::string& line : text.Mended)
            report += "\n" + line;
        // Shown last, once path and flags are settled, so that anything running while the message
        // is up finds the opening complete.
        DataBaseMessage(report, mtWarning, mbOKOnly);
    }
}

// Opens the first row whose name starts with the typed letters, ignoring case: "нов" finds
// "Новости.RTF". An empty field or no match leaves the current text open.
void TTextEditor::TextFindChange()
{
    const QString typed = TextFind->text();
    for (int row = 0; row < SGTexts->rowCount(); ++row) {
        const QTableWidgetItem* item = SGTexts->item(row, 0);
        if (item && !typed.isEmpty() && item->text().startsWith(typed, Qt::CaseInsensitive)) {
            finding_ = true;
            OpenRow(row);
            finding_ = false;
            // Has to leave the loop here: OpenRow may have saved and rebuilt the list, which
            // invalidates the item and the row numbering.
            return;
        }
    }
}

void TTextEditor::ShowWords()
{
    EItog->setText(Q(WordCountText(CountDocumentWords(*MemoTxt->document()))));
}

// Shows the format at the cursor on the controls, marking an active style with a star. It only
// displays and does not change the text.
void TTextEditor::ShowSelectionStyle()
{
    const QTextCharFormat format = MemoTxt->currentCharFormat();
    SBBold->setText(format.fontWeight() >= QFont::Bold ? "*B" : "B");
    SBItalic->setText(format.fontItalic() ? "*I" : "I");
    SBUnderLine->setText(format.fontUnderline() ? "*U" : "U");
    // Text without a size of its own reports 0 here and is shown as 10, the size at which
    // SaveTextTo writes it whatever the zoom.
    const double size = format.fontPointSize() > 0 ? format.fontPointSize() : StartPoints;
    CBSize->setCurrentText(QString::number(size));
    const QColor color = format.foreground().style() != Qt::NoBrush ? format.foreground().color()
                                                                    : QColor(Qt::black);
    const int index = CBColor->findData(color);
    // A colour that is not in the box leaves the previous entry showing.
    if (index >= 0)
        CBColor->setCurrentIndex(index);
}

// The limit is tested before the step. From 10 upwards, 26 still passes and becomes 28, where
// zooming in stops; downwards, 8 still passes and becomes 6, where zooming out stops.
void TTextEditor::ZoomBy(int points)
{
    const int now = MemoTxt->font().pointSize();
    if ((points > 0 && now > ZoomMost) || (points < 0 && now < ZoomLeast))
        return;
    MemoTxt->zoomIn(points);
}

// Returns false only when writing failed. With no current file there is nothing to save, which
// counts as success so that CheckChange does not hold the user back.
bool TTextEditor::SaveText()
{
    TTextEditorState& state = TextEditorState();
    if (state.CurrentFile.empty())
        return true;
    std::string file = state.CurrentFile;
    // A text without an extension is written under a new name, "/t/a" as "/t/a.RTF". CurrentFile
    // takes that name only after the write succeeded.
    if (fs::path(file).extension().empty())
        file += ".RTF";
    if (!SaveTextTo(file))
        return false;
    state.CurrentFile = file;
    ShowFiles();
    return true;
}

// Writes the text and clears the unsaved flag on success; moving CurrentFile to the new path is
// left to the caller.
bool TTextEditor::SaveTextTo(const std::string& file)
{
    // Zooming changes only the display: text of the default size is saved at the size the
    // editor starts with.
    const std::unique_ptr<QTextDocument> saved(MemoTxt->document()->clone());
    QFont font = saved->defaultFont();
    font.setPointSize(StartPoints);
    saved->setDefaultFont(font);
    try {
        SaveTextFile(file, *saved);
    } catch (const std::exception& failure) {
        // The typed text stays in the editor, still unsaved, to be saved elsewhere or again.
        DataBaseMessage("Ошибка создания файла " + ShownPath(file) + "\n" + FailureText(failure),
                        mtError, mbOKOnly);
        return false;
    }
    TextEditorState().Changed = false;
    return true;
}

void TTextEditor::SbSaveAsClick()
{
    const std::string answer =
        InputTextDialog("", "Укажите новое наименование сохраняемого объявления", 0);
    // Both forms are checked, since the file is written under the longer one. The extension is
    // added even to a name that has one: "a.txt" is saved as "a.txt.RTF".
    if (answer.empty() || ChosenFolder().empty() || !PlainTextName(answer, answer) ||
        !PlainTextName(answer, answer + ".RTF"))
        return;
    const std::string path = ChosenFolder() + answer + ".RTF";
    if (const std::string twin = CaseTwinRefusal(ChosenFolder(), answer + ".RTF"); !twin.empty()) {
        ShowNameRefusal(answer + ".RTF", twin);
        return;
    }
    std::error_code error;
    if (fs::exists(path, error) &&
        DataBaseMessage("Файл " + ShownPath(path) + " уже существует! Заменить?", mtWarning,
                        mbYesNo) != mrYes)
        return;
    if (!SaveTextTo(path))
        return;
    // Set before the list is rebuilt, because ShowFiles uses it to select the new row. Opening
    // that row then switches the editor to the rules for .RTF, which matters when the text came
    // from a .TXT file; no question about saving appears, as SaveTextTo has just cleared the flag.
    TextEditorState().CurrentFile = path;
    ShowFiles();
    if (const auto rows = SGTexts->selectionModel()->selectedRows(); !rows.empty())
        OpenRow(rows.front().row());
}

void TTextEditor::SBNewTextClick()
{
    const std::string typed = InputTextDialog("", "Наименование нового текстового объявления", 0);
    if (ChosenFolder().empty())
        return;
    TNewTextPlan plan = PlanNewText(ChosenFolder(), typed);
    if (!plan.Refusal.empty()) {
        ShowNameRefusal(typed, plan.Refusal);
        return;
    }
    // Neither a refusal nor a path means there is nothing to create, so the command ends without a
    // message.
    if (plan.Path.empty())
        return;
    if (plan.AskRich)
        plan.Path += DataBaseMessage(LanguageText("TextForm", "Dialog.AskRTF",
                                                  "Создать файл c расширение RTF ?"),
                                     mtConfirmation, mbYesNo) == mrYes
                         ? ".RTF"
                         : ".TXT";
    const std::string path = plan.Path.string();
    const TTextCreation created = CreateEmptyText(plan.Path);
    switch (created.Outcome) {
        case TTextCreation::Created:
            break;
        case TTextCreation::Exists:
            DataBaseMessage("Файл " + ShownPath(path) + " уже существует", mtError, mbOKOnly);
            return;
        case TTextCreation::Refused:
            ShowNameRefusal(plan.Path.filename().string(), created.Reason);
            return;
        case TTextCreation::Failed:
            DataBaseMessage(
                LanguageText("TextForm", "Dialog.ErrorCreate", "Error create file %s: %s",
                             {ShownPath(path), created.Reason}),
                mtError, mbOKOnly);
            return;
    }
    TextEditorState().CurrentFile = path;
    ShowFiles();
}

void TTextEditor::SBRenameClick()
{
    if (!CheckChange())
        return;
    TTextEditorState& state = TextEditorState();
    // Read only after CheckChange, since saving may have added .RTF to the current path.
    const fs::path old = state.CurrentFile;
    // A name on disk that is not UTF-8 is offered as shown: taking it as it stands gives the
    // text the same name in UTF-8.
    const std::string shown = ShownFileName(old.filename().string());
    const std::string typed = InputTextDialog(shown, "Укажите новое наименование объявления", 0);
    const TTextRenamePlan plan = PlanTextRename(shown, typed);
    if (!plan.Refusal.empty()) {
        ShowNameRefusal(typed, plan.Refusal);
        return;
    }
    if (plan.Name.empty())
        return;
    // An answer that comes to the same name (typed around with blanks, or without its
    // extension) renames nothing: the user is told so rather than left to wonder.
    if (plan.Name == old.filename().string()) {
        // The comparison above uses the raw name on disk, not the shown one. A name that is not
        // UTF-8 therefore differs from its own shown form, and accepting the offered name does
        // rename the file.
        DataBaseMessage("Имя объявления не изменилось: " + plan.Name, mtInformation, mbOKOnly);
        return;
    }
    const fs::path renamed = old.parent_path() / plan.Name;
    if (const std::string failure = RenameText(TextsFolderOnDisk(), TextSetPath(), old, renamed);
        !failure.empty()) {
        DataBaseMessage(failure, mtError, mbOKOnly);
        // The list is read again after a failure too, so it shows what is really on disk;
        // CurrentFile keeps the old path.
        ShowFiles();
        return;
    }
    state.CurrentFile = renamed.string();
    ShowFiles();
}

// Deletes the current text together with its rows in the schedule. The first assignment is looked
// up beforehand so that the user can be warned with its date and time, and no table work runs
// while the questions are on screen.
void TTextEditor::SBDelClick()
{
    const std::string path = TextEditorState().CurrentFile;
    if (path.empty())
        return;
    const TTextRows rows = RowsOfText(TextsFolderOnDisk(), path);
    std::optional<TTextAssignment> assignment;
    if (const std::string failure = UseScheduleNow(
            TextSetPath(), [&] { assignment = FirstAssignment(TextSetPath(), rows); });
        !failure.empty()) {
        DataBaseMessage("Объявление не удалено: " + failure, mtError, mbOKOnly);
        return;
    }
    if (DataBaseMessage("Вы действительно хотите удалить " + ShownPath(path) + " ?", mtConfirmation,
                        mbYesNo) != mrYes)
        return;
    if (assignment &&
        DataBaseMessage("Объявление имеет назначение " + DateToStr(assignment->Date) + " в " +
                            TimeToStr(assignment->Time) + " . Продолжить удаление ?",
                        mtWarning, mbYesNo) != mrYes)
        return;
    // The assignments go before the file. If they cannot be removed, the file stays; if the file
    // then cannot be removed, it is left without assignments, rather than the schedule naming a
    // file that is gone.
    if (const std::string failure =
            UseScheduleNow(TextSetPath(), [&] { DeleteAssignments(TextSetPath(), rows); });
        !failure.empty()) {
        DataBaseMessage("Объявление не удалено: назначения не сняты (" + failure + ")", mtError,
                        mbOKOnly);
        return;
    }
    std::error_code error;
    // A file that has already disappeared is not an error: the removal is skipped and the list is
    // simply refreshed.
    if (fs::exists(path, error) && !fs::remove(path, error))
        DataBaseMessage("Файл удалить невозможно - отказ в доступе", mtError, mbOKOnly);
    ShowFiles();
}
