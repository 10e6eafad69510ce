/*
 * Builds the main window over a table repair object and keeps its grids in step with what that
 * object holds. The repair buttons each run one repair call and then ShowAnalysis, which redraws
 * both header columns, the block list and the enabled state of the buttons. An edit in the
 * analysed column goes to the repair object and the column is redrawn from it, with showing_
 * keeping the redraw from being taken for another edit. Log lines come back through TMemoLog into
 * the memo. The data listing opens the table separately and read-only.
 */
#include "tablefix/RepairWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"

namespace {

// Counted from 0 in SGHdr: column 0 holds the row names and column 1 the values as read.
constexpr int AnalysedColumn = 2;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The hourglass for the length of a long operation, restored on every way out.
class THourglass {
public:
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so every set needs exactly one restore; a copy would
    // restore twice.
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

// With the default flags a cell can be neither selected nor edited; ShowHeader passes more where
// it allows that.
QTableWidgetItem* TextItem(const std::string& text, Qt::ItemFlags flags = Qt::ItemIsEnabled)
{
    auto* item = new QTableWidgetItem(Q(text));
    item->setFlags(flags);
    return item;
}

// A null value gives an empty text, so in the grid it looks the same as an empty text field.
std::string FieldText(const paradox::FieldDef& field, const paradox::Value& value)
{
    using paradox::FieldType;
    if (value.isNull())
        return {};
    switch (field.type) {
        case FieldType::Alpha:
            return value.asText();
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
            return std::to_string(value.asInteger());
        case FieldType::Logical:
            return value.asBool() ? "True" : "False";
        case FieldType::Number:
        case FieldType::Money:
            return FloatToStr(value.asFloat());
        case FieldType::Date:
            return DateToStr(static_cast<TDateTime>(value.asInteger()));
        case FieldType::Time:
            // The stored time is in milliseconds and TDateTime counts in days, hence the division
            // by the milliseconds of a day: 43200000 gives 0.5, which is noon.
            return TimeToStr(static_cast<TDateTime>(value.asInteger()) / 86400000.0);
        case FieldType::Timestamp:
            return DateTimeToStr(value.asFloat());
        default:
            // A type without a text form gets this fixed text, so the rest of the record is still
            // listed.
            return "Unknown type";
    }
}

}  // namespace

// Passes the repair object's log on to the form. It looks up Memo at each call rather than keeping
// it, because it is created before the memo exists.
class TForm1::TMemoLog : public TRepairLog {
public:
    explicit TMemoLog(TForm1& form) : form_(form) {}
    void Out(const std::string& line) override { form_._Out(line); }
    void Clear() override { form_.Memo->clear(); }

private:
    TForm1& form_;
};

// The repair object is handed the log, so log_ has to be constructed before repair_. Memo is
// created further down, so nothing may be logged before that point.
TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      log_(std::make_unique<TMemoLog>(*this)),
      repair_(std::make_unique<TTableRepair>(*log_))
{
    setObjectName("Form1");
    setWindowTitle("Tablefix — анализ и восстановление таблиц Paradox");
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* mainLayout = new QVBoxLayout(central);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel("Открыть файл таблицы", central));
    FE = new QLineEdit(central);
    FE->setObjectName("FE");
    fileRow->addWidget(FE, 1);
    ButOpen = new QPushButton("...", central);
    ButOpen->setObjectName("ButOpen");
    fileRow->addWidget(ButOpen);
    mainLayout->addLayout(fileRow);

    auto* top = new QHBoxLayout;
    auto* headerGroup = new QGroupBox("Данные таблицы", central);
    auto* headerLayout = new QVBoxLayout(headerGroup);
    // The captions sit in the horizontal header, not in a row, so header row 1 is table row 0;
    // code that goes between the two adds or takes off 1.
    SGHdr = new QTableWidget(HeaderRowCount, 3, headerGroup);
    SGHdr->setObjectName("SGHdr");
    SGHdr->setHorizontalHeaderLabels({"Параметр", "Значение", "Анализ"});
    SGHdr->verticalHeader()->hide();
    SGHdr->setSelectionMode(QAbstractItemView::SingleSelection);
    SGHdr->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    SGHdr->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // This row height is repeated in the minimum height below. The scroll bar is off, so the rows
    // have to fit, and the two numbers must change together.
    SGHdr->verticalHeader()->setDefaultSectionSize(22);
    SGHdr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGHdr->setMinimumHeight(SGHdr->horizontalHeader()->sizeHint().height() + HeaderRowCount * 22 +
                            4);
    headerLayout->addWidget(SGHdr);
    top->addWidget(headerGroup, 2);

