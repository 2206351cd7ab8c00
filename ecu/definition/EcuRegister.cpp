#include "ecu/definition/EcuRegister.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"

namespace vorncom {

namespace {

const TypeDisplayNameRegistrar<EcuRegister> registerDisplayName("ECU Register");
const TypeDisplayNameRegistrar<EcuLogBuffer> logBufferDisplayName("Log Buffer");
const TypeDisplayNameRegistrar<Security> securityDisplayName("Security");
const TypeDisplayNameRegistrar<DataStream> dataStreamDisplayName("Data Stream");

// Offers the exact class, then EcuObject, then the item.
template <class T>
int acceptEcuMemoryObject(T& object, vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<T>*>(&visitor)) return target->visit(object);
    if (auto* target = dynamic_cast<vorn::VTarget<EcuObject>*>(&visitor)) return target->visit(object);
    return object.VynItem::accept(visitor);
}

}  // namespace

int EcuRegister::accept(vorn::Visitor& visitor) { return acceptEcuMemoryObject(*this, visitor); }
int EcuLogBuffer::accept(vorn::Visitor& visitor) { return acceptEcuMemoryObject(*this, visitor); }
int SecurityChar::accept(vorn::Visitor& visitor) { return acceptEcuMemoryObject(*this, visitor); }

Security::Security(Vyn* definition)
    : m_chars{SecurityChar(definition), SecurityChar(definition), SecurityChar(definition),
              SecurityChar(definition), SecurityChar(definition), SecurityChar(definition)} {
    for (int i = 0; i < 6; ++i) m_chars[std::size_t(i)].setName(vorn::String(L"Security%1").arg(i));
}

SecurityChar* Security::character(int index) {
    return index >= 0 && index < 6 ? &m_chars[std::size_t(index)] : nullptr;
}

DataStream::DataStream(Vyn* definition) : ComType(definition), m_axis(definition) {
    setName(vorn::String(L"Data Stream"));
}

int DataStream::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<DataStream>*>(&visitor)) return target->visit(*this);
    return ComType::accept(visitor);
}

MetaObject* DataStream::dependency(int index, ICalibration* cal) const {
    return scaledObjectDependency(*this, index, cal, "ComType::getDependency");
}

void DataStream::setVyn(Vyn* definition) {
    ComType::setVyn(definition);
    m_axis.setVyn(definition);
}

void DataStream::setSampleCount(int count) {
    m_sampleCount = static_cast<uint16_t>(count);
    m_axis.setCount(count);
}

}  // namespace vorncom
