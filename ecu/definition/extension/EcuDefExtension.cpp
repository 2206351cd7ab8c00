#include "ecu/definition/extension/EcuDefExtension.h"

#include "ecu/definition/extension/ExtensionHooks.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/JsonNumber.h"
#include "framework/core/TextConversion.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/json/JsonxParser.h"
#include "framework/services/parsers/ParseError.h"
#include "framework/services/parsers/ParserText.h"
#include "framework/services/parsers/VersionRange.h"

#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <unordered_set>

namespace vorncom {

namespace jx = vorn::parsers::lang_jsonx;
using vorn::parsers::SourceFile;

namespace edx {

// One value of a document with the place it stood; object members keep
// their keys in order, repeated keys included.
struct Node {
    int symbol = jx::Undefined;
    const char* begin = nullptr;
    const char* end = nullptr;
    std::string text;
    std::vector<std::string> keys;
    std::vector<Node> children;

    bool isObject() const { return symbol == jx::BeginObject; }
    bool isArray() const { return symbol == jx::BeginArray; }
    bool isNumber() const { return symbol == jx::IntegerLiteral || symbol == jx::DoubleLiteral; }
    bool isScalar() const { return !isObject() && !isArray() && symbol != jx::Undefined; }
};

namespace {

// The document's root value as far as the reader got; false when it stopped
// at an error (which it reported).
bool buildTree(const SourceFile& source, vorn::parsers::Reporter* reporter, Node& root) {
    vorn::parsers::JsonxParser parser(source.begin(), source.end(), reporter, vorn::parsers::utf8ToString(source.name()));
    parser.setThrowing(false);
    std::vector<Node> stack;
    bool rootDone = false;
    auto attach = [&](Node&& node) {
        if (stack.empty()) {
            root = std::move(node);
            rootDone = true;
        } else {
            stack.back().children.push_back(std::move(node));
        }
    };
    while (!rootDone && parser.next()) {
        const auto& item = parser.item();
        switch (item.symbol) {
        case jx::Key: stack.back().keys.push_back(item.text); break;
        case jx::BeginObject:
        case jx::BeginArray: {
            Node node;
            node.symbol = item.symbol;
            node.begin = item.begin;
            node.end = item.end;
            node.text.assign(1, item.symbol == jx::BeginObject ? '{' : '[');
            stack.push_back(std::move(node));
            break;
        }
        case jx::EndObject:
        case jx::EndArray: {
            Node node = std::move(stack.back());
            stack.pop_back();
            attach(std::move(node));
            break;
        }
        default: {
            Node node;
            node.symbol = item.symbol;
            node.begin = item.begin;
            node.end = item.end;
            node.text = item.text;
            attach(std::move(node));
            break;
        }
        }
    }
    const bool ok = parser.ok();
    // Containers cut short keep what was read before the error.
    while (!stack.empty()) {
        Node node = std::move(stack.back());
        stack.pop_back();
        if (node.isObject() && node.keys.size() > node.children.size()) node.keys.resize(node.children.size());
        attach(std::move(node));
    }
    return ok;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Walks one document's tree into the extension. After its first error it
// reads nothing more.
class Reader {
public:
    using Ext = EcuDefExtension;

    Reader(EcuDefExtension& ext, const SourceFile& source, bool treeComplete)
        : m_ext(ext), m_source(source), m_treeComplete(treeComplete) {}

    bool failed() const { return m_failed; }

    vorn::parsers::SourceLocation location(const char* p) const { return m_source.location(p); }

    void fail(int code, const char* at, const std::string& message) {
        if (m_failed) return;
        m_failed = true;
        // A tree cut short by a syntax error already has its message.
        if (m_treeComplete) m_ext.reporter.report({code, location(at), message});
    }
    void expected(const Node& found, const char* expectedName) {
        const std::string foundName = jx::symbolName(static_cast<jx::Symbol>(found.symbol));
        fail(vorn::parsers::kSymbolError, found.begin,
             vorn::parsers::expectedSymbolMessage(expectedName, foundName, found.text));
    }

    // ---- value conversions ----
    bool text(const Node& n, std::string& out) {
        if (m_failed) return false;
        if (!n.isScalar()) {
            expected(n, "Value");
            return false;
        }
        out = n.text;
        return true;
    }
    bool number(const Node& n, double& out) {
        if (m_failed) return false;
        switch (n.symbol) {
        case jx::IntegerLiteral:
        case jx::DoubleLiteral:
        case jx::StringLiteral: out = vorn::parseCDouble(std::string_view(n.text).substr(0, 63)); return true;
        case jx::True: out = 1.0; return true;
        case jx::False:
        case jx::Null: out = 0.0; return true;
        case jx::Identifier: out = std::numeric_limits<double>::quiet_NaN(); return true;
        default: expected(n, "Value"); return false;
        }
    }
    static int32_t toInt(double d) {
        if (!(d >= -2147483648.0 && d < 2147483648.0)) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(d);
    }
    bool integer(const Node& n, int32_t& out) {
        double d = 0.0;
        if (!number(n, d)) return false;
        out = toInt(d);
        return true;
    }
    bool boolean(const Node& n, bool& out) {
        if (m_failed) return false;
        switch (n.symbol) {
        case jx::True: out = true; return true;
        case jx::False: out = false; return true;
        case jx::IntegerLiteral: {
            const std::string_view t = n.text;
            const std::size_t sign = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
            const bool hex = t.size() > sign + 1 && t[sign] == '0' && (t[sign + 1] == 'x' || t[sign + 1] == 'X');
            out = vorn::parseCUnsigned(t.substr(sign), hex ? 16 : 10) != 0;
            return true;
        }
        case jx::DoubleLiteral: out = vorn::parseCDouble(n.text) != 0.0; return true;
        case jx::StringLiteral:
        case jx::Null:
        case jx::Identifier: out = false; return true;
        default: expected(n, "Value"); return false;
        }
    }
    bool optionalInt(const Node& n, Ext::OptionalInt& out) {
        if (n.symbol == jx::Null) {
            out.present = false;
            return true;
        }
        int32_t v = 0;
        if (!integer(n, v)) return false;
        out = {v, true};
        return true;
    }
    bool sourced(const Node& n, Ext::SourcedText& out) {
        if (!text(n, out.text)) return false;
        out.location = location(n.begin);
        return true;
    }
    bool wide(const Node& n, std::vector<vorn::String>& out) {
        return eachElement(n, [&](const Node& e) {
            std::string t;
            if (!text(e, t)) return false;
            out.push_back(vorn::parsers::utf8ToString(t));
            return true;
        });
    }
    bool texts(const Node& n, std::vector<std::string>& out) {
        return eachElement(n, [&](const Node& e) {
            std::string t;
            if (!text(e, t)) return false;
            out.push_back(std::move(t));
            return true;
        });
    }
    template <class F>
    bool eachElement(const Node& n, F&& f) {
        if (m_failed) return false;
        if (!n.isArray()) return f(n);
        for (const Node& e : n.children)
            if (!f(e)) return false;
        return !m_failed;
    }
    // Size and point share their reading: first and second field.
    bool pair(const Node& n, double& first, double& second, const char* firstKeys[2], const char* secondKeys[2]) {
        if (m_failed) return false;
        if (n.isObject()) {
            for (std::size_t i = 0; i < n.children.size(); ++i) {
                const std::string& k = n.keys[i];
                if (k == firstKeys[0] || k == firstKeys[1]) {
                    if (!number(n.children[i], first)) return false;
                } else if (k == secondKeys[0] || k == secondKeys[1]) {
                    if (!number(n.children[i], second)) return false;
                }
            }
            return true;
        }
        if (n.isArray()) {
            for (std::size_t i = 0; i < n.children.size() && i < 2; ++i) {
                const Node& e = n.children[i];
                if (!e.isNumber()) {
                    expected(e, "NumericLiteral");
                    return false;
                }
                number(e, i == 0 ? first : second);
            }
            return true;
        }
        expected(n, "ObjectOrArray");
        return false;
    }
    bool size(const Node& n, Ext::Size& out) {
        static const char* w[2] = {"width", "w"};
        static const char* h[2] = {"height", "h"};
        return pair(n, out.width, out.height, w, h);
    }
    bool point(const Node& n, Ext::Point& out) {
        static const char* x[2] = {"x", "x"};
        static const char* y[2] = {"y", "y"};
        return pair(n, out.x, out.y, x, y);
    }
    bool shape(const Node& n, Ext::Shape& out) {
        std::string word;
        if (!text(n, word)) return false;
        if (equalsNoCase(word, "rect")) out = Ext::ShapeRect;
        else if (equalsNoCase(word, "round_rect")) out = Ext::ShapeRoundRect;
        else if (equalsNoCase(word, "circle")) out = Ext::ShapeCircle;
        return true;
    }
    bool direction(const Node& n, Ext::PinDirection& out) {
        std::string word;
        if (!text(n, word)) return false;
        if (equalsNoCase(word, "I")) out = Ext::DirInput;
        else if (equalsNoCase(word, "O")) out = Ext::DirOutput;
        else if (equalsNoCase(word, "IO")) out = Ext::DirInputOutput;
        else throw vorn::Exception(vorn::String(L"Unknown pin direction %0").arg(word));
        return true;
    }
    bool pattern(const Node& n, Ext::WirePattern& out) {
        std::string word;
        if (!text(n, word)) return false;
        static const std::pair<const char*, Ext::WirePattern> words[] = {
            {"solid", Ext::WireSolid},           {"S", Ext::WireSolid},          {"diagonal", Ext::WireDiagonal},
            {"D", Ext::WireDiagonal},            {"transverse", Ext::WireTransverse}, {"T", Ext::WireTransverse},
            {"longitudinal", Ext::WireLongitudinal}, {"L", Ext::WireLongitudinal}, {"line", Ext::WireLine}};
        for (const auto& [w, p] : words)
            if (equalsNoCase(word, w)) {
                out = p;
                return true;
            }
        throw vorn::Exception(vorn::String(L"Unknown wire pattern %0").arg(word));
    }

    bool requireObject(const Node& n) {
        if (m_failed) return false;
        if (n.isObject()) return true;
        expected(n, "BeginObject");
        return false;
    }

    // The members of an object, in order, to a key handler; false stops.
    template <class F>
    bool members(const Node& n, F&& f) {
        if (!requireObject(n)) return false;
        for (std::size_t i = 0; i < n.children.size() && !m_failed; ++i)
            if (!f(n.keys[i], n.children[i])) return false;
        return !m_failed;
    }

    // ---- records ----
    template <class Record, class IdT, class Fields>
    bool records(const Node& n, std::vector<std::shared_ptr<Record>>& list, IdT Record::*idField, Fields&& fields) {
        return eachElement(n, [&](const Node& e) {
            if (!requireObject(e)) return false;
            const Node* idNode = nullptr;
            for (std::size_t i = 0; i < e.children.size(); ++i)
                if (e.keys[i] == "id") {
                    idNode = &e.children[i];
                    break;
                }
            if (!idNode) {
                fail(3005, e.begin, "\"id\" key not found in object");
                return false;
            }
            IdT id{};
            if constexpr (std::is_same_v<IdT, std::string>) {
                if (!text(*idNode, id)) return false;
            } else {
                if (!integer(*idNode, id)) return false;
            }
            std::shared_ptr<Record> record;
            for (const auto& r : list)
                if ((*r).*idField == id) {
                    record = r;
                    break;
                }
            if (!record) {
                record = std::make_shared<Record>();
                (*record).*idField = id;
                list.push_back(record);
            }
            return fields(e, *record);
        });
    }

    bool connector(const Node& n, Ext::Connector& c) {
        return members(n, [&](const std::string& k, const Node& v) {
            if (k == "id") return text(v, c.id);
            if (k == "part") return text(v, c.part);
            if (k == "comment") return text(v, c.comment);
            if (k == "pos") return point(v, c.pos);
            if (k == "size") return size(v, c.size);
            if (k == "sections")
                return records(v, c.sections, &Ext::ConnectorSection::id,
                               [&](const Node& e, Ext::ConnectorSection& s) { return section(e, s); });
            return true;
        });
    }
    bool section(const Node& n, Ext::ConnectorSection& s) {
        return members(n, [&](const std::string& k, const Node& v) {
            if (k == "id") return text(v, s.id);
            if (k == "pos") return point(v, s.pos);
            if (k == "pin_offset") return point(v, s.pinOffset);
            if (k == "size") return size(v, s.size);
            if (k == "comment") return text(v, s.comment);
            if (k == "pins")
                return records(v, s.pins, &Ext::Pin::id, [&](const Node& e, Ext::Pin& p) { return pin(e, p); });
            if (k == "diagram")
                return eachElement(v, [&](const Node& e) {
                    auto item = std::make_shared<Ext::DiagramItem>();
                    if (!diagramItem(e, *item)) return false;
                    s.diagram.push_back(item);
                    return true;
                });
            return true;
        });
    }
    bool diagramItem(const Node& n, Ext::DiagramItem& d) {
        return members(n, [&](const std::string& k, const Node& v) {
            if (k == "id") return text(v, d.id);
            if (k == "shape") return shape(v, d.shape);
            if (k == "radius") return number(v, d.radius);
            if (k == "stroke_width") return number(v, d.strokeWidth);
            if (k == "fill") return boolean(v, d.fill);
            if (k == "pos") return point(v, d.pos);
            if (k == "size") return size(v, d.size);
            if (k == "comment") return text(v, d.comment);
            return true;
        });
    }
    bool pin(const Node& n, Ext::Pin& p) {
        const bool ok = members(n, [&](const std::string& k, const Node& v) {
            if (k == "id") return text(v, p.id);
            if (k == "func") return text(v, p.func);
            if (k == "dir") return direction(v, p.dir);
            if (k == "pwm") return optionalInt(v, p.pwm);
            if (k == "out_pin") return optionalInt(v, p.outPin);
            if (k == "swt") return optionalInt(v, p.swt);
            if (k == "a2d") return optionalInt(v, p.a2d);
            if (k == "timer") return optionalInt(v, p.timer);
            if (k == "pullup") {
                if (v.symbol == jx::StringLiteral) {
                    p.pullupText = v.text;
                    return true;
                }
                if (v.isNumber()) return number(v, p.pullup);
                expected(v, "StringLiteralOrNumber");
                return false;
            }
            if (k == "mux") return text(v, p.mux);
            if (k == "pos") return point(v, p.pos);
            if (k == "size") return size(v, p.size);
            if (k == "shape") return shape(v, p.shape);
            if (k == "comment") return text(v, p.comment);
            if (k == "wire") return wire(v, p.wire);
            if (k == "used_if")
                return eachElement(v, [&](const Node& e) {
                    Ext::UsedIf u;
                    if (!usedIf(e, u)) return false;
                    p.usedIf.push_back(std::move(u));
                    return true;
                });
            return true;
        });
        if (p.dir == Ext::DirNotGiven) {
            if ((p.pwm.present && p.pwm.value > 0) || (p.outPin.present && p.outPin.value > 0))
                p.dir = Ext::DirOutput;
            else if ((p.a2d.present && p.a2d.value >= 0) || (p.swt.present && p.swt.value > 0))
                p.dir = Ext::DirInput;
        }
        return ok;
    }
    bool wire(const Node& n, Ext::Wire& w) {
        return members(n, [&](const std::string& k, const Node& v) {
            if (k == "colour") {
                w.colours.clear();
                return eachElement(v, [&](const Node& e) {
                    std::string t;
                    if (!text(e, t)) return false;
                    uint32_t colour = 0xFF000000u;
                    if (!colourFromText(t, colour)) colour = 0xFF000000u;  // opaque black
                    w.colours.push_back(colour);
                    return true;
                });
            }
            if (k == "widths") {
                w.widths.clear();
                return eachElement(v, [&](const Node& e) {
                    int32_t width = 0;
                    if (!integer(e, width)) return false;
                    w.widths.push_back(width);
                    return true;
                });
            }
            if (k == "pattern") return pattern(v, w.pattern);
            if (k == "text") return text(v, w.text);
            return true;
        });
    }
    bool usedIf(const Node& n, Ext::UsedIf& u) {
        return members(n, [&](const std::string& k, const Node& v) {
            if (k == "func") return text(v, u.func);
            if (k == "expr") return sourced(v, u.expr);
            if (k == "option") return text(v, u.option);
            return true;
        });
    }
    bool function(const Node& n, Ext::Function& f) {
        return members(n, [&](const std::string& k, const Node& v) {
            if (k == "id") return text(v, f.id);
            if (k == "name") return text(v, f.name);
            if (k == "comment") return text(v, f.comment);
            if (k == "help") return text(v, f.help);
            if (k == "enable_if") return enableIf(v, f.enableIf);
            if (k == "options") return texts(v, f.options);
            if (k == "tables") return texts(v, f.tables);
            if (k == "maps") return texts(v, f.maps);
            if (k == "channels") return texts(v, f.channels);
            if (k == "objects") return texts(v, f.objects);
            if (k == "inputs") return texts(v, f.inputs);
            if (k == "outputs") return texts(v, f.outputs);
            if (k == "locals") return texts(v, f.locals);
            if (k == "functions") return texts(v, f.functions);
            return true;
        });
    }
    bool enableIf(const Node& n, Ext::EnableIf& e) {
        return members(n, [&](const std::string& k, const Node& v) {
            if (k == "expr") return sourced(v, e.expr);
            if (k == "option") return text(v, e.option);
            if (k == "exclude")
                return members(v, [&](const std::string& key, const Node& list) {
                    if (key == "options") return texts(list, e.exclude.options);
                    if (key == "tables") return texts(list, e.exclude.tables);
                    if (key == "maps") return texts(list, e.exclude.maps);
                    if (key == "channels") return texts(list, e.exclude.channels);
                    if (key == "objects") return texts(list, e.exclude.objects);
                    if (key == "functions") return texts(list, e.exclude.functions);
                    return true;
                });
            return true;
        });
    }

    bool conditional(const Node& n) {
        if (m_failed) return false;
        if (!n.isArray()) {
            expected(n, "BeginArray");
            return false;
        }
        auto group = [&](const Node& g) {
            for (const Node& entry : g.children) {
                if (m_failed) return false;
                if (!entry.isObject()) continue;
                if (m_ext.applyConditionalEntry(*this, entry)) break;
            }
            return !m_failed;
        };
        if (!n.children.empty() && n.children.front().isArray()) {
            for (const Node& g : n.children) {
                if (!g.isArray()) {
                    expected(g, "BeginArray");
                    return false;
                }
                if (!group(g)) return false;
            }
            return true;
        }
        return group(n);
    }

    bool rootKeys(const Node& n) {
        Ext& x = m_ext;
        return members(n, [&](const std::string& k, const Node& v) {
            if (k == "conditional") return conditional(v);
            if (k == "includes") {
                std::vector<std::string> names;
                if (!texts(v, names)) return false;
                x.includeFiles(names);
                return true;
            }
            if (k == "ecu_family")
                return eachElement(v, [&](const Node& e) {
                    std::string t;
                    if (!text(e, t)) return false;
                    x.ecuFamilies.insert(std::move(t));
                    return true;
                });
            if (k == "default_pin")
                return members(v, [&](const std::string& key, const Node& value) {
                    if (key == "size") return size(value, x.defaultPin.size);
                    if (key == "shape") return shape(value, x.defaultPin.shape);
                    return true;
                });
            if (k == "connectors")
                return records(v, x.connectors, &Ext::Connector::id,
                               [&](const Node& e, Ext::Connector& c) { return connector(e, c); });
            if (k == "timers")
                return records(v, x.timers, &Ext::Timer::id, [&](const Node& e, Ext::Timer& t) {
                    return members(e, [&](const std::string& key, const Node& value) {
                        if (key == "id") return integer(value, t.id);
                        if (key == "tc_alias") return integer(value, t.tcAlias);
                        if (key == "valid") return boolean(value, t.valid);
                        if (key == "name") return text(value, t.name);
                        if (key == "comment") return text(value, t.comment);
                        if (key == "channels") return texts(value, t.channels);
                        return true;
                    });
                });
            if (k == "switches")
                return records(v, x.switches, &Ext::Switch::id, [&](const Node& e, Ext::Switch& s) {
                    return members(e, [&](const std::string& key, const Node& value) {
                        if (key == "id") return integer(value, s.id);
                        if (key == "valid") return boolean(value, s.valid);
                        if (key == "channel") return text(value, s.channel);
                        if (key == "comment") return text(value, s.comment);
                        return true;
                    });
                });
            if (k == "a2ds")
                return records(v, x.a2ds, &Ext::A2D::id, [&](const Node& e, Ext::A2D& a) {
                    return members(e, [&](const std::string& key, const Node& value) {
                        if (key == "id") return integer(value, a.id);
                        if (key == "channel") return text(value, a.channel);
                        if (key == "name") return text(value, a.name);
                        if (key == "pullup") return number(value, a.pullup);
                        if (key == "comment") return text(value, a.comment);
                        return true;
                    });
                });
            if (k == "pwms")
                return records(v, x.pwms, &Ext::PWM::id, [&](const Node& e, Ext::PWM& p) {
                    return members(e, [&](const std::string& key, const Node& value) {
                        if (key == "id") return integer(value, p.id);
                        if (key == "out_pin") return optionalInt(value, p.outPin);
                        if (key == "comment") return text(value, p.comment);
                        return true;
                    });
                });
            if (k == "system_constants")
                return records(v, x.systemConstants, &Ext::SystemConstant::id,
                               [&](const Node& e, Ext::SystemConstant& s) {
                                   return members(e, [&](const std::string& key, const Node& value) {
                                       if (key == "id") return text(value, s.id);
                                       if (key == "value") return text(value, s.value);
                                       return true;
                                   });
                               });
            static const char* lists[5] = {"switch_inputs", "a2d_options", "pwm_options", "out_pin_options",
                                           "timer_options"};
            Ext::OptionList* optionLists[5] = {&x.switchInputs, &x.a2dOptions, &x.pwmOptions, &x.outPinOptions,
                                               &x.timerOptions};
            for (int i = 0; i < 5; ++i) {
                if (k == lists[i]) return wide(v, optionLists[i]->include);
                if (k == std::string(lists[i]) + "_exclude") return wide(v, optionLists[i]->exclude);
            }
            if (k == "functions")
                return records(v, x.functions, &Ext::Function::id,
                               [&](const Node& e, Ext::Function& f) { return function(e, f); });
            if (k == "function_templates")
                return records(v, x.functionTemplates, &Ext::FunctionTemplate::id,
                               [&](const Node& e, Ext::FunctionTemplate& t) {
                                   const bool ok = function(e, t.function);
                                   t.id = t.function.id;
                                   t.pattern = compileNamePattern(t.id);
                                   return ok;
                               });
            return true;
        });
    }

private:
    EcuDefExtension& m_ext;
    const SourceFile& m_source;
    bool m_treeComplete;
    bool m_failed = false;
};

}  // namespace edx

using edx::Node;
using edx::Reader;

bool colourFromText(std::string_view text, uint32_t& colour) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return false;
    uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else return false;
        value = value << 4 | digit;
    }
    const uint32_t alpha = text.size() == 7 ? 0xFFu : value >> 24;
    const uint32_t red = (value >> 16) & 0xFFu, green = (value >> 8) & 0xFFu, blue = value & 0xFFu;
    colour = alpha << 24 | blue << 16 | green << 8 | red;
    return true;
}

// ---- pins -----------------------------------------------------------------------

namespace {

vorn::String pinLabel(const EcuDefExtension::Pin& pin, bool longForm) {
    std::string out;
    auto part = [&](const EcuDefExtension::OptionalInt& n, const char* longPrefix, const char* shortPrefix,
                    bool twoDigits) {
        if (!n.present) return;
        if (!out.empty()) out += ", ";
        out += longForm ? longPrefix : shortPrefix;
        std::string digits = std::to_string(n.value);
        if (twoDigits && n.value >= 0 && digits.size() < 2) digits = "0" + digits;
        out += digits;
    };
    part(pin.a2d, "A2D A", "A", true);
    part(pin.pwm, "PWM P", "P", false);
    part(pin.outPin, "Out Pin O", "O", false);
    part(pin.swt, "Switch S", "S", false);
    part(pin.timer, "Timer T", "T", false);
    return vorn::parsers::utf8ToString(out);
}

}  // namespace

const vorn::String EcuDefExtension::Pin::longLabel() const {
    if (m_longLabel.isEmpty()) m_longLabel = pinLabel(*this, true);
    return m_longLabel;
}

const vorn::String EcuDefExtension::Pin::shortLabel() const {
    if (m_shortLabel.isEmpty()) m_shortLabel = pinLabel(*this, false);
    return m_shortLabel;
}

// ---- loading ------------------------------------------------------------------------

std::shared_ptr<EcuDefExtension> EcuDefExtension::create(Vyn* definition) {
    return std::make_shared<EcuDefExtension>(definition);
}

EcuDefExtension::EcuDefExtension(Vyn* definition)
    : m_definition(definition), m_versions(definitionVersionTexts(definition)) {
    OptionList* lists[5] = {&switchInputs, &a2dOptions, &pwmOptions, &outPinOptions, &timerOptions};
    for (int i = 0; i < 5; ++i) m_matchers[i].list = lists[i];
}

EcuDefExtension::~EcuDefExtension() = default;

void EcuDefExtension::report(const std::string& message, int code) {
    reporter.report({code, vorn::parsers::SourceLocation(), message});
}

bool EcuDefExtension::loadSource(std::string_view text, std::string_view path) {
    fileStack.push_back(vorn::parsers::utf8ToString(path));
    auto source = std::make_shared<SourceFile>(std::string(path), std::string(text));
    sources.push_back(source);
    try {
        const bool ok = parseSource(*source);
        fileStack.pop_back();
        return ok;
    } catch (...) {  // rethrown with the file stack balanced
        fileStack.pop_back();
        throw;
    }
}

bool EcuDefExtension::loadSource(const ExtensionFileSource& source) {
    return loadSource(source.text, vorn::toUtf8(source.loadPath()));
}

ExtensionFileSource::ExtensionFileSource(const vorn::String& name, std::string text)
    : name(name), text(std::move(text)), path(name) {
    const std::string utf8 = vorn::toUtf8(name);
    uint8_t bytes[vorn::kSha256Size];
    vorn::sha256(utf8.data(), utf8.size(), bytes);
    static const char hex[] = "0123456789abcdef";
    for (uint8_t b : bytes) {
        digest += hex[b >> 4];
        digest += hex[b & 15];
    }
}

bool EcuDefExtension::parseSource(const SourceFile& source) {
    if (fileStack.size() >= kMaxIncludeDepth + 2) {
        report("EDX include recursion limit reached (255)");
        return false;
    }
    Node root;
    const bool complete = edx::buildTree(source, &reporter, root);
    Reader reader(*this, source, complete);
    if (root.isObject()) {
        reader.rootKeys(root);
    } else if (complete || root.symbol != jx::Undefined) {
        report("Expected object at root of file");
    }
    if (fileStack.size() == 1) link();
    return reporter.ok();
}

void EcuDefExtension::includeFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) includeFile(name);
}

