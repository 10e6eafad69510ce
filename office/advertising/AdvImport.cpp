/*
 * A three-step wizard that imports advertising assignments from a text file: choose the file, look
 * over its blocks, see the result. The steps are tabs of which ShowStep leaves one visible, so the
 * buttons alone lead from step to step. GetListofFiles fills files_, Show_Files sorts and displays
 * it, and SGFilesClick derives selectedName_ from the selected row. SBImportClick loads that file
 * into file_, which SBExecClick later imports, so the analysis has to come first.
 */
#include "office/advertising/AdvImport.h"

#include <algorithm>
#include <filesystem>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvWidgets.h"
#include "office/library/LibraryTables.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ZMFolder.h"
#include "shared/station/TablePaths.h"

namespace fs = std::filesystem;

namespace {

// The order of the calls fixes the tab indexes that ShowStep takes: 0, 1 and 2.
QWidget* Page(QTabWidget* tabs, const char* caption)
{
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QString::fromUtf8(caption));
    return page;
}

}  // namespace

TF_AdvImp::TF_AdvImp(std::string advFolder, QWidget* parent)
    : QDialog(parent), advFolder_(std::move(advFolder))
{
    setObjectName("F_AdvImp");
    setWindowTitle(QString::fromUtf8("Импорт назначений из текстового файла"));
    setMinimumSize(400, 400);
    resize(760, 560);
    PC = new QTabWidget(this);
    QWidget* step1 = Page(PC, "Выбор файла");
    QWidget* step2 = Page(PC, "Список блоков");
    QWidget* step3 = Page(PC, "Результат");

    DLB = new QTreeWidget(step1);
    DLB->setObjectName("DLB");
    DLB->setHeaderHidden(true);
    SGFiles = NewAdvGrid(step1, "SGFiles", {"Имя файла", "Дата"});
    EFind = new QLineEdit(step1);
    EFind->setObjectName("EFind");
    LabDir = new QLabel(step1);
    LabDir->setObjectName("LabDir");
    SBImport = NewAdvButton(step1, "SBImport", "Выполнить анализ файла");
    auto* files = new QVBoxLayout;
    files->addWidget(LabDir);
    files->addWidget(SGFiles, 1);
    files->addWidget(EFind);
    auto* top1 = new QHBoxLayout;
    top1->addWidget(DLB, 1);
    top1->addLayout(files, 1);
    auto* layout1 = new QVBoxLayout(step1);
    layout1->addLayout(top1, 1);
    layout1->addWidget(SBImport);

    SBImp = NewAdvGrid(step2, "SBImp", {"Дата", "Время"});
    SBIgn = NewAdvGrid(step2, "SBIgn", {"Дата", "Время"});
    SBExec = NewAdvButton(step2, "SBExec", "Выполнить импорт назначений");
    SBBack = NewAdvButton(step2, "SBBack", "Назад");
    auto* imp = new QVBoxLayout;
    imp->addWidget(new QLabel(QString::fromUtf8("Список импортируемых блоков"), step2));
    imp->addWidget(SBImp, 1);
    auto* ign = new QVBoxLayout;
    ign->addWidget(new QLabel(QString::fromUtf8("Игнорируемые блоки"), step2));
    ign->addWidget(SBIgn, 1);
    auto* lists2 = new QHBoxLayout;
    lists2->addLayout(imp, 1);
    lists2->addLayout(ign, 1);
    auto* buttons2 = new QHBoxLayout;
    buttons2->addWidget(SBExec, 1);
    buttons2->addWidget(SBBack);
    auto* layout2 = new QVBoxLayout(step2);
    layout2->addLayout(lists2, 1);
    layout2->addLayout(buttons2);

    SGErr = NewAdvGrid(step3, "SGErr", {"Отсутствующие файлы роликов"});
    SGNew = NewAdvGrid(step3, "SGNew", {"Поступившие ролики"});
    SBFinish = NewAdvButton(step3, "SBFinish", "Готово!");
    auto* lists3 = new QHBoxLayout;
    lists3->addWidget(SGErr, 1);
    lists3->addWidget(SGNew, 1);
    auto* layout3 = new QVBoxLayout(step3);
    layout3->addLayout(lists3, 1);
    layout3->addWidget(SBFinish);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PC);

    KeepColPercents(*SBImp, {50, 50});
    KeepColPercents(*SBIgn, {50, 50});
    KeepColPercents(*SGErr, {100});
    KeepColPercents(*SGNew, {100});
    SGFiles->SetColWidths(1, 110);
    KeepColPercents(*SGFiles, {100, 0});
    // No file is ever grey; this painter is used for its sort mark, which reads the same sort_
    // that the heading clicks change.
    PaintSortedGreyRows(*SGFiles, sort_, [](int) { return false; });
    SortOnHeaderClick(*SGFiles, sort_, [this] { Show_Files(); });

    connect(SGFiles, &TStringGrid::SelectionChanged, this, &TF_AdvImp::SGFilesClick);
    // The button's state guards the double click too, so the blank row of an empty list starts
    // nothing.
    connect(SGFiles, &TStringGrid::CellDoubleClicked, this, [this] {
        if (SBImport->isEnabled())
            SBImportClick();
    });
    // SGFilesClick is called directly, so the button and selectedName_ follow the found row
    // without relying on a selection signal. Text that matches no name changes nothing.
    connect(EFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (GridFindPrefix(text.toStdString(), *SGFiles, 0))
            SGFilesClick();
    });
    connect(SBImport, &QPushButton::clicked, this, &TF_AdvImp::SBImportClick);
    // Going back keeps the folder and the file list; the next analysis overwrites file_.
    connect(SBBack, &QPushButton::clicked, this, [this] { ShowStep(0); });
    connect(SBExec, &QPushButton::clicked, this, &TF_AdvImp::SBExecClick);
    connect(SBFinish, &QPushButton::clicked, this, &TF_AdvImp::SBFinishClick);

    // The folder that SBFinishClick stored at the end of an earlier import, or the root of C: when
    // there is none.
    const std::string remembered =
        TIniFile(DataBaseIniFile()).ReadString("AdvShow", "ImportTxtDir", "C:\\");
    tree_ = std::make_unique<TZMFolder>(DLB);
    tree_->OnFolderChange = [this] { GetListofFiles(tree_->CurrentPath()); };
    tree_->SetRoot("");
    tree_->SelectPath(remembered);
    GetListofFiles({});
    ShowStep(0);
}

