/*
 * Finds a gradient's colour at a position, and edits, compares and archives its stops. The sorted
 * stop list holds positions and indices into a separate colour store, so sorting or erasing stops
 * never moves a colour. Setters go through writable(), which detaches this gradient from others
 * sharing its Data before anything changes. Loading sorts the stops before normalising them,
 * because normalising pins whichever stops stand first and last to 0 and 1.
 */
#include "framework/core/Gradient.h"

#include "framework/core/Archive.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// NaN needs its own test: std::clamp would hand it back, and a NaN position would break the
// ordering that sorting and the search in colourAt rely on.
double clampPosition(double position) {
    if (std::isnan(position)) return 0.0;
    return std::clamp(position, 0.0, 1.0);
}

// The share of the later colour at f (0..1) between two stops.
double mixFraction(double f, double curve) {
    if (!(f > 0.0)) return 0.0;
    if (f >= 1.0) return 1.0;
    // Bias 0.5 has curve -1, so the divisor is 1 and the mix is f itself. Bias 0.25 has curve -3:
    // at f = 0.75 the divisor is 0.75 + 0.75 = 1.5 and the mix is 0.5.
    const double mix = f / ((f - 1.0) * curve + f);
    // A NaN bias gives a NaN curve; the blend is then linear.
    if (std::isnan(mix)) return f;
    // A negative bias can carry the quotient out of range: bias -1 has curve 2, and f = 0.5 gives
    // 0.5 / -0.5 = -1, clamped to 0.
    return std::clamp(mix, 0.0, 1.0);
}

}  // namespace

Gradient::Gradient() : m_data(new Data) { normalise(*m_data); }

Gradient::Gradient(const SmartColour& c0, const SmartColour& c1) : m_data(new Data) {
    m_data->colours.emplace_back(c0, 0.5);
    m_data->colours.emplace_back(c1, 0.5);
    m_data->stops = {{0, 0.0}, {1, 1.0}};
}

Gradient::Data& Gradient::writable() {
    // The new Data starts with a count of zero; the assignment adds this gradient's reference and
    // drops its one on the shared Data.
    if (m_data->refCount() > 1) m_data = new Data(*m_data);
    return *m_data;
}

void Gradient::sortStops(Data& data) {
    std::stable_sort(data.stops.begin(), data.stops.end(),
                     [](const Stop& a, const Stop& b) { return a.position < b.position; });
}

// Expects sorted stops. A lone stop keeps its colour, moves to 0 and gets an unset colour at 1.
// Stops at 0.2, 0.5 and 0.9 end up at 0, 0.5 and 1.
void Gradient::normalise(Data& data) {
    if (data.stops.size() < 2) {
        if (data.stops.empty()) {
            data.colours.emplace_back(SmartColour(), 0.5);
            data.stops.push_back({int(data.colours.size()) - 1, 0.0});
        }
        data.colours.emplace_back(SmartColour(), 0.5);
        data.stops.push_back({int(data.colours.size()) - 1, 1.0});
    }
    data.stops.front().position = 0.0;
    data.stops.back().position = 1.0;
    for (Stop& stop : data.stops) stop.position = clampPosition(stop.position);
}

// Each stop has a colour index of its own, so the index finds the stop again after sorting has
// changed its place.
int Gradient::indexOfColour(const Data& data, int colour) const {
    for (std::size_t i = 0; i < data.stops.size(); ++i)
        if (data.stops[i].colour == colour) return int(i);
    return -1;
}

void Gradient::setTwoColours(double t, const SmartColour& c0, const SmartColour& c1) {
    Data& data = writable();
    data.isDefault = false;
    data.stops.clear();
    data.colours.clear();
    data.colours.emplace_back(c0, t);
    data.colours.emplace_back(c1, 0.5);
    data.stops = {{0, 0.0}, {1, 1.0}};
}

int Gradient::addStop(double position, const SmartColour& colour, double bias) {
    Data& data = writable();
    data.isDefault = false;
    data.colours.emplace_back(colour, bias);
    const int colourIndex = int(data.colours.size()) - 1;
    data.stops.push_back({colourIndex, clampPosition(position)});
    sortStops(data);
    return indexOfColour(data, colourIndex);
}

int Gradient::setStopPosition(int index, double position) {
    // Tested before writable(), so a refused index neither copies shared data nor clears
    // isDefault.
    if (index < 0 || index >= stopCount()) return -1;
    Data& data = writable();
    data.isDefault = false;
    const int colourIndex = data.stops[std::size_t(index)].colour;
    data.stops[std::size_t(index)].position = clampPosition(position);
    // With stops at 0, 0.3, 0.6 and 1, moving index 1 to 0.8 puts it behind the stop at 0.6, and
    // the result is 2.
    sortStops(data);
    return indexOfColour(data, colourIndex);
}

void Gradient::removeStop(int index) {
    if (index <= 0 || index >= stopCount() - 1) return;
    Data& data = writable();
    data.isDefault = false;
    // The colour stays in the store unused, since erasing it would shift the indices that other
    // stops hold.
    data.stops.erase(data.stops.begin() + index);
}

// The index must be valid. Finish writing through the reference before copying the gradient,
// because a copy shares this same Data.
SmartColour& Gradient::stopColour(int index) {
    Data& data = writable();
    data.isDefault = false;
    return data.colours[std::size_t(data.stops[std::size_t(index)].colour)].colour;
}

void Gradient::setStopBias(int index, double bias) {
    Data& data = writable();
    data.isDefault = false;
    data.colours[std::size_t(data.stops[std::size_t(index)].colour)].setBias(bias);
}

void Gradient::setInvalidColour(const SmartColour& colour) { writable().invalidColour = colour; }

