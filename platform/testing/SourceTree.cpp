/*
 * Gives the path held in ZM_SOURCE_DIR as a filesystem path.
 */
#include "platform/testing/SourceTree.h"

std::filesystem::path SourceTreeFolder()
{
    return ZM_SOURCE_DIR;
}
