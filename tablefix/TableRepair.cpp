#include "tablefix/TableRepair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <limits>
#include <thread>

#include "platform/db/paradox/ParadoxTable.h"

namespace {

constexpr int BlockHeaderBytes = 6;
// Every file type has the fixed 0x58 bytes of header; a smaller header size would put
// block 1 over the header, and a repair would overwrite it.
constexpr unsigned FixedHeaderBytes = 0x58;
// Block sizes the format knows (1..32 KB); larger blocks overflow the 16-bit offsets.
constexpr unsigned MaxBlockKb = 32;
constexpr off_t ChangeCountOffset = 0x2D;
constexpr off_t FreeListOffset = 0x4D;

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool ReadAll(int fd, void* data, size_t size, off_t offset)
{
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size, off_t offset)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t put = pwrite(fd, bytes, size, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= static_cast<size_t>(put);
        offset += put;
    }
    return true;
}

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
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string Num(long long value) { return std::to_string(value); }

// Why a header cannot be analysed or written; empty when its sizes are usable.
std::string HeaderFault(const TTableHeader& header)
{
    if (header.RecordSize == 0)
        return "Размер записи в заголовке равен 0";
    if (header.MaxTableSize == 0 || header.MaxTableSize > MaxBlockKb)
        return "Неверный размер блока в заголовке: " + Num(header.MaxTableSize) + " КБ";
    if (header.HeaderSize < FixedHeaderBytes)
        return "Неверный размер заголовка: " + Num(header.HeaderSize);
    if (header.RecordSize > header.MaxTableSize * 1024u - BlockHeaderBytes)
        return "Размер записи " + Num(header.RecordSize) + " больше блока";
    return {};
}

}  // namespace

TTableHeader DecodeTableHeader(const TTableHeaderBytes& b)
{
    TTableHeader h;
    h.RecordSize = GetU16(&b[0]);
    h.HeaderSize = GetU16(&b[2]);
    h.FileType = b[4];
    h.MaxTableSize = b[5];
    h.RecordCount = static_cast<int32_t>(static_cast<uint32_t>(b[6]) | (static_cast<uint32_t>(b[7]) << 8) |
                                         (static_cast<uint32_t>(b[8]) << 16) | (static_cast<uint32_t>(b[9]) << 24));
    h.DataBlocks = GetU16(&b[10]);
    h.FileBlocks = GetU16(&b[12]);
    h.FirstBlock = GetU16(&b[14]);
    h.LastBlock = GetU16(&b[16]);
    return h;
}

TTableHeaderBytes EncodeTableHeader(const TTableHeader& h)
{
    TTableHeaderBytes b{};
    PutU16(&b[0], h.RecordSize);
    PutU16(&b[2], h.HeaderSize);
    b[4] = h.FileType;
    b[5] = h.MaxTableSize;
    const auto count = static_cast<uint32_t>(h.RecordCount);
    for (int i = 0; i < 4; ++i)
        b[6 + i] = static_cast<uint8_t>(count >> (8 * i));
    PutU16(&b[10], h.DataBlocks);
    PutU16(&b[12], h.FileBlocks);
    PutU16(&b[14], h.FirstBlock);
    PutU16(&b[16], h.LastBlock);
    return b;
}

std::string HeaderRowCaption(int row)
{
    static const char* const captions[HeaderRowCount] = {
        "Размер 1 записи", "Размер заголовка",   "Тип файла",     "Максимальный размер", "Количество записей",
        "Блоков с данными", "Блоков записи", "Первый блок", "Последний блок"};
    return row >= 1 && row <= HeaderRowCount ? captions[row - 1] : std::string();
}

std::string HeaderRowValue(const TTableHeader& h, int row)
{
    switch (row) {
    case 1: return Num(h.RecordSize);
    case 2: return Num(h.HeaderSize);
    case 3: return Num(h.FileType);
    // A table holds at most 65536 blocks, so each KB of block is 64 MB of table.
    case 4: return Num(h.MaxTableSize * 64) + " Мб";
    case 5: return Num(h.RecordCount);
    case 6: return Num(h.DataBlocks);
    case 7: return Num(h.FileBlocks);
    case 8: return Num(h.FirstBlock);
    case 9: return Num(h.LastBlock);
    default: return {};
    }
}

bool HeaderRowEditable(int row) { return row >= 5 && row <= HeaderRowCount; }

