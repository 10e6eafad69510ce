#pragma once

// The editor page of the text manager: a folder tree of the texts folder, the texts of the
// chosen folder, and a rich-text editor with style, size and colour of the selection, zoom
// and a word count. Texts are created, saved, saved under a new name, renamed and deleted;
// renaming and deleting carry the schedule's rows along.

#include <memory>
#include <string>

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QTreeWidget;
class TTextOpening;
class TZMFolder;
struct TOpenedText;

// The editor's state lives for the whole program run: reopening the window finds the text
// it left.
struct TTextEditorState {
    std::string CurrentFile;  // full path of the text in the editor
    bool Changed = false;
    bool Loading = false;
};
TTextEditorState& TextEditorState();

class TTextEditor : public QWidget {
    Q_OBJECT
public:
    explicit TTextEditor(QWidget* parent = nullptr);
    ~TTextEditor() override;

    QTreeWidget* DLBT;
    QPushButton* SBUpdate;
    QTableWidget* SGTexts;
    QLineEdit* TextFind;
    QPushButton* SBNewText;
    QPushButton* SBSave;
    QPushButton* SBSaveAs;
    QPushButton* SBDel;
    QPushButton* SBRename;
    QPushButton* SBBold;
    QPushButton* SBItalic;
    QPushButton* SBUnderLine;
    QComboBox* CBSize;
    QComboBox* CBColor;
    QPushButton* SBZoomIn;
    QPushButton* SBZoomOut;
    QTextEdit* MemoTxt;
    QLineEdit* EItog;

    // Each time the page becomes active.
    void Init();
    void Bye();
    // True when the text may be left: nothing unsaved, or the user saved or dropped it.
    bool CheckChange();
    void ShowFiles();
    // Opens the text of the row: a small one read at once, a larger one off the window's
    // thread, and filled into the editor a slice a turn of the event loop while the editor waits
    // disabled (a row opened meanwhile takes its place).
    void OpenRow(int row);
    bool TextLoading() const;
    // Saves the text to its file; false (the text kept in the editor, still unsaved) when it
    // could not be written.
    bool SaveText();
    void SbSaveAsClick();
    void SBNewTextClick();
    void SBRenameClick();
    void SBDelClick();
    void ZoomBy(int points);
    // The folder chosen in the tree, with a trailing separator.
    std::string ChosenFolder() const;

private:
    // Writes the editor's text to the file; false, having said why, when it could not be.
    bool SaveTextTo(const std::string& file);
    void ShowWords();
    void ShowSelectionStyle();
    void TextFindChange();
    void SetEditing(bool canEdit);
    // Shows a text read, or why its file could not be opened.
    void ShowOpened(TOpenedText text);

    std::unique_ptr<TZMFolder> folder_;
    bool finding_ = false;
    TTextOpening* opening_;
};
