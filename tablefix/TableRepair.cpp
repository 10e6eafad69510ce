#include "tablefix/TableRepair.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/ParadoxFormat.h"
#include "shared/ErrorReport.h"
#include "shared/FindingText.h"

namespace {

using namespace paradox::detail;

// Block sizes the format knows (1..32 KB); larger blocks overflow the 16-bit offsets.
constexpr unsigned MaxBlockKb = 32;

// The table engine locks tables with open-file-description fcntl locks on bytes past the
// data (one for a statement, one for reading or writing). A write lock on the whole file
// covers them all: while it is held no program reads or writes the table, and it is not
// taken while one does. A reader holds its lock only for a moment, so the lock is tried
// again for a short while before the table counts as busy.
bool LockWholeFile(int fd, int waitMs)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The whole file; false when it cannot be read.
bool ReadWholeFile(int fd, std::string& bytes)
{
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return false;
    bytes.resize(static_cast<size_t>(info.st_size));
    try {
        bytes.resize(paradox::ReadFileAt(fd, bytes.data(), bytes.size(), 0));
    } catch (const EInOutError&) {
        return false;
    }
    return true;
}

std::string Num(long long value)
{
    return std::to_string(value);
}

// Why a header cannot be analysed or written; empty when its sizes are usable.
std::string HeaderFault(const TTableHeader& header)
{
    if (header.RecordSize == 0)
        return "Размер записи в заголовке равен 0";
    if (header.MaxTableSize == 0 || header.MaxTableSize > MaxBlockKb)
        return "Неверный размер блока в заголовке: " + Num(header.MaxTableSize) + " КБ";
    if (header.HeaderSize < kFixedHeaderOld)
        return "Неверный размер заголовка: " + Num(header.HeaderSize);
    if (header.RecordSize > header.MaxTableSize * 1024u - kBlockHeader)
        return "Размер записи " + Num(header.RecordSize) + " больше блока";
    return {};
}

}  // namespace

TTableHeader DecodeTableHeader(const TTableHeaderBytes& b)
{
    TTableHeader h;
    h.RecordSize = GetU16(&b[kRecordSize]);
    h.HeaderSize = GetU16(&b[kHeaderSize]);
    h.FileType = b[kFileType];
    h.MaxTableSize = b[kBlockSize];
    h.RecordCount = static_cast<int32_t>(GetU32(&b[kRecordCount]));
    h.DataBlocks = GetU16(&b[kUsedBlocks]);
    h.FileBlocks = GetU16(&b[kFileBlocks]);
    h.FirstBlock = GetU16(&b[kFirstBlock]);
    h.LastBlock = GetU16(&b[kLastBlock]);
    return h;
}

TTableHeaderBytes EncodeTableHeader(const TTableHeader& h)
{
    TTableHeaderBytes b{};
    PutU16(&b[kRecordSize], h.RecordSize);
    PutU16(&b[kHeaderSize], h.HeaderSize);
    b[kFileType] = h.FileType;
    b[kBlockSize] = h.MaxTableSize;
    PutU32(&b[kRecordCount], static_cast<uint32_t>(h.RecordCount));
    PutU16(&b[kUsedBlocks], h.DataBlocks);
    PutU16(&b[kFileBlocks], h.FileBlocks);
    PutU16(&b[kFirstBlock], h.FirstBlock);
    PutU16(&b[kLastBlock], h.LastBlock);
    return b;
}

std::string HeaderRowCaption(int row)
{
    static const char* const captions[HeaderRowCount] = {
        "Размер 1 записи",     "Размер заголовка",   "Тип файла",
        "Максимальный размер", "Количество записей", "Блоков с данными",
        "Блоков записи",       "Первый блок",        "Последний блок"};
    return row >= 1 && row <= HeaderRowCount ? captions[row - 1] : std::string();
}

std::string HeaderRowValue(const TTableHeader& h, int row)
{
    switch (row) {
        case 1:
            return Num(h.RecordSize);
        case 2:
            return Num(h.HeaderSize);
        case 3:
            return Num(h.FileType);
        // A table holds at most 65536 blocks, so each KB of block is 64 MB of table.
        case 4:
            return Num(h.MaxTableSize * 64) + " Мб";
        case 5:
            return Num(h.RecordCount);
        case 6:
            return Num(h.DataBlocks);
        case 7:
            return Num(h.FileBlocks);
        case 8:
            return Num(h.FirstBlock);
        case 9:
            return Num(h.LastBlock);
        default:
            return {};
    }
}

bool HeaderRowEditable(int row)
{
    return row >= 5 && row <= HeaderRowCount;
}