// A repair's hold on the file: a writable handle and the lock that keeps the table engine
// out, both released when the repair ends. A table another program keeps busy is left
// alone and the user is told.
class TTableRepair::TWriteSession {
public:
    explicit TWriteSession(TTableRepair& owner) : owner_(owner)
    {
        if (std::filesystem::exists(paradox::JournalPath(owner.fileName_))) {
            owner.log_.Out("Рядом с таблицей лежит журнал незаконченной записи " +
                           paradox::JournalPath(owner.fileName_).string() +
                           ". Откройте таблицу в программе, чтобы завершить запись, и повторите анализ");
            return;
        }
        const int fd = open(owner.fileName_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            owner.log_.Out("Error open " + owner.fileName_.string());
            return;
        }
        if (!LockWholeFile(fd, owner.lockWaitMs_)) {
            owner.log_.Out("Таблица занята другой программой. Закройте ZMOffice и ZMStudio и повторите");
            close(fd);
            return;
        }
        // The analysis was made without the lock: a table changed since then (another
        // program wrote it, or the file was replaced) must be analysed again first.
        struct stat now {};
        struct stat analysed {};
        TTableHeaderBytes header{};
        const bool same = fstat(fd, &now) == 0 && fstat(owner.readFd_, &analysed) == 0 && now.st_dev == analysed.st_dev &&
                          now.st_ino == analysed.st_ino && now.st_size == owner.fileSize_ &&
                          ReadAll(fd, header.data(), header.size(), 0) == owner.headerRead_ &&
                          (!owner.headerRead_ || header == owner.asReadBytes_);
        if (!same) {
            owner.log_.Out("Таблица изменилась после анализа. Выполните анализ таблицы ещё раз");
            close(fd);
            return;
        }
        owner.writeFd_ = fd;
    }

    ~TWriteSession()
    {
        if (owner_.writeFd_ < 0)
            return;
        fsync(owner_.writeFd_);
        close(owner_.writeFd_);  // also releases the lock
        owner_.writeFd_ = -1;
    }

    TWriteSession(const TWriteSession&) = delete;
    TWriteSession& operator=(const TWriteSession&) = delete;

    bool Ready() const { return owner_.writeFd_ >= 0; }

private:
    TTableRepair& owner_;
};

TTableRepair::TTableRepair(TRepairLog& log, int lockWaitMs) : log_(log), lockWaitMs_(lockWaitMs) {}

TTableRepair::~TTableRepair() { CloseFile(); }

void TTableRepair::CloseFile()
{
    if (readFd_ >= 0)
        close(readFd_);
    readFd_ = -1;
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
    // Analysis only reads; the file is opened for writing by a repair alone.
    readFd_ = open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (readFd_ < 0) {
        log_.Out("Error open " + fileName_.string());
        return;
    }
    Analyse(verbose);
}

long long TTableRepair::BlockPosition(unsigned n) const
{
    return static_cast<long long>(analysed_.HeaderSize) + static_cast<long long>(n - 1) * blockBytes_;
}

int TTableRepair::LastRecordOffsetWhenFull(unsigned n) const
{
    // The format's capacity: the 6-byte block header comes off the block before records fit.
    long long room = static_cast<long long>(blockBytes_) - BlockHeaderBytes;
    const long long inFile = fileSize_ - BlockPosition(n) - BlockHeaderBytes;
    if (inFile < room)
        room = inFile;
    const long long records = room / analysed_.RecordSize;
    return static_cast<int>((records - 1) * analysed_.RecordSize);
}