// Defined here, where TZMFolder is a complete type, as std::unique_ptr needs in order to delete
// it.
TF_AdvImp::~TF_AdvImp() = default;

void TF_AdvImp::ShowStep(int step)
{
    for (int i = 0; i < PC->count(); ++i)
        PC->setTabVisible(i, i == step);
    // Set after the loop, because hiding the current tab can make Qt choose another one.
    PC->setCurrentIndex(step);
}

// Reads the .txt files of one folder, without its subfolders. An empty path gives an empty list.
// folder_ is kept because SBImportClick builds the file's path from it and SBFinishClick stores
// it.
void TF_AdvImp::GetListofFiles(const std::string& folder)
{
    files_.clear();
    folder_ = folder;
    LabDir->setText(QString::fromStdString(folder));
    // The overloads with an error code do not throw for a folder that cannot be read: the list is
    // then empty, or holds what was read before the failure.
    std::error_code error;
    if (!folder.empty())
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            // A separate code, so an entry whose type cannot be determined is skipped without
            // ending the loop.
            std::error_code kind;
            if (!it->is_regular_file(kind) || !SameText(it->path().extension().string(), ".txt"))
                continue;
            files_.push_back(
                {CharLeft(it->path().filename().string(), 128), FileDateOf(it->path().string())});
        }
    Show_Files();
}

