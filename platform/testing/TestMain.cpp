#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

// Windows are tested headless; a test run never needs a display. Nor a sound card: the
// device list is empty, so the tests run alike on machines with and without one.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ZM_SOUND_CARDS", "none", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
