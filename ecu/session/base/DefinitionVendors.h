#pragma once
// Which makers' ECU definitions the program accepts. The application sets
// the list at start-up; definitions of the maker itself are always accepted.

#include "framework/core/String.h"

#include <vector>

namespace vorncom {

// Replaces the process-wide list of accepted definition vendors.
void setAcceptedDefinitionVendors(const std::vector<vorn::String>& vendors);
std::vector<vorn::String> acceptedDefinitionVendors();

// A definition's vendor text is accepted when it is empty or "ZOL", when the
// list begins with "*", when the list holds it, or, while the list is empty,
// when it is "VORN".
bool isAcceptedDefinitionVendor(const vorn::String& vendor);

}  // namespace vorncom