void EcuDefExtension::includeFile(const std::string& name) {
    namespace stdfs = std::filesystem;
    if (fileStack.empty()) {
        report("EDX include without parent file");
        return;
    }
    stdfs::path path = stdfs::u8path(name);
    if (!path.is_absolute()) {
        const stdfs::path parent = vorn::toFsPath(fileStack.back());
        if (!parent.is_absolute()) {
            report("EDX include: parent file is not on disk");
            return;
        }
        path = parent.parent_path() / path;
    }
    const vorn::String resolved = vorn::fromFsPath(path);
    includedFiles.push_back(resolved);
    openFile(resolved);
}

bool EcuDefExtension::openFile(const vorn::String& path) {
    namespace stdfs = std::filesystem;
    fileStack.push_back(path);
    const std::string name = vorn::toNativePath(path);
    std::shared_ptr<SourceFile> file = m_files.findByName(name);
    int32_t code = vorn::parsers::kNoError;
    if (!file) {
        // Regular files of a bounded size only: a device, a pipe or a huge
        // file named by a definition must not hang or exhaust the program.
        std::error_code error;
        const stdfs::path p(name);
        if (!stdfs::is_regular_file(p, error) || stdfs::file_size(p, error) > kMaxIncludeBytes || error) {
            code = vorn::parsers::kFailedToOpenFile;
        } else {
            const vorn::parsers::SourceFiles::Opened opened = m_files.open(name);
            file = opened.file;
            code = opened.code;
        }
    }
    if (!file) {
        reporter.report({code == vorn::parsers::kNoError ? vorn::parsers::kFailedToOpenFile : code,
                         vorn::parsers::SourceLocation(), "Failed to open file " + name});
        fileStack.pop_back();
        return false;
    }
    try {
        const bool ok = parseSource(*file);
        fileStack.pop_back();
        return ok;
    } catch (...) {  // rethrown with the file stack balanced
        fileStack.pop_back();
        throw;
    }
}

