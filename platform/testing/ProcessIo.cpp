/*
 * Searches the name and number pairs of /proc/self/io for the rchar count.
 */
#include "platform/testing/ProcessIo.h"

#include <fstream>
#include <string>

int64_t BytesReadByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}
