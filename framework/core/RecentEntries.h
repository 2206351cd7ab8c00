#pragma once
// A history kept in one text setting as its entries joined by ";" (the
// programming wizard's firmware and calibration file lists).
#include "framework/core/Settings.h"
#include "framework/core/String.h"

#include <cstddef>

namespace vorn {

inline constexpr std::size_t kMaxRecentEntries = 10;

// Puts entry first, drops every other copy of it (exact case) and keeps at
// most kMaxRecentEntries, dropping the oldest; empty entries are dropped.
void addRecentEntry(SettingsProperty& setting, const String& entry);

}  // namespace vorn