bool EcuDefExtension::testVersion(const std::string& pattern, const std::string& version) {
    if (!m_definition) return false;
    const vorn::VersionRangeExpr expr(pattern, &reporter);
    return !expr.isEmpty() && expr.match(version);
}

bool EcuDefExtension::testCondition(const std::string& text) {
    Vyn* vyn = m_definition.get();
    if (!vyn) return false;
    vorn::RefCountedGuardedPtr<NullCalibration> context(new NullCalibration(vyn));
    DefinitionFormula formula;
    try {
        if (!formula.compile(text, context.get(), &reporter, nullptr, &m_versions)) return false;
        return formula.evaluate() != 0.0;
    } catch (const std::exception&) {
        return false;  // a condition that cannot be evaluated does not hold
    }
}

bool EcuDefExtension::applyConditionalEntry(Reader& reader, const Node& entry) {
    std::optional<std::string> condition, version, versionRaw, versionExtension, epk;
    const Node* value = nullptr;
    for (std::size_t i = 0; i < entry.children.size(); ++i) {
        const std::string& k = entry.keys[i];
        const Node& v = entry.children[i];
        std::optional<std::string>* target = k == "condition"           ? &condition
                                             : k == "version"           ? &version
                                             : k == "version_raw"       ? &versionRaw
                                             : k == "version_extension" ? &versionExtension
                                             : k == "epk"               ? &epk
                                                                        : nullptr;
        if (target) {
            std::string t;
            if (!reader.text(v, t)) return false;
            *target = std::move(t);
        } else if (k == "value") {
            value = &v;
        }
    }
    auto present = [](const std::optional<std::string>& t) { return t && !t->empty(); };
    bool applies = true;
    if (applies && present(version)) applies = testVersion(*version, m_versions.version);
    if (applies && present(versionRaw)) applies = testVersion(*versionRaw, m_versions.versionRaw);
    if (applies && present(versionExtension)) applies = testVersion(*versionExtension, m_versions.versionExtension());
    if (applies && present(epk)) applies = testVersion(*epk, m_versions.epk);
    if (applies && present(condition)) applies = testCondition(*condition);
    if (!applies) return false;
    if (value && value->isObject()) reader.rootKeys(*value);
    return true;
}