    auto* buttons = new QVBoxLayout;
    ButAnalyse = new QPushButton("Анализ таблицы", central);
    ButAnalyse->setObjectName("ButAnalyse");
    ButWrite = new QPushButton("Записать новые данные", central);
    ButWrite->setObjectName("ButWrite");
    ButCorrect = new QPushButton("Корректировка данных", central);
    ButCorrect->setObjectName("ButCorrect");
    buttons->addWidget(ButAnalyse);
    buttons->addWidget(ButWrite);
    buttons->addWidget(ButCorrect);
    auto* dangerGroup = new QGroupBox("Опасные операции", central);
    auto* dangerLayout = new QVBoxLayout(dangerGroup);
    ButImport = new QPushButton("Импорт заголовка из файла", dangerGroup);
    ButImport->setObjectName("ButImport");
    ButClearData = new QPushButton("Сброс данных блоков", dangerGroup);
    ButClearData->setObjectName("ButClearData");
    ButClearStruct = new QPushButton("Сброс структуры таблицы", dangerGroup);
    ButClearStruct->setObjectName("ButClearStruct");
    dangerLayout->addWidget(ButImport);
    dangerLayout->addWidget(ButClearData);
    dangerLayout->addWidget(ButClearStruct);
    buttons->addWidget(dangerGroup);
    ButShow = new QPushButton("Показать данные таблицы", central);
    ButShow->setObjectName("ButShow");
    buttons->addWidget(ButShow);
    buttons->addStretch(1);
    top->addLayout(buttons);

    auto* blocksGroup = new QGroupBox("Блоки данных", central);
    auto* blocksLayout = new QVBoxLayout(blocksGroup);
    SGBlocks = new TStringGrid(blocksGroup);
    SGBlocks->setObjectName("SGBlocks");
    SGBlocks->SetColCount(4);
    // One caption row and one empty row, the least this grid is given; ShowAnalysis keeps to the
    // same minimum.
    SGBlocks->SetRowCount(2);
    SGBlocks->SetFixedRows(1);
    SGBlocks->SetFixedCols(1);
    SGBlocks->SetOptions(SGBlocks->Options() | goRowSelect);
    SGBlocks->SetCells(0, 0, "№");
    SGBlocks->SetCells(1, 0, "След.");
    SGBlocks->SetCells(2, 0, "Пред");
    SGBlocks->SetCells(3, 0, "Данные");
    blocksLayout->addWidget(SGBlocks);
    top->addWidget(blocksGroup, 2);
    mainLayout->addLayout(top, 2);

    Memo = new QPlainTextEdit(central);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    mainLayout->addWidget(Memo, 1);

    SGData = new TStringGrid(central);
    SGData->setObjectName("SGData");
    SGData->SetColCount(2);
    SGData->SetRowCount(2);
    mainLayout->addWidget(SGData, 2);

    // Form creation: the row names, no file open, the analysed column's first row current.
    for (int row = 1; row <= HeaderRowCount; ++row)
        SGHdr->setItem(row - 1, 0, TextItem(HeaderRowCaption(row)));
    // With no file open yet this empties the value columns and sets the buttons to what the repair
    // object allows at the start.
    ShowAnalysis();
    SGHdr->setCurrentCell(0, AnalysedColumn);
    resize(1000, 720);

    // The signals are connected last, so filling the grids above runs no handler.
    connect(FE, &QLineEdit::textChanged, this, [this] { FEChange(); });
    connect(ButOpen, &QPushButton::clicked, this, [this] { ButOpenClick(); });
    connect(ButAnalyse, &QPushButton::clicked, this, [this] { ButAnalyseClick(); });
    connect(ButWrite, &QPushButton::clicked, this, [this] { ButWriteClick(); });
    connect(ButCorrect, &QPushButton::clicked, this, [this] { ButCorrectClick(); });
    connect(ButClearData, &QPushButton::clicked, this, [this] { ButClearDataClick(); });
    connect(ButClearStruct, &QPushButton::clicked, this, [this] { ButClearStructClick(); });
    connect(ButImport, &QPushButton::clicked, this, [this] { ButImportClick(); });
    connect(ButShow, &QPushButton::clicked, this, [this] { ButShowClick(); });
    connect(SGHdr, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // The signal also comes when code fills the cells, which showing_ filters out. Row and
        // text are taken from the item before the call, because the redraw it leads to replaces
        // that item.
        if (!showing_ && item->column() == AnalysedColumn)
            SGHdrSetEditText(item->row() + 1, item->text().toStdString());
    });
}

