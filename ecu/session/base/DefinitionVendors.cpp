#include "ecu/session/base/DefinitionVendors.h"

#include <algorithm>
#include <mutex>

namespace vorncom {
namespace {

std::mutex g_mutex;
std::vector<vorn::String>& vendorList() {
    static std::vector<vorn::String> list;
    return list;
}

}  // namespace

void setAcceptedDefinitionVendors(const std::vector<vorn::String>& vendors) {
    std::lock_guard<std::mutex> lock(g_mutex);
    vendorList() = vendors;
}

std::vector<vorn::String> acceptedDefinitionVendors() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return vendorList();
}

bool isAcceptedDefinitionVendor(const vorn::String& vendor) {
    if (vendor.isEmpty() || vendor == "ZOL") return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::vector<vorn::String>& list = vendorList();
    if (list.empty()) return vendor == "VORN";
    return list.front() == "*" || std::find(list.begin(), list.end(), vendor) != list.end();
}

}  // namespace vorncom
