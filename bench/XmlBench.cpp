// The XML reader against expat and pugixml on the same generated document of
// 50 MB. OurReader decodes the bytes and builds the whole Dom; ExpatTree has
// expat build the same tree (elements with their attributes, text and CDATA
// nodes, whitespace-only text dropped as our reader drops it) out of
// std::strings; Pugixml is pugixml's own DOM. OurCallbacks is our reading
// (encoding, decoding, tokenizing) with handlers that, like ExpatCallbacks',
// only copy element names, attribute values and text into strings, the least
// a caller does. The table at the end gives each over its peer.
//   build/bench/xml_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "framework/core/Dom.h"
#include "framework/core/XmlReader.h"
#include "bench/BenchRatios.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <pugixml.hpp>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Built on the first call and then shared, so all parsers read the same bytes. The size is tested
// before each map is added, so the text ends a little over 50,000,000 bytes. It mixes attributes,
// entities, a two-byte character, CDATA and indentation, so that decoding and whitespace handling
// are exercised too.
const std::string& document() {
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<calibration version=\"3\">\n";
        for (int i = 0; s.size() < 50 * 1000 * 1000; ++i) {
            const std::string n = std::to_string(i);
            // The literal is split before the C because a hex escape takes every hex digit that
            // follows; joined up, \xB0C would be read as one escape.
            s += "  <map name=\"MAP_" + n + "\" address=\"0x" + n + "\" unit=\"km/h &amp; \xC2\xB0" "C\">\n";
            s += "    <description>Ignition timing map " + n + " &lt;base&gt; for cylinder bank A</description>\n";
            s += "    <axis id=\"x\" count=\"16\">0 500 1000 1500 2000 2500 3000 3500</axis>\n";
            s += "    <axis id=\"y\" count=\"8\">10 20 30 40 50 60 70 80</axis>\n";
            s += "    <values><![CDATA[1.5 2.5 3.5 4.5]]></values>\n";
            s += "  </map>\n";
        }
        s += "</calibration>\n";
        return s;
    }();
    return text;
}

// The stream is made once: filling it is no part of reading.
void rewind(std::istringstream& in) {
    // Reading to the end leaves the stream's state bits set, and seekg does nothing on a failed
    // stream, so they are cleared first.
    in.clear();
    in.seekg(0);
}

// Counts the node itself and all below it, the document node included, as ExpatNode::count
// includes its root. It recurses by level and loops over siblings, so the stack grows with depth
// only.
std::size_t countNodes(const vorn::DomNode& node) {
    std::size_t n = 1;
    if (const vorn::DomComposite* c = node.asComposite())
        for (const vorn::DomNode* child = c->firstChild(); child; child = child->nextSibling()) n += countNodes(*child);
    return n;
}