// A repair's hold on the file: a writable handle and the lock that keeps the table engine
// out, both released when the repair ends. A table another program keeps busy, or one
// that changed since the analysis, is left alone and the user is told.
class TTableRepair::TWriteSession {
public:
    explicit TWriteSession(TTableRepair& owner) : owner_(owner)
    {
        owner.changes_.clear();
        if (std::filesystem::exists(paradox::JournalPath(owner.fileName_))) {
            owner.log_.Out(
                "Рядом с таблицей лежит журнал незаконченной записи " +
                paradox::JournalPath(owner.fileName_).string() +
                ". Откройте таблицу в программе, чтобы завершить запись, и повторите анализ");
            return;
        }
        UniqueFd fd(open(owner.fileName_.c_str(), O_RDWR | O_CLOEXEC));
        if (!fd) {
            owner.log_.Out("Error open " + owner.fileName_.string());
            return;
        }
        if (!LockWholeFile(fd.get(), owner.lockWaitMs_)) {
            owner.log_.Out(
                "Таблица занята другой программой. Закройте ZMOffice и ZMStudio и повторите");
            return;
        }
        // The analysis was made without the lock: a table changed since then (another
        // program wrote it, or the file was replaced) must be analysed again first.
        struct stat now {};
        struct stat analysed {};
        std::string bytes;
        const bool same = fstat(fd.get(), &now) == 0 &&
                          fstat(owner.readFd_.get(), &analysed) == 0 &&
                          now.st_dev == analysed.st_dev && now.st_ino == analysed.st_ino &&
                          ReadWholeFile(fd.get(), bytes) && bytes == owner.image_;
        if (!same) {
            owner.log_.Out("Таблица изменилась после анализа. Выполните анализ таблицы ещё раз");
            return;
        }
        fd_ = std::move(fd);
    }

    ~TWriteSession() { owner_.changes_.clear(); }  // closing the handle releases the lock

    TWriteSession(const TWriteSession&) = delete;
    TWriteSession& operator=(const TWriteSession&) = delete;

    bool Ready() const { return fd_.valid(); }

    // Writes the changes made to the working copy as one atomic step. On failure the file
    // stays as it was and the working copy is read from it again.
    bool Commit()
    {
        if (owner_.changes_.empty())
            return true;
        if (!owner_.KeepOriginal(fd_.get())) {
            owner_.LoadImage();
            return false;
        }
        try {
            paradox::WriteFileChanges(fd_.get(), owner_.fileName_, owner_.changes_,
                                      owner_.image_.size(), owner_.files_);
        } catch (const paradox::EParadoxError& e) {
            owner_.log_.Out("Ошибка записи в файл, таблица оставлена без изменений: " +
                            FailureText(e));
            owner_.changes_.clear();
            fd_.reset();
            owner_.RollBackLeftoverJournal();
            owner_.LoadImage();
            return false;
        }
        owner_.changes_.clear();
        return true;
    }

private:
    TTableRepair& owner_;
    UniqueFd fd_;
};

TTableRepair::TTableRepair(TRepairLog& log, int lockWaitMs, paradox::FileLayer* files)
    : log_(log), lockWaitMs_(lockWaitMs), files_(files)
{}

TTableRepair::~TTableRepair() = default;

void TTableRepair::CloseFile()
{
    readFd_.reset();
    image_.clear();
    headerSound_ = false;
}

void TTableRepair::ReadData(bool verbose)
{
    buttons_ = {};
    if (verbose)
        log_.Clear();
    // The handle of the file analysed before goes first, so that nothing is left open
    // under a name that no longer matches it.
    CloseFile();
    blocks_.clear();
    asRead_ = analysed_ = {};
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName_, error)) {
        log_.Out(fileName_.string() + " not found!");
        return;
    }
    RollBackLeftoverJournal();
    // Analysis only reads; the file is opened for writing by a repair alone.
    readFd_.reset(open(fileName_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!readFd_) {
        log_.Out("Error open " + fileName_.string());
        return;
    }
    if (LoadImage())
        Analyse(verbose ? TReport::Verbose : TReport::Silent);
}

bool TTableRepair::RollBackLeftoverJournal()
{
    const auto journal = paradox::JournalPath(fileName_);
    if (!std::filesystem::exists(journal))
        return true;
    // The engine rolls a leftover journal back when it opens the table, or sets it aside
    // when it was written for another file; a header it cannot read after that is what the
    // analysis is for.
    const auto aside = paradox::UnmatchedJournalPath(fileName_);
    try {
        paradox::OpenOptions options;
        options.mode = paradox::OpenMode::ReadOnly;
        options.lockTimeoutMs = lockWaitMs_;
        paradox::ParadoxTable::Open(fileName_, options);
    } catch (const paradox::EParadoxError&) {}
    if (std::filesystem::exists(journal))
        return false;
    if (std::filesystem::exists(aside))
        log_.Out("Журнал незаконченной записи " + journal.string() +
                 " написан для другого файла (таблицу заменили) и не применён; он отложен как " +
                 aside.string());
    else
        log_.Out("Незаконченная запись в таблицу отменена по журналу " + journal.string());
    return true;
}

