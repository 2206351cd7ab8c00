#pragma once
// Linear and radial gradients of the SVG renderer: the stops an SVG text
// gives, the attributes of its gradient element, the transform that maps the
// gradient's unit square onto its geometry, and a table of 256 colours built
// from the stops for one opacity.

#include <agg_array.h>
#include <agg_color_rgba.h>
#include <agg_trans_affine.h>

#include <map>
#include <string>

namespace agg::svg {

class gradient {
public:
    enum kind_e { linear = 0, radial = 1 };

    struct stop {
        double offset;
        rgba8 colour;
    };

    gradient();
    gradient(const gradient& other);
    gradient& operator=(const gradient&) = delete;
    virtual ~gradient();

    // The offset is clamped to [0, 1]; stops keep their order of arrival.
    virtual void add_color_stop(double offset, const rgba8& colour);
    // At the end of the gradient element: geometry from the attributes.
    virtual void finish();
    virtual gradient* copy() const;

    trans_affine& transform() { return m_transform; }
    const trans_affine& transform() const { return m_transform; }
    std::map<std::string, std::string>& attributes() { return m_attributes; }
    const std::map<std::string, std::string>& attributes() const { return m_attributes; }
    const std::string& id() const { return m_id; }
    void set_id(const std::string& id) { m_id = id; }
    int kind() const { return m_kind; }
    int stop_count() const { return m_stop_count; }

    // The colour table for opacity, rebuilt only when the opacity differs
    // from the one it was last built with.
    const rgba8* colour_table(double opacity);

protected:
    void build_table(double opacity);
    // The attribute read as a plain number, or fallback when absent.
    double number_attribute(const char* name, double fallback) const;

    trans_affine m_transform;
    pod_bvector<stop, 4> m_stops;
    rgba8 m_table[256];
    int m_stop_count = 0;
    std::map<std::string, std::string> m_attributes;
    int m_kind = linear;
    double m_table_opacity = 1.0;
    std::string m_id;
};

class linear_gradient : public gradient {
public:
    linear_gradient() = default;
    linear_gradient(const linear_gradient& other) = default;
    void finish() override;
    gradient* copy() const override { return new linear_gradient(*this); }
};

class radial_gradient : public gradient {
public:
    radial_gradient() = default;
    radial_gradient(const radial_gradient& other) = default;
    void finish() override;
    gradient* copy() const override { return new radial_gradient(*this); }
};

// Opacity to alpha: below 0 gives 0, above 1 gives 255, else round(v * 255);
// a value that is not a number gives 0.
unsigned opacity_to_alpha(double value);

}  // namespace agg::svg
