#include "platform/ui/DisabledWhile.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <QPushButton>

namespace {

// Disabled while the work runs, and as before however it ends.
TEST(DisabledWhile, TheControlIsAsBeforeWhenTheWorkEndsOrFails)
{
    for (const bool enabled : {true, false}) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(enabled ? "enabled" : "disabled") + (fails ? ", fails" : ""));
            QPushButton button;
            button.setEnabled(enabled);
            bool disabledMeanwhile = false;
            const auto work = [&] {
                const TDisabledWhile busy(button);
                disabledMeanwhile = !button.isEnabled();
                if (fails)
                    throw std::runtime_error("held");
            };
            if (fails)
                EXPECT_THROW(work(), std::runtime_error);
            else
                work();
            EXPECT_TRUE(disabledMeanwhile);
            EXPECT_EQ(button.isEnabled(), enabled);
        }
    }
}

// A control in a window disabled at the time gets its own setting back, not the window's, and
// one that went meanwhile is left alone.
TEST(DisabledWhile, ItsOwnSettingComesBackAndAControlGoneIsLeftAlone)
{
    QWidget window;
    auto* button = new QPushButton(&window);
    window.setEnabled(false);
    {
        const TDisabledWhile busy(*button);
        window.setEnabled(true);
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_TRUE(button->isEnabled());

    auto gone = std::make_unique<QPushButton>();
    {
        const TDisabledWhile busy(*gone);
        gone.reset();
    }
}

}  // namespace
