#pragma once
// The texts of LogMapModMethod, how automapping changes a base map:
// "Percentage" and "Additive". An unknown text reads as Percentage, an
// unknown value has no text; a choice lists them in text order.

#include "app/base/browser/LogMapHandler.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/String.h"

namespace vorn {
template <>
EnumTable<LogMapModMethod>& EnumRegistry<LogMapModMethod>::instance();
}  // namespace vorn

vorn::String logMapModMethodText(LogMapModMethod method);
LogMapModMethod logMapModMethodFromText(const vorn::String& text);
