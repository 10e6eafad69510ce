#pragma once

// A file descriptor with one owner: closed when the owner goes, whatever path it leaves by.
// Move-only, so a descriptor is never closed twice or by the wrong holder.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();

    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }

    // Gives the descriptor up without closing it.
    int release();
    // Closes the one held (if any) and holds fd instead.
    void reset(int fd = -1);
    // Closes now and reports close()'s result (0, or -1 with errno set): a write that
    // reaches the disk only at close must be checked.
    int close();

private:
    int fd_ = -1;
};
