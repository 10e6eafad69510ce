/*
 * Runs a dialog that imports songs from an outside music scheduler's folder in three stages: map,
 * preview, store. The constructor loads the families and the saved mapping, and the map page edits
 * that mapping in memory. Running the import saves the mapping, reads the songs into import_ and
 * fills one grid with refusals and another with candidates. Recording then stores the candidates
 * held in import_, not the grid text, and closes the dialog. Tabs are added and removed as the
 * stages advance, and the map page does not come back once an import has started.
 */
#include "office/archive/FRPgSynhro.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "office/reports/ReportGrid.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/UExcel.h"
#include "office/shell/OfficeSettings.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace fs = std::filesystem;

namespace {

// Joined to the scheduler's folder both when the mapping is loaded and when it is saved, so each
// folder keeps its own mapping.
constexpr const char* MappingFile = "ZMImport.Dat";
const QColor JingleRow(160, 255, 255);

// fromStdString decodes UTF-8, so the Cyrillic literals passed through here must be compiled as
// UTF-8.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QTableWidget* Grid(const QStringList& headers, QWidget* parent)
{
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// The row count taken before the insert is the index of the new row. Passing fewer cells than the
// grid has columns leaves the rest without an item, and item() then returns null for them.
void AddRow(QTableWidget* grid, const std::vector<std::string>& cells)
{
    const int row = grid->rowCount();
    grid->insertRow(row);
    for (size_t col = 0; col < cells.size(); ++col)
        grid->setItem(row, static_cast<int>(col), new QTableWidgetItem(Q(cells[col])));
}

void Progress(const std::string& text, int percent)
{
    ShowProgress(text, static_cast<float>(percent));
}

// The value must be read between the open and close calls, since StationIni is used directly in
// between. When the key is absent the check is off.
bool ReadCheckFiles()
{
    OpenStationIni();
    const bool check = ZMIni.StationIni->ReadBool("Settings", "PGCheckExistsFile", false);
    CloseStationIni();
    return check;
}

void WriteCheckFiles(bool check)
{
    OpenStationIni();
    ZMIni.StationIni->WriteBool("Settings", "PGCheckExistsFile", check);
    CloseStationIni();
}

}  // namespace

TFRPgSynhroForm::TFRPgSynhroForm(const fs::path& folder, QWidget* parent)
    : QDialog(parent), folder_(folder)
{
    setObjectName("FRPgSynhroForm");
    setWindowTitle(Q("Синхронизация баз Zelmora"));
    setMinimumSize(500, 350);
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    PageMap = new QWidget(Pages);
    auto* mapLayout = new QVBoxLayout(PageMap);
    auto* note = new QLabel(
        Q("В PowerGold нет стандартных полей для настроения, языка и пола исполнителя, поэтому "
          "их нужно сопоставить полям этой системы. Добавляются только новые песни, песни, уже "
          "имеющиеся в базе, не изменяются. Категории и настроения сопоставлять не обязательно: "
          "они входят в карточку песни PowerGold."),
        PageMap);
    note->setWordWrap(true);
    mapLayout->addWidget(note);
    auto* grids = new QHBoxLayout;
    SGFam = Grid({Q("PG свойства")}, PageMap);
    SGOur = Grid({Q("Поле"), Q("Свойства PG")}, PageMap);
    grids->addWidget(SGFam, 1);
    grids->addWidget(SGOur, 2);
    mapLayout->addLayout(grids, 1);
    auto* mapButtons = new QHBoxLayout;
    SBSet = new QPushButton(Q("Назначить"), PageMap);
    SBClear = new QPushButton(Q("Очистить"), PageMap);
    CBCheckFiles = new QCheckBox(Q("Проверять наличие файлов"), PageMap);
    SBRunImport = new QPushButton(Q("Выполнить!"), PageMap);
    mapButtons->addWidget(SBSet);
    mapButtons->addWidget(SBClear);
    mapButtons->addWidget(CBCheckFiles);
    mapButtons->addStretch();
    mapButtons->addWidget(SBRunImport);
    mapLayout->addLayout(mapButtons);

    PageErrors = new QWidget(Pages);
    auto* errorsLayout = new QVBoxLayout(PageErrors);
    SGS = Grid({Q("№№"), Q("Наименование"), Q("Исполнитель"), Q("Категория"), Q("Причина отказа"),
                Q("Путь")},
               PageErrors);
    errorsLayout->addWidget(SGS, 1);
    auto* errorButtons = new QHBoxLayout;
    SBErrorsExcel = new QPushButton(Q("Вывести в Excel"), PageErrors);
    SBNext = new QPushButton(Q("Дальше"), PageErrors);
    errorButtons->addStretch();
    errorButtons->addWidget(SBErrorsExcel);
    errorButtons->addWidget(SBNext);
    errorsLayout->addLayout(errorButtons);

    // Like PageErrors, this page is built here but gets its tab from ShowPage after an import
    // starts. Being a child of Pages, it is freed with the dialog whether or not it has a tab at
    // that moment.
    PageAdd = new QWidget(Pages);
    auto* addLayout = new QVBoxLayout(PageAdd);
    SGO = Grid({Q("№№"), Q("Наименование"), Q("Исполнитель"), Q("Категория")}, PageAdd);
    addLayout->addWidget(SGO, 1);
    auto* addButtons = new QHBoxLayout;
    SBRecord = new QPushButton(Q("Да, произвести запись"), PageAdd);
    SBAddExcel = new QPushButton(Q("Вывести в Excel"), PageAdd);
    addButtons->addStretch();
    addButtons->addWidget(SBRecord);
    addButtons->addWidget(SBAddExcel);
    addLayout->addLayout(addButtons);

    Pages->addTab(PageMap, Q("Соответствия полей"));
    CBCheckFiles->setChecked(ReadCheckFiles());

    families_ = LoadPGFamilies(folder_);
    SGFam->setRowCount(static_cast<int>(families_.size()));
    for (size_t i = 0; i < families_.size(); ++i)
        SGFam->setItem(static_cast<int>(i), 0, new QTableWidgetItem(Q(families_[i].Name)));
    // Mapping entries are positions in families_, so the families are loaded first. ShowSlot
    // indexes mapping_ without a bounds check, so the mapping must have an entry for each of the
    // kPGSlots slots.
    mapping_ = ReadPGMapping(folder_ / MappingFile);
    SGOur->setRowCount(kPGSlots);
    for (int slot = 0; slot < kPGSlots; ++slot)
        ShowSlot(slot);

    // Evaluated at click time, so it gives the slot row that is current then, or -1 when there is
    // none. Assign rejects -1 itself, while the clear handler has its own range test.
    const auto slotRow = [this] { return SGOur->currentRow(); };
    connect(SBSet, &QPushButton::clicked, this,
            [this, slotRow] { Assign(SGFam->currentRow(), slotRow()); });
    connect(SGFam, &QTableWidget::cellDoubleClicked, this,
            [this, slotRow](int row, int) { Assign(row, slotRow()); });
    connect(SBClear, &QPushButton::clicked, this, [this, slotRow] {
        if (slotRow() >= 0 && slotRow() < kPGSlots) {
            mapping_[static_cast<size_t>(slotRow())].clear();
            ShowSlot(slotRow());
        }
    });
    connect(SBRunImport, &QPushButton::clicked, this, [this] { SBRunImportClick(); });
    connect(SBNext, &QPushButton::clicked, this, [this] { SBNextClick(); });
    connect(SBRecord, &QPushButton::clicked, this, [this] { SBRecordClick(); });
    // The widths match the six columns of SGS one for one; the export below does the same for the
    // four columns of SGO. Changing the columns of a grid means changing its list here.
    connect(SBErrorsExcel, &QPushButton::clicked, this, [this] {
        ExportGrid(*SGS, "Ошибки синхронизации", 3, 5, {5, 25, 22, 20, 20, 70});
    });
    connect(SBAddExcel, &QPushButton::clicked, this, [this] {
        ExportGrid(*SGO, "Импортированные записи", 10, 4, {5, 25, 25, 25});
    });
    resize(760, 480);
}

// Rebuilds both cells of a slot row from mapping_, so it must follow each change to that slot.
// With families A, B, C and a slot holding 0 and 2, the second cell reads "A,C". A position
// outside families_ is left out of the text but stays in mapping_, and so is still saved and
// passed to the import.
void TFRPgSynhroForm::ShowSlot(int slot)
{
    std::string names;
    for (const int position : mapping_[static_cast<size_t>(slot)])
        if (position >= 0 && position < static_cast<int>(families_.size()))
            names += (names.empty() ? "" : ",") + families_[static_cast<size_t>(position)].Name;
    SGOur->setItem(slot, 0, new QTableWidgetItem(Q(kPGSlotCaptions[static_cast<size_t>(slot)])));
    SGOur->setItem(slot, 1, new QTableWidgetItem(Q(names)));
}

// Appends to the slot instead of replacing its content, so one slot can collect several families.
// Both indexes may be -1 when nothing is selected, and the call then does nothing.
void TFRPgSynhroForm::Assign(int family, int slotRow)
{
    if (family < 0 || family >= static_cast<int>(families_.size()) || slotRow < 0 ||
        slotRow >= kPGSlots)
        return;
    mapping_[static_cast<size_t>(slotRow)].push_back(family);
    ShowSlot(slotRow);
}

// Does nothing when the page is already in the wanted state, so callers need not check first.
// Errors go in at index 0 and other pages at the end, which keeps refusals ahead of candidates.
// removeTab does not delete the page, so its grid and buttons survive and can be shown again.
void TFRPgSynhroForm::ShowPage(QWidget* page, bool shown)
{
    const int index = Pages->indexOf(page);
    if (shown && index < 0) {
        const char* caption =
            page == PageErrors ? "Ошибки синхронизации" : "Будут добавлены в базу";
        Pages->insertTab(page == PageErrors ? 0 : Pages->count(), page, Q(caption));
    } else if (!shown && index >= 0) {
        Pages->removeTab(index);
    }
}

void TFRPgSynhroForm::SBRunImportClick()
{
    // Both settings are saved before any song is read, so the user's choices persist even if the
    // import fails.
    WriteCheckFiles(CBCheckFiles->isChecked());
    WritePGMapping(folder_ / MappingFile, mapping_);
    // The add page goes in before the map page comes out, so the tab widget is not left empty
    // while songs are being read.
    ShowPage(PageAdd, true);
    ShowPage(PageMap, false);
    // The values are positional and must follow the member order of TPGImportInput. The mapping
    // and families travel together because the mapping's numbers mean nothing without that family
    // list.
    TPGImportInput input{folder_,
                         mapping_,
                         families_,
                         CBCheckFiles->isChecked(),
                         OfficeSettings.Music,
                         OfficeSettings.Jingles};
    try {
        import_ = ReadPGSongs(input, Progress);
    } catch (const std::exception& e) {
        ShowProgress("", -1);
        DataBaseMessage("Песни не прочитаны: " + FailureText(e), mtError, mbOKOnly);
        // An empty result sends a failed read through the same code below: both grids end up with
        // no rows and both result tabs are removed.
        import_ = {};
    }
    ShowProgress("", -1);
    SGS->setRowCount(0);
    for (size_t i = 0; i < import_.Refused.size(); ++i) {
        const TPGRefused& r = import_.Refused[i];
        AddRow(SGS, {std::to_string(i + 1), r.Title, r.Artist, r.Category, r.Reason, r.Path});
    }
    ShowPage(PageErrors, !import_.Refused.empty());
    // Clearing the rows first makes grid row i match candidate i, which the colouring below relies
    // on. The displayed number is i + 1.
    SGO->setRowCount(0);
    for (size_t i = 0; i < import_.Candidates.size(); ++i) {
        const TPGCandidate& c = import_.Candidates[i];
        AddRow(SGO, {std::to_string(i + 1), c.Title, c.Artist, c.Category});
        // AddRow was given four cells for the four columns of SGO, so item() is not null for any
        // column here.
        if (c.Jingle)
            for (int col = 0; col < SGO->columnCount(); ++col)
                SGO->item(static_cast<int>(i), col)->setBackground(JingleRow);
    }
    ShowPage(PageAdd, !import_.Candidates.empty());
    if (Pages->count() > 0)
        Pages->setCurrentIndex(0);
}

void TFRPgSynhroForm::SBNextClick()
{
    // The add tab exists exactly when the import produced candidates, so its absence means that
    // there is nothing new to record.
    if (Pages->indexOf(PageAdd) >= 0)
        Pages->setCurrentWidget(PageAdd);
    else
        DataBaseMessage("Новых записей не обнаружено", mtInformation, mbOKOnly);
}

// Songs are stored before categories, and an exception from the first step skips the second. On
// failure the dialog stays open with import_ unchanged; accept() is reached only when both steps
// finish.
void TFRPgSynhroForm::SBRecordClick()
{
    try {
        StorePGSongs(import_.Candidates, Progress);
        StorePGCategories(Progress);
    } catch (const std::exception& e) {
        ShowProgress("", -1);
        DataBaseMessage("Песни не записаны в базу: " + FailureText(e), mtError, mbOKOnly);
        return;
    }
    ShowProgress("", -1);
    accept();
}

void TFRPgSynhroForm::ExportGrid(const QTableWidget& grid, const char* title, uint8_t titleColor,
                                 int filled, const std::vector<double>& widths)
{
    // One extra row holds the column captions, so grid row 0 lands in report row 1. Only text is
    // copied, so the jingle row colour does not reach the workbook.
    TReportGrid out(grid.columnCount(), grid.rowCount() + 1, 1, 0);
    for (int col = 0; col < grid.columnCount(); ++col) {
        out.SetCells(col, 0, grid.horizontalHeaderItem(col)->text().toStdString());
        // Cells without an item are skipped and keep whatever the new report grid holds by
        // default.
        for (int row = 0; row < grid.rowCount(); ++row)
            if (const QTableWidgetItem* item = grid.item(row, col))
                out.SetCells(col, row + 1, item->text().toStdString());
    }
    ShowProgress("Формирование отчета", 0);
    RunBlankWorkbookReport(title, [&] {
        ExcelPageSetup(0, 1, 1.5, 1, 1);
        ExcelFillCells(1, 1, 1, filled, 6);
        ExcelPutText(1, 1, title, titleColor, 0, 12, 1);
        // Widths are indexed from zero but sheet columns from one: widths[0] sets column 1.
        for (size_t col = 0; col < widths.size(); ++col)
            ExcelColumnWidth(static_cast<int>(col) + 1, widths[col]);
        ExcelExportGrid(out, {}, 2, 1, false, true, 15, 9);
        ExcelSelectCell(1, 1);
    });
}

// An empty name from MissingPGTable means that every table was found. ShowPGSynhro does not run
// this check itself, so callers make it before opening the window.
bool CheckPGTables(const fs::path& folder)
{
    const std::string missing = MissingPGTable(folder);
    if (missing.empty())
        return true;
    DataBaseMessage("Синхронизация невозможна: не найдена база " + missing, mtError, mbOKOnly);
    return false;
}

void ShowPGSynhro(const fs::path& folder)
{
    // The form lives on the stack, so its mapping and import results are gone once the modal run
    // returns; what lasts is what was written to the settings, the mapping file and the database.
    TFRPgSynhroForm form(folder);
    ShowProgress("", -1);
    Dialogs().RunModal(form);
}
