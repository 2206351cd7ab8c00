/*
 * Builds the fixed set of user-adjustable gradients, gives each a default and tells a listener
 * when one changes. The constructor ties the rows, the gradients and their registered preference
 * sources together by position. Some defaults follow another entry's registered source, so they
 * are set only after registration. A change to an observed gradient arrives in gradientChanged()
 * and goes on to the broadcast unless a Quiet is alive, which is how reset() and a load turn many
 * changes into one call.
 */
#include "app/base/settings/GradientSettings.h"

#include "framework/core/Archive.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/core/Translator.h"

namespace vorn {

namespace {

struct GradientRow {
    const char* name;
    const char* id;
    const char* label;
    const char* categoryId;
    const char* categoryLabel;
    const char* description;
};

// Order counts: a row's position is also its GradientIndex, its slot in m_gradients and its slot
// in m_registered. A surplus row does not compile, but a row too few does, and leaves null
// pointers for the constructor to read.
constexpr GradientRow kGradientRows[GradientSettings::kCount] = {
    {"MapGraph", "fill_gradient", "Fill", "map_graph", "Map Graph", "Map 3D view gradient fill colour."},
    {"MapGrid", "fill_gradient", "Fill", "map_grid", "Map Grid", "Map grid view gradient fill colour."},
    {"MapGridAxis", "axis_fill_gradient", "Axis Fill", "map_grid", "Map Grid", "Map grid axis gradient fill colour."},
    {"TableGraph", "fill_gradient", "Fill", "table_graph", "Table Graph", "Table graph view gradient fill colour."},
    {"TableGrid", "fill_gradient", "Fill", "table_grid", "Table Grid", "Table grid view gradient fill colour."},
    {"TableGridAxis", "axis_fill_gradient", "Axis Fill", "table_grid", "Table Grid", "Table grid axis gradient fill colour."},
    {"TachoFace", "tacho_face", "Tacho Face", "tacho_base", "Tacho", ""},
    {"TachoArmatureBaseBevel", "arm_base_bevel", "Tacho Armature Base Bevel", "tacho_base", "Tacho", ""},
    {"TachoArmatureBase", "arm_base", "Tacho Armature Base", "tacho_base", "Tacho", ""},
    {"TachoBezel", "bezel", "Tacho Bezel", "tacho_base", "Tacho", ""},
    {"TachoBezelInner", "bezel_inner", "Tacho Bezel Inner", "tacho_base", "Tacho", ""},
    {"GaugeFill", "fill_gradient", "Fill", "gauge", "Gauge", "Fill gradient for gauges such as the Bar Gauge."},
};

// Positions in the table above.
struct GradientIndex {
    enum {
        MapGraph, MapGrid, MapGridAxis, TableGraph, TableGrid, TableGridAxis, TachoFace, TachoArmatureBaseBevel,
        TachoArmatureBase, TachoBezel, TachoBezelInner, GaugeFill
    };
};

// A "Group/Name" reference made the default; one naming nothing leaves the
// gradient empty.
void setGradientReference(SmartGradient& gradient, const wchar_t* text) {
    parseSmartGradient(String(text), gradient);
    // Takes the value just set as the default that reset() returns to, so it has to follow the
    // assignment.
    gradient.makeDefault();
}

// A named colour of the Named group, or "#RRGGBB".
SmartColour gradientStopColour(const wchar_t* text) {
    const String s(text);
    if (s.StartsWith(L"#")) {
        ColourRgba value = kOpaqueBlack;
        parseHexColour(s, value);
        return SmartColour(value);
    }
    return SmartColour(namedGroup().findEntry(s));
}

void setTwoStopGradient(SmartGradient& gradient, const wchar_t* first, double midpoint, const wchar_t* second) {
    Gradient value;
    value.setTwoColours(midpoint, gradientStopColour(first), gradientStopColour(second));
    gradient.setGradient(value);
    gradient.makeDefault();
}

}  // namespace

// Holds back the broadcast in gradientChanged() while it lives. It counts instead of setting a
// flag so that scopes can nest, and the destructor lowers the count even when a read throws.
class GradientSettings::Quiet {
public:
    explicit Quiet(GradientSettings& owner) : m_owner(owner) { ++m_owner.m_quiet; }
    ~Quiet() { --m_owner.m_quiet; }

private:
    GradientSettings& m_owner;
};

GradientSettings::GradientSettings(bool) {
    // Lasts for the whole constructor, because follow() and the GaugeFill default change gradients
    // that are already observed.
    Quiet quiet(*this);
    // Comes first: a "Predefined/..." reference parsed before these exist would name nothing.
    definePredefinedGradients();
    setGradientReference(m_gradients[GradientIndex::MapGraph], L"Predefined/LightHueShift");
    setGradientReference(m_gradients[GradientIndex::MapGridAxis], L"Predefined/ButtonFace");
    setGradientReference(m_gradients[GradientIndex::TachoFace], L"Predefined/ButtonFace");
    setTwoStopGradient(m_gradients[GradientIndex::TachoArmatureBaseBevel], L"Charcoal", 0.5, L"CharcoalDark");
    setTwoStopGradient(m_gradients[GradientIndex::TachoArmatureBase], L"CharcoalDark", 0.1, L"#7C9CA3");
    setTwoStopGradient(m_gradients[GradientIndex::TachoBezel], L"#5A787E", 0.8, L"CharcoalDark");
    setTwoStopGradient(m_gradients[GradientIndex::TachoBezelInner], L"White", 0.9, L"CharcoalDark");

    for (int i = 0; i < kCount; ++i) {
        const GradientRow& row = kGradientRows[i];
        SmartGradient& gradient = m_gradients[std::size_t(i)];
        addEntry(gradient, String(row.name), String(row.id), tr(row.label),
                 row.description[0] ? tr(row.description) : String(), String(row.categoryId), tr(row.categoryLabel));
        observe(gradient);
    }
    for (const Entry& entry : m_entries) {
        // The raw pointer is kept for follow() and for removal in the destructor. Pushing in entry
        // order is what lets follow() index m_registered by GradientIndex.
        auto* source = new GradientSourcePreference(entry.item, entry.name);
        preferencesGradientGroup().add(source);
        m_registered.push_back(source);
    }
    // References to this table go to its own registrations, whatever else
    // the group holds under the same names.
    auto follow = [this](int index, int target) {
        m_gradients[std::size_t(index)].setSource(m_registered[std::size_t(target)]);
        m_gradients[std::size_t(index)].makeDefault();
    };
    // The defaults form chains: TableGrid follows MapGrid, which follows MapGraph, which refers to
    // LightHueShift. TableGridAxis goes by way of MapGridAxis instead.
    follow(GradientIndex::MapGrid, GradientIndex::MapGraph);
    follow(GradientIndex::TableGraph, GradientIndex::MapGraph);
    follow(GradientIndex::TableGrid, GradientIndex::MapGrid);
    follow(GradientIndex::TableGridAxis, GradientIndex::MapGridAxis);
    setGradientReference(m_gradients[GradientIndex::GaugeFill], L"Predefined/YellowToRed");
}

GradientSettings::~GradientSettings() {
    // Observing ends before the sources go, so nothing their removal sets off reaches
    // gradientChanged(). The sources must go within this body, since they point at m_gradients,
    // which is destroyed after it.
    for (IGradientSource* source : m_observed) source->removeObserver(this);
    m_observed.clear();
    for (auto it = m_registered.rbegin(); it != m_registered.rend(); ++it) preferencesGradientGroup().remove(*it);
    m_registered.clear();
}

SmartGradient& GradientSettings::gradient(const String& name) {
    if (SmartGradient* gradient = findItem(name)) return *gradient;
    throw InternalException(String(L"Unknown preference gradient: ") + name);
}

// A gradient passed in from outside the table must outlive it, because the destructor calls
// removeObserver() on it.
void GradientSettings::observe(SmartGradient& gradient) {
    gradient.addObserver(this);
    m_observed.push_back(&gradient);
}

void GradientSettings::gradientChanged(IGradientSource*) {
    if (m_quiet == 0) broadcast();
}

void GradientSettings::broadcast() {
    if (m_broadcast) m_broadcast();
}

// broadcast() does not look at m_quiet. The inner scope ends first so that a change the listener
// makes in response is announced too.
void GradientSettings::reset() {
    {
        Quiet quiet(*this);
        for (const Entry& entry : m_entries) entry.item->reset();
    }
    broadcast();
}

void GradientSettings::serialize(Archive& archive) {
    if (!archive.isLoading()) {
        for (const Entry& entry : m_entries) {
            if (entry.item->isDefault()) continue;
            ArchiveElement element(archive, entry.name);
            if (element) entry.item->serialize(archive);
        }
        return;
    }
    {
        Quiet quiet(*this);
        // All entries are reset before the first is read, so an absent one ends at its default and
        // no reference from before the load is in place while others are read.
        for (const Entry& entry : m_entries) entry.item->reset();
        for (const Entry& entry : m_entries) {
            ArchiveElement element(archive, entry.name);
            if (element) entry.item->serialize(archive);
        }
    }
    broadcast();
}

void GradientSettings::defineProperties(PropertyModel& model) {
    for (const Entry& entry : m_entries) {
        // Rows with the same categoryId share a category, as the five tacho rows do under
        // tacho_base.
        Property* parent = entry.categoryLabel.isEmpty() ? nullptr : model.findOrAddCategory(entry.categoryId, entry.categoryLabel);
        model.addProperty(RCPtr<Property>(new SmartGradientProperty(entry.id, entry.label, entry.item, entry.description)), parent);
    }
}

}  // namespace vorn
