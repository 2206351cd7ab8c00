/*
 * Merges the property models of one or two made-up objects and compares the flattened target with
 * an expected list of rows. Each Object owns the doubles its properties edit, so a test can write
 * through a merged row and look at the numbers behind it. The calls run in a fixed order: build
 * the objects, merge() each model in selection order, then fill() an empty target, which layout()
 * turns into strings.
 */
#include "app/core/PropertyMerger.h"

#include "framework/core/Property2.h"
#include "framework/core/PropertyPolicy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvcore {
namespace {

using vorn::Property;
using vorn::PropertyCategory;
using vorn::PropertyFactory;
using vorn::PropertyModel;
using vorn::PropertyNode;
using vorn::RCPtr;
using vorn::RealPropertyPolicy;
using vorn::String;

// One selected object: a value per property name, top-level or in a category.
struct Object {
    // All eight slots exist from the start because each property stays bound to its element;
    // growing the vector later could move the elements away from under the properties. A ninth
    // field makes at() throw.
    std::vector<double> values = std::vector<double>(8, 0.0);
    PropertyModel model;
    int used = 0;

    // Slots are handed out in call order, whichever category the field goes to, so the first name
    // added to an object is values[0].
    RCPtr<Property> field(const char* name) {
        return PropertyFactory::createField(values.at(used++), vorn::makePropertyDescription(String(name), String(name), String()),
                                            RealPropertyPolicy(0.0, 2));
    }
    Object& top(const char* name) {
        model.addProperty(field(name));
        return *this;
    }
    Object& in(const char* category, const char* name) {
        Property* cat = model.findOrAddCategory(String(category), String(category));
        model.addProperty(field(name), cat);
        return *this;
    }
};

// "name" for plain rows, "name*" for multi-properties, "[cat]" for headings.
std::vector<std::string> layout(const PropertyModel& model) {
    std::vector<std::string> out;
    // Walks two levels, the root's children and the rows of each category, and would not show a
    // category nested in another.
    for (const RCPtr<PropertyNode>& node : model.rootNode().children) {
        const Property& p = *node->property;
        if (p.isCategory()) {
            out.push_back("[" + vorn::toStdString(p.name()) + "]");
            for (const RCPtr<PropertyNode>& child : node->children)
                out.push_back(vorn::toStdString(child->property->name()) + (child->property->isMulti() ? "*" : ""));
        } else {
            out.push_back(vorn::toStdString(p.name()) + (p.isMulti() ? "*" : ""));
        }
    }
    return out;
}

TEST(PropertyMergerTest, OneObjectKeepsItsOrderWithTopLevelRowsFirst) {
    Object a;
    a.in("Size", "width").top("name").in("Colour", "fill").in("Size", "height").top("id");
    PropertyMerger merger;
    merger.merge(a.model);
    PropertyModel target;
    merger.fill(target);
    EXPECT_EQ(layout(target), (std::vector<std::string>{"name", "id", "[Size]", "width", "height", "[Colour]", "fill"}));
}

TEST(PropertyMergerTest, SharedNamesBecomeOneMultiPropertyWhereFirstSeen) {
    Object a, b;
    a.in("Size", "width").in("Size", "height").top("name");
    b.in("Colour", "fill").in("Size", "depth").in("Size", "width").top("name");
    PropertyMerger merger;
    merger.merge(a.model);
    merger.merge(b.model);
    PropertyModel target;
    merger.fill(target);
    EXPECT_EQ(layout(target),
              (std::vector<std::string>{"name*", "[Size]", "width*", "height", "depth", "[Colour]", "fill"}));
    // The heading shown is the first object's.
    Property* size = target.findProperty(String("Size"));
    EXPECT_EQ(size, a.model.findProperty(String("Size")));

    // Editing the merged row writes into both objects.
    Property* width = target.findProperty(String("width"));
    width->setValue(String("3"));
    EXPECT_EQ(a.values[0], 3.0);
    // Index 2 because b added fill (0) and depth (1) before width; in a, width came first and has
    // index 0.
    EXPECT_EQ(b.values[2], 3.0);
}

}  // namespace
}  // namespace qvcore
