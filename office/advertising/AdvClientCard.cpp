/*
 * Stores what was typed on a client card, carries a changed short name into the client's orders
 * and spots, and searches and deletes clients by name. A save goes in a fixed order: refusals that
 * need no table, the hold on the tables, the duplicate check, the client's row, the renames, the
 * spot folder, and the caller's record last. That record gives both the values the card was read
 * with and the key of the row, so it has to keep them until the writing is done.
 */
#include "office/advertising/AdvClientCard.h"

#include <filesystem>

#include "office/advertising/AdvTables.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/PlainFileName.h"

namespace {

// Trims before measuring, so blanks at the ends use up none of the width: "  Acme  " at width 4
// stays whole as "Acme".
std::string CutTrim(const std::string& text, size_t width)
{
    const std::string trimmed = Trim(text);
    return CharCount(trimmed) <= width ? trimmed : CharLeft(trimmed, width);
}

// The text passes when the filter gives it back equal to its trimmed form; a character the filter
// drops makes the two differ.
bool PhoneTextOk(const std::string& text)
{
    return FilterPhoneDigits(text, 0, CharCount(text) + 1) == Trim(text);
}

// Makes the client's spot folder unless it is there. Stored paths name it case-blind ("\" and
// the name, relative to the advertising folder), so a folder of the name in any letter case is
// the client's, and no second one is made beside it; a file holding the name refuses it. Why
// the folder is not there, empty when it is.
std::string MakeClientFolder(const std::string& advFolder, const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path folder = ResolveStoredPath("\\" + name, advFolder);
    std::error_code error;
    if (fs::is_directory(folder, error))
        return {};
    // The entry itself is looked at and not what a link leads to, so a link to nowhere also counts
    // as holding the name.
    if (fs::exists(fs::symlink_status(folder, error)))
        return "Папка " + (fs::path(advFolder) / name).string() + " не создана: в папке рекламы " +
               "уже есть файл «" + folder.filename().string() + "» с тем же именем" +
               (folder.filename() == fs::path(name) ? "" : " в другом регистре букв");
    // Makes the last level only: if the advertising folder is missing, this fails with a reason
    // and does not create it.
    if (!fs::create_directory(folder, error))
        return "Не удалось создать папку " + folder.string() + ": " +
               FileFailureReason(error.value());
    return {};
}

// The card's row values from what was typed: texts trimmed and cut to their columns, the
// phone as typed.
TAdvClientRec TypedCard(const TClientCardInput& input, const std::string& shortName)
{
    TAdvClientRec card;
    card.ShortName = shortName;
    card.Name = CutTrim(input.Name, 64);
    card.FIO = CutTrim(input.FIO, 64);
    card.Addr = CutTrim(input.Addr, 128);
    card.Comment = CutTrim(input.Comment, 64);
    card.OKPO = CutTrim(input.OKPO, 16);
    card.Fax = CutTrim(input.Fax, 16);
    // Blanks at the ends stay, but the length is still limited to 16 characters.
    card.Phone = CharLeft(input.Phone, 16);
    card.PayTable = CutTrim(input.PayTable, 40);
    card.Discount = input.Discount;
    card.Agent = CutTrim(input.Agent, AgentNameWidth);
    card.Contract = CutTrim(input.Contract, 64);
    return card;
}

// One list of columns serves the appended row and both sides of the merge, so the values read and
// the values typed are laid out alike.
void WriteClientCard(TDataSet& row, const TAdvClientRec& card)
{
    row.FieldByName("FShortName").SetAsString(card.ShortName);
    row.FieldByName("FName").SetAsString(card.Name);
    row.FieldByName("FFIO").SetAsString(card.FIO);
    row.FieldByName("FAddr").SetAsString(card.Addr);
    row.FieldByName("FComment").SetAsString(card.Comment);
    row.FieldByName("FOKPO").SetAsString(card.OKPO);
    row.FieldByName("FFax").SetAsString(card.Fax);
    row.FieldByName("FPhone").SetAsString(card.Phone);
    row.FieldByName("FPayTable").SetAsString(card.PayTable);
    row.FieldByName("FDiscount").SetAsFloat(card.Discount);
    row.FieldByName("FAgent").SetAsString(card.Agent);
    // A table without this column is accepted: the contract is then left out and the other fields
    // are written.
    if (TField* contract = row.FindField("FContract"))
        contract->SetAsString(card.Contract);
}

}  // namespace

