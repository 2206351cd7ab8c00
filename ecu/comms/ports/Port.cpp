#include "ecu/comms/ports/Port.h"

namespace vorncom::comms {

Port::~Port() = default;

void Port::expectReply(int) {}

bool Port::hasFileReader(int) {
    return false;
}

std::shared_ptr<PortCustomFileIStream> Port::openFileReader(int) {
    return nullptr;
}

bool Port::hasFileWriter(int) {
    return false;
}

std::shared_ptr<PortCustomFileOStream> Port::openFileWriter(int) {
    return nullptr;
}

EcuError Port::execute(Operation&, vorn::PortCanRunChecker&) {
    return ecu_error::kNoCommandExecuted;
}

bool Port::address(vorn::String&, int&) const {
    return false;
}

int Port::setAddress(const vorn::String&, int) {
    return 1;
}

}  // namespace vorncom::comms
