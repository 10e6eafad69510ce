/*
 * Opens /dev/null and asks the kernel whether the descriptor number is still open after a scope
 * exit, move, release or close.
 */
#include "platform/rtl/UniqueFd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

bool IsOpen(int fd)
{
    // F_GETFD only reads flags, and fails once the number is closed.
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesOnEveryWayOut)
{
    int raw = -1;
    try {
        UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        raw = fd.get();
        ASSERT_TRUE(IsOpen(raw));
        // Unwinding destroys fd before the handler is entered.
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueFd, MoveHandsOverReleaseGivesUp)
{
    UniqueFd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int raw = a.get();
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), raw);

    UniqueFd c;
    c = std::move(b);
    EXPECT_TRUE(IsOpen(raw));
    const int given = c.release();
    EXPECT_FALSE(c.valid());
    EXPECT_TRUE(IsOpen(given));
    ::close(given);
}

TEST(UniqueFd, CloseReportsAndEmpties)
{
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int raw = fd.get();
    EXPECT_EQ(fd.close(), 0);
    EXPECT_FALSE(fd.valid());
    EXPECT_FALSE(IsOpen(raw));
    // Nothing is held by now, so 0 comes back without a system call.
    EXPECT_EQ(fd.close(), 0);
}

}  // namespace
