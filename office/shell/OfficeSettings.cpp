#include "office/shell/OfficeSettings.h"

TOfficeSettings OfficeSettings;
