#include "platform/testing/FileModes.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kPassOverModes[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// The thread's effective set with the rights to pass over modes on or off (the permitted set
// keeps them, so that they can come back).
bool SetPassOverModes(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    bool had = false;
    for (const int capability : kPassOverModes) {
        const unsigned bit = 1u << (capability % 32);
        __user_cap_data_struct& word = data[capability / 32];
        had = had || (word.effective & bit);
        if (on)
            word.effective |= word.permitted & bit;
        else
            word.effective &= ~bit;
    }
    return (had || on) && ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

FileModesBindThisThread::FileModesBindThisThread() : dropped_(SetPassOverModes(false)) {}

FileModesBindThisThread::~FileModesBindThisThread()
{
    if (dropped_)
        SetPassOverModes(true);
}