bool TTableRepair::KeepOriginal(int fd)
{
    if (originalKept_ == fileName_)
        return true;
    // The first free name: an older copy is the original of an earlier repair and stays.
    std::filesystem::path copy = fileName_;
    copy += ".bak";
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(copy)); ++n) {
        copy = fileName_;
        copy += "." + std::to_string(n) + ".bak";
    }
    // Written under a temporary name and moved into place only when whole, so a copy that
    // carries the name is always a complete one.
    std::filesystem::path temporary = copy;
    temporary += ".creating";
    paradox::FileLayer& files = files_ ? *files_ : paradox::SystemFiles();
    try {
        std::string bytes;
        if (!ReadWholeFile(fd, bytes))
            throw EInOutError("cannot read the table");
        struct stat info {};
        const mode_t mode = fstat(fd, &info) == 0 ? (info.st_mode & 0666) : 0644;
        files.Remove(temporary);
        UniqueFd out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!out) {
            const int error = errno;
            throw EInOutError(
                std::string("cannot create ") + temporary.string() + ": " + std::strerror(error),
                FailureCauseOfErrno(error), copy.filename().string());
        }
        files.Write(out.get(), bytes.data(), bytes.size(), 0);
        files.Sync(out.get());
        out.reset();
        paradox::RenameFileNoReplace(temporary, copy);
        files.SyncFolder(copy.parent_path());
    } catch (const Exception& e) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        log_.Out("Не удалось сохранить копию таблицы " + copy.string() + ": " + FailureText(e) +
                 ". Исправление не выполнено");
        return false;
    }
    originalKept_ = fileName_;
    log_.Out("Копия таблицы до исправления: " + copy.string());
    return true;
}

bool TTableRepair::LoadImage()
{
    changes_.clear();
    if (!ReadWholeFile(readFd_.get(), image_)) {
        image_.clear();
        log_.Out("Ошибка чтения файла " + fileName_.string());
        return false;
    }
    return true;
}

void TTableRepair::Put(long long offset, const std::string& bytes)
{
    const auto at = static_cast<size_t>(offset);
    if (image_.size() < at + bytes.size())
        image_.resize(at + bytes.size(), '\0');
    image_.replace(at, bytes.size(), bytes);
    changes_.push_back({static_cast<uint64_t>(offset), bytes});
}

long long TTableRepair::BlockPosition(unsigned n) const
{
    return static_cast<long long>(analysed_.HeaderSize) +
           static_cast<long long>(n - 1) * blockBytes_;
}

int TTableRepair::LastRecordOffsetWhenFull(unsigned n) const
{
    // The format's capacity: the 6-byte block header comes off the block before records fit.
    const auto blockHeader = static_cast<long long>(kBlockHeader);
    long long room = static_cast<long long>(blockBytes_) - blockHeader;
    const long long inFile = static_cast<long long>(image_.size()) - BlockPosition(n) - blockHeader;
    if (inFile < room)
        room = inFile;
    const long long records = room / analysed_.RecordSize;
    return static_cast<int>((records - 1) * analysed_.RecordSize);
}

// What the block pass found, per block numbered from 1.
struct TTableRepair::TBlockCensus {
    explicit TBlockCensus(unsigned blocks)
        : recordsIn(blocks + 1, 0),
          holdsData(blocks + 1, false),
          readable(blocks + 1, false),
          prevOf(blocks + 1, 0)
    {}
    std::vector<long long> recordsIn;
    std::vector<bool> holdsData;
    std::vector<bool> readable;
    std::vector<uint16_t> prevOf;
    long long fileOrderRecords = 0;
    unsigned firstByPrev = 0;  // the last block in file order that nothing precedes
};

// What the walk along the chain found.
struct TTableRepair::TChainWalk {
    std::vector<bool> onChain;
    long long records = 0;
    unsigned blocks = 0;
    bool loop = false;
};

bool TTableRepair::Analyse(TReport report)
{
    const bool verbose = report != TReport::Silent;
    StartAnalysis(report);
    if (!ReadHeader())
        return false;
    CountFileBlocks(verbose);
    const TBlockCensus census = BlockPass();
    if (!HeaderFitsTheBlocks())
        return false;
    ChooseFirstBlock(census);
    if (verbose)
        log_.Out("Анализ цепочки блоков");
    const TChainWalk chain = ChainPass(census);
    SetCounts(census, chain);
    if (verbose)
        LogVerdict();
    return true;
}

void TTableRepair::StartAnalysis(TReport report)
{
    buttons_ = {};
    headerSound_ = false;
    hasMemo_ = false;
    findings_ = 0;
    blocks_.clear();
    buttons_.Write = buttons_.Correct = buttons_.Import = true;
    if (report == TReport::Verbose)
        log_.Out("Файл открыт. Чтение заголовка файла");
    else if (report == TReport::AfterRepair)
        log_.Out("Анализ таблицы после исправления");
}

