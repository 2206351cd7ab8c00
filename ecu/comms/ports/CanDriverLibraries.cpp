#include "ecu/comms/ports/CanDriverLibraries.h"

namespace vorn {

namespace {

template <class F>
bool bindCall(const DllHandler& dll, const char* name, F& target) {
    target = dll.procAddress(name);
    return target != nullptr;
}

}  // namespace

bool CanlibLibrary::load(const String& fileName) {
    std::call_once(m_once, [&] {
        if (!m_dll.load(fileName)) return;
        CanlibApi api;
        const bool bound = bindCall(m_dll, "canInitializeLibrary", api.canInitializeLibrary) &&
                           bindCall(m_dll, "canGetNumberOfChannels", api.canGetNumberOfChannels) &&
                           bindCall(m_dll, "canGetChannelData", api.canGetChannelData) &&
                           bindCall(m_dll, "canOpenChannel", api.canOpenChannel) &&
                           bindCall(m_dll, "canClose", api.canClose) &&
                           bindCall(m_dll, "canSetBusParams", api.canSetBusParams) &&
                           bindCall(m_dll, "canSetAcceptanceFilter", api.canSetAcceptanceFilter) &&
                           bindCall(m_dll, "canIoCtl", api.canIoCtl) && bindCall(m_dll, "canBusOn", api.canBusOn) &&
                           bindCall(m_dll, "canBusOff", api.canBusOff) &&
                           bindCall(m_dll, "canResetBus", api.canResetBus) && bindCall(m_dll, "canRead", api.canRead) &&
                           bindCall(m_dll, "canReadWait", api.canReadWait) &&
                           bindCall(m_dll, "canReadStatus", api.canReadStatus) &&
                           bindCall(m_dll, "canWrite", api.canWrite) &&
                           bindCall(m_dll, "canFlushTransmitQueue", api.canFlushTransmitQueue) &&
                           bindCall(m_dll, "canFlushReceiveQueue", api.canFlushReceiveQueue);
        if (!bound) {
            m_dll.unload();
            return;
        }
        m_api = api;
        m_api.canInitializeLibrary();
        m_available = true;
    });
    return m_available;
}

CanlibLibrary& canlibLibrary() {
    static CanlibLibrary library;
    return library;
}

void loadCanDriverLibraries() { canlibLibrary().load(String(kCanlibLibrary)); }

bool isVectorXLAvailable() { return false; }

PcanLibrary::PcanLibrary(const char* fileName) {
    if (!m_dll.load(String(fileName))) return;
    PcanApi api;
    const bool bound = bindCall(m_dll, "CAN_Initialize", api.initialize) &&
                       bindCall(m_dll, "CAN_Uninitialize", api.uninitialize) &&
                       bindCall(m_dll, "CAN_Reset", api.reset) && bindCall(m_dll, "CAN_GetStatus", api.getStatus) &&
                       bindCall(m_dll, "CAN_Read", api.read) && bindCall(m_dll, "CAN_Write", api.write) &&
                       bindCall(m_dll, "CAN_FilterMessages", api.filterMessages) &&
                       bindCall(m_dll, "CAN_GetValue", api.getValue) && bindCall(m_dll, "CAN_SetValue", api.setValue) &&
                       bindCall(m_dll, "CAN_WriteFD", api.writeFd);
    if (!bound) {
        m_dll.unload();
        return;
    }
    m_api = api;
    m_loaded = true;
}

}  // namespace vorn
