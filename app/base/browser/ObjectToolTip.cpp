/*
 * Builds the tip in two independent parts: the definition proposes candidates for the object's
 * data range, overlaps() confirms each, and a non-zero mask is then appended in hex.
 */
#include "app/base/browser/ObjectToolTip.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Vyn.h"

#include <vector>

namespace vorncom {

namespace {

vorn::String hexDigits(uint64_t value, int width) {
    static const wchar_t* const kDigits = L"0123456789ABCDEF";
    std::wstring out;
    // The loop body runs before the test, so zero still gives one digit. The width is a minimum:
    // 0x1F at width 4 gives "001F", while a longer number is kept whole.
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), L'0');
    return vorn::String(out);
}

}  // namespace

vorn::String ecuObjectToolTip(EcuObject* object) {
    if (!object) return vorn::String();
    vorn::String text;
    if (const Vyn* definition = object->vyn()) {
        static std::vector<EcuObject*> candidates;
        candidates.clear();
        definition->objectsOverlapping(object->fullDataRef(), candidates);
        bool first = true;
        for (EcuObject* candidate : candidates) {
            if (!candidate || !object->overlaps(*candidate)) continue;
            // The heading waits for the first confirmed candidate, so rejected candidates alone
            // leave no empty "Aliases:" line.
            if (first) text += L"Aliases:\r\n";
            first = false;
            text += candidate->name();
            text += L"\r\n";
        }
        // Emptied after use too, so the static list holds no object pointers between calls.
        candidates.clear();
    }
    if (const uint64_t mask = object->mask(); mask != 0)
        text += vorn::String(L"Mask: 0x") + hexDigits(mask, 2 * object->elementSize()) + vorn::String(L"\r\n");
    return text;
}

}  // namespace vorncom
