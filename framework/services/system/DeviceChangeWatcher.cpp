#include "framework/services/system/DeviceChangeWatcher.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"

namespace vorn {

namespace {
// A burst of events beyond this waits for the next call.
constexpr int kEventsPerPump = 64;
}  // namespace

DeviceChangeWatcher::DeviceChangeWatcher() : DeviceChangeWatcher(&openSystemDeviceEvents) {}

DeviceChangeWatcher::DeviceChangeWatcher(SourceOpener opener) : m_notifier(std::move(opener)) {
    m_connection = m_notifier.devicesChanged.connect([this] { changed(); });
}

DeviceChangeWatcher::~DeviceChangeWatcher() { stop(); }

bool DeviceChangeWatcher::start() {
    try {
        m_notifier.create();
    } catch (const Exception& e) {
        logging::warning(String(L"DeviceChangeWatcher: no device notifications: ") + e.message());
        m_notifier.destroy();
        return false;
    }
    return true;
}

void DeviceChangeWatcher::stop() { m_notifier.destroy(); }

int DeviceChangeWatcher::pumpMessages() {
    int handled = 0;
    while (handled < kEventsPerPump && m_notifier.pumpMessages()) ++handled;
    return handled;
}

}  // namespace vorn
