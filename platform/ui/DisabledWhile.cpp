/*
 * Remembers whether the control was explicitly disabled before disabling it, and restores that on
 * destruction.
 */
#include "platform/ui/DisabledWhile.h"

TDisabledWhile::TDisabledWhile(QWidget& control)
    : control_(&control), enabled_(!control.testAttribute(Qt::WA_ForceDisabled))
{
    control.setEnabled(false);
}

TDisabledWhile::~TDisabledWhile()
{
    if (control_)
        control_->setEnabled(enabled_);
}
