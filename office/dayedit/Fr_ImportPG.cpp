/*
 * Lets the user pick a text playlist in a folder tree and replaces the working day with its rows.
 * A folder change runs ShowFiles, which fills the grid; the selected row becomes the full path in
 * chosen_ through SGFilesClick; SBImportClick reads that path, matches the lines and writes the
 * day. The name search and the double click end in the same two methods. The form closes with mrOk
 * after rows were written, and stays open after a failure so that another file can be tried.
 */
#include "office/dayedit/Fr_ImportPG.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "office/dayedit/FImportProblems.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/ZMFolder.h"
#include "shared/station/DataBase.h"

namespace {

// Handed to the import as its way to ask, so the matching code needs no window of its own.
// Whatever the type, the box offers Yes and No.
TModalResult AskQuestion(const std::string& text, TMsgDlgType type)
{
    return DataBaseMessage(text, type, mbYesNo);
}

}  // namespace

TFrm_ImportPG::TFrm_ImportPG(TDateTime target, QWidget* parent)
    : QDialog(parent), target_(target), questions_(AskQuestion)
{
    setObjectName("Frm_ImportPG");
    setWindowTitle("Импорт из текстового файла");
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Текущая дата листа"));
    EDate = new QLineEdit(QString::fromStdString(DateToStr(target)));
    EDate->setReadOnly(true);
    top->addWidget(EDate);
    top->addStretch(1);
    SBAbout = new QPushButton("О содержимом файла");
    top->addWidget(SBAbout);
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    LabPath = new QLabel;
    left->addWidget(LabPath);
    DLBT = new QTreeWidget;
    DLBT->setHeaderHidden(true);
    left->addWidget(DLBT, 1);
    body->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    SGFiles = new TStringGrid;
    SGFiles->SetColCount(2);
    SGFiles->SetFixedCols(0);
    SGFiles->SetRowCount(2);
    SGFiles->SetCells(0, 0, "Имя файла");
    SGFiles->SetCells(1, 0, "Дата/Время");
    // The name and the date share the list's width, from its first showing on.
    SGFiles->viewport()->installEventFilter(this);
    right->addWidget(SGFiles, 1);
    EFind = new QLineEdit;
    EFind->setPlaceholderText("Поиск");
    right->addWidget(EFind);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);
    Gauge = new QProgressBar;
    Gauge->setRange(0, 24);
    Gauge->setVisible(false);
    layout->addWidget(Gauge);
    SBImport = new QPushButton("Импортировать");
    SBImport->setToolTip("Импортировать плейлист на сутки");
    layout->addWidget(SBImport);

    connect(SBAbout, &QPushButton::clicked, this, [] {
        DataBaseMessage(
            "Импортируемый файл должен быть текстовым файлом с расширением TXT\r"
            "Записи в файле должны содержать следующую информацию\r"
            "  ЧЧ ПЧ ПУТЬ, где ЧЧ- Час, ПЧ - Позиция в часе, Путь - путь к файлу в папке "
            "(подпапке) с музыкой\r"
            "  Пример: 02 05 \\Русское\\Новое\\Новый трек.mp3\r",
            mtInformation, mbOKOnly);
    });
    connect(SBImport, &QPushButton::clicked, this, [this] { SBImportClick(); });
    connect(SGFiles, &TStringGrid::SelectionChanged, this, [this] { SGFilesClick(); });
    // Row 0 is the heading, and a double click there must not start an import.
    connect(SGFiles, &TStringGrid::CellDoubleClicked, this, [this](int, int row) {
        if (row >= 1)
            SBImportClick();
    });
    // The typed text is put in upper case for the prefix search. A prefix without a match leaves
    // the former choice standing. The searching_ flag drops a text change that arrives while a
    // search is still running.
    connect(EFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (searching_)
            return;
        searching_ = true;
        if (GridFindPrefix(AnsiUpperCase(text.toStdString()), *SGFiles, 0))
            SGFilesClick();
        searching_ = false;
    });

    // The handler is set after SetRoot, so filling the tree does not list files; the grid stays
    // blank until a folder is chosen.
    Folders = std::make_unique<TZMFolder>(DLBT);
    Folders->SetRoot("");
    Folders->OnFolderChange = [this] { ShowFiles(Folders->CurrentPath()); };
}

