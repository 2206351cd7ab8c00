/*
 * Registers a factory for each of the three checkable views, tying its C++ type to its class name,
 * so that a view can be made from the name and a parent window alone.
 */
#include "app/gui/controls/CheckableViews.h"

#include "app/base/core/ClassRegistries.h"

CALVIX_REGISTER(vorn::registerView(typeid(vorn::CheckBoxView), "CheckBoxView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::CheckBoxView(parent); }))
CALVIX_REGISTER(vorn::registerView(typeid(vorn::RadioButtonView), "RadioButtonView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::RadioButtonView(parent); }))
CALVIX_REGISTER(vorn::registerView(typeid(vorn::ToggleButtonView), "ToggleButtonView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::ToggleButtonView(parent); }))