void OurReader(benchmark::State& state) {
    const std::string& text = document();
    std::istringstream in(text);
    for (auto _ : state) {
        rewind(in);
        // A new Dom each iteration; it is released at the end of the body, so freeing the tree is
        // timed as well, as it is for ExpatTree and Pugixml.
        vorn::RCPtr<vorn::Dom> dom(new vorn::Dom);
        vorn::XmlFormat format;
        const vorn::XmlParseResult result = format.read(*dom, in);
        if (!result.ok) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(dom.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(OurReader)->Unit(benchmark::kMillisecond);

// The same tree copied, then freed: what allocating and freeing its nodes
// costs on their own, the floor under reading into it.
void OurDomCopy(benchmark::State& state) {
    const std::string& text = document();
    std::istringstream in(text);
    vorn::RCPtr<vorn::Dom> dom(new vorn::Dom);
    // Reads the tree once, outside the loop, as the source of all copies.
    vorn::XmlFormat().read(*dom, in);
    // The same count as ExpatTree's shows that both build the same tree.
    state.counters["nodes"] = double(countNodes(dom->documentNode()));
    for (auto _ : state) {
        // Owned by the loop body, so each copy is freed before the next is made and both halves
        // are timed.
        std::unique_ptr<vorn::DomNode> copy(dom->documentNode().clone());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(OurDomCopy)->Unit(benchmark::kMillisecond);

// Receives each piece as a range of wide characters, begin to end, and overwrites one string with
// it. The string keeps its capacity, so after the first few pieces the cost is the copying and not
// allocation.
struct OurSink : vorn::XmlHandlerBase<wchar_t> {
    static constexpr bool readsTextFlags = false;
    std::wstring last;
    std::size_t elements = 0;
    void startElement(const wchar_t* begin, const wchar_t* end) {
        last.assign(begin, end);
        ++elements;
    }
    void attributeValue(const wchar_t* begin, const wchar_t* end) { last.assign(begin, end); }
    void text(const wchar_t* begin, const wchar_t* end) { last.assign(begin, end); }
    void cdata(const wchar_t* begin, const wchar_t* end) { last.assign(begin, end); }
};

void OurCallbacks(benchmark::State& state) {
    const std::string& text = document();
    std::istringstream in(text);
    for (auto _ : state) {
        rewind(in);
        // A fresh sink each time starts the element count at 0, in line with ExpatCallbacks.
        OurSink sink;
        vorn::XmlFormat format;
        if (!format.scan(in, sink).ok) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(sink.elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(OurCallbacks)->Unit(benchmark::kMillisecond);

// The counterpart of OurSink in narrow characters, since expat hands out UTF-8 here and isn't made
// to widen it.
struct ExpatSink {
    std::string last;
    std::size_t elements = 0;
};

void ExpatCallbacks(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        ExpatSink sink;
        // An expat parser is finished once it has had its last buffer, so each iteration creates
        // and frees one.
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &sink);
        // The lambdas capture nothing, as they must to become C function pointers; the sink
        // reaches them as the user data set above.
        XML_SetElementHandler(
            parser,
            [](void* data, const XML_Char* name, const XML_Char** attributes) {
                auto* s = static_cast<ExpatSink*>(data);
                s->last = name;
                // Expat passes names and values by turns in one array ended by null, so a[1] is
                // the value and the step is 2.
                for (const XML_Char** a = attributes; *a; a += 2) s->last = a[1];
                ++s->elements;
            },
            [](void*, const XML_Char*) {});
        // The characters aren't null-terminated, so the length decides. CDATA content arrives here
        // too, as no separate handler is set for it.
        XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* chars, int length) {
            static_cast<ExpatSink*>(data)->last.assign(chars, static_cast<std::size_t>(length));
        });
        // Expat takes the length as an int, which 50 MB fits well within. The final 1 marks this
        // as the last buffer, so an unfinished document is an error.
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(sink.elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ExpatCallbacks)->Unit(benchmark::kMillisecond);

// The tree a caller of expat builds: linked nodes as the Dom has them, each
// owning its strings.
struct ExpatNode {
    enum Kind { Root, Element, Text, CData } kind = Root;
    std::string name;  // an element's
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // a text's or CDATA's
    // Ownership runs from firstChild along the next links; parent and lastChild only point.
    // lastChild makes appending constant-time, however many siblings there are.
    ExpatNode* parent = nullptr;
    std::unique_ptr<ExpatNode> firstChild;
    ExpatNode* lastChild = nullptr;
    std::unique_ptr<ExpatNode> next;

    // Takes ownership and returns a borrowed pointer to the node, which is why the address is
    // fetched before the move. The first child goes to firstChild, later ones to the next link of
    // the last.
    ExpatNode* append(std::unique_ptr<ExpatNode> node) {
        node->parent = this;
        ExpatNode* added = node.get();
        if (lastChild)
            lastChild->next = std::move(node);
        else
            firstChild = std::move(node);
        lastChild = added;
        return added;
    }
    // Without recursion, as the Dom deletes, so that depth costs no stack.
    ~ExpatNode() {
        // Siblings hang on one another through next, so default destruction would recurse once per
        // sibling and not just once per level. Here each node gives up its next and firstChild to
        // the list before it is destroyed, so its own destructor finds nothing left to follow.
        std::vector<std::unique_ptr<ExpatNode>> pending;
        if (firstChild) pending.push_back(std::move(firstChild));
        while (!pending.empty()) {
            std::unique_ptr<ExpatNode> node = std::move(pending.back());
            pending.pop_back();
            if (node->next) pending.push_back(std::move(node->next));
            if (node->firstChild) pending.push_back(std::move(node->firstChild));
        }
    }
    std::size_t count() const {
        std::size_t n = 1;
        for (const ExpatNode* c = firstChild.get(); c; c = c->next.get()) n += c->count();
        return n;
    }
};

// Builds the tree from expat's events, with current as the element now open. current starts as the
// address of the builder's own root, so a builder must stay where it was made: a copy or move
// would leave it pointing into the old one.
struct ExpatBuilder {
    ExpatNode root;
    ExpatNode* current = &root;
    bool inCData = false;
    // A text run comes in pieces; it becomes a node when it ends, unless it
    // is whitespace only.
    std::string pending;

    // Must run before the position in the tree changes, so that the text lands under the right
    // parent and in the right order; start, end and startCData all call it first. The line break
    // and indentation between two tags are dropped, while text with any other character keeps its
    // surrounding whitespace.
    void endText() {
        if (pending.empty()) return;
        if (pending.find_first_not_of(" \t\r\n") != std::string::npos) {
            auto node = std::make_unique<ExpatNode>();
            node->kind = ExpatNode::Text;
            node->text = pending;
            current->append(std::move(node));
        }
        pending.clear();
    }

    static void start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* b = static_cast<ExpatBuilder*>(data);
        b->endText();
        auto node = std::make_unique<ExpatNode>();
        node->kind = ExpatNode::Element;
        node->name = name;
        // Counts array entries, two per attribute: a map element with name, address and unit gives
        // n = 6, and room for 3 pairs is reserved.
        std::size_t n = 0;
        while (attributes[n]) n += 2;
        node->attributes.reserve(n / 2);
        for (const XML_Char** a = attributes; *a; a += 2) node->attributes.emplace_back(a[0], a[1]);
        // The new element becomes the open one, so what follows is appended below it until its end
        // tag.
        b->current = b->current->append(std::move(node));
    }
    static void end(void* data, const XML_Char*) {
        auto* b = static_cast<ExpatBuilder*>(data);
        // The text before an end tag belongs to the element being closed, so it is flushed before
        // current moves up.
        b->endText();
        // Expat reports an unmatched end tag as an error and not through this handler, so current
        // is an element here and its parent isn't null.
        b->current = b->current->parent;
    }
    // One run can come in several calls, for instance around the entities in a description;
    // pending joins them into one text node. Inside CDATA the pieces go straight to the node that
    // startCData appended, whitespace included.
    static void characters(void* data, const XML_Char* chars, int length) {
        auto* b = static_cast<ExpatBuilder*>(data);
        if (b->inCData)
            b->current->lastChild->text.append(chars, static_cast<std::size_t>(length));
        else
            b->pending.append(chars, static_cast<std::size_t>(length));
    }
    static void startCData(void* data) {
        auto* b = static_cast<ExpatBuilder*>(data);
        b->endText();
        b->inCData = true;
        // current stays on the enclosing element, and characters finds the new node as its last
        // child. The node is made here, so even an empty section leaves one.
        b->current->append(std::make_unique<ExpatNode>())->kind = ExpatNode::CData;
    }
    static void endCData(void* data) { static_cast<ExpatBuilder*>(data)->inCData = false; }
};

// False when expat fails.
bool expatTree(const std::string& text, ExpatBuilder& builder) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, &ExpatBuilder::start, &ExpatBuilder::end);
    XML_SetCharacterDataHandler(parser, &ExpatBuilder::characters);
    // With these handlers set, CDATA can be told apart from ordinary text and becomes a node of
    // its own kind.
    XML_SetCdataSectionHandler(parser, &ExpatBuilder::startCData, &ExpatBuilder::endCData);
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

void ExpatTree(benchmark::State& state) {
    const std::string& text = document();
    {
        // A separate pass for the node count, outside the timed loop; the block frees this tree
        // before the timing starts.
        ExpatBuilder builder;
        expatTree(text, builder);
        state.counters["nodes"] = double(builder.root.count());
    }
    for (auto _ : state) {
        // The builder goes out of scope at the end of each iteration, so freeing the whole tree is
        // timed here as well.
        ExpatBuilder builder;
        if (!expatTree(text, builder)) state.SkipWithError("expat failed");
        benchmark::DoNotOptimize(builder.root.firstChild.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ExpatTree)->Unit(benchmark::kMillisecond);

void Pugixml(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer parses a copy of its own, so the shared document stays intact for the other
        // benchmarks, and the copying is part of the time.
        if (!doc.load_buffer(text.data(), text.size())) state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(Pugixml)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"XML reader building the Dom / expat building it", "OurReader", "ExpatTree", 2},
                                 {"XML reader building the Dom / pugixml DOM", "OurReader", "Pugixml", 0},
                                 {"XML reader, callbacks only / expat callbacks", "OurCallbacks", "ExpatCallbacks", 1.5},
                                 {"Copy and free the Dom / expat building it", "OurDomCopy", "ExpatTree", 0}});
}