// Defined here and not in the header, because unique_ptr needs the complete TZMFolder to delete it
// and the header merely declares that class.
TFrm_ImportPG::~TFrm_ImportPG() = default;

// The folder must come with its closing separator, since the chosen path is plain folder_ + name.
// The grid's signals are blocked while it is refilled, so the choice is taken once, by the call at
// the end, and not from a half-filled list.
void TFrm_ImportPG::ShowFiles(const std::string& folder)
{
    folder_ = folder;
    const std::vector<TPlaylistImportFile> files = ListImportFiles(folder, [] { IdleStep(); });
    const QSignalBlocker quiet(SGFiles);
    // One heading row and at least one row below it: two files give 3 rows, an empty folder gives
    // 2. Row 1 is blanked first, so an empty folder does not keep showing the first file of the
    // one before.
    SGFiles->SetRowCount(std::max<int>(static_cast<int>(files.size()) + 1, 2));
    SGFiles->SetCells(0, 1, "");
    SGFiles->SetCells(1, 1, "");
    for (size_t k = 0; k < files.size(); ++k) {
        SGFiles->SetCells(0, static_cast<int>(k) + 1, files[k].Name);
        SGFiles->SetCells(1, static_cast<int>(k) + 1,
                          FormatDateTime("dd.mm.yy hh:nn", files[k].Date));
    }
    SGFiles->SetRow(1);
    LabPath->setText(QString::fromStdString(folder));
    SGFilesClick();
}

// The viewport gets a resize when it is first laid out, which sets the 65/35 split before any
// folder is chosen. The event is passed on, so the grid still handles it itself.
bool TFrm_ImportPG::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGFiles->viewport() && event->type() == QEvent::Resize)
        GridSetColPercents(SGFiles, {65, 35});
    return QDialog::eventFilter(watched, event);
}

// The choice is empty on the heading, on the blank row of an empty folder and before a folder was
// shown; SBImportClick tests for that.
void TFrm_ImportPG::SGFilesClick()
{
    const std::string name =
        SGFiles->Row() >= 1 ? SGFiles->Cells(0, SGFiles->Row()) : std::string();
    chosen_ = name.empty() || folder_.empty() ? std::string() : folder_ + name;
}

void TFrm_ImportPG::SBImportClick()
{
    std::vector<std::string> lines;
    // No choice and an unreadable file end alike, before the working day is touched.
    if (chosen_.empty() || !ReadImportLines(chosen_, lines)) {
        DataBaseMessage("Импорт завершен аварийно", mtError, mbOKOnly);
        return;
    }
    Gauge->setValue(0);
    Gauge->setVisible(true);
    SBImport->setEnabled(false);
    TPlaylistImportResult result;
    bool written = false;
    // Matching and writing share one handler: a failure in either gives the button back, hides the
    // bar and leaves the form open.
    try {
        result = ImportTextLines(lines, questions_);
        // A file that gave no row leaves the working day as it was.
        if (result.Count > 0) {
            WriteImportedDay(target_, result.Rows);
            written = true;
        }
    } catch (const std::exception& e) {
        SBImport->setEnabled(true);
        Gauge->setVisible(false);
        DataBaseMessage(std::string("Импорт завершен аварийно\r") + FailureText(e), mtError,
                        mbOKOnly);
        return;
    }
    Gauge->setValue(24);
    SBImport->setEnabled(true);
    Gauge->setVisible(false);
    // Reached without an exception but also without rows. The rejected lines are still shown, and
    // done is not called, so the caller does not take this for an import.
    if (!written) {
        DataBaseMessage("Импорт выполнен неверно. Файл пуст или неверного формата", mtWarning,
                        mbOKOnly);
        ShowImportProblems(result.Problems);
        return;
    }
    DataBaseMessage("Импорт завершен. Импортировано " + std::to_string(result.Count) + " записей",
                    mtInformation, mbOKOnly);
    ShowImportProblems(result.Problems);
    done(mrOk);
}

bool ShowTextPlaylistImport(TDateTime target)
{
    TFrm_ImportPG form(target);
    return Dialogs().RunModal(form) == mrOk;
}