bool TTableRepair::Analyse(bool verbose)
{
    buttons_ = {};
    headerSound_ = false;
    blocks_.clear();
    buttons_.Write = buttons_.Correct = buttons_.Import = true;
    if (verbose)
        log_.Out("Файл открыт. Чтение заголовка файла");

    struct stat info {};
    fileSize_ = fstat(IoFd(), &info) == 0 ? info.st_size : 0;
    headerRead_ = ReadAll(IoFd(), asReadBytes_.data(), asReadBytes_.size(), 0);
    if (!headerRead_) {
        log_.Out("Ошибка чтения файла " + fileName_.string());
        asRead_ = analysed_ = {};
        buttons_.Write = buttons_.Correct = false;
        return false;
    }
    asRead_ = DecodeTableHeader(asReadBytes_);
    analysed_ = asRead_;
    if (const std::string fault = HeaderFault(asRead_); !fault.empty()) {
        log_.Out(fault + ". Импортируйте заголовок из backup-а или пустого файла такой же структуры");
        buttons_.Write = buttons_.Correct = false;
        return false;
    }
    blockBytes_ = asRead_.MaxTableSize * 1024u;
    const int recordSize = asRead_.RecordSize;

    // Blocks in the file: whole blocks, and a last block the file ends part-way into, as
    // long as it holds its 6-byte header (older Paradox versions leave files so).
    long long blocksInFile = 0;
    long long tail = 0;
    if (fileSize_ > asRead_.HeaderSize) {
        blocksInFile = (fileSize_ - asRead_.HeaderSize) / blockBytes_;
        tail = (fileSize_ - asRead_.HeaderSize) % blockBytes_;
    }
    if (tail >= BlockHeaderBytes)
        ++blocksInFile;
    if (blocksInFile > std::numeric_limits<uint16_t>::max()) {
        log_.Out("Файл длиннее " + Num(std::numeric_limits<uint16_t>::max()) + " блоков; лишние блоки не анализируются");
        blocksInFile = std::numeric_limits<uint16_t>::max();
    }
    fileBlocks_ = static_cast<unsigned>(blocksInFile);
    const unsigned fileBlocks = fileBlocks_;
    if (verbose)
        log_.Out("Анализ структуры блоков");
    if (tail > 0)
        log_.Out("Файл кончается внутри блока " + Num((fileSize_ - asRead_.HeaderSize) / blockBytes_ + 1) + ": в нём " +
                 Num(tail) + " байт из " + Num(blockBytes_));

    analysed_.FileBlocks = static_cast<uint16_t>(fileBlocks);
    analysed_.RecordCount = 0;
    headerSound_ = true;

    // Block pass in file order.
    std::vector<long long> recordsIn(fileBlocks + 1, 0);
    std::vector<bool> holdsData(fileBlocks + 1, false);
    std::vector<bool> readable(fileBlocks + 1, false);
    std::vector<uint16_t> prevOf(fileBlocks + 1, 0);
    long long fileOrderRecords = 0;
    unsigned firstByPrev = 0;
    for (unsigned n = 1; n <= fileBlocks; ++n) {
        TBlockHeader block;
        if (!ReadBlockHDR(n, block))
            continue;
        readable[n] = true;
        prevOf[n] = block.Prev;
        blocks_.push_back({static_cast<uint16_t>(n), block});
        if (block.LastOffset < 0) {
            // An empty block is marked by minus one record; any other negative offset is
            // damage that the correction mends.
            if (block.LastOffset != -recordSize)
                log_.Out("Неверный размер данных в блоке " + Num(n) + ". Выполните корректировку данных");
            continue;
        }
        int offset = block.LastOffset;
        const int full = LastRecordOffsetWhenFull(n);
        if (offset > full) {
            log_.Out("Неверный размер данных в блоке " + Num(n) + ". Выполните корректировку данных");
            offset = full;
        }
        if (offset < 0)
            continue;  // a last block cut so short that no record fits
        if (offset % recordSize != 0) {
            log_.Out("Неверный размер данных в блоке! " + Num(n) + ". Выполните сброс данных блоков");
            buttons_.ClearData = true;
        }
        holdsData[n] = true;
        recordsIn[n] = offset / recordSize + 1;
        fileOrderRecords += recordsIn[n];
        if (block.Prev == 0)
            firstByPrev = n;
    }

    // The header names the first block; it is kept while it names a block that starts a
    // chain. Otherwise the first block is the one no block precedes.
    const unsigned storedFirst = asRead_.FirstBlock;
    if (storedFirst >= 1 && storedFirst <= fileBlocks && readable[storedFirst] && prevOf[storedFirst] == 0)
        analysed_.FirstBlock = static_cast<uint16_t>(storedFirst);
    else if (firstByPrev != 0)
        analysed_.FirstBlock = static_cast<uint16_t>(firstByPrev);

    // Chain pass.
    if (verbose)
        log_.Out("Анализ цепочки блоков");
    std::vector<bool> onChain(fileBlocks + 1, false);
    long long chainRecords = 0;
    unsigned chainBlocks = 0;
    unsigned steps = 0;
    unsigned previous = 0;
    bool loop = false;
    analysed_.LastBlock = 0;
    for (unsigned current = analysed_.FirstBlock; current != 0;) {
        if (current > fileBlocks) {
            log_.Out("Ссылка на блок " + Num(current) + " за пределами файла" +
                     (previous ? " в блоке " + Num(previous) : std::string()) + ". Выполните сброс структуры таблицы");
            buttons_.ClearStruct = true;
            break;
        }
        TBlockHeader block;
        if (!ReadBlockHDR(current, block))
            break;
        analysed_.LastBlock = static_cast<uint16_t>(current);
        if (!onChain[current]) {
            if (block.Prev != previous) {
                log_.Out("Неверная ссылка на предыдущий блок в блоке " + Num(current) +
                         ". Выполните сброс структуры таблицы");
                buttons_.ClearStruct = true;
            }
            if (!holdsData[current]) {
                log_.Out("Пустой блок " + Num(current) + " в цепочке блоков. Выполните сброс структуры таблицы");
                buttons_.ClearStruct = true;
            }
            onChain[current] = true;
        }
        // Every block on the chain counts, an empty one too: readers take this count for
        // the length of the chain.
        ++chainBlocks;
        chainRecords += recordsIn[current];
        if (++steps > fileBlocks) {
            log_.Out("Обнаружено зацикливание блоков. Выполните инициализацию блоков");
            buttons_.ClearStruct = true;
            loop = true;
            break;
        }
        previous = current;
        current = block.Next;
    }

    if (loop) {
        // The chain cannot be walked: the records are counted in file order, and the count
        // of blocks holding data stays as read until the blocks are relinked.
        analysed_.DataBlocks = asRead_.DataBlocks;
        analysed_.RecordCount = static_cast<int32_t>(fileOrderRecords);
    } else {
        // Readers see only the records on the chain, so that is what the header must count.
        analysed_.DataBlocks = static_cast<uint16_t>(chainBlocks);
        analysed_.RecordCount = static_cast<int32_t>(chainRecords);
        for (unsigned n = 1; n <= fileBlocks; ++n) {
            if (holdsData[n] && !onChain[n]) {
                log_.Out("Блок " + Num(n) + " с данными не входит в цепочку блоков. Выполните сброс структуры таблицы");
                buttons_.ClearStruct = true;
            }
        }
    }

    if (verbose) {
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
        } else {
            log_.Out("Если данные значения и анализа совпадают, то файл");
            log_.Out("целый. Иначе- импортируйте заголовок из backup-а");
            log_.Out("или пустого файла такой же структуры");
        }
    }
    return true;
}

