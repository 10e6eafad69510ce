#pragma once

// The record a batch of the media plan keeps of its own change to AdvBlock, so that "Вернуть"
// takes back exactly that change and nothing another workplace wrote since: the rows the
// batch replaced and the rows it wrote, kept in a file beside AdvBlock so that it outlives the
// window and the program, as the backup of the whole table does. The record names the backup
// it belongs to by the backup's length and checksum: a record left from another batch, or a
// backup made again since, is refused.

#include <filesystem>
#include <string>

#include "office/mediaplan/MediaPlan.h"
#include "platform/db/paradox/FileLayer.h"

// AdvBlock's table file with the extension ".chg".
std::filesystem::path BatchRecordPath();
// The batch's backup of AdvBlock: the table file with the extension ".bak".
std::filesystem::path BatchBackupPath();

// Writes the record whole for the backup as it stands: into a file beside it, renamed into
// place, so that a record is either complete or absent. Throws what the file system throws,
// or ERecordFile when there is no usable backup (one larger than a real AdvBlock is refused
// on its size) or the record would be too large. `files`: where the writes go (tests).
void WriteBatchRecord(const TBlockWrite& write, paradox::FileLayer* files = nullptr);

// Removes the record and what a cut-off write left beside it; false when one of them stays.
bool DeleteBatchRecord();

// Takes the recorded batch back in AdvBlock as one atomic change. A spot of a block (its date,
// time and name) whose rows the batch changed gets back the rows it had before; rows of every
// other spot stay as they are. When the rows of a spot the batch changed are neither those
// the batch left nor those before it (another workplace changed them since), nothing is
// changed and the answer names the spot and its block (and how many more there are); empty
// when the batch was taken back. Throws, changing nothing, when there is no record, when it
// is no regular file or damaged (ERecordFile), when it belongs to another backup or does not
// agree with the backup's rows, or when the table refuses. The backup's size is compared with
// the record's and a backup larger than a real AdvBlock refused before the backup is read.
std::string TakeBackBatch();
