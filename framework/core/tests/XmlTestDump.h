/*
 * Turns a tree into a single string by recursion, so that two trees can be compared with one
 * check. An element gives its name, then its attributes in braces and its children in square
 * brackets, each part only when there is something in it; text, CDATA and comments give their
 * content in a form of their own.
 */
#pragma once
// A compact text form of a Dom for comparing trees in tests.

#include "framework/core/Dom.h"

#include <string>

namespace vorn::testing {

inline std::wstring dump(const DomNode& node) {
    std::wstring out;
    if (const DomElement* e = node.asElement()) {
        out += e->name().ToStdWstring();
        if (!e->attributes().empty()) {
            out += L'{';
            bool first = true;
            for (const auto& a : e->attributes()) {
                if (!first) out += L',';
                first = false;
                out += a.first.ToStdWstring() + L'=' + a.second.ToStdWstring();
            }
            out += L'}';
        }
    } else if (const DomText* t = node.asText()) {
        return L"\"" + t->text().ToStdWstring() + L"\"";
    } else if (const DomCDATA* c = node.asCDATA()) {
        return L"cdata(" + c->text().ToStdWstring() + L")";
    } else if (const DomComment* c = node.asComment()) {
        return L"comment(" + c->text().ToStdWstring() + L")";
    }
    // The document node matches none of the branches above, so it gives just its bracketed
    // children, and nothing at all when it has none.
    if (const DomComposite* composite = node.asComposite(); composite && composite->hasChildren()) {
        out += L'[';
        bool first = true;
        for (const DomNode* child = composite->firstChild(); child; child = child->nextSibling()) {
            if (!first) out += L' ';
            first = false;
            out += dump(*child);
        }
        out += L']';
    }
    return out;
}

inline std::wstring dump(const Dom& document) {
    return dump(document.documentNode());
}

}  // namespace vorn::testing
