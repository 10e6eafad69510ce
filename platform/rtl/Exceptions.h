#pragma once

#include <stdexcept>
#include <string>

// The runtime's exception family: callers catch Exception for "anything the runtime
// reported" and the subclasses where the kind matters.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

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
