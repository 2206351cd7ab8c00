#pragma once
// The catalogue of physical quantities and their units: one quantity and its
// units (UnitQuantity), the list of quantities (UnitsModel), the conversion
// path finder for units defined relative to other units (UnitGraph), and the
// unit system that merges the user's units over the built-in table and an ECU
// definition's own units (UnitSystem).
//
// Models and unit systems belong to the thread that owns them (the GUI thread
// for the session's) and take no locks; the built-in catalogue is built once
// and only read afterwards.

#include "framework/core/ListModel.h"
#include "framework/core/Model.h"
#include "framework/core/UniqueVector.h"
#include "framework/services/units/UnitId.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class Archive;

namespace units {

struct UnitQuantityData {
    String id;
    String name;
    uint8_t flag = 0;      // kept with the record; nothing reads it
    uint8_t override = 0;  // a user quantity that replaces the built-in one of its id
    std::vector<Unit> units;
    AttributeMap attributes;
    String description;

    // The name, or the id when there is none.
    const String& displayName() const { return name.isEmpty() ? id : name; }
};

// One quantity as a flat list model with a row per unit.
class UnitQuantity : public Model {
public:
    UnitQuantity() = default;
    UnitQuantity(const String& id, const String& name);
    explicit UnitQuantity(const UnitQuantityData& data) : m_data(data) {}
    // Copies are deep and have signals of their own.
    UnitQuantity(const UnitQuantity& other) : Model(), m_data(other.m_data) {}
    UnitQuantity(UnitQuantity&& other) noexcept : Model(), m_data(std::move(other.m_data)) {}
    // Assignment moves the data only; the signals stay with the object.
    UnitQuantity& operator=(const UnitQuantity& other);
    UnitQuantity& operator=(UnitQuantity&& other) noexcept;
    ~UnitQuantity() override;

    const UnitQuantityData& data() const { return m_data; }
    UnitQuantityData& data() { return m_data; }
    const String& id() const { return m_data.id; }
    const String& name() const { return m_data.name; }
    const String& displayName() const { return m_data.displayName(); }
    const std::vector<Unit>& units() const { return m_data.units; }
    int unitCount() const { return static_cast<int>(m_data.units.size()); }
    void swapData(UnitQuantity& other) noexcept { std::swap(m_data, other.m_data); }

    // ---- model ----
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    String text(const ModelIndex& index, int role) const override;
    uint32_t flags(const ModelIndex& index) const override;
    bool isValid(const ModelIndex& index) const override;

    // ---- units ----
    // Appends a copy; a unit with an id takes this quantity's id as its quantity part.
    void addUnit(const Unit& unit);
    void insertUnitFirst(const Unit& unit);
    void removeUnit(int row);
    bool removeUnit(const UnitID& id);
    void clearUnits();

    // Each compares the id's unit part with the unit's field.
    const Unit* findUnitById(const UnitID& id) const;
    const Unit* findUnitBySymbolOrAlias(const UnitID& id) const;
    const Unit* findUnitByName(const UnitID& id) const;
    // By id, else by symbol or alias, else by name.
    const Unit* findUnit(const UnitID& id) const;

    // The first non-relative identity unit, a built-in one preferred.
    const Unit* rootUnit() const;
    // Fills out with the conversion from one unit of this quantity to
    // another; throws the unit graph's errors for relative units. False when
    // a relative conversion does not find either unit.
    bool convert(const Unit& from, const Unit& to, LinearTransform& out) const;
    // Computes the missing side of every unresolved unit; true when there
    // were unresolved units.
    bool resolveRelativeUnits();
    void copyResolvedFrom(const UnitQuantity& other);

private:
    void insertUnitAt(int row, const Unit& unit);

    UnitQuantityData m_data;
};

void swap(UnitQuantity& a, UnitQuantity& b) noexcept;

struct UnitQuantityFieldTraits : FieldTraits<UnitQuantityFieldTraits, UnitQuantity> {
    UnitQuantityFieldTraits();
    String getDisplayText(const UnitQuantity& quantity, int) const { return quantity.displayName(); }
};

// The list of quantities.
class UnitsModel : public RandomAccessModel<UnitQuantity, UniqueVector<UnitQuantity>, UnitQuantityFieldTraits> {
public:
    UnitsModel() = default;
    // Copies every quantity; the copy has signals of its own.
    UnitsModel(const UnitsModel& other);
    UnitsModel& operator=(const UnitsModel& other);
    ~UnitsModel() override;

    Variant data(const ModelIndex& index, int role) const override;

