#pragma once

// The owning descriptor lives in the runtime (platform/rtl), below every unit that opens
// files; this path stays for the code that includes it from here.
#include "platform/rtl/UniqueFd.h"
