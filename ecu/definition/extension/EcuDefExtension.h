#pragma once
// The merged content of a definition's extension documents (JSON "EDX"
// files): connectors with their sections, pins and drawings, the ECU's
// timer, switch, analogue and PWM resources, system constants, option lists
// per resource kind, and function descriptions with templates for them; and
// the loader that reads the documents with their includes and conditional
// entries, links what they declare and answers the queries of the pin-out
// and the runtime functions.
//
// Reading builds a small position-keeping tree of each document with the
// framework's JSON reader and walks it; a syntax error ends the tree where
// it stood, so what came before it is applied, as a pull reader would.

#include "ecu/definition/extension/DefinitionFormula.h"
#include "ecu/definition/extension/PatternSet.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/parsers/ListReporter.h"
#include "framework/services/parsers/SourceFiles.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vorncom {

class ExtensionFileSource;
class MetaObject;
class Vyn;

namespace edx {
class Reader;
struct Node;
}  // namespace edx

class EcuDefExtension : public std::enable_shared_from_this<EcuDefExtension> {
public:
    struct Size {
        double width = 0.0;
        double height = 0.0;
    };
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    enum Shape : int32_t { ShapeNone = 0, ShapeRect = 1, ShapeRoundRect = 2, ShapeCircle = 3 };
    enum PinDirection : int32_t { DirInput = 0, DirOutput = 1, DirInputOutput = 2, DirNotGiven = 3 };
    enum WirePattern : int32_t { WireSolid = 0, WireDiagonal = 1, WireTransverse = 2, WireLongitudinal = 3, WireLine = 4 };

    // A formula text and where its value stood.
    struct SourcedText {
        std::string text;
        vorn::parsers::SourceLocation location;
    };
    // A 32-bit value with a presence flag.
    struct OptionalInt {
        int32_t value = 0;
        bool present = false;
    };
    struct DefaultPin {
        Size size{1.0, 1.0};
        Shape shape = ShapeCircle;
    };
    struct OptionList {
        std::vector<vorn::String> include;
        std::vector<vorn::String> exclude;
    };
    struct Wire {
        std::vector<uint32_t> colours;  // framework colours: red in the low byte, alpha in the high byte
        std::vector<int32_t> widths;
        WirePattern pattern = WireSolid;
        std::string text;
    };
    struct UsedIf {
        std::string func;
        SourcedText expr;
        std::string option;
    };
    struct DiagramItem {
        std::string id;
        Shape shape = ShapeRect;
        double radius = 0.0;
        double strokeWidth = 1.0;
        bool fill = false;
        Point pos;
        Size size;
        std::string comment;
    };
    struct ConnectorSection;
    struct Pin {
        std::weak_ptr<ConnectorSection> section;
        std::string id;
        std::string func;
        PinDirection dir = DirNotGiven;
        OptionalInt pwm, outPin, swt, a2d, timer;
        std::string pullupText;
        double pullup = 0.0;
        std::string mux;
        Point pos;
        Size size;
        Shape shape = ShapeNone;
        std::string comment;
        Wire wire;
        std::vector<UsedIf> usedIf;

        // "A2D A05, PWM P3" and "A05, P3": built on the first call.
        const vorn::String longLabel() const;
        const vorn::String shortLabel() const;

    private:
        mutable vorn::String m_longLabel, m_shortLabel;
    };
    struct Connector;
    struct ConnectorSection {
        std::weak_ptr<Connector> connector;
        std::string id;
        Point pos;
        Point pinOffset;
        Size size;
        std::string comment;
        std::vector<std::shared_ptr<Pin>> pins;
        std::vector<std::shared_ptr<DiagramItem>> diagram;
    };
    struct Connector {
        std::string id;
        std::string part;
        std::string comment;
        Point pos;
        Size size;
        std::vector<std::shared_ptr<ConnectorSection>> sections;
    };
    struct Timer {
        int32_t id = 0;
        int32_t tcAlias = 0;
        bool valid = true;
        std::string name;
        std::string comment;
        std::vector<std::string> channels;
    };
    struct Switch {
        int32_t id = 0;
        bool valid = true;
        std::string channel;
        std::string comment;
    };
    struct A2D {
        int32_t id = 0;
        std::string channel;
        std::string name;
        double pullup = 0.0;
        std::string pullupText;  // set by the loader's pull-up exchange only
        std::string comment;
    };
    struct PWM {
        int32_t id = 0;
        OptionalInt outPin;
        std::string comment;
    };
    struct SystemConstant {
        std::string id;
        std::string value;
    };
    struct ExcludeLists {
        std::vector<std::string> options, tables, maps, channels, objects, functions;
    };
    struct EnableIf {
        SourcedText expr;
        std::string option;
        ExcludeLists exclude;
    };
    struct Function {
        std::string id;
        std::string name;
        std::string comment;
        std::string help;
        EnableIf enableIf;
        std::vector<std::string> options, tables, maps, channels, objects, inputs, outputs, locals, functions;
    };
    struct FunctionTemplate {
        std::string id;
        NamePattern pattern;
        Function function;
    };