    int quantityCount() const { return count(); }
    UnitQuantity& quantity(int row) { return items[static_cast<std::size_t>(row)]; }
    const UnitQuantity& quantity(int row) const { return items[static_cast<std::size_t>(row)]; }

    // Appends (no duplicate check) and announces the row.
    UnitQuantity& addQuantity(const String& id, const String& name);
    UnitQuantity& addQuantity(const UnitQuantity& quantity);
    void append(const UnitQuantity& quantity) { insert(count(), quantity); }
    // Fills the list with copies of the quantities, raising no signal.
    void assign(const UnitsModel& quantities);

    int findQuantityIndex(const String& id) const;
    UnitQuantity* findQuantity(const String& id);
    const UnitQuantity* findQuantity(const String& id) const;

    // Ids and names, never symbols or aliases.
    const Unit* findUnit(const UnitID& id) const;
    // Symbols and aliases first, then ids, then names. Text that finds
    // nothing and spells a resistance symbol with the Greek capital omega is
    // looked up again with the ohm sign.
    const Unit* findUnitByText(const UnitID& id) const;
    // findUnitByText; a hit replaces the id's quantity and unit parts.
    const Unit* resolveUnitId(UnitID& id) const;
    UnitID canonicalUnitId(const UnitID& id) const;
    String unitSymbol(const UnitID& id) const;
    void quantitiesForUnit(const UnitID& id, std::vector<String>& out) const;

    // False unless both units belong to one known quantity.
    bool convert(const UnitID& from, const UnitID& to, LinearTransform& out) const;
    // Never throws.
    bool canConvert(const UnitID& from, const UnitID& to) const;

    void removeQuantitiesWithoutRoot();

    // The quantities inside the element the caller entered. Loading appends
    // what it read only when the whole pass succeeded.
    void archive(Archive& archive);
    void toXml(String& out);
    // Throws DomXmlException for text that is no XML.
    void fromXml(const String& xml);
};

// Finds the conversion path between two units of one quantity, where units
// may be defined relative to other units. Built per conversion.
class UnitGraph {
public:
    // Throws when the quantity has no root unit or a relative unit's base is missing.
    explicit UnitGraph(const UnitQuantity& quantity);

    // False when either unit is not in the graph; throws when the walk does
    // not reach the target.
    bool pathConversion(const Unit& from, const Unit& to, LinearTransform& out);

private:
    static constexpr uint32_t kUnreached = 0xFFFFFFFFu;
    static constexpr int kNone = -1;

    struct Node {
        int parent = kNone;
        int firstChild = kNone;
        int nextSibling = kNone;
        const Unit* unit = nullptr;
        uint32_t distance = kUnreached;
    };

    int nodeOf(const Unit& unit) const;
    void spread(int target, int stop);

    std::vector<Node> m_nodes;
    int m_root = kNone;
};

class UnitSystem {
public:
    UnitSystem();
    UnitSystem(const UnitSystem& other) = default;
    UnitSystem(UnitSystem&& other) = default;
    ~UnitSystem();

    // Lookups and conversions go to current.
    const UnitsModel& current() const { return m_current; }
    UnitsModel& current() { return m_current; }
    const UnitsModel& defaults() const { return m_defaults; }
    const UnitsModel& user() const { return m_user; }
    const UnitQuantity* findDefaultQuantity(const String& id) const { return m_defaults.findQuantity(id); }

    // Throws when defaults already hold a quantity of that id.
    UnitQuantity& addDefaultQuantity(const UnitQuantity& quantity);
    // Merges the user's quantities over the defaults into current; throws
    // (changing nothing) when a relative unit's base is missing.
    void setUserUnits(const UnitsModel& user);
    void setUserQuantities(const UnitsModel& user) { setUserUnits(user); }
    // Replaces the defaults and merges the stored user units again.
    void setDefaults(const UnitsModel& defaults);
    void loadUserUnits(Archive& archive);
    void saveUserUnits(Archive& archive);

private:
    UnitsModel m_current;
    UnitsModel m_defaults;
    UnitsModel m_user;

public:
    // Raised after user units were applied; copies share it. Declared last,
    // so it is released before the lists.
    ModelSignal<> changed;
};

// The built-in catalogue, built on first use.
const UnitsModel& builtinUnits();
inline const UnitsModel& builtInUnits() { return builtinUnits(); }
// Clears the model and fills it with the built-in table.
void buildBuiltinUnitTable(UnitsModel& model);

}  // namespace units
}  // namespace vorn
