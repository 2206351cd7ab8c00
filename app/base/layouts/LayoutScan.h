#pragma once
// The two scans behind a layout file's summary. Both drive one handler, so
// they fill the summary alike:
// - the quick scan takes the markup a layout writer produces (elements,
//   quoted attributes, text, comments, CDATA sections, document type
//   declarations, an XML declaration at the start) and skips values, text,
//   comments and sections in bulk. Anything else, and every syntax error, it
//   leaves undecided without reporting it;
// - the careful scan runs the framework's XML tokenizer over the whole file
//   and so decides every file the same way the XML reader does, with the
//   line and column of an error.
// A file the quick scan reads is one the careful scan reads to the same
// summary; read() runs the careful scan only where the quick one declines.

#include "app/base/layouts/LayoutFileInfo.h"
#include "framework/core/XmlReader.h"

#include <memory>
#include <string_view>

namespace vorn::layouts {

// What a scan learns from the file's bytes.
struct LayoutSummary {
    String notes;
    uint64_t timestamp = 0;
    String writerVersion;
    LayoutContents contents;
    vorncom::EcuIdentity identity;
};

// The scans of one summary. The working memory lives here rather than in
// a scan, so that a scan abandoned part-way (a fault in a mapped view)
// leaves nothing behind when this object goes.
class LayoutScan {
public:
    explicit LayoutScan(LayoutSummary& summary);
    ~LayoutScan();
    LayoutScan(const LayoutScan&) = delete;
    LayoutScan& operator=(const LayoutScan&) = delete;

    // The file's bytes, a byte-order mark included. False: undecided (the
    // summary is then partly filled and not to be used).
    bool quick(std::string_view bytes);

    // The wide scan alone, which the quick one tries first where the
    // processor has it: false when undecided (or not to be had here).
    bool wide(std::string_view bytes);
    static bool hasWide();
    // Whether the wide scan's two ways of sorting bytes into classes (a
    // table where the processor has byte permutes, comparisons elsewhere)
    // agree on every byte value at every place of a block; true where there
    // is only one way.
    static bool wideClassesAgree();

    // Any file the XML reader reads; the result says where an error stands.
    XmlParseResult careful(std::string_view bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorn::layouts