bool TTableRepair::ReadHeader()
{
    if (image_.size() < TableHeaderBytes) {
        log_.Out("Ошибка чтения файла " + fileName_.string());
        asRead_ = analysed_ = {};
        buttons_.Write = buttons_.Correct = false;
        return false;
    }
    TTableHeaderBytes headerBytes{};
    std::copy_n(image_.begin(), TableHeaderBytes, headerBytes.begin());
    asRead_ = DecodeTableHeader(headerBytes);
    analysed_ = asRead_;
    if (const std::string fault = HeaderFault(asRead_); !fault.empty()) {
        log_.Out(fault +
                 ". Импортируйте заголовок из backup-а или пустого файла такой же структуры");
        buttons_.Write = buttons_.Correct = false;
        return false;
    }
    if (const std::string fault = FieldListFault(); !fault.empty()) {
        RefuseBlockRepairs("Заголовок не сходится со своим списком полей: " + fault);
        return false;
    }
    blockBytes_ = asRead_.MaxTableSize * 1024u;
    headerSound_ = true;
    return true;
}

std::string TTableRepair::FieldListFault()
{
    // The engine's own check of the whole header: the field types and sizes give the record
    // size, and the file type, version and field list must be ones readers accept. The
    // counts are what the repair recomputes, so they take no part.
    std::string header = image_.substr(0, 0x10000);
    std::fill(header.begin() + kRecordCount, header.begin() + kLastBlock + 2, '\0');
    try {
        hasMemo_ = paradox::detail::ParseHeader(header, fileName_.filename().string()).hasMemo;
    } catch (const paradox::EParadoxError& e) {
        const std::string found = FindingText(e.Finding());
        return found.empty() ? e.message() : found;
    }
    return {};
}

void TTableRepair::RefuseBlockRepairs(const std::string& why)
{
    log_.Out(why +
             ". Исправления по такому заголовку губят записи, они отключены. "
             "Импортируйте заголовок из backup-а или пустого файла такой же структуры");
    headerSound_ = false;
    buttons_ = {};
    buttons_.Import = true;
}

bool TTableRepair::HeaderFitsTheBlocks()
{
    // With a wrong record, header or block size the blocks are read at the wrong places:
    // nearly none of them has a possible record count and links that its neighbours return.
    // A damaged table has a few such blocks among many sound ones. Blocks of zeros say
    // nothing either way, and a handful of blocks too little to tell.
    constexpr unsigned MinBlocksToJudge = 4;
    const int recordSize = asRead_.RecordSize;
    std::vector<const TBlockHeader*> byNumber(fileBlocks_ + 1, nullptr);
    for (const TBlockRow& row : blocks_)
        byNumber[row.Number] = &row.Header;
    // A link of zero says nothing: tables whose back (or forward) links were never written
    // hold zeros there throughout, and pxlib and the engine read them by the other links.
    // Only a link that its target answers with another block tells of wrong sizes.
    auto linksBack = [&](unsigned to, unsigned from, bool viaPrev) {
        if (to == 0)
            return true;
        if (to > fileBlocks_ || to == from || byNumber[to] == nullptr)
            return false;
        const unsigned answer = viaPrev ? byNumber[to]->Next : byNumber[to]->Prev;
        return answer == 0 || answer == from;
    };
    unsigned judged = 0;
    unsigned sound = 0;
    for (const TBlockRow& row : blocks_) {
        if (IsBlankBlock(row.Number))
            continue;
        ++judged;
        const int offset = row.Header.LastOffset;
        const bool possibleCount =
            offset == -recordSize || (offset >= 0 && offset % recordSize == 0 &&
                                      offset <= LastRecordOffsetWhenFull(row.Number));
        if (possibleCount && linksBack(row.Header.Next, row.Number, false) &&
            linksBack(row.Header.Prev, row.Number, true))
            ++sound;
    }
    if (judged < MinBlocksToJudge || sound * 8 > judged)
        return true;
    RefuseBlockRepairs("Размеры в заголовке не подходят к блокам: из " + Num(judged) + " блоков " +
                       Num(judged - sound) +
                       " выглядят испорченными. Неверен размер записи, заголовка или блока");
    return false;
}

void TTableRepair::CountFileBlocks(bool verbose)
{
    // Whole blocks, and a last block the file ends part-way into, as long as it holds its
    // 6-byte header (older Paradox versions leave files so).
    const auto fileSize = static_cast<long long>(image_.size());
    long long blocksInFile = 0;
    long long tail = 0;
    if (fileSize > asRead_.HeaderSize) {
        blocksInFile = (fileSize - asRead_.HeaderSize) / blockBytes_;
        tail = (fileSize - asRead_.HeaderSize) % blockBytes_;
    }
    if (tail >= static_cast<long long>(kBlockHeader))
        ++blocksInFile;
    if (blocksInFile > std::numeric_limits<uint16_t>::max()) {
        log_.Out("Файл длиннее " + Num(std::numeric_limits<uint16_t>::max()) +
                 " блоков; лишние блоки не анализируются");
        blocksInFile = std::numeric_limits<uint16_t>::max();
    }
    fileBlocks_ = static_cast<unsigned>(blocksInFile);
    if (verbose)
        log_.Out("Анализ структуры блоков");
    if (tail > 0)
        Finding("Файл кончается внутри блока " +
                Num((fileSize - asRead_.HeaderSize) / blockBytes_ + 1) + ": в нём " + Num(tail) +
                " байт из " + Num(blockBytes_));
    analysed_.FileBlocks = static_cast<uint16_t>(fileBlocks_);
    analysed_.RecordCount = 0;
}

