#include <gtest/gtest.h>

#include "platform/ui/GuardedApplication.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// The leak check's standing exceptions. An error the guarded application catches has unwound
// through the toolkit's own frames, which are built without exception support and leave what they
// had allocated behind (a few hundred bytes an error); without frame pointers in the toolkit, their
// stacks end in these toolkit functions.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QMutableEventPoint::detach\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QArrayData::allocate\n";
}
#endif

// Windows are tested headless; a test run never needs a display. Nor a sound card: the
// device list is empty, so the tests run alike on machines with and without one. The
// application is the programs' own: a test may install an error report on it; without one,
// an exception from an event handler reaches the test as in a plain application.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ZM_SOUND_CARDS", "none", 0);
    TGuardedApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
