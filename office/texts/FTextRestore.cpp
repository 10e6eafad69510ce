/*
 * Lists texts set aside as ".bak" files, previews the selected one and gives it back its
 * extension. ShowFiles picks a row and hands it to Preview, which stores the name in chosen_ and
 * starts reading the file. ShowPreview receives the result and notes in previewRich_ whether it
 * was rich text, which RestoreFile needs to choose the extension. Hence a restore has to wait for
 * the read to end.
 */
#include "office/texts/FTextRestore.h"

#include <iterator>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "office/shell/OfficeSettings.h"
#include "office/texts/TextFiles.h"
#include "office/texts/TextOpen.h"
#include "platform/rtl/StoredPath.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/DataBase.h"

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

constexpr int LeastListWidth = 200;

}  // namespace

TFrTextRestore::TFrTextRestore(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrTextRestore");
    setWindowTitle(Q("Восстановление удаленных объявлений"));
    setMinimumSize(400, 250);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    SGTexts = new QTableWidget(0, 1, splitter);
    SGTexts->setHorizontalHeaderLabels({Q("Название объявления")});
    SGTexts->horizontalHeader()->setStretchLastSection(true);
    SGTexts->verticalHeader()->hide();
    SGTexts->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGTexts->setSelectionMode(QAbstractItemView::SingleSelection);
    SGTexts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGTexts->setMinimumWidth(LeastListWidth + 1);
    MemoTXT = new QTextEdit(splitter);
    MemoTXT->setReadOnly(true);
    preview_ =
        new TTextOpening(*MemoTXT, [this](TOpenedText text) { ShowPreview(std::move(text)); });
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnSave = new QPushButton(Q("Восстановить"), this);
    BtnCancel = new QPushButton(Q("Закрыть"), this);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    resize(640, 400);

    connect(SGTexts, &QTableWidget::cellClicked, this, [this](int row, int) { Preview(row); });
    connect(SGTexts, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        Preview(row);
        // Preview has just set chosen_ from the clicked row, so the question names that text. It
        // is empty when the row has no item.
        if (!chosen_.empty() &&
            DataBaseMessage("Вы действительно хотите восстановить " + chosen_ + " ?",
                            mtConfirmation, mbYesNo) == mrYes)
            RestoreFile();
    });
    connect(BtnSave, &QPushButton::clicked, this, [this] { RestoreFile(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowFiles();
}

void TFrTextRestore::ShowFiles()
{
    const std::vector<std::string> names = ListSetAsideNames(TextsFolderOnDisk());
    SGTexts->setRowCount(static_cast<int>(names.size()));
    // The earlier choice is kept if its name is still listed, else the first row is taken. With
    // "a" and "b" listed, restoring "a" leaves "b" alone on row 0, and that is previewed next.
    int chosenRow = names.empty() ? -1 : 0;
    for (size_t row = 0; row < names.size(); ++row) {
        SGTexts->setItem(static_cast<int>(row), 0, new QTableWidgetItem(Q(names[row])));
        if (names[row] == chosen_)
            chosenRow = static_cast<int>(row);
    }
    if (chosenRow >= 0)
        Preview(chosenRow);
    else {
        chosen_.clear();
        ClearPreview();
    }
}

void TFrTextRestore::Preview(int row)
{
    SGTexts->selectRow(row);
    const QTableWidgetItem* item = SGTexts->item(row, 0);
    chosen_ = item ? item->text().toStdString() : std::string();
    const fs::path file = TextsFolderOnDisk() / (chosen_ + ".bak");
    // Comes before the checks, so that a missing file leaves an empty preview and not the text of
    // the row before.
    ClearPreview();
    std::error_code error;
    if (chosen_.empty() || !fs::exists(file, error))
        return;
    // Rich text when it reads as such, else plain text: the extension it gets back follows, so
    // the text is given back only once it is read (a larger one off the window's thread).
    BtnSave->setEnabled(false);
    // ClearPreview enables the button, so it is disabled after that call and before Open, whose
    // result enables it again in ShowPreview.
    preview_->Open(file, OpenSetAsideFile);
}

void TFrTextRestore::ClearPreview()
{
    // Stops a read still under way, so that the text of a row already left does not land in the
    // emptied field.
    preview_->Cancel();
    MemoTXT->clear();
    BtnSave->setEnabled(true);
}

void TFrTextRestore::ShowPreview(TOpenedText text)
{
    BtnSave->setEnabled(true);
    if (!text.Error.empty()) {
        MemoTXT->setPlainText(Q("Ошибка открытия файла " + text.File.string() + ": " + text.Error));
        return;
    }
    previewRich_ = text.Rich;
    MemoTXT->moveCursor(QTextCursor::Start);
}

void TFrTextRestore::RestoreFile()
{
    // While the read is under way previewRich_ still belongs to an earlier text, and the extension
    // would be chosen from that.
    if (chosen_.empty() || preview_->Busy())
        return;
    const std::string problem = RestoreSetAside(TextsFolderOnDisk(), chosen_, previewRich_);
    if (!problem.empty()) {
        DataBaseMessage(problem, mtError, mbOKOnly);
        return;
    }
    // The restored name drops out of the list, and the preview moves on to a remaining text or is
    // emptied.
    ShowFiles();
}

void ShowTextRestore()
{
    TFrTextRestore window;
    Dialogs().RunModal(window);
}
