// A PC-log channel description as any text: a text the direct reading of
// the writer's own form takes must read exactly as the archive reads it.
#include "framework/core/TextConversion.h"
#include "logdata/formats/vlo/VloChannelDescription.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// NaN never equals itself, so two NaN results are matched explicitly; 0.0 and -0.0 also count as
// the same.
bool sameReal(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vorn::String text = vorn::fromUtf8(std::vector<char>(data, data + size));
    vorn::VloSourceChannel direct, archived;
    const bool archivedOk = vorn::VloSourceChannel::fromArchiveXml(text, archived);
    // A refusal here ends the run whatever the archive said: only texts the direct reader takes
    // are compared.
    if (!vorn::VloSourceChannel::fromWriterXml(text, direct)) return 0;
    check(archivedOk);
    check(direct.toXml() == archived.toXml());
    // Must hold before the loop, which indexes both lists by the direct one's size.
    check(direct.outputs.size() == archived.outputs.size());
    for (std::size_t i = 0; i < direct.outputs.size(); ++i) {
        const vorn::VloOutputChannel& a = direct.outputs[i];
        const vorn::VloOutputChannel& b = archived.outputs[i];
        // Types are compared on their own, since equal XML text need not mean equal value types.
        check(a.scaling.A().type() == b.scaling.A().type() && a.scaling.D().type() == b.scaling.D().type());
        check(a.min.type() == b.min.type() && a.max.type() == b.max.type());
        // The edges of 16 bits: 0x8000 is 32768 unsigned but -32768 signed, 0xFFFF is 65535 or -1.
        for (uint16_t raw : {uint16_t(0), uint16_t(1), uint16_t(0x8000), uint16_t(0xFFFF)})
            check(sameReal(a.rawToReal(vorncom::Var(raw)), b.rawToReal(vorncom::Var(raw))));
    }
    return 0;
}