TTableRepair::TBlockCensus TTableRepair::BlockPass()
{
    const int recordSize = asRead_.RecordSize;
    TBlockCensus census(fileBlocks_);
    for (unsigned n = 1; n <= fileBlocks_; ++n) {
        TBlockHeader block;
        if (!ReadBlockHDR(n, block))
            continue;
        census.readable[n] = true;
        census.prevOf[n] = block.Prev;
        blocks_.push_back({static_cast<uint16_t>(n), block});
        if (IsBlankBlock(n))
            continue;
        if (block.LastOffset < 0) {
            // An empty block is marked by minus one record; any other negative offset is
            // damage that the correction mends.
            if (block.LastOffset != -recordSize)
                Finding("Неверный размер данных в блоке " + Num(n) +
                        ". Выполните корректировку данных");
            continue;
        }
        int offset = block.LastOffset;
        const int full = LastRecordOffsetWhenFull(n);
        if (offset > full) {
            Finding("Неверный размер данных в блоке " + Num(n) +
                    ". Выполните корректировку данных");
            offset = full;
        }
        if (offset < 0)
            continue;  // a last block cut so short that no record fits
        if (offset % recordSize != 0) {
            Finding("Неверный размер данных в блоке! " + Num(n) +
                    ". Выполните сброс данных блоков");
            buttons_.ClearData = true;
        }
        census.holdsData[n] = true;
        census.recordsIn[n] = offset / recordSize + 1;
        census.fileOrderRecords += census.recordsIn[n];
        if (block.Prev == 0)
            census.firstByPrev = n;
    }
    return census;
}

void TTableRepair::ChooseFirstBlock(const TBlockCensus& census)
{
    // The header names the first block; it is kept while it names a block that starts a
    // chain. Otherwise the first block is the one no block precedes.
    const unsigned stored = asRead_.FirstBlock;
    if (stored >= 1 && stored <= fileBlocks_ && census.readable[stored] &&
        census.prevOf[stored] == 0)
        analysed_.FirstBlock = static_cast<uint16_t>(stored);
    else if (census.firstByPrev != 0)
        analysed_.FirstBlock = static_cast<uint16_t>(census.firstByPrev);
}

TTableRepair::TChainWalk TTableRepair::ChainPass(const TBlockCensus& census)
{
    TChainWalk walk;
    walk.onChain.assign(fileBlocks_ + 1, false);
    unsigned steps = 0;
    unsigned previous = 0;
    analysed_.LastBlock = 0;
    for (unsigned current = analysed_.FirstBlock; current != 0;) {
        if (current > fileBlocks_) {
            Finding("Ссылка на блок " + Num(current) + " за пределами файла" +
                    (previous ? " в блоке " + Num(previous) : std::string()) +
                    ". Выполните сброс структуры таблицы");
            buttons_.ClearStruct = true;
            break;
        }
        TBlockHeader block;
        if (!ReadBlockHDR(current, block))
            break;
        analysed_.LastBlock = static_cast<uint16_t>(current);
        if (!walk.onChain[current]) {
            if (block.Prev != previous) {
                Finding("Неверная ссылка на предыдущий блок в блоке " + Num(current) +
                        ". Выполните сброс структуры таблицы");
                buttons_.ClearStruct = true;
            }
            if (!census.holdsData[current]) {
                Finding("Пустой блок " + Num(current) +
                        " в цепочке блоков. Выполните сброс структуры таблицы");
                buttons_.ClearStruct = true;
            }
            walk.onChain[current] = true;
        }
        // Every block on the chain counts, an empty one too: readers take this count for
        // the length of the chain.
        ++walk.blocks;
        walk.records += census.recordsIn[current];
        if (++steps > fileBlocks_) {
            Finding("Обнаружено зацикливание блоков. Выполните инициализацию блоков");
            buttons_.ClearStruct = true;
            walk.loop = true;
            break;
        }
        previous = current;
        current = block.Next;
    }
    return walk;
}

