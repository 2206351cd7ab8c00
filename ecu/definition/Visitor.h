#pragma once
// The acyclic visitor of the definition objects. A visitor that handles a
// class C also derives from VTarget<C>; each class's accept asks whether the
// visitor is a VTarget of its own class and otherwise passes to its base,
// so a visitor sees the most derived class it handles.

namespace vorn {

class Visitor {
public:
    virtual ~Visitor() = default;
};

template <class T>
class VTarget {
public:
    virtual ~VTarget() = default;
    virtual int visit(T& object) = 0;
};

}  // namespace vorn
