#pragma once
// The base of every object that belongs to a loaded definition: the owning
// definition and the index in its list, the name with old names and an
// optional name taken from an option, description, identifiers, free-form
// attributes, categories, units through the definition, and the detection of
// a changed calibration. Items without values give the value operations
// neutral answers; the value-holding classes override them.

#include "ecu/definition/AttributeMap.h"
#include "ecu/definition/LazyCache.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/OptionalBox.h"
#include "framework/core/String.h"
#include "framework/services/units/UnitId.h"

#include <cstdint>
#include <vector>

namespace vorncom {

class VynItem : public MetaObject {
public:
    using Attributes = AttributeMap;

    explicit VynItem(Vyn* definition = nullptr);
    VynItem(Vyn* definition, const vorn::String& name);
    VynItem(const VynItem& other);
    ~VynItem() override;

    // The short forms of the value operations stay visible beside the
    // overrides.
    using MetaObject::getRaw;
    using MetaObject::setRaw;

    // ---- MetaObject operations ----
    int accept(vorn::Visitor& visitor) override;
    VynItem* asVynItem() override { return this; }
    // 0 name, 1 description, 2 type display name, 4 stored name, 5 the
    // source-code name ("_v"); any other kind the empty text.
    vorn::String text(int kind, ICalibration* cal = nullptr) const override;
    int axisCount(ICalibration* cal = nullptr) const override { return 0; }
    int64_t siteCount(ICalibration* cal = nullptr) const override { return 0; }
    bool isWritable(ICalibration* cal = nullptr) const override { return false; }
    MetaObject* axis(int index, ICalibration* cal = nullptr) const override { return nullptr; }
    Var getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const override { return Var(); }
    Var readRaw(const SiteIndex& site, ICalibration* cal) const override { return Var(); }
    bool setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const override { return false; }
    Var stepRaw(const Var& raw, int n, const SiteIndex& site, ICalibration* cal) const override { return raw.step(n); }
    Var realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const override { return raw; }
    Var rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const override { return Var(); }
    void rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int mode,
                   ICalibration* cal) const override {
        out.clear();
    }
    Var textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const override {
        if (ok) *ok = false;
        return Var();
    }
    void rawLimits(Var* lower, Var* upper, const SiteIndex& site, ICalibration* cal) const override {}
    void realLimits(Var* lower, Var* upper, const SiteIndex& site, int mode, ICalibration* cal) const override {}
    int dependencyCount(ICalibration* cal = nullptr) const override { return 1; }
    // 0: the option that lends the item its name (null when there is none).
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;
    void setName(const vorn::String& name) override;
    DataType dataType(ICalibration* cal = nullptr) const override { return kTypeUndefined; }
    // The definition's display text of the unit, remade only when the unit
    // changes; without a definition the unit part of the unit.
    vorn::String units(ICalibration* cal = nullptr) const override;
    bool isInCategory(const MetaObject* category) const override;
    Vyn* vyn() const override { return m_vyn; }
    int categoryCount() const override { return static_cast<int>(m_categories.size()); }
    Category* category(int index) const override;
    int vynIndex() const override { return m_vynIndex; }
    int oldNameCount() const override { return static_cast<int>(m_aliases.size()); }
    const vorn::String& oldName(int index) const override;
    bool hasAttribute(const vorn::String& key) const override;
    const vorn::String& getAttribute(const vorn::String& key) const override;
    // The name an option lends the item, when there is one and the
    // definition shows such names; otherwise the stored name.
    vorn::String name(ICalibration* cal = nullptr) const override;
    // The definition's current calibration; null without a definition.
    ICalibration* calibration() const override;

    // ---- operations VynItem adds, in slot order ----
    virtual int objectId() const = 0;
    // Called after setAttribute.
    virtual void attributesChanged() {}
    virtual void setVyn(Vyn* definition) { m_vyn = definition; }
    // True for an empty list or one that holds -1 (the global profile) or -2.
    virtual bool isInProfiles(const std::vector<int>& profiles) const;
    // Drops what the item cached for a calibration; syncCalibration calls it
    // on every change of calibration, generation or definition revision.
    virtual void invalidateCache() const {}

    // ---- other operations ----
    const vorn::String& plainName() const { return m_name; }
    void setVynIndex(int index) { m_vynIndex = index; }

    const std::vector<vorn::String>& aliases() const { return m_aliases; }
    int aliasCount() const { return oldNameCount(); }
    const vorn::String& alias(int index) const { return oldName(index); }
    void setAliases(std::vector<vorn::String> aliases);
    void addAlias(const vorn::String& alias);

    const vorn::String& description() const { return m_description; }
    void setDescription(const vorn::String& text) { m_description = text; }

    int nameSourceIndex() const { return m_nameSource; }
    // The option whose value selects the name; null for none.
    MetaObject* nameSource() const;
    void setNameSource(int optionIndex);
    void replaceNameSource(int oldIndex, int newIndex);

    const Attributes& attributes() const { return m_attributes; }
    void setAttribute(const vorn::String& key, const vorn::String& value);
    // "_v" and "_equ".
    const vorn::String& codeName() const { return getAttribute(vorn::String(L"_v")); }
    const vorn::String& equateName() const { return getAttribute(vorn::String(L"_equ")); }
    // Where the ECU source defines the object: "_f" names a file of the
    // definition's "_srcfiles" list and a line (-1 when it does not read).
    bool sourceLocation(vorn::String& file, int& line) const;

    const std::vector<int32_t>& categories() const { return m_categories; }
    // Negative indices and duplicates are ignored.
    void addCategory(int index);
    void replaceCategory(int oldIndex, int newIndex);

    // The identifiers: few objects have any, and they are kept apart until
    // one is asked for to be changed (through the non-const forms).
    vorn::String& identifier() { return heldIdentifiers().identifier; }
    const vorn::String& identifier() const;
    vorn::String& longIdentifier() { return heldIdentifiers().longIdentifier; }
    const vorn::String& longIdentifier() const;
    vorn::String& displayIdentifier() { return heldIdentifiers().displayIdentifier; }
    const vorn::String& displayIdentifier() const;

    // Calls invalidateCache when the calibration (null: the definition's),
    // its generation or the definition's revision differ from those seen
    // last, and always when there is no calibration at all.
    void syncCalibration(ICalibration* cal) const;

private:
    vorn::String m_name;
    Vyn* m_vyn = nullptr;
    int32_t m_vynIndex = -1;
    std::vector<vorn::String> m_aliases;
    std::vector<int32_t> m_categories;
    vorn::String m_description;
    int32_t m_nameSource = -1;
    struct Identifiers {
        vorn::String identifier, longIdentifier, displayIdentifier;
    };
    Identifiers& heldIdentifiers() {
        if (!m_identifiers) m_identifiers.emplace();
        return *m_identifiers;
    }
    OptionalBox<Identifiers> m_identifiers;
    Attributes m_attributes;
    mutable ICalibration* m_cachedCalibration = nullptr;
    mutable int32_t m_cachedGeneration = 0;
    mutable int32_t m_cachedDefinitionStamp = 0;
    // The name an option lends, with the option value it was made for; the
    // unit's display text, with the unit it was made for.
    struct Cache {
        vorn::String dynamicName;
        Var dynamicNameValue;
        vorn::units::UnitID unitsKey;
        vorn::String unitsText;
    };
    LazyCache<Cache> m_cache;
};

}  // namespace vorncom