bool TTableRepair::ReadBlockHDR(unsigned n, TBlockHeader& header)
{
    uint8_t bytes[BlockHeaderBytes];
    if (!ReadAll(IoFd(), bytes, sizeof bytes, BlockPosition(n))) {
        log_.Out("Ошибка чтения заголовка блока " + Num(n));
        return false;
    }
    header.Next = GetU16(bytes);
    header.Prev = GetU16(bytes + 2);
    header.LastOffset = static_cast<int16_t>(GetU16(bytes + 4));
    return true;
}

bool TTableRepair::WriteBlockHDR(unsigned n, const TBlockHeader& header)
{
    uint8_t bytes[BlockHeaderBytes];
    PutU16(bytes, header.Next);
    PutU16(bytes + 2, header.Prev);
    PutU16(bytes + 4, static_cast<uint16_t>(header.LastOffset));
    if (!WriteAll(writeFd_, bytes, sizeof bytes, BlockPosition(n))) {
        log_.Out("Ошибка записи заголовка блока " + Num(n));
        return false;
    }
    return true;
}

bool TTableRepair::RecordHeader(bool message)
{
    const TTableHeaderBytes bytes = EncodeTableHeader(analysed_);
    if (!WriteAll(writeFd_, bytes.data(), bytes.size(), 0)) {
        log_.Out("Ошибка записи заголовка в файл");
        return false;
    }
    // The change count tells other programs the header was rewritten; it is never 0.
    uint8_t changes = 0;
    if (ReadAll(writeFd_, &changes, 1, ChangeCountOffset)) {
        changes = static_cast<uint8_t>(changes == 0xFF ? 1 : changes + 1);
        if (!WriteAll(writeFd_, &changes, 1, ChangeCountOffset)) {
            log_.Out("Ошибка записи заголовка в файл");
            return false;
        }
    }
    // The file now holds this header: later repairs compare with it.
    asReadBytes_ = bytes;
    asRead_ = analysed_;
    if (message)
        log_.Out("Заголовок таблицы записан");
    return true;
}

