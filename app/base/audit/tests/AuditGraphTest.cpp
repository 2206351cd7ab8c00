// The audit graph's archive (whole, selected only, identity table for
// pastes), node removal and the placement rules, over test node kinds: a
// plain node naming an ECU object, a sub-module holding a graph and a jump
// leading into one.

#include "app/base/audit/AuditGraph.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

// Object names that the definition no longer has.
std::set<std::string>& missingObjects() {
    // The set is shared by the whole file and is read on each load of an object node. A test fills
    // it just before its read and clears it right after, so that later tests find their objects
    // again.
    static std::set<std::string> names;
    return names;
}

// The input is added first and the output last. join() depends on this order, because it takes the
// source's last junction and the target's first.
class ObjectNode : public AuditNode {
public:
    ObjectNode() {
        addJunction(AuditJunction::Input, String("in"));
        addJunction(AuditJunction::Output, String("out"));
    }
    // Delegating to the default constructor gives the named node its junctions too. The fixed size
    // of 60 by 30 enters the placement figures: a node at (100, 40) has its right edge at 160 and
    // its lower edge at 70.
    explicit ObjectNode(const char* name, int x0 = 0, int y0 = 0) : ObjectNode() {
        object = String(name);
        x = x0;
        y = y0;
        w = 60;
        h = 30;
    }
    String object;
    // The memory the node shows; none by default.
    std::vector<vorncom::EcuDataRef> memory;
    // Appends and leaves the entries already in the list alone, since the collecting graph passes
    // one list from node to node.
    void addDataRanges(std::vector<vorncom::EcuDataRef>& ranges) override {
        ranges.insert(ranges.end(), memory.begin(), memory.end());
    }

protected:
    void serializeContent(Archive& archive) override {
        archiveStringAttribute(archive, L"object", object);
        // The name has to be read before it can be looked up. The check is limited to loading, so
        // a graph whose object is listed here can still be written. The graph's reader answers
        // this exception by leaving out the node and reading on.
        if (archive.isLoading() && missingObjects().count(object.utf8_string())) throw AuditNodeObjectNotFound(object);
    }
};

// With a single input, the first and the last junction are the same one. A sub-module can
// therefore be the target of join() but not its source.
class SubmoduleNode : public AuditNode {
public:
    SubmoduleNode() { addJunction(AuditJunction::Input, String("in")); }
    AuditGraph graph;
    // Counts the calls of afterRead(), which shows whether a nested read starts a pass of its own.
    int afterReads = 0;
    AuditGraph* subGraph() override { return &graph; }
    // Hands the pass down to the inner graph; without this call the nodes of that graph would not
    // be reached through this node.
    void afterRead(Archive& archive) override {
        ++afterReads;
        graph.afterRead(archive);
    }

protected:
    void serializeContent(Archive& archive) override {
        // The element keeps the inner graph's content apart from the node's own. If it is absent
        // on loading, the graph is not read and stays as constructed.
        ArchiveElement element(archive, L"graph");
        if (element) graph.serialize(archive);
    }
};

// The jump refers to a graph it doesn't own. It archives a pointer and not the graph's content, so
// reading depends on the archive being able to resolve that identity.
class JumpNode : public AuditNode {
public:
    AuditGraph* target = nullptr;

protected:
    void serializeContent(Archive& archive) override { serializePointer(archive, target, L"target", false); }
};

// The initializer runs before the tests start, and the constant exists just to make it run. The
// strings are the class names found in the XML, and the factories use the default constructors
// because the archive fills in the rest.
const bool registered = [] {
    auditNodeRegistry().registerClass(typeid(ObjectNode), String("ObjectNode"), [] { return new ObjectNode; });
    auditNodeRegistry().registerClass(typeid(SubmoduleNode), String("SubmoduleNode"), [] { return new SubmoduleNode; });
    auditNodeRegistry().registerClass(typeid(JumpNode), String("JumpNode"), [] { return new JumpNode; });
    return true;
}();

// Ownership moves to the graph, while the caller keeps a reference of the node's own type. That
// reference ends with the node, so it must not be used after removeNode() or clear().
template <class Node>
Node& add(AuditGraph& graph, std::unique_ptr<Node> node) {
    return static_cast<Node&>(graph.addNode(std::move(node)));
}

// Joins the last junction of a to the first junction of b, which for object nodes means output to
// input.
AuditEdge& join(AuditGraph& graph, AuditNode& a, AuditNode& b) {
    return graph.addEdge(std::make_unique<AuditEdge>(a.junctions().back().get(), b.junctions().front().get()));
}

