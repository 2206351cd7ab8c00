#pragma once
// The server's type library "Calvix" 1.0: its identifiers, the coclass
// Application and the type information of its eleven dual interfaces. It is
// compiled into the program (there is no resource to load or register), so
// every automation object finds its interface's information by IID.

#include "framework/services/com/TypeInfo.h"

#include <span>
#include <string_view>

namespace vorn::automation {

inline constexpr std::string_view kLibraryName = "Calvix";
inline constexpr std::string_view kLibId = "C9D3CDB8-53B4-4224-9694-E74D0FFA94D1";
inline constexpr std::string_view kApplicationClsid = "8CA708DE-6065-4BAA-967C-15547CADAB10";
inline constexpr std::string_view kProgId = "Calvix.Application.1";
inline constexpr std::string_view kVersionIndependentProgId = "Calvix.Application";
inline constexpr int kLibraryMajor = 1;
inline constexpr int kLibraryMinor = 0;

// The interfaces in the library's order.
std::span<const com::TypeInfo> typeLibraryInterfaces();
// The interface of that IID (GetTypeInfoOfGuid); null when the library has
// none.
const com::TypeInfo* interfaceTypeInfo(const com::Guid& iid);
// The interface of that name (exact); null when there is none.
const com::TypeInfo* interfaceTypeInfo(std::string_view name);

// The library's enumeration CalvixChannelRate.
enum CalvixChannelRate : int32_t {
    CalvixChannelRate_Auto = -1,
    CalvixChannelRate_1kHz = 0,
    CalvixChannelRate_500Hz = 1,
    CalvixChannelRate_200Hz = 2,
    CalvixChannelRate_100Hz = 3,
    CalvixChannelRate_50Hz = 4,
    CalvixChannelRate_20Hz = 5,
    CalvixChannelRate_10Hz = 6,
    CalvixChannelRate_5Hz = 7,
    CalvixChannelRate_2Hz = 8,
    CalvixChannelRate_1Hz = 9,
};

}  // namespace vorn::automation