void EcuDefExtension::syncA2dPullup(Pin& pin) {
    if (!pin.a2d.present) return;
    for (const auto& a2d : a2ds) {
        if (a2d->id != pin.a2d.value) continue;
        if (pin.pullup != 0.0 || !pin.pullupText.empty()) {
            a2d->pullup = pin.pullup;
            a2d->pullupText = pin.pullupText;
        } else if (a2d->pullup != 0.0 || !a2d->pullupText.empty()) {
            pin.pullup = a2d->pullup;
            pin.pullupText = a2d->pullupText;
        }
        return;
    }
}

void EcuDefExtension::link() {
    for (const auto& connector : connectors) {
        for (const auto& section : connector->sections) {
            section->connector = connector;
            for (const auto& pin : section->pins) {
                pin->section = section;
                syncA2dPullup(*pin);
            }
        }
    }
    resolveFunctions();
    for (OptionMatcher& m : m_matchers) {
        m.include.clear();
        m.exclude.clear();
    }
    m_objectsByRef.clear();
    m_objectsByRefBuilt = false;
}

std::shared_ptr<EcuDefExtension::Function> EcuDefExtension::instantiateTemplate(const FunctionTemplate& tmpl,
                                                                                const std::string& name) {
    std::vector<std::string> captures;
    if (!tmpl.pattern.match(name, &captures)) return nullptr;
    const Function& from = tmpl.function;
    auto made = std::make_shared<Function>();
    auto sub = [&](const std::string& text) { return formatMatch(captures, text); };
    auto subList = [&](const std::vector<std::string>& in, std::vector<std::string>& out) {
        for (const std::string& t : in) out.push_back(sub(t));
    };
    made->enableIf = from.enableIf;
    made->enableIf.expr.text = sub(from.enableIf.expr.text);
    made->enableIf.option = sub(from.enableIf.option);
    made->id = name;
    made->name = sub(from.name);
    made->comment = sub(from.comment);
    made->help = sub(from.help);
    subList(from.options, made->options);
    subList(from.channels, made->channels);
    subList(from.tables, made->tables);
    subList(from.maps, made->maps);
    subList(from.objects, made->objects);
    subList(from.outputs, made->outputs);
    subList(from.functions, made->functions);
    return made;
}