void TTableRepair::SetCounts(const TBlockCensus& census, const TChainWalk& chain)
{
    if (chain.loop) {
        // The chain cannot be walked: the records are counted in file order, and the count
        // of blocks holding data stays as read until the blocks are relinked.
        analysed_.DataBlocks = asRead_.DataBlocks;
        analysed_.RecordCount = static_cast<int32_t>(census.fileOrderRecords);
        return;
    }
    // Readers see only the records on the chain, so that is what the header must count.
    analysed_.DataBlocks = static_cast<uint16_t>(chain.blocks);
    analysed_.RecordCount = static_cast<int32_t>(chain.records);
    for (unsigned n = 1; n <= fileBlocks_; ++n) {
        if (census.holdsData[n] && !chain.onChain[n]) {
            Finding("Блок " + Num(n) +
                    " с данными не входит в цепочку блоков. Выполните сброс структуры таблицы");
            buttons_.ClearStruct = true;
        }
    }
}

void TTableRepair::Finding(const std::string& line)
{
    ++findings_;
    log_.Out(line);
}

void TTableRepair::LogVerdict()
{
    log_.Out("Анализ закончен.");
    bool differs = false;
    auto compare = [&](bool same, const char* text) {
        if (!same) {
            log_.Out(text);
            differs = true;
        }
    };
    compare(asRead_.RecordCount == analysed_.RecordCount, "Неверное количество записей");
    compare(asRead_.DataBlocks == analysed_.DataBlocks, "Неверное количество блоков с данными");
    compare(asRead_.FileBlocks == analysed_.FileBlocks, "Неверное количество блоков в файле");
    compare(asRead_.FirstBlock == analysed_.FirstBlock, "Неверный указатель на первый блок");
    compare(asRead_.LastBlock == analysed_.LastBlock, "Неверный указатель на последний блок");
    if (differs) {
        log_.Out("Выполните запись новых данных или корректировку");
    } else if (findings_ > 0) {
        // The counts agree, but readers would stumble over what the block passes found.
        log_.Out(
            "Заголовок сходится с блоками, но файл повреждён: выполните исправления, указанные "
            "выше");
    } else {
        log_.Out("Если данные значения и анализа совпадают, то файл");
        log_.Out("целый. Иначе- импортируйте заголовок из backup-а");
        log_.Out("или пустого файла такой же структуры");
    }
    // Only the table file is examined: what lies in the files beside it is not known.
    if (asRead_.FileType == kFileTypeKeyed)
        log_.Out("Индекс таблицы (.PX) не проверяется: цел ли он, анализ сказать не может");
    if (hasMemo_)
        log_.Out(
            "Файл мемо-полей (.MB) не проверяется: целы ли тексты мемо-полей, анализ сказать не "
            "может");
}

bool TTableRepair::ReadBlockHDR(unsigned n, TBlockHeader& header)
{
    const auto at = static_cast<size_t>(BlockPosition(n));
    if (at + kBlockHeader > image_.size()) {
        log_.Out("Ошибка чтения заголовка блока " + Num(n));
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(image_.data() + at);
    header.Next = GetU16(bytes);
    header.Prev = GetU16(bytes + 2);
    header.LastOffset = static_cast<int16_t>(GetU16(bytes + 4));
    return true;
}

bool TTableRepair::IsBlankBlock(unsigned n) const
{
    // Zeros throughout read as a block holding one record (offset 0), but no writer leaves a
    // block so: it is space the file grew by and nobody wrote.
    const auto from = static_cast<size_t>(BlockPosition(n));
    const size_t to = std::min(image_.size(), from + blockBytes_);
    return from < to && std::all_of(image_.begin() + static_cast<std::ptrdiff_t>(from),
                                    image_.begin() + static_cast<std::ptrdiff_t>(to),
                                    [](char c) { return c == 0; });
}

void TTableRepair::WriteBlockHDR(unsigned n, const TBlockHeader& header)
{
    std::string bytes(kBlockHeader, '\0');
    auto* b = reinterpret_cast<uint8_t*>(bytes.data());
    PutU16(b, header.Next);
    PutU16(b + 2, header.Prev);
    PutU16(b + 4, static_cast<uint16_t>(header.LastOffset));
    Put(BlockPosition(n), bytes);
}

void TTableRepair::RecordHeader()
{
    const TTableHeaderBytes bytes = EncodeTableHeader(analysed_);
    Put(0, std::string(bytes.begin(), bytes.end()));
    // The change count tells other programs the header was rewritten; it is never 0.
    if (image_.size() > kChangeCount) {
        const auto changes = static_cast<uint8_t>(image_[kChangeCount]);
        Put(kChangeCount, std::string(1, static_cast<char>(changes == 0xFF ? 1 : changes + 1)));
    }
}

void TTableRepair::WriteFreeList(unsigned head)
{
    std::string bytes(2, '\0');
    PutU16(reinterpret_cast<uint8_t*>(bytes.data()), head);
    Put(kFirstFreeBlock, bytes);
}

bool TTableRepair::IsKeyed() const
{
    if (asRead_.FileType == kFileTypeKeyed)
        return true;
    // A primary index beside the table, in any letter case.
    std::error_code error;
    const auto folder =
        fileName_.has_parent_path() ? fileName_.parent_path() : std::filesystem::path(".");
    std::string stem = fileName_.stem().string();
    for (auto& c : stem)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == stem + ".px")
            return true;
    }
    return false;
}

