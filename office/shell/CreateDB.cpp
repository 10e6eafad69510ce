/*
 * Creates a station's tables and shows them in a list of tick boxes. CreateBases first makes the
 * folders, then walks the catalogue and asks CheckBd whether each table stays; the others go to
 * CreateTable and are ticked. List rows are found by table number, so FormCreate must add them in
 * catalogue order.
 */
#include "office/shell/CreateDB.h"

#include <filesystem>

#include <QListWidget>
#include <QVBoxLayout>

#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/station/DataBase.h"
#include "shared/station/RepTables.h"

namespace {

// The error of the creation is not looked at, since an existing folder is as good as a new one;
// what counts is that a folder is there afterwards.
bool ForceFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path onDisk = ResolveStoredPath(folder);
    std::filesystem::create_directories(onDisk, error);
    return std::filesystem::is_directory(onDisk, error);
}

}  // namespace

TCreateDB::TCreateDB(QWidget* parent) : QDialog(parent)
{
    setObjectName("CreateDB");
    setWindowTitle(QString::fromUtf8("Создание баз Zelmora"));
    setWindowFlag(Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(275, 409);
    ListBase = new QListWidget(this);
    ListBase->setObjectName("ListBase");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBase);
    FormCreate();
}

void TCreateDB::FormCreate()
{
    for (int number = 0; number < kTableCount; ++number) {
        auto* line = new QListWidgetItem(
            QString::fromStdString(GetTableDescriptor(number)->description), ListBase);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(Qt::Unchecked);
    }
}

bool TCreateDB::CreateBases(const std::string& folder)
{
    // The given folder is merely created here. The table paths below come from GetTableFolders,
    // which must therefore be set before the call.
    for (const std::string& needed : {folder, GetTableFolders().report}) {
        if (!ForceFolder(needed)) {
            DataBaseMessage("Не удалось создать каталог " + needed, mtError, mbOKOnly);
            return false;
        }
    }
    for (int number = 0; number < kTableCount; ++number) {
        DataBaseIdleStep();
        std::string path;
        // The edit list lives beside the program and the report table in a file named for the
        // current month, such as Rep_0612.db; the rest go to the bases folder.
        if (number == kEditListTable)
            path = JoinTableFolder(ProgramFolder().string(), "EditList.db");
        else if (number == kReportTable)
            path = GetRepTableName(kReportTable, Date());
        else
            path = JoinTableFolder(GetTableFolders().bases,
                                   GetTableDescriptor(number)->name + ".db");
        if (!CheckBd(path, number)) {
            CreateTable(path, number);
            ListBase->item(number)->setCheckState(Qt::Checked);
            ListBase->repaint();
            show();
        }
    }
    return true;
}

bool TCreateDB::CheckBd(const std::string& path, int number)
{
    std::error_code error;
    if (!std::filesystem::exists(ResolveTablePath(path), error))
        return false;
    const std::string caption = ListBase->item(number)->text().toStdString();
    // Any answer but Yes, closing the box included, keeps the table.
    if (DataBaseMessage(caption + " уже существует. Пересоздать ?" + "\r" +
                "Внимание! Все данные в этой базе будут удалены!",
            mtWarning, mbYesNo) != mrYes)
        return true;
    try {
        TQuery query;
        // A double quote inside the path is doubled, so it cannot end the quoted name early.
        query.SQL.Add("DROP TABLE \"" + StringReplaceAll(path, "\"", "\"\"") + "\"");
        query.ExecSQL();
    } catch (const std::exception&) {
        // A table that cannot be dropped makes the CREATE fail with its own error box.
    }
    return false;
}