void EcuDefExtension::resolveFunctions() {
    NarrowPatternSet templates;
    std::unordered_map<uint32_t, std::shared_ptr<FunctionTemplate>> byMatch;
    for (const auto& t : functionTemplates) byMatch[templates.add(t->id)] = t;
    std::unordered_map<std::string, std::shared_ptr<Function>> byId;
    std::deque<std::shared_ptr<Function>> queue;
    for (const auto& f : functions) {
        byId[f->id] = f;
        queue.push_back(f);
        allFunctions.push_back(f);
    }
    std::unordered_set<std::string> tried;
    while (!queue.empty()) {
        const std::shared_ptr<Function> f = queue.front();
        queue.pop_front();
        for (const std::string& name : f->functions) {
            if (byId.count(name) || !tried.insert(name).second) continue;
            const auto it = byMatch.find(templates.match(name));
            if (it == byMatch.end()) continue;
            if (std::shared_ptr<Function> made = instantiateTemplate(*it->second, name)) {
                byId[made->id] = made;
                queue.push_back(made);
                allFunctions.push_back(made);
            }
        }
    }
}

// ---- option lists ----------------------------------------------------------------------

int EcuDefExtension::listedByName(OptionMatcher& m, const MetaObject* object) {
    std::vector<vorn::String> names{object->name()};
    for (int i = 0; i < object->oldNameCount(); ++i) names.push_back(object->oldName(i));
    if (!m.exclude.isEmpty())
        for (const vorn::String& n : names)
            if (m.exclude.match(n)) return -1;
    if (!m.include.isEmpty())
        for (const vorn::String& n : names)
            if (m.include.match(n)) return 1;
    return 0;
}