// An empty short name in `record` leads to an append, any other to a merge into the existing row.
// The early returns leave `record` untouched, so the caller can correct the input, or choose to
// overwrite, and call again with it.
TClientSaveResult SaveClientCard(TAdvClientRec& record, const TClientCardInput& input,
                                 bool createDir, const std::string& advFolder, TRowWrite mode)
{
    TClientSaveResult result;
    // Cut before the checks, so the duplicate search, the folder and the stored row use the same
    // name.
    const std::string newName = CutTrim(input.ShortName, ClientShortNameWidth);
    if (newName.empty()) {
        result.error = "Не указано краткое наименование клиента";
        return result;
    }
    // Numbers are checked as typed: one stored as it stands (by another program) is kept.
    if ((input.Phone != record.Phone && !PhoneTextOk(input.Phone)) ||
        (input.Fax != record.Fax && !PhoneTextOk(input.Fax))) {
        result.error = "В номерах телефона и факса допустимы только цифры, пробелы, скобки и дефис";
        return result;
    }
    // The short name is typed text: with the switch on it names the client's spot folder, which
    // must be one plain folder inside the advertising folder, never a way out of it.
    if (createDir && !advFolder.empty()) {
        if (const std::string refusal = PlainFileNameRefusal(newName); !refusal.empty()) {
            result.error = "Краткое наименование \"" + newName +
                           "\" не может быть именем папки роликов: " + refusal +
                           ". Измените наименование или снимите отметку \"Создавать папку для "
                           "роликов\"";
            return result;
        }
    }
    const std::string oldName = record.ShortName;
    const bool renaming = !oldName.empty() && newName != oldName;
    // A rename writes the client's orders and spots too: all of them or none.
    std::vector<std::string> written{AdvTablePath(kAdvClientTable)};
    if (renaming)
        written.insert(written.end(), {AdvTablePath(kAdvOrderTable), AdvTablePath(kAdvRollTable)});
    // Stands before the table is opened and lives until the return, so it spans the duplicate
    // check, the row and both renames.
    const THeldTables held(written);
    TTable t;
    t.TableName = AdvTablePath(kAdvClientTable);
    t.Open();
    // An unchanged name is not searched for, since the search would find the client's own row.
    if (newName != oldName &&
        t.Locate("FShortName", {SqlValue(newName)}, {TLocateOption::loCaseInsensitive})) {
        result.error = "Клиент " + newName + " уже существует";
        return result;
    }
    TAdvClientRec card = TypedCard(input, newName);
    if (!oldName.empty()) {
        if (!t.Locate("FShortName", {SqlValue(oldName)}, {TLocateOption::loCaseInsensitive})) {
            result.error = RowGoneText("клиента «" + oldName + "»");
            return result;
        }
        // The first writer lays out the values as read, the second the values typed; their
        // difference is what the user changed.
        TRowMerge merge(
            t, [&](TDataSet& row) { WriteClientCard(row, record); },
            [&](TDataSet& row) { WriteClientCard(row, card); }, mode.Shown());
        if (!merge.Post(mode)) {
            result.conflicts = merge.Conflicts();
            merge.ReadStored([&](TDataSet& row) { ReadClientRow(row, result.stored); });
            merge.ReadMerged([&](TDataSet& row) { ReadClientRow(row, result.merged); });
            return result;
        }
        // Reads the row back, so `record` also receives fields another workplace changed: its new
        // fax beside the phone typed here.
        merge.ReadStored([&](TDataSet& row) { ReadClientRow(row, card); });
    } else {
        t.Append();
        WriteClientCard(t, card);
        t.Post();
    }
    t.Close();

    if (renaming) {
        for (TStationTable table : {kAdvOrderTable, kAdvRollTable}) {
            TQuery q;
            // Orders and spots refer to a client by name, so the name is rewritten in each row;
            // parameters let it contain quotes.
            q.SQL.Add("UPDATE " + AdvTable(table) +
                      " SET FClient = :NewName WHERE FClient = :OldName");
            q.ParamByName("NewName").SetAsString(newName);
            q.ParamByName("OldName").SetAsString(oldName);
            q.ExecSQL();
        }
    }
    if (createDir && !advFolder.empty())
        result.folderError = MakeClientFolder(advFolder, newName);
    record.CopyCardFrom(card);
    result.saved = true;
    return result;
}

// Blanks in the typed text count, and an empty text matches every client.
std::vector<std::string> SimilarClients(const TAdvCatalogue& lists, const std::string& typed)
{
    const std::string key = AnsiUpperCase(typed);
    std::vector<std::string> names;
    for (const auto& client : lists.Clients)
        if (AnsiUpperCase(client->ShortName).find(key) != std::string::npos)
            names.push_back(client->ShortName);
    return names;
}

std::string ClientDeleteRefusal(const TAdvCatalogue& lists, const TAdvClientRec& client)
{
    return lists.ClientHasRolls(client) ? "У клиента существуют ролики. Удаление невозможно!"
                                        : std::string();
}

// The row goes first: if the statement throws, the lists still show the client. `client` may be
// one of the records removed, so it must not be used afterwards.
void DeleteClient(TAdvCatalogue& lists, const TAdvClientRec& client)
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + AdvTable(kAdvClientTable) + " WHERE FShortName = :ShortName");
    q.ParamByName("ShortName").SetAsString(client.ShortName);
    q.ExecSQL();
    const std::string name = client.ShortName;
    // Collected first and removed in a second loop, because a removal would change the list being
    // walked.
    std::vector<const TAdvClientRec*> same;
    for (const auto& item : lists.Clients)
        if (item->ShortName == name)
            same.push_back(item.get());
    for (const TAdvClientRec* item : same)
        lists.RemoveClient(*item);
}