// The inner scope closes the root element and ends the tracking before the text is taken. Tracking
// is declared first and so outlives the element it serves.
String writeGraph(AuditGraph& graph) {
    ArchiveXml writer(Archive::Save);
    {
        ArchiveTracking tracking(writer);
        ArchiveElement root(writer, L"audit_graph");
        graph.serialize(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// The mirror of writeGraph(): serialize() is the same call, and the archive's mode decides the
// direction. The text must be loaded before the root element can be opened. Exceptions pass
// through to the caller.
void readGraph(AuditGraph& graph, const String& text) {
    ArchiveXml reader(Archive::Load);
    reader.fromString(text);
    ArchiveTracking tracking(reader);
    ArchiveElement root(reader, L"audit_graph");
    graph.serialize(reader);
}

// Other node kinds are skipped, so a position in this list is not a node index once the graph
// holds sub-modules or jumps.
std::vector<std::string> objectNames(const AuditGraph& graph) {
    std::vector<std::string> names;
    for (const auto& node : graph.nodes())
        if (auto* object = dynamic_cast<const ObjectNode*>(node.get())) names.push_back(object->object.utf8_string());
    return names;
}

TEST(AuditGraph, PlacementSnapsToTheGridAndToUnselectedNodes) {
    AuditGraph graph;
    // The grid step is 5 here: 12 goes up to 15, while 10 is already on the grid and stays.
    EXPECT_EQ(graph.roundUpToGrid(12, 10), std::make_pair(15, 10));
    // Rounding up also holds below zero: -3 becomes 0, not -5.
    EXPECT_EQ(graph.roundUpToGrid(-3, 0), std::make_pair(0, 0));
    graph.snapToNodesOn = false;
    // snapPoint() goes down to the grid and not to the nearest line: 14 becomes 10 although 15 is
    // closer. Node alignment is off, so the grid alone decides.
    EXPECT_EQ(graph.snapPoint(12, 14), std::make_pair(10, 10));

    ObjectNode& node = add(graph, std::make_unique<ObjectNode>("n", 100, 40));
    // The two coordinates are treated separately. x is 3 from the left edge at 100 and snaps,
    // while y = 200 is far from both 40 and 70 and stays.
    EXPECT_EQ(graph.alignPoint(103, 200), std::make_pair(100, 200));
    // The far edges attract as well: 158 goes to the right edge at 160, and 72 to the lower edge
    // at 70.
    EXPECT_EQ(graph.alignPoint(158, 72), std::make_pair(160, 70));
    EXPECT_EQ(graph.alignPoint(105, 35), std::make_pair(105, 35)) << "at the distance itself nothing snaps";
    // Selected nodes are the ones being dragged. If they attracted, a node would stick to its own
    // old edges.
    node.selected = true;
    EXPECT_EQ(graph.alignPoint(103, 42), std::make_pair(103, 42)) << "a node being moved attracts nothing";

    // At 150 % the step and the distance are 5 * 1.5 = 7.5, cut to the whole number 7.
    AuditGraph large(150);
    EXPECT_EQ(large.gridSize, 7);
    EXPECT_EQ(large.snapDistance, 7);
}

TEST(AuditGraph, ASelectionCarriesOnlyTheEdgesBetweenSelectedNodes) {
    AuditGraph graph;
    ObjectNode& a = add(graph, std::make_unique<ObjectNode>("A"));
    ObjectNode& b = add(graph, std::make_unique<ObjectNode>("B"));
    ObjectNode& c = add(graph, std::make_unique<ObjectNode>("C"));
    join(graph, a, b);
    // This edge has one end outside the selection. Were it written, it would name a junction of C
    // that the text doesn't contain.
    join(graph, b, c);
    a.selected = b.selected = true;

    ArchiveXml writer(Archive::Save);
    {
        ArchiveTracking tracking(writer);
        ArchiveElement root(writer, L"audit_graph");
        // writeNodesAndEdges() leaves the root element to its caller, unlike a bare writeGraph()
        // call. The flag limits the output to the selection.
        graph.writeNodesAndEdges(writer, true);
    }
    String text;
    writer.toString(text, false);

    AuditGraph pasted;
    ArchiveXml reader(Archive::Load);
    reader.fromString(text);
    ArchiveTracking tracking(reader);
    ArchiveElement root(reader, L"audit_graph");
    pasted.readNodesAndEdges(reader, true);
    EXPECT_EQ(objectNames(pasted), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(pasted.edges().size(), 1u);
    // Comparing addresses shows that the edge is bound to the new copies and not to the nodes it
    // was copied from.
    EXPECT_EQ(&pasted.edges()[0]->from->node(), pasted.nodes()[0].get());
    EXPECT_EQ(&pasted.edges()[0]->to->node(), pasted.nodes()[1].get());
    for (const auto& node : pasted.nodes()) EXPECT_TRUE(node->selected) << "pasted nodes come selected";
}

// The outer chain is Gone to Kept to module, with a second chain inside the module, so one read
// covers a dropped node, a dropped edge, a kept edge and a nested graph.
TEST(AuditGraph, RoundTripSkipsMissingObjectsAndDropsTheirEdges) {
    AuditGraph graph;
    ObjectNode& gone = add(graph, std::make_unique<ObjectNode>("Gone", 10, 10));
    ObjectNode& kept = add(graph, std::make_unique<ObjectNode>("Kept", 100, 10));
    SubmoduleNode& module = add(graph, std::make_unique<SubmoduleNode>());
    ObjectNode& inner1 = add(module.graph, std::make_unique<ObjectNode>("Inner1"));
    ObjectNode& inner2 = add(module.graph, std::make_unique<ObjectNode>("Inner2"));
    join(module.graph, inner1, inner2);
    join(graph, gone, kept);
    join(graph, kept, module);
    const Uuid moduleId = module.graph.id();

    const String text = writeGraph(graph);
    // The object goes missing after the text is written and comes back before the first
    // expectation, so an assertion that ends the test early can't leave the name behind.
    missingObjects() = {"Gone"};
    AuditGraph read;
    readGraph(read, text);
    missingObjects().clear();

    EXPECT_EQ(read.id(), graph.id());
    EXPECT_EQ(objectNames(read), (std::vector<std::string>{"Kept"})) << "the first node's object is gone";
    ASSERT_EQ(read.nodes().size(), 2u);
    // 100 is Kept's own position. A reader that lost its place after skipping Gone could have
    // given it the 10 of the skipped node.
    EXPECT_EQ(read.nodes()[0]->x, 100);
    ASSERT_EQ(read.edges().size(), 1u) << "the edge from the missing node is dropped";
    // The module was the third node when written and is the second now, because Gone left no empty
    // slot.
    auto* readModule = dynamic_cast<SubmoduleNode*>(read.nodes()[1].get());
    ASSERT_NE(readModule, nullptr);
    EXPECT_EQ(&read.edges()[0]->to->node(), readModule);
    EXPECT_EQ(readModule->graph.id(), moduleId);
    EXPECT_EQ(objectNames(readModule->graph), (std::vector<std::string>{"Inner1", "Inner2"}));
    EXPECT_EQ(readModule->graph.edges().size(), 1u);
    EXPECT_EQ(readModule->afterReads, 1) << "only the outermost read runs the after-read pass";
    // The search goes down into sub-modules, and an identity that occurs nowhere in the tree gives
    // null.
    EXPECT_EQ(read.findGraph(moduleId), &readModule->graph);
    EXPECT_EQ(read.findGraph(Uuid(Uuid::Create)), nullptr);
}

TEST(AuditGraph, APastedJumpLeadsIntoTheExistingGraphOfItsStoredIdentity) {
    AuditGraph graph;
    SubmoduleNode& module = add(graph, std::make_unique<SubmoduleNode>());
    JumpNode& jump = add(graph, std::make_unique<JumpNode>());
    jump.target = &module.graph;
    // The jump alone is selected. The graph it leads into is not part of the selection, so its
    // identity has to come from the table.
    jump.selected = true;

    // The clipboard document: the identity table, then the selection.
    ArchiveXml writer(Archive::Save);
    {
        ArchiveTracking tracking(writer);
        ArchiveElement root(writer, L"audit_graph");
        // Null excludes no graph. The table comes before the nodes so that a reader knows the
        // identities by the time it meets the jump's pointer.
        graph.archiveGraphIds(writer, nullptr);
        graph.writeNodesAndEdges(writer, true);
    }
    String text;
    writer.toString(text, false);
    EXPECT_NE(text.utf8_string().find("<gp "), std::string::npos) << text.utf8_string();

    // Reads the two parts in the order they were written; the flag matches the one used for
    // writing.
    auto paste = [&text](AuditGraph& into) {
        ArchiveXml reader(Archive::Load);
        reader.fromString(text);
        ArchiveTracking tracking(reader);
        ArchiveElement root(reader, L"audit_graph");
        into.archiveGraphIds(reader, nullptr);
        into.readNodesAndEdges(reader, true);
    };
    paste(graph);
    ASSERT_EQ(graph.nodes().size(), 3u);
    auto* pasted = dynamic_cast<JumpNode*>(graph.nodes()[2].get());
    ASSERT_NE(pasted, nullptr);
    // The copy leads to the very same inner graph as the original jump. Pasting a jump doesn't
    // duplicate its target.
    EXPECT_EQ(pasted->target, &module.graph);

    // This graph has no sub-module, so the stored identity matches nothing. The jump is still
    // pasted, with a null target.
    AuditGraph elsewhere;
    paste(elsewhere);
    ASSERT_EQ(elsewhere.nodes().size(), 1u);
    EXPECT_EQ(dynamic_cast<JumpNode*>(elsewhere.nodes()[0].get())->target, nullptr) << "an unknown identity is ignored";

    // An excluded graph writes nothing of itself or below.
    ArchiveXml none(Archive::Save);
    {
        ArchiveTracking tracking(none);
        ArchiveElement root(none, L"audit_graph");
        graph.archiveGraphIds(none, &graph);
    }
    String empty;
    none.toString(empty, false);
    EXPECT_EQ(empty.utf8_string().find("<gp"), std::string::npos);
}

TEST(AuditGraph, TheRangeListHoldsTheShownNodesMemoryInNodeOrderOnly) {
    AuditGraph graph;
    ObjectNode& a = add(graph, std::make_unique<ObjectNode>("A"));
    a.memory = {{0x8000, 2, 0}, {0x8010, 4, 1}};
    add(graph, std::make_unique<ObjectNode>("NoMemory"));
    SubmoduleNode& module = add(graph, std::make_unique<SubmoduleNode>());
    // The inner node's range must stay out of the parent's list and turn up when the inner graph
    // is collected itself.
    add(module.graph, std::make_unique<ObjectNode>("Inner")).memory = {{0x9000, 2, 0}};
    ObjectNode& b = add(graph, std::make_unique<ObjectNode>("B"));
    b.memory = {{0x1100, 384, 0}};
    graph.collectDataRanges();
    // The entries follow the order of the nodes, not their values: 0x1100 comes last because B was
    // added last. NoMemory adds nothing.
    const std::vector<vorncom::EcuDataRef> expected{{0x8000, 2, 0}, {0x8010, 4, 1}, {0x1100, 384, 0}};
    EXPECT_EQ(graph.dataRanges(), expected) << "a sub-module's own graph is not shown with its parent";
    // A second collection starts afresh.
    graph.removeNode(&a);
    graph.collectDataRanges();
    EXPECT_EQ(graph.dataRanges(), (std::vector<vorncom::EcuDataRef>{{0x1100, 384, 0}}));
    module.graph.collectDataRanges();
    EXPECT_EQ(module.graph.dataRanges(), (std::vector<vorncom::EcuDataRef>{{0x9000, 2, 0}}));
}

TEST(AuditGraph, RemovingANodeTakesItsEdgesFromBothEnds) {
    AuditGraph graph;
    ObjectNode& a = add(graph, std::make_unique<ObjectNode>("A"));
    ObjectNode& b = add(graph, std::make_unique<ObjectNode>("B"));
    ObjectNode& c = add(graph, std::make_unique<ObjectNode>("C"));
    join(graph, a, b);
    join(graph, b, c);
    // Building the graph may already have marked it as modified. Clearing the flag here makes the
    // later check speak for removeNode() alone.
    graph.setModified(false);
    graph.removeNode(&b);
    EXPECT_TRUE(graph.edges().empty());
    // Junctions keep their own lists of edges. The neighbours on both sides must forget the
    // removed edges, or they would point at edges that no longer exist.
    EXPECT_TRUE(a.junctions().back()->edges().empty());
    EXPECT_TRUE(c.junctions().front()->edges().empty());
    EXPECT_EQ(objectNames(graph), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(graph.isModified());
    graph.setModified(false);
    graph.clear();
    EXPECT_TRUE(graph.nodes().empty());
    EXPECT_TRUE(graph.isModified());
}

TEST(AuditGraph, AnEdgeIntoAnotherGraphIsDroppedWhenRead) {
    AuditGraph graph;
    ObjectNode& a = add(graph, std::make_unique<ObjectNode>("A"));
    SubmoduleNode& module = add(graph, std::make_unique<SubmoduleNode>());
    add(module.graph, std::make_unique<ObjectNode>("Inner"));
    join(graph, a, module);
    std::string text = writeGraph(graph).utf8_string();
    // The inner node's input, written inside the module, is junction 8.
    ASSERT_NE(text.find(R"(<j id="8" name="in")"), std::string::npos) << text;
    // The module's graph is written inside the outer nodes, which come before the outer edges, so
    // the last match is the outer list. Adding 7, the length of the tag, puts the new edge right
    // behind it.
    const size_t edges = text.rfind("<edges>");
    ASSERT_NE(edges, std::string::npos) << text;
    text.insert(edges + 7, R"(<e a_id="4" b_id="8"/>)");

    AuditGraph read;
    readGraph(read, String(text.c_str()));
    ASSERT_EQ(read.nodes().size(), 2u);
    ASSERT_EQ(read.edges().size(), 1u) << "only the edge into the module's own input is kept";
    EXPECT_EQ(&read.edges()[0]->to->node(), read.nodes()[1].get());
    auto* readModule = dynamic_cast<SubmoduleNode*>(read.nodes()[1].get());
    ASSERT_NE(readModule, nullptr);
    // The refused edge must leave no trace in the inner junction either.
    EXPECT_TRUE(readModule->graph.nodes()[0]->junctions()[0]->edges().empty());
}

TEST(AuditGraph, ModulesNestedTooDeeplyAreRefusedWithAnError) {
    auto nested = [](int depth) {
        // The outer graph takes id 1, and step i takes 2 + 2i for the node and 3 + 2i for its
        // graph: 2 and 3, then 4 and 5. No id occurs twice.
        std::string xml = R"(<audit_graph id="1"><nodes>)";
        for (int i = 0; i < depth; ++i) {
            xml += "<n class=\"SubmoduleNode\" id=\"" + std::to_string(2 + 2 * i) + "\"><graph id=\"" +
                   std::to_string(3 + 2 * i) + "\"><nodes>";
        }
        for (int i = 0; i < depth; ++i) xml += "</nodes></graph></n>";
        return xml + "</nodes></audit_graph>";
    };
    AuditGraph fits;
    // Together with the outer graph this makes kMaxDepth graphs, which still has to be readable.
    readGraph(fits, String(nested(AuditGraph::kMaxDepth - 1).c_str()));
    int levels = 0;
    // Goes down through the first node of each graph until one is empty. The innermost graph has
    // no nodes, so the count equals the number of modules.
    for (AuditGraph* g = &fits; !g->nodes().empty(); g = g->nodes()[0]->subGraph()) ++levels;
    EXPECT_EQ(levels, AuditGraph::kMaxDepth - 1);

    AuditGraph deep;
    EXPECT_THROW(readGraph(deep, String(nested(AuditGraph::kMaxDepth + 100).c_str())), ArchiveException);
    // Any count of the current depth has to be undone when the refused read throws, otherwise this
    // shallow text could be refused too.
    AuditGraph after;
    readGraph(after, String(nested(2).c_str()));
    EXPECT_EQ(after.nodes().size(), 1u) << "a refused read leaves later reads whole";
}

TEST(AuditGraph, PastingTwiceSelectsOnlyTheSecondCopy) {
    AuditGraph graph;
    ObjectNode& a = add(graph, std::make_unique<ObjectNode>("A", 10, 10));
    ObjectNode& b = add(graph, std::make_unique<ObjectNode>("B", 100, 10));
    add(graph, std::make_unique<ObjectNode>("C", 200, 10));
    join(graph, a, b);
    a.selected = b.selected = true;
    const String text = graph.copyText(graph);

    EXPECT_TRUE(graph.pasteText(text, graph));
    EXPECT_TRUE(graph.pasteText(text, graph));
    EXPECT_EQ(objectNames(graph), (std::vector<std::string>{"A", "B", "C", "A", "B", "A", "B"}));
    // Indexes 0 to 2 are the originals, 3 and 4 the first paste, 5 and 6 the second. Each paste
    // drops the selection it finds and selects its own nodes.
    for (size_t i = 0; i < graph.nodes().size(); ++i)
        EXPECT_EQ(graph.nodes()[i]->selected, i >= 5) << "node " << i;
    ASSERT_EQ(graph.edges().size(), 3u);
    for (size_t pair = 0; pair < 3; ++pair) {
        // Gives the index of the A in each pair: 0 for the original, then 3 and 5, stepping over C
        // at index 2.
        const size_t first = pair == 0 ? 0 : 1 + 2 * pair;
        EXPECT_EQ(&graph.edges()[pair]->from->node(), graph.nodes()[first].get()) << pair;
        EXPECT_EQ(&graph.edges()[pair]->to->node(), graph.nodes()[first + 1].get()) << pair;
    }
    EXPECT_EQ(graph.nodes()[5]->x, 10) << "pasted nodes keep their positions";
}

TEST(AuditGraph, APasteDropsAMissingObjectWithItsEdges) {
    // Both edges touch the missing node, one leaving it (4 to 6) and one entering it (7 to 3), so
    // neither direction may survive.
    const char* fixture = R"(<audit_graph><nodes>
        <n class="ObjectNode" id="2" object="Gone"><pos x="10" y="10"/><size width="60" height="30"/>
          <junctions><j id="3" dir="in"/><j id="4" dir="out"/></junctions></n>
        <n class="ObjectNode" id="5" object="Kept"><pos x="100" y="10"/><size width="60" height="30"/>
          <junctions><j id="6" dir="in"/><j id="7" dir="out"/></junctions></n>
      </nodes><edges><e a_id="4" b_id="6"/><e a_id="7" b_id="3"/></edges></audit_graph>)";
    AuditGraph graph;
    ObjectNode& existing = add(graph, std::make_unique<ObjectNode>("Existing"));
    existing.selected = true;
    missingObjects() = {"Gone"};
    // A dropped node doesn't make the paste fail; the result is still true.
    EXPECT_TRUE(graph.pasteText(String(fixture), graph));
    missingObjects().clear();
    EXPECT_EQ(objectNames(graph), (std::vector<std::string>{"Existing", "Kept"}));
    EXPECT_TRUE(graph.edges().empty());
    EXPECT_FALSE(existing.selected);
    EXPECT_TRUE(graph.nodes()[1]->selected);
    EXPECT_EQ(graph.nodes()[1]->x, 100);
}

TEST(AuditGraph, AFailedOrForeignPasteChangesNothing) {
    // The first node is sound and is read before the bad one, so this case shows that nodes
    // already read don't stay behind.
    std::string tooMany = R"(<audit_graph><nodes><n class="ObjectNode" id="2" object="Fine"/>)"
                          R"(<n class="ObjectNode" id="3" object="Wide"><junctions>)";
    for (int i = 0; i < 65; ++i) tooMany += "<j id=\"" + std::to_string(10 + i) + "\" dir=\"in\"/>";
    tooMany += "</junctions></n></nodes></audit_graph>";
    std::string deep = "<audit_graph><nodes>";
    // So many levels could exhaust the stack of a reader that recursed without a limit.
    for (int i = 0; i < 100000; ++i) deep += "<n>";
    for (int i = 0; i < 100000; ++i) deep += "</n>";
    deep += "</nodes></audit_graph>";
    struct Case {
        const char* what;
        std::string text;
        // Text that is no audit graph at all is declined with false, while an audit graph that
        // can't be read throws.
        bool throws;
    } const cases[] = {
        {"another document", "<layout><nodes/></layout>", false},
        {"plain text", "A, B", false},
        {"nested too deeply", deep, true},
        {"cut short", "<audit_graph><nodes><n class=\"ObjectNode\"", true},
        {"a node with 65 inputs", tooMany, true},
    };
    for (const Case& c : cases) {
        AuditGraph graph;
        ObjectNode& a = add(graph, std::make_unique<ObjectNode>("A"));
        ObjectNode& b = add(graph, std::make_unique<ObjectNode>("B"));
        join(graph, a, b);
        // One node is selected and the other is not, so a selection that was cleared or widened
        // would both be noticed.
        a.selected = true;
        if (c.throws)
            EXPECT_THROW(graph.pasteText(String(c.text.c_str()), graph), Exception) << c.what;
        else
            EXPECT_FALSE(graph.pasteText(String(c.text.c_str()), graph)) << c.what;
        EXPECT_EQ(objectNames(graph), (std::vector<std::string>{"A", "B"})) << c.what;
        EXPECT_EQ(graph.edges().size(), 1u) << c.what;
        EXPECT_TRUE(a.selected) << c.what;
        EXPECT_FALSE(b.selected) << c.what;
    }
}

}  // namespace
}  // namespace vorn