bool EcuDefExtension::isListedOption(OptionMatcher& m, const MetaObject* object) {
    if (!object) return false;
    if (m.include.isEmpty())
        for (const vorn::String& name : m.list->include) m.include.add(name);
    if (m.exclude.isEmpty())
        for (const vorn::String& name : m.list->exclude) m.exclude.add(name);
    const int own = listedByName(m, object);
    if (own != 0) return own > 0;
    // Another object stored at the same data reference may carry the name.
    Vyn* vyn = m_definition.get();
    const EcuDataRef ref = object->dataRef();
    if (!vyn || ref.address == kNoEcuAddress) return false;
    if (!m_objectsByRefBuilt) {
        // Built once per link: queries come for every option of a definition.
        vyn->forEachEcuObject([&](EcuObject& other) {
            const EcuDataRef r = other.dataRef();
            if (r.address != kNoEcuAddress) m_objectsByRef[{r.address, r.extension, r.size}].emplace_back(&other);
        });
        m_objectsByRefBuilt = true;
    }
    const auto it = m_objectsByRef.find({ref.address, ref.extension, ref.size});
    if (it == m_objectsByRef.end()) return false;
    for (const vorn::GuardedPtr<MetaObject>& other : it->second)
        if (other && other.get() != object && listedByName(m, other.get()) > 0) return true;
    return false;
}

