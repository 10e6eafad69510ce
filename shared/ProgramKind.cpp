/*
 * Keeps the kind in one process-wide variable, Studio until set; scoped overrides nest, each
 * putting back what it found.
 */
#include "shared/ProgramKind.h"

namespace {
TProgramKind current = TProgramKind::Studio;
}

void SetProgramKind(TProgramKind kind)
{
    current = kind;
}

TProgramKind ProgramKind()
{
    return current;
}

ScopedProgramKind::ScopedProgramKind(TProgramKind kind) : previous_(current)
{
    current = kind;
}

ScopedProgramKind::~ScopedProgramKind()
{
    current = previous_;
}
