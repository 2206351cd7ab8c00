// The XML reader against expat on the same generated document of a few MB.
// OurReader decodes the bytes and builds the whole Dom; OurCallbacks is the
// same reading (encoding, decoding, tokenizing) with handlers that, like
// expat's, only copy element names, attribute values and text into strings,
// the least a caller does. The table at the end gives each over expat.
//   build/bench/xml_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
#include "framework/core/Dom.h"
#include "framework/core/XmlReader.h"
#include "bench/BenchRatios.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <memory>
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

// The stream is made once: filling it is no part of reading.
void rewind(std::istringstream& in) {
    in.clear();
    in.seekg(0);
}

void OurReader(benchmark::State& state) {
    const std::string& text = document();
    std::istringstream in(text);
    for (auto _ : state) {
        rewind(in);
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
    vorn::XmlFormat().read(*dom, in);
    for (auto _ : state) {
        std::unique_ptr<vorn::DomNode> copy(dom->documentNode().clone());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(OurDomCopy)->Unit(benchmark::kMillisecond);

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
        OurSink sink;
        vorn::XmlFormat format;
        if (!format.scan(in, sink).ok) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(sink.elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(OurCallbacks)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"XML reader building the Dom / expat callbacks", "OurReader", "Expat", 2.5},
                                 {"XML reader, callbacks only / expat callbacks", "OurCallbacks", "Expat", 1.5},
                                 {"Copy and free the Dom / expat callbacks", "OurDomCopy", "Expat", 0}});
}