const Gradient::StopColour& Gradient::stop(int index) const {
    return m_data->colours[std::size_t(m_data->stops[std::size_t(index)].colour)];
}

ColourRgba Gradient::colourAt(double position) const {
    const Data& data = *m_data;
    if (std::isnan(position)) return data.invalidColour.value();
    if (data.stops.empty()) return kOpaqueBlack;
    // Finds the first stop at or after the position, so further down before < position <= after
    // holds. A position exactly on an inner stop gives f = 1, that stop's colour. With two inner
    // stops at 0.5, position 0.5 takes the first one's colour and anything above blends from the
    // second, a hard edge.
    auto after = std::lower_bound(data.stops.begin(), data.stops.end(), position,
                                  [](const Stop& stop, double p) { return stop.position < p; });
    if (after == data.stops.begin()) return data.colours[std::size_t(after->colour)].colour.value();
    if (after == data.stops.end()) return data.colours[std::size_t(data.stops.back().colour)].colour.value();
    const Stop& before = *(after - 1);
    const StopColour& from = data.colours[std::size_t(before.colour)];
    const StopColour& to = data.colours[std::size_t(after->colour)];
    const double span = after->position - before.position;
    const double f = span > 0.0 ? (position - before.position) / span : 0.0;
    // The earlier stop's curve shapes the blend. Between stops at 0.5 and 1, position 0.875 gives
    // f = 0.75; with bias 0.25 on the earlier stop the mix is 0.5.
    return blendColour(from.colour.value(), to.colour.value(), mixFraction(f, from.curve));
}

bool Gradient::operator==(const Gradient& other) const {
    if (m_data.get() == other.m_data.get()) return true;
    if (stopCount() != other.stopCount()) return false;
    // Comparing through the stops ignores colours left over from removed stops and the order of
    // the store.
    for (int i = 0; i < stopCount(); ++i) {
        if (stopPosition(i) != other.stopPosition(i)) return false;
        const StopColour& a = stop(i);
        const StopColour& b = other.stop(i);
        if (!(a.colour == b.colour) || a.bias != b.bias) return false;
    }
    return true;
}

namespace {

// An empty text is what an unset colour writes, and reads back as one.
bool readColourText(const String& text, SmartColour& colour) {
    if (text.isEmpty()) {
        colour = SmartColour();
        return true;
    }
    return parseSmartColour(text, colour);
}

}  // namespace

bool Gradient::serialize(Archive& archive) {
    if (!archive.isStructured()) {
        // The compact form: invalid colour, count, then position, colour
        // and bias of each stop.
        if (!archive.isLoading()) {
            String text = m_data->invalidColour.text();
            Archive::transferValue(archive, text);
            int count = stopCount();
            Archive::transferValue(archive, count);
            for (int i = 0; i < count; ++i) {
                double x = stopPosition(i), t = stop(i).bias;
                String colour = stop(i).colour.text();
                Archive::transferValue(archive, x);
                Archive::transferValue(archive, colour);
                Archive::transferValue(archive, t);
            }
            return true;
        }
        Data data;
        bool ok = true;
        String text;
        Archive::transferValue(archive, text);
        ok &= readColourText(text, data.invalidColour);
        int count = 0;
        Archive::transferValue(archive, count);
        for (int i = 0; i < count; ++i) {
            double x = 0.0, t = 0.5;
            String colour;
            Archive::transferValue(archive, x);
            Archive::transferValue(archive, colour);
            Archive::transferValue(archive, t);
            data.colours.emplace_back(SmartColour(), t);
            // A failed colour only clears ok; reading goes on, so the values after it are still
            // taken in the order they were written.
            ok &= readColourText(colour, data.colours.back().colour);
            data.stops.push_back({int(data.colours.size()) - 1, clampPosition(x)});
        }
        Data& target = writable();
        target.isDefault = false;
        target.invalidColour = data.invalidColour;
        target.colours.clear();
        target.colours = data.colours;
        target.stops = data.stops;
        sortStops(target);
        normalise(target);
        return ok;
    }

    if (!archive.isLoading()) {
        {
            ArchiveElement invalid(archive, L"invalid");
            if (invalid) m_data->invalidColour.serialize(archive);
        }
        for (int i = 0; i < stopCount(); ++i) {
            ArchiveElement node(archive, L"node");
            if (!node) continue;
            double x = stopPosition(i), t = stop(i).bias;
            String colour = stop(i).colour.text();
            archiveDoubleAttribute(archive, L"x", x);
            archiveStringAttribute(archive, L"colour", colour);
            archiveDoubleAttribute(archive, L"t", t);
        }
        return true;
    }

    Data& data = writable();
    data.isDefault = false;
    data.stops.clear();
    data.colours.clear();
    bool ok = true;
    String older;
    // Read before the "invalid" element, so that the element has the last word when both are
    // present.
    if (archiveStringAttribute(archive, L"value", older)) ok &= readColourText(older, data.invalidColour);
    {
        ArchiveElement invalid(archive, L"invalid");
        if (invalid) ok &= data.invalidColour.serialize(archive);
    }
    ArchiveElementIterator nodes(archive, String(L"node"));
    while (nodes.next()) {
        double x = 0.0, t = 0.5;
        String colour;
        archiveDoubleAttribute(archive, L"x", x);
        archiveStringAttribute(archive, L"colour", colour);
        archiveDoubleAttribute(archive, L"t", t);
        // The slot is added with the unset colour before the text is parsed, so a stop with an
        // unreadable colour still keeps its place and bias.
        data.colours.emplace_back(SmartColour(), t);
        ok &= readColourText(colour, data.colours.back().colour);
        data.stops.push_back({int(data.colours.size()) - 1, clampPosition(x)});
    }
    sortStops(data);
    normalise(data);
    return ok;
}

}  // namespace vorn
