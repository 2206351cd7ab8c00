/*
 * Saves and loads small graphs of linked objects to check that tracked pointers keep their
 * identity, then checks the context scopes. Each object passes its own id through
 * serializeObjectId before its fields, and serializePointer stores a link as the id of its target,
 * with 0 for null. An ArchiveTracking must be attached to the archive for this to work. The
 * context tests open session and window scopes on an archive and ask findContext for the newest
 * one of a type.
 */
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace vorn {
namespace {

// Stand-ins for the audit graph: nodes, junctions between two nodes, and the
// graph holding both. Each object archives its own id; links are pointers.
struct AuditNode {
    int value = 0;
    void serialize(Archive& archive) {
        serializeObjectId(archive, this, L"id");
        // Only a structured archive has named attributes; in the flat form the value simply
        // follows the id.
        if (archive.isStructured())
            archiveIntAttribute(archive, L"value", value);
        else
            archiveInt(archive, value);
    }
};

struct AuditJunction {
    AuditNode* from = nullptr;
    AuditNode* to = nullptr;
    void serialize(Archive& archive) {
        serializeObjectId(archive, this, L"id");
        // The last argument says whether the target is required. On loading, an id that is not
        // found throws for from but leaves to as null.
        serializePointer(archive, from, L"from", true);
        serializePointer(archive, to, L"to", false);
    }
};

struct AuditGraph {
    // Held by unique_ptr so that the addresses stay put while the vectors grow and when the graph
    // is returned from a function; junctions and the registry refer to nodes by address.
    std::vector<std::unique_ptr<AuditNode>> nodes;
    std::vector<std::unique_ptr<AuditJunction>> junctions;

    void serialize(Archive& archive) {
        serializeObjectId(archive, this, L"id");
        // Nodes go before junctions, so every node has its id registered by the time a junction
        // refers to it.
        transfer(archive, L"node", nodes);
        transfer(archive, L"junction", junctions);
    }

    template <class T>
    static void transfer(Archive& archive, const wchar_t* name, std::vector<std::unique_ptr<T>>& items) {
        // Saving opens one element for each item. Loading has no count to go by and continues
        // until the iterator finds no further element of that name.
        if (!archive.isLoading()) {
            for (auto& item : items) {
                ArchiveElement element(archive, name);
                item->serialize(archive);
            }
            return;
        }
        ArchiveElementIterator it(archive, String(name));
        while (it.next()) {
            // The object has to exist at its final address before it is serialized, since
            // serialize registers that address under the id it reads.
            items.push_back(std::make_unique<T>());
            items.back()->serialize(archive);
        }
    }
};

String saveXml(AuditGraph& graph) {
    ArchiveXml archive(Archive::Save);
    ArchiveTracking tracking(archive);
    {
        // The inner block closes the root element before the text is taken from the archive.
        ArchiveElement root(archive, L"graph");
        graph.serialize(archive);
    }
    String text;
    archive.toString(text, false);
    return text;
}

void loadXml(const String& text, AuditGraph& graph) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(text);
    // Declared after the archive, so it is destroyed before the archive it is attached to. The
    // resolved pointers stay valid, as they lead to objects owned by graph.
    ArchiveTracking tracking(archive);
    ArchiveElement root(archive, L"graph");
    graph.serialize(archive);
}

AuditGraph sampleGraph() {
    AuditGraph graph;
    for (int i = 0; i < 3; ++i) {
        graph.nodes.push_back(std::make_unique<AuditNode>());
        graph.nodes.back()->value = 10 * (i + 1);
    }
    // A negative target index makes a null link.
    auto link = [&](int from, int to) {
        graph.junctions.push_back(std::make_unique<AuditJunction>());
        graph.junctions.back()->from = graph.nodes[from].get();
        graph.junctions.back()->to = to < 0 ? nullptr : graph.nodes[to].get();
    };
    // Node 0 is the source of two junctions, which covers a shared object, and the last junction
    // covers a null target.
    link(0, 1);
    link(0, 2);
    link(2, -1);
    return graph;
}

void expectSameShape(const AuditGraph& loaded, const AuditGraph& original) {
    // The sizes are asserted first because the loops below index both graphs with the same i.
    ASSERT_EQ(loaded.nodes.size(), original.nodes.size());
    ASSERT_EQ(loaded.junctions.size(), original.junctions.size());
    // Turns a pointer into its position among the nodes, as addresses differ between the two
    // graphs. Null gives -1 and a pointer to no node of the graph gives -2, so a stray link cannot
    // pass for a null one.
    auto indexOf = [](const AuditGraph& g, const AuditNode* node) -> int {
        for (std::size_t i = 0; i < g.nodes.size(); ++i)
            if (g.nodes[i].get() == node) return static_cast<int>(i);
        return node ? -2 : -1;
    };
    for (std::size_t i = 0; i < loaded.nodes.size(); ++i) EXPECT_EQ(loaded.nodes[i]->value, original.nodes[i]->value);
    for (std::size_t i = 0; i < loaded.junctions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(indexOf(loaded, loaded.junctions[i]->from), indexOf(original, original.junctions[i]->from));
        EXPECT_EQ(indexOf(loaded, loaded.junctions[i]->to), indexOf(original, original.junctions[i]->to));
    }
}

TEST(ArchiveTrackedTest, SharedObjectsRoundTripThroughXml) {
    AuditGraph graph = sampleGraph();
    const String text = saveXml(graph);
    // The graph is 1, the nodes 2 to 4; the first node is referred to by id 2 twice.
    EXPECT_NE(text.Find(L"<node id=\"2\" value=\"10\""), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find(L"<junction id=\"5\" from=\"2\" to=\"3\""), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find(L"<junction id=\"6\" from=\"2\" to=\"4\""), wxNOT_FOUND) << text;
    // The null link is written as 0, an id that no object gets.
    EXPECT_NE(text.Find(L"<junction id=\"7\" from=\"4\" to=\"0\""), wxNOT_FOUND) << text;

    AuditGraph loaded;
    loadXml(text, loaded);
    expectSameShape(loaded, graph);
    // Compares addresses within the loaded graph: both links must lead to one object, not to two
    // equal copies.
    EXPECT_EQ(loaded.junctions[0]->from, loaded.junctions[1]->from);
}

TEST(ArchiveTrackedTest, SharedObjectsRoundTripThroughBinaryArchive) {
    AuditGraph graph = sampleGraph();
    std::ostringstream out;
    {
        Archive archive(&out, Archive::Save | Archive::NoByteOrderMark);
        ArchiveTracking tracking(archive);
        // The binary form has no elements: counts go first.
        for (auto* items : {&graph.nodes}) {
            int count = static_cast<int>(items->size());
            archiveInt(archive, count);
            for (auto& node : *items) node->serialize(archive);
        }
        int count = static_cast<int>(graph.junctions.size());
        archiveInt(archive, count);
        for (auto& junction : graph.junctions) junction->serialize(archive);
        // The graph itself is not serialized here, so the nodes take 1 to 3 and the junctions 4 to
        // 6, each one lower than in the XML test.
        EXPECT_EQ(tracking.lastId(), 6);
    }
    std::istringstream in(out.str());
    Archive archive(&in, Archive::Load | Archive::NoByteOrderMark);
    ArchiveTracking tracking(archive);
    AuditGraph loaded;
    int count = 0;
    // The reads follow the writes exactly: node count, nodes, junction count, junctions. With no
    // names in the data, any other order would take an id for a count or a value.
    archiveInt(archive, count);
    for (int i = 0; i < count; ++i) {
        loaded.nodes.push_back(std::make_unique<AuditNode>());
        loaded.nodes.back()->serialize(archive);
    }
    archiveInt(archive, count);
    for (int i = 0; i < count; ++i) {
        loaded.junctions.push_back(std::make_unique<AuditJunction>());
        loaded.junctions.back()->serialize(archive);
    }
    expectSameShape(loaded, graph);
    EXPECT_EQ(findPointer<AuditNode>(archive, 1), loaded.nodes[0].get());
    // An unknown id gives null, whereas a known id asked for as another class throws.
    EXPECT_EQ(findPointer<AuditNode>(archive, 99), nullptr);
    EXPECT_THROW(findPointer<AuditJunction>(archive, 1), ArchiveExceptionIncompatiblePtr);
}

TEST(ArchiveTrackedTest, PointerSavedBeforeItsTargetKeepsItsId) {
    ArchiveXml archive(Archive::Save);
    ArchiveTracking tracking(archive);
    AuditNode node;
    AuditJunction junction;
    junction.from = &node;
    {
        ArchiveElement root(archive, L"r");
        {
            ArchiveElement element(archive, L"junction");
            // The link meets node before node has been serialized, so node is given id 2 at this
            // point. When node is saved later it finds that id again and writes it as its own.
            junction.serialize(archive);
        }
        ArchiveElement element(archive, L"node");
        node.serialize(archive);
    }
    String text;
    archive.toString(text, false);
    EXPECT_NE(text.Find(L"<junction id=\"1\" from=\"2\" to=\"0\""), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find(L"<node id=\"2\""), wxNOT_FOUND) << text;
}

TEST(ArchiveTrackedTest, LoadingReportsBrokenReferences) {
    // In the last case id 1 is registered, but for the graph and not for a node, so the error
    // differs from that of a missing id.
    const struct {
        const char* name;
        const wchar_t* xml;
        const char* message;  // empty: loads
    } cases[] = {
        {"duplicate id", L"<graph id='1'><node id='3'/><node id='3'/></graph>", "Duplicate pointer with id 3."},
        {"required target missing", L"<graph id='1'><junction id='2' from='7'/></graph>", "Pointer with id 7 not found."},
        {"optional target missing", L"<graph id='1'><node id='2'/><junction id='3' from='2' to='7'/></graph>", ""},
        {"target of another class", L"<graph id='1'><junction id='2' from='1'/></graph>", "Incompatible pointer with id 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuditGraph graph;
        try {
            loadXml(String(c.xml), graph);
            // Reached only when loading did not throw, so it fails for each case that expects a
            // message.
            EXPECT_STREQ(c.message, "");
            ASSERT_EQ(graph.junctions.size(), 1u);
            EXPECT_EQ(graph.junctions[0]->from, graph.nodes[0].get());
            EXPECT_EQ(graph.junctions[0]->to, nullptr);
        } catch (const ArchiveException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ArchiveTrackedTest, TrackedPointersNeedARegistry) {
    ArchiveXml archive(Archive::Save);
    AuditNode node;
    // With no ArchiveTracking attached, even the object's own id cannot be serialized.
    EXPECT_THROW(node.serialize(archive), InternalException);
}

// Stand-ins for the session, its ECU definition and windows.
struct Definition : GuardedObject {
    bool dynamic = true;
    bool dynamicNames() const { return dynamic; }
    void setDynamicNames(bool on) { dynamic = on; }
};

struct Session : GuardedObject {
    Definition* definition = nullptr;
    Definition* calibration() const { return definition; }
};

struct Window : wxObject {};
// Has both bases, so one object can be entered as a window context and be searched for as a
// session.
struct SessionWindow : Window, Session {};

TEST(ArchiveContextTest, FindsTheNewestContextOfTheType) {
    ArchiveXml archive(Archive::Load);
    Session session;
    Window outer, inner;
    EXPECT_EQ(findContext<Session>(archive), nullptr);
    {
        SessionArchiveScope sessionScope(archive, &session);
        WindowArchiveScope outerScope(archive, &outer);
        {
            WindowArchiveScope innerScope(archive, &inner);
            // The session scope is the outermost of the three, yet it is found: the search passes
            // over newer contexts of another type.
            EXPECT_EQ(findContext<Session>(archive), &session);
            EXPECT_EQ(findContext<Window>(archive), &inner);
        }
        // Closing the inner scope takes its context away and makes the outer window the newest
        // again.
        EXPECT_EQ(findContext<Window>(archive), &outer);
    }
    EXPECT_EQ(findContext<Session>(archive), nullptr);
    {
        WindowArchiveScope only(archive, &outer);
        EXPECT_EQ(findContext<Session>(archive), nullptr);
    }
    SessionWindow both;
    WindowArchiveScope scope(archive, static_cast<Window*>(&both));
    // The scope was given a Window pointer, so finding the Session part depends on the real type
    // of the object. The expected value is cast because the two bases lie at different addresses
    // within it.
    EXPECT_EQ(findContext<Session>(archive), static_cast<Session*>(&both));
}

TEST(ArchiveContextTest, SessionScopeSuspendsDynamicNames) {
    ArchiveXml archive(Archive::Load);
    Definition definition;
    Session session;
    session.definition = &definition;
    {
        SessionArchiveScope scope(archive, &session);
        // The flag is on before the scope, off within it and on again afterwards. The scope has to
        // remember the earlier value and not simply switch the flag on at its end, which the next
        // block checks.
        EXPECT_FALSE(definition.dynamic);
    }
    EXPECT_TRUE(definition.dynamic);

    // A flag that was off stays off.
    definition.dynamic = false;
    {
        SessionArchiveScope scope(archive, &session);
    }
    EXPECT_FALSE(definition.dynamic);

    // A definition that dies meanwhile is left alone; a null session is a
    // context too, and finds nothing.
    auto doomed = std::make_unique<Definition>();
    session.definition = doomed.get();
    {
        SessionArchiveScope scope(archive, &session);
        EXPECT_FALSE(doomed->dynamic);
        // The definition goes while the scope is still open, so the end of the scope has no flag
        // left to restore.
        doomed.reset();
    }
    SessionArchiveScope none(archive, static_cast<Session*>(nullptr));
    EXPECT_EQ(findContext<Session>(archive), nullptr);
}

}  // namespace
}  // namespace vorn
