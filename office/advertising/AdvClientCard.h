#pragma once

// What the client card and the client list do to the tables, without their windows: saving a
// client (new or existing, with a rename carried into its orders and spots), the checks that
// refuse a save, and deleting a client.

#include <string>
#include <vector>

#include "office/advertising/AdvLists.h"
#include "office/shell/RowMerge.h"

// The card's typed values. Texts are trimmed and cut to the column widths when saved.
struct TClientCardInput {
    std::string ShortName;
    std::string Name;
    std::string FIO;
    std::string Addr;
    std::string Phone;
    std::string Fax;
    std::string Comment;
    std::string PayTable;  // empty: none chosen
    double Discount = 0;
    std::string OKPO;
    std::string Agent;     // empty: "- Отсутствует -"
    std::string Contract;  // empty: "- Отсутствует -"
};

struct TClientSaveResult {
    bool saved = false;
    std::string error;        // why the save was refused; empty when saved
    std::string folderError;  // the client's spot folder could not be made (saving went on)
    // Another workplace changed, since the client was read, fields the user changed too:
    // nothing was written (RowMerge.h). `stored` is the client's row as it is now, `merged`
    // that row with the user's other changes.
    std::vector<TRowConflict> conflicts;
    TAdvClientRec stored;
    TAdvClientRec merged;
};

// Saves the card over `record`, the client as the card read it (an empty short name: a new
// client, whose row is appended). Of an existing client only the fields the user changed are
// written, and `record` takes the row as it is then stored (RowMerge.h; with Check, fields
// another workplace changed too give conflicts and nothing is written).
// Refused, with the message, when the short name is empty, a phone or fax the user changed
// holds other than digits, blanks, "(", ")" and "-", another client has the name in any case, the
// edited client's row is gone, or, with `createDir`, the name cannot be a folder name (a path, a
// control character, too long). A renamed client's AdvOrder and AdvRoll rows take the new
// name, all or nothing: a table another workplace holds throws (EDatabaseError naming it)
// before anything is written, and `record` stays as it was. With `createDir` the folder of the
// new short name is made in the advertising folder.
TClientSaveResult SaveClientCard(TAdvClientRec& record, const TClientCardInput& input,
                                 bool createDir, const std::string& advFolder,
                                 TRowWrite mode = TRowWrite::Check);

// The short names of the clients whose upper-case name contains the typed text upper-cased.
std::vector<std::string> SimilarClients(const TAdvCatalogue& lists, const std::string& typed);

// Why a client cannot be deleted (it still has spots); empty when it can.
std::string ClientDeleteRefusal(const TAdvCatalogue& lists, const TAdvClientRec& client);
// Deletes the client's AdvClient row and its records (its orders leave the lists; their rows
// and placements stay in the tables).
void DeleteClient(TAdvCatalogue& lists, const TAdvClientRec& client);