void TTableRepair::CompleteLastBlock()
{
    const long long data = static_cast<long long>(image_.size()) - analysed_.HeaderSize;
    if (data <= 0 || data % blockBytes_ == 0)
        return;
    // Readers expect whole blocks; the bytes added lie past the last record of the block.
    const long long whole = analysed_.HeaderSize + (data / blockBytes_ + 1) * blockBytes_;
    image_.resize(static_cast<size_t>(whole), '\0');
    log_.Out("Последний блок " + Num(data / blockBytes_ + 1) + " дополнен до полного размера");
}

void TTableRepair::WriteHeader()
{
    if (!IsOpen() || !headerSound_)
        return;
    {
        TWriteSession session(*this);
        if (!session.Ready())
            return;
        RecordHeader();
        if (session.Commit())
            log_.Out("Заголовок таблицы записан");
    }
    Analyse(TReport::AfterRepair);
}

void TTableRepair::Correct()
{
    if (!IsOpen() || !headerSound_)
        return;
    {
        TWriteSession session(*this);
        if (!session.Ready())
            return;
        const int recordSize = analysed_.RecordSize;
        for (unsigned n = 1; n <= fileBlocks_; ++n) {
            TBlockHeader block;
            if (!ReadBlockHDR(n, block))
                continue;
            const TBlockHeader before = block;
            const int full = LastRecordOffsetWhenFull(n);
            if (block.LastOffset < 0) {
                block.LastOffset = static_cast<int16_t>(-recordSize);
            } else {
                if (block.LastOffset > full)
                    block.LastOffset = static_cast<int16_t>(full);
                block.LastOffset =
                    static_cast<int16_t>(block.LastOffset - block.LastOffset % recordSize);
            }
            if (block != before) {
                WriteBlockHDR(n, block);
                log_.Out("Исправлены данные в блоке " + Num(n));
            }
        }
        CompleteLastBlock();
        if (Analyse(TReport::Silent))
            RecordHeader();
        if (session.Commit())
            log_.Out("Корректировка выполнена");
    }
    Analyse(TReport::AfterRepair);
}

void TTableRepair::ClearData()
{
    if (!IsOpen() || !headerSound_)
        return;
    {
        TWriteSession session(*this);
        if (!session.Ready())
            return;
        for (unsigned n = 1; n <= fileBlocks_; ++n) {
            TBlockHeader block;
            // A block of zeros holds nothing: made full it would hold only blank rows.
            if (!ReadBlockHDR(n, block) || IsBlankBlock(n))
                continue;
            const int full = LastRecordOffsetWhenFull(n);
            if (block.LastOffset != full) {
                block.LastOffset = static_cast<int16_t>(full);
                WriteBlockHDR(n, block);
                log_.Out("Сброшены данные в блоке " + Num(n));
            }
        }
        CompleteLastBlock();
        // The header gets the counts of the blocks as they now stand.
        if (Analyse(TReport::Silent))
            RecordHeader();
        if (session.Commit())
            log_.Out("Сброс данных блоков выполнен!");
    }
    Analyse(TReport::AfterRepair);
}

void TTableRepair::ClearStruct()
{
    if (!IsOpen() || !headerSound_)
        return;
    if (IsKeyed()) {
        log_.Out(
            "Таблица с ключом: её блоки связаны в порядке ключа, а не в порядке файла. "
            "Сброс структуры невозможен. Восстановите таблицу из backup-а");
        return;
    }
    {
        TWriteSession session(*this);
        if (!session.Ready())
            return;
        // The blocks holding records are chained in the order their links still tell, else
        // in file order. Empty blocks go on the free list instead: readers take an empty
        // block on the chain for a full one.
        std::vector<std::pair<unsigned, TBlockHeader>> chained;
        std::vector<std::pair<unsigned, TBlockHeader>> free;
        for (unsigned n = 1; n <= fileBlocks_; ++n) {
            TBlockHeader block;
            if (ReadBlockHDR(n, block))
                (block.LastOffset >= 0 && !IsBlankBlock(n) ? chained : free).push_back({n, block});
        }
        OrderAsLinked(chained);
        for (size_t i = 0; i < chained.size(); ++i) {
            auto& [n, block] = chained[i];
            block.Next = static_cast<uint16_t>(i + 1 < chained.size() ? chained[i + 1].first : 0);
            block.Prev = static_cast<uint16_t>(i > 0 ? chained[i - 1].first : 0);
            WriteBlockHDR(n, block);
        }
        for (size_t i = 0; i < free.size(); ++i) {
            auto& [n, block] = free[i];
            block.Next = static_cast<uint16_t>(i + 1 < free.size() ? free[i + 1].first : 0);
            block.Prev = 0;
            block.LastOffset = static_cast<int16_t>(-analysed_.RecordSize);
            WriteBlockHDR(n, block);
        }
        // The header first names the new chain's ends, so that the analysis follows it; then
        // it gets the counts found on it.
        analysed_.FirstBlock = static_cast<uint16_t>(chained.empty() ? 0 : chained.front().first);
        analysed_.LastBlock = static_cast<uint16_t>(chained.empty() ? 0 : chained.back().first);
        RecordHeader();
        WriteFreeList(free.empty() ? 0 : free.front().first);
        if (Analyse(TReport::Silent))
            RecordHeader();
        if (session.Commit())
            log_.Out("Сброс структуры выполнен!");
    }
    Analyse(TReport::AfterRepair);
}

