/*
 * Ties a property to a smart colour or gradient that the caller owns, so that edits, resets,
 * inheritance and archive reads act on the caller's object through a raw pointer. Both classes run
 * the same steps: a new own value is compared before it is stored, and listeners hear of it if it
 * differs and the property is not inheriting. Archive traffic goes through one shared template,
 * which decides after a load whether the property inherits.
 */
#include "framework/core/SmartColourProperty.h"

#include "framework/core/PropertyEditorHost.h"

#include "framework/core/Archive.h"
#include "framework/core/Translator.h"

namespace vorn {

namespace {

// The archive step both properties share: the element "value" holds the
// value; a property read without it inherits.
template <class P, class V>
void serializeSmartValue(P& property, V& value, Archive& archive) {
    // Reading the value can notify observers, and one of them may delete the property. The guard
    // is then empty, and nothing below may touch the property.
    GuardedPtr<Property> alive(&property);
    bool present = true;
    if (!archive.isStructured()) {
        value.serialize(archive);
    } else {
        ArchiveElement element(archive, L"value");
        present = element.entered();
        if (present) value.serialize(archive);
    }
    if (!archive.isLoading() || !alive) return;
    if (!present) {
        property.setInherited(true);
        return;
    }
    // The qualified call skips the override in P, which also answers true for an own value at its
    // default and so could not tell that case from inheriting.
    if (property.P::Base::isDefault())  // it was inheriting
        property.setInherited(false);
    else
        property.notifyChanged();
}

}  // namespace

// ---- SmartColourProperty -------------------------------------------------------------

SmartColourProperty::SmartColourProperty(const String& name, const String& label, SmartColour* colour,
                                         const String& help)
    : Base(name, label, help), colour(colour) {}

void SmartColourProperty::setOwnValue(const SmartColour& value) {
    if (isExpired() || &value == colour) return;
    // Compared before the copy, after which the two would always match.
    const bool same = *colour == value && colour->value() == value.value();
    *colour = value;
    if (!same && !isInherited()) notifyChanged();
}

// An inheriting property counts as default whatever its own colour holds.
bool SmartColourProperty::isDefault() const { return isInherited() || colour->isDefault(); }

bool SmartColourProperty::resetToDefault() {
    colour->reset();
    // Sent even if the colour was at its default already. While inheriting, the own colour is not
    // the one in effect, so its reset stays silent.
    if (!isInherited()) notifyChanged();
    return true;
}

void SmartColourProperty::setMaster(Base* master) {
    auto* source = master ? const_cast<SmartColour*>(&master->ownValue()) : nullptr;
    // Checked ahead of Base::setMaster(), so a refused master leaves both the base and the colour
    // as they were.
    if (source && source->dependsOn(colour)) throw CircularReferenceError(tr("SmartColour: Circular reference detected."));
    Base::setMaster(master);
    if (!source) return;
    // The order matters: reset() goes back to whichever default source is set at that moment.
    colour->setDefaultSource(source);
    colour->reset();
}

void SmartColourProperty::setValue(const String&) {
    throw InternalException(String("SmartColourProperty::setValue not expected"));
}

void SmartColourProperty::setValueVariant(const Variant&) {
    throw InternalException(String("SmartColourProperty::setValueVariant not expected"));
}

wxWindow* SmartColourProperty::createEditor(Model* model, wxWindow* parent) {
    PropertyEditorRequest request;
    request.property = this;
    request.model = model;
    request.parent = parent;
    request.style = kPropertyEditorBorderNone;
    request.kind = PropertyEditorKind::ColourPicker;
    return createPropertyEditor(request);
}

void SmartColourProperty::serialize(Archive& archive) { serializeSmartValue(*this, *colour, archive); }

// ---- SmartGradientProperty -----------------------------------------------------------

SmartGradientProperty::SmartGradientProperty(const String& name, const String& label, SmartGradient* gradient,
                                             const String& help)
    : Base(name, label, help), gradient(gradient) {}

void SmartGradientProperty::setOwnValue(const SmartGradient& value) {
    if (isExpired() || &value == gradient) return;
    // With a source set, operator== compares source pointers alone, so the resolved gradients are
    // compared as well.
    const bool same = *gradient == value && gradient->gradient() == value.gradient();
    *gradient = value;
    if (!same && !isInherited()) notifyChanged();
}

bool SmartGradientProperty::isDefault() const { return isInherited() || gradient->isDefault(); }

bool SmartGradientProperty::resetToDefault() {
    gradient->reset();
    if (!isInherited()) notifyChanged();
    return true;
}

void SmartGradientProperty::setMaster(Base* master) {
    auto* source = master ? const_cast<SmartGradient*>(&master->ownValue()) : nullptr;
    if (source && source->dependsOn(gradient))
        throw CircularReferenceError(tr("SmartGradient: Circular reference detected."));
    Base::setMaster(master);
    // Without a master the gradient keeps its present source, default source and value.
    if (!source) return;
    gradient->setDefaultSource(source);
    gradient->reset();
}

void SmartGradientProperty::setValue(const String&) {
    throw InternalException(String("SmartGradientProperty::setValue not expected"));
}

void SmartGradientProperty::setValueVariant(const Variant&) {
    throw InternalException(String("SmartGradientProperty::setValueVariant not expected"));
}

wxWindow* SmartGradientProperty::createEditor(Model* model, wxWindow* parent) {
    PropertyEditorRequest request;
    request.property = this;
    request.model = model;
    request.parent = parent;
    request.style = kPropertyEditorBorderNone;
    // The kind selects the picker; the rest of the request matches the colour property's.
    request.kind = PropertyEditorKind::GradientPicker;
    return createPropertyEditor(request);
}

void SmartGradientProperty::serialize(Archive& archive) { serializeSmartValue(*this, *gradient, archive); }

}  // namespace vorn
