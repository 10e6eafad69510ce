#pragma once

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>

// Why an operation on a table or file failed, where the code that failed knew it from what the
// system told it (an errno, a lock not given, a header that does not read); Unknown otherwise.
// The message says the cause to the user in the program's words; the text stays for the log.
// NotAFile: a link, FIFO, socket, folder or device has the name of a file the program uses,
// which it does not open. Refused: a table of a kind the program does not change or open, or
// one that holds all it can (its finding says which).
enum class TFailureCause : uint8_t {
    Unknown,
    Locked,
    Damaged,
    Missing,
    NoAccess,
    DiskFull,
    NotAFile,
    Refused
};

// What the table engine found, more closely than the cause says: what is wrong with a damaged
// table or file (Damaged), or why it refuses a table (Refused). `Number` and `Other` are the
// numbers a finding names, as its comment says.
enum class TFinding : uint8_t {
    None,
    // A file longer than one of its kind can be.
    LongerThanATable,
    LongerThanAJournal,
    // A table's header that does not read: the table does not open.
    TooShortForATable,
    NotADataTable,         // Number: the file type
    UnknownVersion,        // Number: the version
    ImpossibleBlockSize,   // Number: the block size's code
    ImpossibleRecordSize,  // Number: the record size
    ImpossibleHeaderSize,
    ShorterThanItsHeader,
    NegativeRecordCount,
    ImpossibleFieldCount,
    ImpossibleKeyFieldCount,
    HeaderEndsInTheFieldList,
    HeaderEndsInTheFieldNames,
    UnknownFieldType,     // Number: the field, from 1
    ImpossibleFieldSize,  // Number: the field, from 1
    RecordSizeNotOfTheFields,
    // A table's blocks that do not read: the table reads in part.
    ChainPastTheEnd,        // Number: the block
    ChainLoops,             // Number: the block
    WrongBackLink,          // Number: the block
    ImpossibleRecordCount,  // Number: the block
    RecordCountWrong,       // Number: the header's count, Other: the blocks'
    UsedBlockCountWrong,
    LastBlockWrong,
    ShorterThanItsBlocks,
    // Tables refused.
    Keyed,
    MemoFields,
    Encrypted,
    TableFull,
};

struct TFailureFinding {
    TFinding What = TFinding::None;
    int64_t Number = 0;
    int64_t Other = 0;

    bool operator==(const TFailureFinding&) const = default;
};

// The cause an errno value names.
inline TFailureCause FailureCauseOfErrno(int error)
{
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return TFailureCause::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return TFailureCause::NoAccess;
        case ENOENT:
        case ENOTDIR:
            return TFailureCause::Missing;
        default:
            return TFailureCause::Unknown;
    }
}

// The runtime's exception family: callers catch Exception for "anything the runtime
// reported" and the subclasses where the kind matters. The cause, the name of the table or
// file (without its folder) and the finding travel with the text where the thrower knew them;
// code that catches one and throws another passes them on.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, TFailureCause cause = TFailureCause::Unknown,
                       std::string subject = {}, TFailureFinding finding = {})
        : std::runtime_error(message),
          cause_(cause),
          subject_(std::move(subject)),
          finding_(finding)
    {}
    // Says `message` for the error `inner` stands for, keeping its cause, subject and finding.
    Exception(const std::string& message, const std::exception& inner);
    std::string message() const { return what(); }
    TFailureCause Cause() const { return cause_; }
    const std::string& Subject() const { return subject_; }
    const TFailureFinding& Finding() const { return finding_; }

private:
    TFailureCause cause_;
    std::string subject_;
    TFailureFinding finding_;
};

// The cause an exception carries: Unknown for one that is no Exception.
inline TFailureCause FailureCauseOf(const std::exception& error)
{
    const auto* known = dynamic_cast<const Exception*>(&error);
    return known ? known->Cause() : TFailureCause::Unknown;
}

// The table or file an exception names: empty for one that is no Exception.
inline std::string FailureSubjectOf(const std::exception& error)
{
    const auto* known = dynamic_cast<const Exception*>(&error);
    return known ? known->Subject() : std::string();
}

// What the table engine found, as an exception carries it: none for one that is no Exception.
inline TFailureFinding FailureFindingOf(const std::exception& error)
{
    const auto* known = dynamic_cast<const Exception*>(&error);
    return known ? known->Finding() : TFailureFinding{};
}

inline Exception::Exception(const std::string& message, const std::exception& inner)
    : Exception(message, FailureCauseOf(inner), FailureSubjectOf(inner), FailureFindingOf(inner))
{}

// A text could not be read as the value asked for (number, date, Format argument).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A value lies outside the range it must fall in.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// A file could not be read or written.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A silent abort: the operation stops without a message to the user.
class EAbort : public Exception {
public:
    using Exception::Exception;
};
