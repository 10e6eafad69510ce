#pragma once

// The record a batch of the media plan keeps of its own change to AdvBlock, so that "Вернуть"
// takes back exactly that change and nothing another workplace wrote since: the rows the
// batch replaced and the rows it wrote, kept in a table file beside AdvBlock (AdvBlock's
// fields and a side column) so that it outlives the window and the program, as the backup of
// the whole table does.

#include <filesystem>
#include <string>

#include "office/mediaplan/MediaPlan.h"

// AdvBlock's table file with the extension ".chg".
std::filesystem::path BatchRecordPath();

// Writes the record whole: into a file beside it, renamed into place, so that a record is
// either complete or absent. Throws what the table engine or the file system throws.
void WriteBatchRecord(const TBlockWrite& write);

// Removes the record; false when it is there and cannot be removed.
bool DeleteBatchRecord();

// Takes the recorded batch back in AdvBlock as one atomic change. A spot of a block (its date,
// time and name) whose rows the batch changed gets back the rows it had before; rows of every
// other spot stay as they are. When the rows of a spot the batch changed are neither those
// the batch left nor those before it (another workplace changed them since), nothing is
// changed and the answer names the spot and its block (and how many more there are); empty
// when the batch was taken back. Throws when there is no record or the table refuses.
std::string TakeBackBatch();
