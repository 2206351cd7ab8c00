#pragma once
// Creates definition objects by their kind (VynObjectId), so that a
// definition reader can name the object it needs by its number.

#include <functional>

namespace vorncom {

class Vyn;
class VynItem;

using DefinitionObjectFactory = std::function<VynItem*(Vyn*)>;

// A new, empty object of the kind for the definition (the caller owns it);
// null for a kind without a registered class.
VynItem* createDefinitionObject(int kind, Vyn* definition);
// Whether a class is registered for the kind.
bool hasDefinitionObjectKind(int kind);
// Registers (or replaces) the class of a kind; kinds outside 0 to 23 are
// ignored.
void registerDefinitionObjectKind(int kind, DefinitionObjectFactory factory);

}  // namespace vorncom
