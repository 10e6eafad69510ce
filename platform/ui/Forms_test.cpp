/*
 * Checks how objects are named, how frames are recognised and that pending events run.
 */
#include "platform/ui/Forms.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Grids.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// A label of our own with Q_OBJECT has its own class name and is not taken for a TLabel.
class HeaderLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

} // namespace

TEST(Forms, QtClassesPlayTheirOriginalClass)
{
    // Declared first so it is destroyed last: the children on the stack detach from it before it
    // could delete them.
    QWidget form;
    QLabel label(&form);
    QPushButton button(&form);
    QCheckBox check(&form);
    QAction action(&form);
    TStringGrid grid(&form);
    TRadioGroup group(&form);
    QTabWidget tabs(&form);
    // Made without a parent; addTab moves it into the tab widget, which then owns it.
    auto* page = new QWidget;
    tabs.addTab(page, "Page");
    HeaderLabel header(&form);
    // Same Qt class as the page, but outside a tab widget, so it gets no name.
    QWidget plain(&form);

    EXPECT_EQ(ComponentClassName(label), "TLabel");
    EXPECT_EQ(ComponentClassName(button), "TButton");
    EXPECT_EQ(ComponentClassName(check), "TCheckBox");
    EXPECT_EQ(ComponentClassName(action), "TMenuItem");
    EXPECT_EQ(ComponentClassName(grid), "TStringGrid");
    EXPECT_EQ(ComponentClassName(group), "TRadioGroup");
    EXPECT_EQ(ComponentClassName(tabs), "TPageControl");
    EXPECT_EQ(ComponentClassName(*page), "TTabSheet");
    EXPECT_EQ(ComponentClassName(header), "");
    EXPECT_EQ(ComponentClassName(plain), "");
}

TEST(Forms, AnExplicitClassNameWins)
{
    QLabel label;
    SetComponentClass(label, "TStaticText");
    EXPECT_EQ(ComponentClassName(label), "TStaticText");
}

TEST(Forms, FramesAreRecognised)
{
    TFrame frame;
    QWidget widget;
    EXPECT_TRUE(IsFrame(frame));
    EXPECT_FALSE(IsFrame(widget));
}

TEST(Forms, ProcessMessagesRunsPendingEvents)
{
    bool ran = false;
    // A zero timer fires only when events are processed, so ran stays false until ProcessMessages.
    QTimer::singleShot(0, [&] { ran = true; });
    ProcessMessages();
    EXPECT_TRUE(ran);
}

#include "Forms_test.moc"
