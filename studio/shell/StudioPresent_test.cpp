/*
 * Builds a splash from a made-up version and checks its label, then restores the global version so
 * that later tests see it unchanged.
 */
#include "studio/shell/StudioPresent.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

namespace {

TEST(StudioSplash, NamesTheVersionInRussian)
{
    const TZMVesionInfo saved = StudioVersion;
    StudioVersion = {1, 2, 3, 4, " beta"};
    QPointer<TStudioPresent> splash = new TStudioPresent;
    EXPECT_EQ(splash->LabVersion->text().toStdString(), "Версия 1.2.3, сборка 4 beta");
    delete splash.data();
    StudioVersion = saved;
}

}  // namespace