// Sorts files_ itself and not just the displayed rows, because SGFilesClick uses the grid's data
// index as an index into files_.
void TF_AdvImp::Show_Files()
{
    std::stable_sort(
        files_.begin(), files_.end(), [this](const TFileEntry& a, const TFileEntry& b) {
            // For dates the newer file compares as smaller, so the first click on that column puts
            // the newest on top and the second the oldest. Any other column compares names.
            const int c = sort_.Column == 1 ? (a.Date > b.Date ? -1 : (a.Date < b.Date ? 1 : 0))
                                            : AnsiCompareText(a.Name, b.Name);
            // Equal entries give false in both directions, as a sort predicate must, and the
            // stable sort keeps their order.
            return sort_.Descending ? c > 0 : c < 0;
        });
    TGridRows rows;
    for (const TFileEntry& file : files_)
        rows.push_back({file.Name, FormatDateTime("dd.mm.yy hh:nn", file.Date)});
    FillAdvGrid(*SGFiles, rows);
    // Sorting moves the rows, so the file chosen before is looked up again by name.
    if (!selectedName_.empty())
        GridFindPrefix(selectedName_, *SGFiles, 0);
    // Where the name is gone, as after a change of folder, this takes over whatever row is now
    // selected.
    SGFilesClick();
}

void TF_AdvImp::SGFilesClick()
{
    const int row = SelectedDataRow(*SGFiles);
    // With no files the grid's blank row may still be selected as index 0; the comparison with the
    // size of files_ keeps the button disabled then.
    const bool file = row >= 0 && row < static_cast<int>(files_.size());
    SBImport->setEnabled(file);
    selectedName_ = file ? files_[static_cast<size_t>(row)].Name : std::string();
}

// Loads and checks the chosen file, then shows its blocks. A single unreadable line rejects the
// whole file: the errors are listed and the wizard stays on the first step.
void TF_AdvImp::SBImportClick()
{
    if (selectedName_.empty())
        return;
    file_ = LoadAdvFile((fs::path(folder_) / selectedName_).string());
    if (!file_.Errors.empty()) {
        std::string text = "Файл " + selectedName_ +
                           " не импортирован: в нем есть строки, "
                           "которые не удалось прочесть.\n";
        // An error without a positive line number is shown by its reason alone.
        for (const TImportError& error : file_.Errors)
            text += "\n" + (error.Line > 0 ? "Строка " + std::to_string(error.Line) + ": " : "") +
                    error.Reason;
        LibraryMessage(text);
        return;
    }
    // Has to run before the split below, which goes by each block's Importable.
    CheckAdvBlock(file_.Blocks);
    TGridRows importable;
    TGridRows ignored;
    // The condition picks one of the two lists by reference, so each block lands in exactly one of
    // them, in the order of the file.
    for (const TImportBlock& block : file_.Blocks)
        (block.Importable ? importable : ignored)
            .push_back({DateToStr(block.Date), FormatDateTime("hh:nn:ss", block.Time)});
    FillAdvGrid(*SBImp, importable);
    FillAdvGrid(*SBIgn, ignored);
    // With nothing to import the only way on from this step is back.
    SBExec->setEnabled(!importable.empty());
    ShowStep(1);
}

void TF_AdvImp::SBExecClick()
{
    // All blocks are passed, the ignored ones too, along with today's date.
    const TImportResult result = ExecAdvImport(file_.Blocks, advFolder_, Date());
    TGridRows missing;
    for (const std::string& name : result.MissingFiles)
        missing.push_back({name});
    TGridRows added;
    for (const std::string& name : result.NewRolls)
        added.push_back({name});
    FillAdvGrid(*SGErr, missing);
    FillAdvGrid(*SGNew, added);
    // The result is shown even when both lists are empty. This step has no way back, as the import
    // has already run.
    ShowStep(2);
}

// The folder is remembered only here, so closing the wizard earlier leaves the stored one
// unchanged.
void TF_AdvImp::SBFinishClick()
{
    TIniFile(DataBaseIniFile()).WriteString("AdvShow", "ImportTxtDir", folder_);
    accept();
}

// The wizard is a local object that lives for this one modal run. What RunModal returns is not
// used, so the caller does not learn whether anything was imported.
void ShowAdvImport(const std::string& advFolder)
{
    TF_AdvImp wizard(advFolder);
    Dialogs().RunModal(wizard);
}
