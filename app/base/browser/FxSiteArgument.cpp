#include "app/base/browser/FxSiteArgument.h"

namespace vorn {

FxSiteArgument::~FxSiteArgument() {
    if (m_array) m_arrays.release(m_array);
}

jscript::ScriptArrays::Handle FxSiteArgument::siteArgument(uint32_t count, const uint32_t* coordinates) {
    if (!m_array || m_arrays.length(m_array) != count) {
        if (m_array) m_arrays.release(m_array);
        m_array = 0;
        m_array = m_arrays.newArray(count);
    }
    for (uint32_t i = 0; i < count; ++i) m_arrays.setUnsigned(m_array, i, coordinates ? coordinates[i] : 0);
    return m_array;
}

bool sameFunction(const String& nameA, const String& scriptA, const String& nameB, const String& scriptB) {
    return nameA == nameB && scriptA == scriptB;
}

}  // namespace vorn
