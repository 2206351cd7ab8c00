#include "app/gui/mediator/ChannelValueWatch.h"

#include "app/base/tables/EcuObjectWatch.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"

#include <utility>

namespace {

class LiveChannelValueWatch : public ChannelValueWatch {
public:
    explicit LiveChannelValueWatch(vorncom::Ecu* ecu) : m_ecu(ecu) {}

    bool bind(vorncom::Vyn& definition, const vorn::String& channelName, ReadSlot afterRead) override {
        unbind();
        vorncom::Parameter* channel = definition.findChannel(channelName, vorncom::NameMatch());
        if (!channel) return false;
        m_slot = std::move(afterRead);
        m_watch.setEcu(m_ecu.get());
        m_watch.setObject(channel);
        // The flags of such channels are bits of the raw value, not of the
        // scaled one.
        m_watch.start([this](const vorncom::DataNotification& n, const uint8_t* bytes) {
            vorncom::MetaObject* object = m_watch.object();
            if (!m_slot) return;
            if (!object || !bytes || n.range.size == 0) {
                m_slot(std::nullopt);
                return;
            }
            const vorncom::Var raw = object->fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes, int(n.range.size)));
            if (!raw.isDefined())
                m_slot(std::nullopt);
            else
                m_slot(int64_t(raw.toDouble()));
        });
        return true;
    }

    void unbind() override {
        m_watch.stop();
        m_watch.setObject(nullptr);
        m_slot = nullptr;
    }

private:
    vorn::GuardedPtr<vorncom::Ecu> m_ecu;
    EcuObjectWatch m_watch;
    ReadSlot m_slot;
};

}  // namespace

std::unique_ptr<ChannelValueWatch> makeLiveChannelValueWatch(vorncom::Ecu* ecu) {
    return std::make_unique<LiveChannelValueWatch>(ecu);
}

void installLiveChannelValueWatch() { setChannelValueWatchFactory(&makeLiveChannelValueWatch); }