bool TTableRepair::WriteFreeList(unsigned head)
{
    uint8_t bytes[2];
    PutU16(bytes, static_cast<uint16_t>(head));
    if (!WriteAll(writeFd_, bytes, sizeof bytes, FreeListOffset)) {
        log_.Out("Ошибка записи заголовка в файл");
        return false;
    }
    return true;
}

bool TTableRepair::IsKeyed() const
{
    if (asRead_.FileType == 0)
        return true;
    // A primary index beside the table, in any letter case.
    std::error_code error;
    const auto folder = fileName_.has_parent_path() ? fileName_.parent_path() : std::filesystem::path(".");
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

bool TTableRepair::CompleteLastBlock()
{
    const long long data = fileSize_ - analysed_.HeaderSize;
    if (data <= 0 || data % blockBytes_ == 0)
        return true;
    // Readers expect whole blocks; the bytes added lie past the last record of the block.
    const long long whole = analysed_.HeaderSize + (data / blockBytes_ + 1) * blockBytes_;
    if (ftruncate(writeFd_, whole) != 0) {
        log_.Out("Ошибка записи в файл: последний блок не дополнен");
        return false;
    }
    log_.Out("Последний блок " + Num(data / blockBytes_ + 1) + " дополнен до полного размера");
    return true;
}

void TTableRepair::WriteHeader()
{
    if (!IsOpen() || !headerSound_)
        return;
    TWriteSession session(*this);
    if (session.Ready())
        RecordHeader(true);
}

void TTableRepair::Correct()
{
    if (!IsOpen() || !headerSound_)
        return;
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
            block.LastOffset = static_cast<int16_t>(block.LastOffset - block.LastOffset % recordSize);
        }
        if (block != before && WriteBlockHDR(n, block))
            log_.Out("Исправлены данные в блоке " + Num(n));
    }
    CompleteLastBlock();
    if (Analyse(false))
        RecordHeader(false);
    log_.Out("Корректировка выполнена");
}

void TTableRepair::ClearData()
{
    if (!IsOpen() || !headerSound_)
        return;
    TWriteSession session(*this);
    if (!session.Ready())
        return;
    for (unsigned n = 1; n <= fileBlocks_; ++n) {
        TBlockHeader block;
        if (!ReadBlockHDR(n, block))
            continue;
        const int full = LastRecordOffsetWhenFull(n);
        if (block.LastOffset != full) {
            block.LastOffset = static_cast<int16_t>(full);
            if (WriteBlockHDR(n, block))
                log_.Out("Сброшены данные в блоке " + Num(n));
        }
    }
    CompleteLastBlock();
    // The header gets the counts of the blocks as they now stand.
    if (Analyse(false))
        RecordHeader(false);
    log_.Out("Сброс данных блоков выполнен!");
}

void TTableRepair::ClearStruct()
{
    if (!IsOpen() || !headerSound_)
        return;
    if (IsKeyed()) {
        log_.Out("Таблица с ключом: её блоки связаны в порядке ключа, а не в порядке файла. "
                 "Сброс структуры невозможен. Восстановите таблицу из backup-а");
        return;
    }
    TWriteSession session(*this);
    if (!session.Ready())
        return;
    // The blocks holding records are chained in file order. Empty blocks go on the free
    // list instead: readers take an empty block on the chain for a full one.
    std::vector<std::pair<unsigned, TBlockHeader>> chained;
    std::vector<std::pair<unsigned, TBlockHeader>> free;
    for (unsigned n = 1; n <= fileBlocks_; ++n) {
        TBlockHeader block;
        if (ReadBlockHDR(n, block))
            (block.LastOffset >= 0 ? chained : free).push_back({n, block});
    }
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
    if (RecordHeader(false) && WriteFreeList(free.empty() ? 0 : free.front().first) && Analyse(false))
        RecordHeader(false);
    log_.Out("Сброс структуры выполнен!");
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
    const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        log_.Out("Невозможно открыть файл " + source.string());
        return;
    }
    TTableHeaderBytes bytes{};
    const bool read = ReadAll(fd, bytes.data(), bytes.size(), 0);
    close(fd);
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
        if (!RecordHeader(true))
            return;
    }
    Analyse(true);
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
    case 6: analysed_.DataBlocks = field; break;
    case 7: analysed_.FileBlocks = field; break;
    case 8: analysed_.FirstBlock = field; break;
    default: analysed_.LastBlock = field; break;
    }
    return true;
}