bool EcuDefExtension::isSwitchInputOption(const MetaObject* object) { return isListedOption(m_matchers[0], object); }
bool EcuDefExtension::isA2dOption(const MetaObject* object) { return isListedOption(m_matchers[1], object); }
bool EcuDefExtension::isPwmOption(const MetaObject* object) { return isListedOption(m_matchers[2], object); }
bool EcuDefExtension::isOutPinOption(const MetaObject* object) { return isListedOption(m_matchers[3], object); }
bool EcuDefExtension::isTimerOption(const MetaObject* object) { return isListedOption(m_matchers[4], object); }

namespace {

template <class Pick>
std::shared_ptr<EcuDefExtension::Pin> findPin(const std::vector<std::shared_ptr<EcuDefExtension::Connector>>& connectors,
                                              int n, Pick pick) {
    for (const auto& c : connectors)
        for (const auto& s : c->sections)
            for (const auto& p : s->pins) {
                const EcuDefExtension::OptionalInt& v = pick(*p);
                if (v.present && v.value == n) return p;
            }
    return nullptr;
}

}  // namespace

std::shared_ptr<EcuDefExtension::Pin> EcuDefExtension::findPinByA2d(int n) const {
    return findPin(connectors, n, [](const Pin& p) -> const OptionalInt& { return p.a2d; });
}
std::shared_ptr<EcuDefExtension::Pin> EcuDefExtension::findPinBySwitch(int n) const {
    return findPin(connectors, n, [](const Pin& p) -> const OptionalInt& { return p.swt; });
}
std::shared_ptr<EcuDefExtension::Pin> EcuDefExtension::findPinByPwm(int n) const {
    return findPin(connectors, n, [](const Pin& p) -> const OptionalInt& { return p.pwm; });
}
std::shared_ptr<EcuDefExtension::Pin> EcuDefExtension::findPinByOutPin(int n) const {
    return findPin(connectors, n, [](const Pin& p) -> const OptionalInt& { return p.outPin; });
}

}  // namespace vorncom