TForm1::~TForm1() = default;

void TForm1::_Out(const std::string& line)
{
    Memo->appendPlainText(Q(line));
    // The repair calls run inside a button's handler, so without painting and handling events here
    // the lines would appear only once the whole pass had returned.
    Memo->repaint();
    ProcessMessages();
    // A short pause per line lets the user follow a long pass as it goes.
    Sleep(10);
}

void TForm1::ReadData()
{
    THourglass hourglass;
    // The path is taken from the edit field at each read, so the repair object switches to
    // whatever file is named there now.
    repair_->SetFileName(FE->text().toStdString());
    repair_->ReadData(true);
    ShowAnalysis();
}

// Runs at every change of the text, so a file is read as soon as the typed path names one. The
// error code overload returns false for a path that cannot be examined, where the other one would
// throw out of the signal handler.
void TForm1::FEChange()
{
    std::error_code error;
    if (std::filesystem::is_regular_file(FE->text().toStdString(), error))
        ReadData();
}

void TForm1::ButOpenClick()
{
    QFileDialog dialog(this, "Open file");
    dialog.setObjectName("OpenDialog");
    dialog.setNameFilter("Paradox files (*.db)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Setting the text is enough to read the file, since the change signal leads to FEChange.
    // Choosing the path already shown changes nothing and so reads nothing; the analysis button
    // reads it again.
    if (Dialogs().RunModal(dialog) == mrOk && !dialog.selectedFiles().isEmpty())
        FE->setText(dialog.selectedFiles().first());
}

void TForm1::ButAnalyseClick()
{
    ReadData();
}

void TForm1::ButWriteClick()
{
    repair_->WriteHeader();
    // A repair call can change the header, the blocks and which buttons are allowed, so the whole
    // display is refreshed, here and in the handlers below that work on the table.
    ShowAnalysis();
}

void TForm1::ButCorrectClick()
{
    // Lives to the end of the handler, so the cursor also covers the redraw and comes back if the
    // repair call throws.
    THourglass hourglass;
    repair_->Correct();
    ShowAnalysis();
}

void TForm1::ButClearDataClick()
{
    THourglass hourglass;
    repair_->ClearData();
    ShowAnalysis();
}

void TForm1::ButClearStructClick()
{
    THourglass hourglass;
    repair_->ClearStruct();
    ShowAnalysis();
}

// The import needs two consents, a Yes to the warning and a chosen file; leaving either dialog in
// another way returns before the repair object is asked to do anything.
void TForm1::ButImportClick()
{
    MessageDialogRequest warning;
    warning.title = "Tablefix";
    warning.text =
        "Необходимо выбрать базу точно такой же структуры, как и восстанавливаемая!\r"
        "При малейшем несоответствии данные таблицы будут безвозвратно утеряны. Продолжить? ";
    warning.type = mtWarning;
    warning.buttons = mbYesNo;
    if (Dialogs().MessageDialog(warning) != mrYes)
        return;
    QFileDialog dialog(this);
    dialog.setObjectName("ImportDialog");
    dialog.setNameFilter("Paradox Files (*.db)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (Dialogs().RunModal(dialog) != mrOk || dialog.selectedFiles().isEmpty())
        return;
    repair_->ImportHeader(dialog.selectedFiles().first().toStdString());
    ShowAnalysis();
}

void TForm1::ButShowClick()
{
    // Checked before the grid is touched, so without an open table the listing stays as it was.
    if (!repair_->IsOpen())
        return;
    THourglass hourglass;
    TryShowBase();
}

// The row counts from 1, as in the repair object. The typed text is passed on as it is; turning it
// into a value is left to that object.
void TForm1::SGHdrSetEditText(int row, const std::string& text)
{
    repair_->SetAnalysedValue(row, text);
    // The cell shows what the analysed copy now holds.
    ShowHeader(repair_->Analysed(), AnalysedColumn);
}

void TForm1::ShowHeader(const TTableHeader& header, int column)
{
    const bool open = repair_->IsOpen();
    // The former state is put back at the end instead of false, so a call made while another fill
    // is running does not end that one's protection early.
    const bool wasShowing = showing_;
    showing_ = true;
    for (int row = 1; row <= HeaderRowCount; ++row) {
        // Nothing is selectable without a file; then only the analysed column, and of it
        // only the counts may be edited.
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        if (open && column == AnalysedColumn) {
            flags |= Qt::ItemIsSelectable;
            if (HeaderRowEditable(row))
                flags |= Qt::ItemIsEditable;
        }
        // A new item is set each time, because the flags depend on whether a table is open; the
        // grid owns the item and deletes the one it replaces.
        SGHdr->setItem(row - 1, column,
                       TextItem(open ? HeaderRowValue(header, row) : std::string(), flags));
    }
    showing_ = wasShowing;
}

void TForm1::ShowAnalysis()
{
    ShowHeader(repair_->AsRead(), 1);
    ShowHeader(repair_->Analysed(), AnalysedColumn);
    // One row a block under the caption row; a grid keeps one empty row when there is none.
    const auto& blocks = repair_->Blocks();
    // Three blocks give four rows, and no blocks still give two.
    SGBlocks->SetRowCount(std::max(2, static_cast<int>(blocks.size()) + 1));
    // Row 1 stays when there are no blocks, so it is emptied first; otherwise it would go on
    // showing the first block of the former table.
    for (int col = 0; col < 4; ++col)
        SGBlocks->SetCells(col, 1, "");
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        SGBlocks->SetCells(0, row, std::to_string(blocks[i].Number));
        SGBlocks->SetCells(1, row, std::to_string(blocks[i].Header.Next));
        SGBlocks->SetCells(2, row, std::to_string(blocks[i].Header.Prev));
        SGBlocks->SetCells(3, row, std::to_string(blocks[i].Header.LastOffset));
    }
    // The repair object alone decides what may be done next; the window only mirrors it.
    const TRepairButtons& allowed = repair_->Buttons();
    ButWrite->setEnabled(allowed.Write);
    ButCorrect->setEnabled(allowed.Correct);
    ButImport->setEnabled(allowed.Import);
    ButClearData->setEnabled(allowed.ClearData);
    ButClearStruct->setEnabled(allowed.ClearStruct);
}

void TForm1::TryShowBase()
{
    // Cut down and emptied before the table is opened, so a failed opening leaves a blank grid and
    // not the records of an earlier one.
    SGData->SetRowCount(2);
    SGData->SetColCount(2);
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 2; ++row)
            SGData->SetCells(col, row, "");
    // The name comes from the repair object and not from the edit field, whose text may have
    // changed since the table was read.
    const std::string name = repair_->FileName().string();
    std::unique_ptr<paradox::ParadoxTable> table;
    try {
        paradox::OpenOptions options;
        // The listing only looks at the records, so it asks for no right to write.
        options.mode = paradox::OpenMode::ReadOnly;
        table = paradox::ParadoxTable::Open(repair_->FileName(), options);
    } catch (const std::exception&) {
        _Out("Ошибка открытия таблицы " + name);
        return;
    }
    const auto snapshot = table->Snapshot();
    const auto& fields = snapshot->Fields();
    // One column more than the fields, for the record number, and one row more than the records,
    // for the captions: 3 fields and 10 records give 4 columns and 11 rows.
    SGData->SetColCount(static_cast<int>(fields.size()) + 1);
    SGData->SetRowCount(std::max<int>(2, static_cast<int>(snapshot->RecordCount()) + 1));
    for (size_t f = 0; f < fields.size(); ++f)
        SGData->SetCells(static_cast<int>(f) + 1, 0, fields[f].name);
    try {
        for (size_t r = 0; r < snapshot->RecordCount(); ++r) {
            const int row = static_cast<int>(r) + 1;
            // Written before the values, so a record that fails halfway keeps its number and the
            // fields read so far. The rows after it stay in the grid without a number, which shows
            // where the reading stopped.
            SGData->SetCells(0, row, std::to_string(row));
            for (size_t f = 0; f < fields.size(); ++f)
                SGData->SetCells(static_cast<int>(f) + 1, row,
                                 FieldText(fields[f], snapshot->Get(r, f)));
        }
    } catch (const std::exception&) {
        // A row that cannot be read ends the listing; what was read stays shown.
    }
}
