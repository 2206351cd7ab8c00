/*
 * Provides the names and values offered for waveform shapes and update rates, and turns a chosen
 * text back into its value. Shapes go through a shared enum table, while rates are listed anew at
 * each call.
 */
#include "app/base/tables/ParameterGridChoices.h"

#include "app/base/tables/ParameterGridModel.h"

#include <algorithm>

using vorn::String;

namespace vorn {

template <>
EnumTable<SimWaveformShape>& EnumRegistry<SimWaveformShape>::instance() {
    // A function-local static: built once, safely, on first use.
    static EnumTable<SimWaveformShape> table = [] {
        EnumTable<SimWaveformShape> t;
        // The cast relies on the shapes being numbered from 0 without gaps.
        for (int shape = 0; shape < kWaveShapeCount; ++shape) t.add(SimWaveformShape(shape), waveShapeName(shape));
        t.setDefault(SimWaveNone);
        return t;
    }();
    return table;
}

}  // namespace vorn

SimWaveformShape waveShapeFromName(const String& name) {
    return vorn::EnumRegistry<SimWaveformShape>::instance().parse(name);
}

std::vector<std::pair<String, SimWaveformShape>> waveShapeChoices() {
    std::vector<std::pair<String, SimWaveformShape>> out;
    for (const auto& [value, name] : vorn::EnumRegistry<SimWaveformShape>::instance().entries())
        out.emplace_back(name, value);
    // Compared in lower case, so "saw" comes before "Sine"; names that differ only in case keep
    // their table order.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return vorn::toLower(a.first) < vorn::toLower(b.first); });
    return out;
}

std::vector<std::pair<String, int>> updateRateChoices() {
    std::vector<std::pair<String, int>> out;
    for (int rate = 0; rate < kChannelRateCount; ++rate) out.emplace_back(channelRateText(rate), rate);
    return out;
}

String updateRateText(int rate) { return channelRateText(rate); }

// The text must match exactly, case included. An unknown text gives 0, which is also the first
// rate's number.
int updateRateFromText(const String& text) {
    for (const auto& [entry, rate] : updateRateChoices())
        if (entry == text) return rate;
    return 0;
}
