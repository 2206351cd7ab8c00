#pragma once
// Moving live layout objects by dropping one layout-model node onto another:
// a dock component into a page, a group panel, a wizard page or another dock
// component, or a tab page into another tab container. Each target kind
// accepts only some dragged kinds; a drop that is refused leaves the layout
// as it was.
//
// GUI thread only.

namespace vorn {

class LayoutModelNode;

// Whether target accepts dragged at all (the kinds, and for a tab page that
// it is in a container).
bool canDropNode(const LayoutModelNode& dragged, const LayoutModelNode& target);
// Places dragged's object into target's at index among target's children;
// false when it was refused.
bool dropNode(const LayoutModelNode& dragged, const LayoutModelNode& target, int index);

}  // namespace vorn
