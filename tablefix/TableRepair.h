#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/os/UniqueFd.h"

namespace paradox {
class FileLayer;
}

// The first 18 bytes of a Paradox table file: the sizes and counts the repair recomputes
// from the data blocks.
struct TTableHeader {
    uint16_t RecordSize = 0;
    uint16_t HeaderSize = 0;  // the first data block starts here
    uint8_t FileType = 0;
    uint8_t MaxTableSize = 0;  // block size in KB
    int32_t RecordCount = 0;
    uint16_t DataBlocks = 0;
    uint16_t FileBlocks = 0;
    uint16_t FirstBlock = 0;
    uint16_t LastBlock = 0;

    bool operator==(const TTableHeader&) const = default;
};

constexpr size_t TableHeaderBytes = 18;
using TTableHeaderBytes = std::array<uint8_t, TableHeaderBytes>;

TTableHeader DecodeTableHeader(const TTableHeaderBytes& bytes);
TTableHeaderBytes EncodeTableHeader(const TTableHeader& header);

// The nine rows of the header grid, numbered from 1 as the window shows them.
constexpr int HeaderRowCount = 9;
std::string HeaderRowCaption(int row);
std::string HeaderRowValue(const TTableHeader& header, int row);
// Rows 5..9 (record count, blocks holding data, blocks in the file, first and last block)
// may be edited in the analysed copy; the sizes and the file type may not.
bool HeaderRowEditable(int row);

// The first 6 bytes of a data block.
struct TBlockHeader {
    uint16_t Next = 0;
    uint16_t Prev = 0;
    int16_t LastOffset = 0;  // (records - 1) * record size; -record size when empty

    bool operator==(const TBlockHeader&) const = default;
};

struct TBlockRow {
    uint16_t Number = 0;
    TBlockHeader Header;
};

// Which repair buttons the last analysis allows.
struct TRepairButtons {
    bool Write = false;
    bool Correct = false;
    bool Import = false;
    bool ClearData = false;
    bool ClearStruct = false;

    bool operator==(const TRepairButtons&) const = default;
};

// Where the analysis and the repairs report, line by line.
class TRepairLog {
public:
    virtual ~TRepairLog() = default;
    virtual void Out(const std::string& line) = 0;
    virtual void Clear() = 0;
};

// Analyses the header and the block chain of one Paradox table file on its raw bytes and
// repairs them. The analysis reads the file through a read-only handle into memory; a
// repair changes that copy, then opens the file for writing, holds a lock that excludes the
// table engine's readers and writers, and writes the changes as one atomic step through the
// engine's journal: a repair cut off at any point leaves the table as before or as repaired.
class TTableRepair {
public:
    // lockWaitMs: how long a repair waits for other programs to let go of the table.
    // files: where the repair's writes go (nullptr: the real file system).
    explicit TTableRepair(TRepairLog& log, int lockWaitMs = 2000,
                          paradox::FileLayer* files = nullptr);
    ~TTableRepair();
    TTableRepair(const TTableRepair&) = delete;
    TTableRepair& operator=(const TTableRepair&) = delete;

    void SetFileName(const std::filesystem::path& file) { fileName_ = file; }
    const std::filesystem::path& FileName() const { return fileName_; }
    bool IsOpen() const { return readFd_.valid(); }

    // Opens the named file (closing the one before) and analyses it; verbose clears the log
    // and adds the progress and the verdict.
    void ReadData(bool verbose);

    // The repairs; each one ends with a fresh analysis of what it wrote.
    void WriteHeader();
    void Correct();
    void ClearData();
    void ClearStruct();
    void ImportHeader(const std::filesystem::path& source);

    // An edit of the analysed copy: the leading digits of the text go into the field of the
    // row. False (and nothing changes) for a row that cannot be edited or a value the field
    // cannot hold.
    bool SetAnalysedValue(int row, std::string_view text);

    const TTableHeader& AsRead() const { return asRead_; }
    const TTableHeader& Analysed() const { return analysed_; }
    const std::vector<TBlockRow>& Blocks() const { return blocks_; }
    const TRepairButtons& Buttons() const { return buttons_; }

private:
    class TWriteSession;

    void CloseFile();
    // Rolls back a journal an interrupted write left beside the table; false when one stays.
    bool RollBackLeftoverJournal();
    // Reads the whole file into the working copy.
    bool LoadImage();
    // Before the first change of a table, copies the file as it stands (`NAME.DB.bak`, or
    // `NAME.DB.2.bak` ... when older copies exist) so that the repair can be undone.
    bool KeepOriginal(int fd);
    struct TBlockCensus;
    struct TChainWalk;

    // Silent logs only the findings; the others also the progress and the verdict, after a
    // repair under a line of its own.
    enum class TReport { Silent, Verbose, AfterRepair };

    // The analysis, step by step: the header, the blocks in file order, the chain from the
    // first block, the counts the header should hold and the verdict.
    bool Analyse(TReport report);
    void StartAnalysis(TReport report);
    bool ReadHeader();
    // Why the header disagrees with its own field list or cannot be read; empty when sound.
    std::string FieldListFault();
    // False (and block repairs refused) when nearly every block looks wrong: the sizes in
    // the header are wrong, not the blocks.
    bool HeaderFitsTheBlocks();
    void RefuseBlockRepairs(const std::string& why);
    void CountFileBlocks(bool verbose);
    TBlockCensus BlockPass();
    void ChooseFirstBlock(const TBlockCensus& census);
    TChainWalk ChainPass(const TBlockCensus& census);
    void SetCounts(const TBlockCensus& census, const TChainWalk& chain);
    void LogVerdict();
    // Logs something the analysis found wrong; the verdict counts them.
    void Finding(const std::string& line);
    bool ReadBlockHDR(unsigned n, TBlockHeader& header);
    // A block whose header and records are all zeros: it holds no records.
    bool IsBlankBlock(unsigned n) const;
    void WriteBlockHDR(unsigned n, const TBlockHeader& header);
    // Puts the blocks to relink into the order of the forward chain when it still reaches
    // every one of them, else of the back links, else leaves them in file order.
    void OrderAsLinked(std::vector<std::pair<unsigned, TBlockHeader>>& blocks);
    // Puts the analysed copy into the header and bumps the change count.
    void RecordHeader();
    // Sets the head of the free-block list in the file header.
    void WriteFreeList(unsigned head);
    // Extends a file that ends part-way into its last block to the whole block.
    void CompleteLastBlock();
    // A change of the working copy, written by the repair's commit.
    void Put(long long offset, const std::string& bytes);
    bool IsKeyed() const;
    // The offset of the last record of block n when it is full, from the analysed sizes;
    // a last block cut short by the end of the file holds only the records present.
    int LastRecordOffsetWhenFull(unsigned n) const;
    long long BlockPosition(unsigned n) const;

    TRepairLog& log_;
    int lockWaitMs_;
    paradox::FileLayer* files_;
    std::filesystem::path fileName_;
    UniqueFd readFd_;
    // The table whose original the tool has kept since it started.
    std::filesystem::path originalKept_;
    bool headerSound_ = false;
    bool hasMemo_ = false;
    unsigned findings_ = 0;
    // The file's bytes as the analysis read them, with the changes of a repair under way.
    std::string image_;
    std::vector<paradox::FileChange> changes_;
    unsigned fileBlocks_ = 0;
    unsigned blockBytes_ = 0;
    TTableHeader asRead_;
    TTableHeader analysed_;
    std::vector<TBlockRow> blocks_;
    TRepairButtons buttons_;
};
