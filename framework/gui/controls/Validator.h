#pragma once
// The judge of a text edit's text: each keystroke is invalid, intermediate
// (may become valid with more typing) or acceptable; a commit may repair it.
// Shared between an edit and its owner through RCPtr.
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

namespace vorn::gui::wx {

class Validator : public RCObject {
public:
    enum State : int { Invalid = 0, Intermediate = 1, Acceptable = 2 };
    // The text and insertion position may be adjusted.
    virtual int validate(String& text, int& position) = 0;
    // Repairs a text on commit; may do nothing.
    virtual void fixup(String& text) { (void)text; }
};

using ValidatorPtr = RCPtr<Validator>;

}  // namespace vorn::gui::wx
