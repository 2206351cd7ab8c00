#pragma once
// A colour gradient: colour stops at positions from 0 to 1, each stop a
// smart colour with a bias that bends the transition to the next stop, and a
// colour for values that are not numbers. Gradients are shared values,
// copied on write.

#include "framework/core/GuardedPtr.h"
#include "framework/core/SmartColour.h"

#include <deque>
#include <vector>

namespace vorn {

class Archive;

class Gradient {
public:
    // A stop's colour and bias t; the curve 1 - 1/t shapes the blend
    // (t = 0.5 is linear; the transition is half done at 1 - t).
    struct StopColour {
        SmartColour colour;
        double bias = 0.5;
        double curve = -1.0;

        StopColour() = default;
        StopColour(const SmartColour& colour, double bias) : colour(colour) { setBias(bias); }
        void setBias(double t) {
            bias = t;
            curve = 1.0 - 1.0 / t;
        }
    };
    struct Stop {
        int colour;  // index into Data::colours
        double position;
    };
    class Data : public RCObject {
    public:
        bool isDefault = true;
        std::vector<Stop> stops;          // by position
        std::deque<StopColour> colours;   // addresses stay while stops come and go
        SmartColour invalidColour;
    };

    // Two stops with the unset colour at 0 and 1.
    Gradient();
    // c0 at 0 and c1 at 1.
    Gradient(const SmartColour& c0, const SmartColour& c1);

    // Back to two stops: c0 with bias t, then c1.
    void setTwoColours(double t, const SmartColour& c0, const SmartColour& c1);
    // Clamps the position to [0, 1]; returns the new stop's index. Stops at
    // equal positions keep the order they were added in.
    int addStop(double position, const SmartColour& colour, double bias = 0.5);
    // Returns the stop's index after sorting again.
    int setStopPosition(int index, double position);
    // The first and the last stop stay.
    void removeStop(int index);
    // For changing; the gradient is no longer the default one.
    SmartColour& stopColour(int index);
    void setStopBias(int index, double bias);
    void setInvalidColour(const SmartColour& colour);

    int stopCount() const { return int(m_data->stops.size()); }
    double stopPosition(int index) const { return m_data->stops[std::size_t(index)].position; }
    const StopColour& stop(int index) const;
    const SmartColour& invalidColour() const { return m_data->invalidColour; }
    bool isDefault() const { return m_data->isDefault; }

    // The invalid colour for NaN; else the blend of the two stops around the
    // position (the end stop alone outside them).
    ColourRgba colourAt(double position) const;

    // Same data, or pairwise equal stop positions, colours and biases.
    bool operator==(const Gradient& other) const;
    bool operator!=(const Gradient& other) const { return !(*this == other); }

    // Inside the owner's element: "invalid" (the invalid colour), then one
    // "node" per stop with "x", "colour" and "t". Reading also takes the older
    // "value" attribute of the owner's element as the invalid colour. A colour
    // text that does not read leaves the unset colour and the result is false;
    // everything else read is kept.
    bool serialize(Archive& archive);

private:
    Data& writable();
    void sortStops(Data& data);
    void normalise(Data& data);
    int indexOfColour(const Data& data, int colour) const;

    RCPtr<Data> m_data;
};

}  // namespace vorn
