// The XML reader against expat on the same generated document of a few MB.
// Ours decodes the bytes and builds the whole Dom; expat's handlers only copy
// element names, attributes and text into strings, the least a caller does.
//   build/bench/xml_bench
#include "framework/core/Dom.h"
#include "framework/core/XmlReader.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <sstream>
#include <string>

namespace {

const std::string& document() {
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<calibration version=\"3\">\n";
        for (int i = 0; s.size() < 4 * 1024 * 1024; ++i) {
            const std::string n = std::to_string(i);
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

void OurReader(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        std::istringstream in(text);
        vorn::RCPtr<vorn::Dom> dom(new vorn::Dom);
        vorn::XmlFormat format;
        const vorn::XmlParseResult result = format.read(*dom, in);
        if (!result.ok) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(dom.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(OurReader)->Unit(benchmark::kMillisecond);

struct ExpatSink {
    std::string last;
    std::size_t elements = 0;
};

void Expat(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        ExpatSink sink;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &sink);
        XML_SetElementHandler(
            parser,
            [](void* data, const XML_Char* name, const XML_Char** attributes) {
                auto* s = static_cast<ExpatSink*>(data);
                s->last = name;
                for (const XML_Char** a = attributes; *a; a += 2) s->last = a[1];
                ++s->elements;
            },
            [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* chars, int length) {
            static_cast<ExpatSink*>(data)->last.assign(chars, static_cast<std::size_t>(length));
        });
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(sink.elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(Expat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