    // Made shared, bound to its definition (which may be null: tests of
    // conditional entries then fail).
    static std::shared_ptr<EcuDefExtension> create(Vyn* definition);
    explicit EcuDefExtension(Vyn* definition);
    ~EcuDefExtension();
    EcuDefExtension(const EcuDefExtension&) = delete;
    EcuDefExtension& operator=(const EcuDefExtension&) = delete;

    // The version texts the "version", "version_raw", "version_extension"
    // and "epk" tests read.
    void setVersionTexts(const DefinitionVersionTexts& versions) { m_versions = versions; }
    const DefinitionVersionTexts& versionTexts() const { return m_versions; }

    // Loads one source (UTF-8 text, its path or name); the reporter's flag.
    bool loadSource(std::string_view text, std::string_view path);
    bool loadSource(const ExtensionFileSource& source);

    // Called while reading, where "includes" stands.
    void includeFiles(const std::vector<std::string>& names);
    void includeFile(const std::string& name);

    // Membership of the five option lists.
    bool isSwitchInputOption(const MetaObject* object);
    bool isA2dOption(const MetaObject* object);
    bool isPwmOption(const MetaObject* object);
    bool isOutPinOption(const MetaObject* object);
    bool isTimerOption(const MetaObject* object);

    std::shared_ptr<Pin> findPinByA2d(int n) const;
    std::shared_ptr<Pin> findPinBySwitch(int n) const;
    std::shared_ptr<Pin> findPinByPwm(int n) const;
    std::shared_ptr<Pin> findPinByOutPin(int n) const;

    // ---- content ----
    std::set<std::string> ecuFamilies;
    std::vector<std::shared_ptr<Connector>> connectors;
    DefaultPin defaultPin;
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<Switch>> switches;
    std::vector<std::shared_ptr<A2D>> a2ds;
    std::vector<std::shared_ptr<PWM>> pwms;
    std::vector<std::shared_ptr<SystemConstant>> systemConstants;
    OptionList switchInputs, a2dOptions, pwmOptions, outPinOptions, timerOptions;
    std::vector<std::shared_ptr<Function>> functions;
    std::vector<std::shared_ptr<FunctionTemplate>> functionTemplates;

    // ---- loading state ----
    std::vector<vorn::String> fileStack;
    std::vector<vorn::String> includedFiles;
    std::list<std::shared_ptr<vorn::parsers::SourceFile>> sources;
    vorn::parsers::ListReporter reporter;
    std::vector<std::shared_ptr<Function>> allFunctions;

    // Deepest include chain below an outermost source, and the largest file
    // an include opens.
    static constexpr std::size_t kMaxIncludeDepth = 255;
    static constexpr uint64_t kMaxIncludeBytes = 16u * 1024u * 1024u;

private:
    friend class edx::Reader;

    struct OptionMatcher {
        OptionList* list;
        PatternSet include, exclude;
    };

    bool parseSource(const vorn::parsers::SourceFile& source);
    bool openFile(const vorn::String& path);
    // Tests one conditional entry and applies its "value" when it passes.
    bool applyConditionalEntry(edx::Reader& reader, const edx::Node& entry);
    bool testVersion(const std::string& pattern, const std::string& version);
    bool testCondition(const std::string& text);
    void link();
    void syncA2dPullup(Pin& pin);
    void resolveFunctions();
    std::shared_ptr<Function> instantiateTemplate(const FunctionTemplate& tmpl, const std::string& name);
    bool isListedOption(OptionMatcher& matcher, const MetaObject* object);
    int listedByName(OptionMatcher& matcher, const MetaObject* object);
    void report(const std::string& message, int code = 1);

    vorn::GuardedPtr<Vyn> m_definition;
    DefinitionVersionTexts m_versions;
    vorn::parsers::SourceFiles m_files;
    OptionMatcher m_matchers[5];
    // The ECU objects of the definition by data reference (address,
    // extension, size), for the option-list queries.
    std::map<std::tuple<uint32_t, uint16_t, uint32_t>, std::vector<vorn::GuardedPtr<MetaObject>>> m_objectsByRef;
    bool m_objectsByRefBuilt = false;
};

// One extension file held by a definition or a calibration: its name, the
// SHA-256 of the name's UTF-8 form in 64 lower-case hexadecimal digits, its
// UTF-8 text, and a path that starts as a copy of the name.
class ExtensionFileSource {
public:
    ExtensionFileSource(const vorn::String& name, std::string text);
    static std::shared_ptr<ExtensionFileSource> create(const vorn::String& name, std::string text) {
        return std::make_shared<ExtensionFileSource>(name, std::move(text));
    }

    vorn::String name;
    std::string digest;
    std::string text;
    vorn::String path;

    // What the loader is given: the path, or the name when it is empty.
    const vorn::String& loadPath() const { return path.isEmpty() ? name : path; }
};

// A colour text "#RRGGBB" (opaque) or "#AARRGGBB" as a framework colour
// (red in the low byte, alpha in the high byte); false for any other text.
bool colourFromText(std::string_view text, uint32_t& colour);

}  // namespace vorncom