namespace {

// The blocks of `blocks` in the order the links `step` gives from `start`, or nothing when
// that walk leaves the file, loops, or misses one of them. Empty blocks on the way are passed
// over.
std::vector<unsigned> WalkLinks(const std::vector<std::pair<unsigned, TBlockHeader>>& blocks,
                                const std::vector<const TBlockHeader*>& byNumber, unsigned start,
                                uint16_t TBlockHeader::*step)
{
    std::vector<bool> wanted(byNumber.size(), false);
    for (const auto& [n, block] : blocks)
        wanted[n] = true;
    std::vector<bool> seen(byNumber.size(), false);
    std::vector<unsigned> order;
    for (unsigned n = start; n != 0; n = byNumber[n]->*step) {
        if (n >= byNumber.size() || byNumber[n] == nullptr || seen[n])
            return {};
        seen[n] = true;
        if (wanted[n])
            order.push_back(n);
    }
    if (order.size() != blocks.size())
        return {};
    return order;
}

}  // namespace

void TTableRepair::OrderAsLinked(std::vector<std::pair<unsigned, TBlockHeader>>& blocks)
{
    // Block headers as read, by number (empty and blank blocks too: a chain may pass them).
    std::vector<TBlockHeader> headers(fileBlocks_ + 1);
    std::vector<const TBlockHeader*> byNumber(fileBlocks_ + 1, nullptr);
    for (unsigned n = 1; n <= fileBlocks_; ++n)
        if (ReadBlockHDR(n, headers[n]))
            byNumber[n] = &headers[n];
    std::vector<unsigned> order;
    if (blocks.size() > 1) {
        // The forward chain first: back links are often the broken ones (zeros throughout).
        order = WalkLinks(blocks, byNumber, analysed_.FirstBlock, &TBlockHeader::Next);
        if (!order.empty()) {
            log_.Out("Блоки связаны в порядке ссылок вперёд, обратные ссылки восстановлены");
        } else {
            order = WalkLinks(blocks, byNumber, asRead_.LastBlock, &TBlockHeader::Prev);
            std::reverse(order.begin(), order.end());
            if (!order.empty())
                log_.Out("Блоки связаны в порядке обратных ссылок, ссылки вперёд восстановлены");
            else
                log_.Out("Ссылки между блоками не сходятся: блоки связаны в порядке файла");
        }
    }
    if (order.empty())
        return;
    std::vector<std::pair<unsigned, TBlockHeader>> linked;
    for (unsigned n : order)
        linked.push_back({n, headers[n]});
    blocks = std::move(linked);
}

void TTableRepair::ImportHeader(const std::filesystem::path& source)
{
    if (!IsOpen())
        return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error)) {
        log_.Out("Файл не существует " + source.string());
        return;
    }
    const UniqueFd fd(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        log_.Out("Невозможно открыть файл " + source.string());
        return;
    }
    TTableHeaderBytes bytes{};
    bool read = false;
    try {
        read = paradox::ReadFileAt(fd.get(), bytes.data(), bytes.size(), 0) == bytes.size();
    } catch (const EInOutError&) {}
    if (!read) {
        log_.Out("Ошибка чтения файла " + source.string());
        return;
    }
    const TTableHeader imported = DecodeTableHeader(bytes);
    if (const std::string fault = HeaderFault(imported); !fault.empty()) {
        log_.Out("Файл " + source.string() + ": " + fault + ". Заголовок не импортирован");
        return;
    }
    {
        TWriteSession session(*this);
        if (!session.Ready())
            return;
        analysed_ = imported;
        RecordHeader();
        if (session.Commit())
            log_.Out("Заголовок таблицы записан");
    }
    Analyse(TReport::AfterRepair);
}

bool TTableRepair::SetAnalysedValue(int row, std::string_view text)
{
    if (!IsOpen() || !HeaderRowEditable(row))
        return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max())
            return false;
    }
    if (row == 5) {
        analysed_.RecordCount = static_cast<int32_t>(value);
        return true;
    }
    if (value > std::numeric_limits<uint16_t>::max())
        return false;
    const auto field = static_cast<uint16_t>(value);
    switch (row) {
        case 6:
            analysed_.DataBlocks = field;
            break;
        case 7:
            analysed_.FileBlocks = field;
            break;
        case 8:
            analysed_.FirstBlock = field;
            break;
        default:
            analysed_.LastBlock = field;
            break;
    }
    return true;
}
