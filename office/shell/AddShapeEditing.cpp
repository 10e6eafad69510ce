/*
 * Defines the one shared editor hook; calling it while empty throws.
 */
#include "office/shell/AddShapeEditing.h"

std::function<void(const std::string& name)> AddShapeEditor;
