// Reading VAST documents from memory: one typical in-line document, and a
// chain of two wrappers and the in-line document they lead to, read the way
// the ad manager reads them (the first as text, the fetched ones as bytes).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/foundation/Text.h"
#include "vast/XVASTAd.h"
#include "vast/XVASTXMLParser.h"

namespace {

using namespace brontalzel;

std::string fixture(const std::string& name) {
    const char* folder = std::getenv("BRONTALZEL_FIXTURES");
    std::filesystem::path base = folder ? std::filesystem::path(folder)
                                        : std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures";
    std::ifstream file(base / "vast" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void BM_ReadInlineDocument(benchmark::State& state) {
    const std::string document = fixture("inline.xml");
    if (document.empty()) state.SkipWithError("fixture inline.xml not found");
    for (auto _ : state) {
        XVASTAd::resetInstance();
        XVASTXMLParser parser;
        std::shared_ptr<XVASTAd> root = parser.loadXMLContentFromString(document);
        benchmark::DoNotOptimize(root->inlineAd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_ReadInlineDocument);

void BM_ReadWrapperChainOfThreeDocuments(benchmark::State& state) {
    const std::string wrapper = fixture("wrapper.xml");
    const std::string first = platform::replaceAll(wrapper, "{{SERVER}}/vast/inline.xml", "http://ads.example/second.xml");
    const std::string second = platform::replaceAll(wrapper, "{{SERVER}}/vast/inline.xml", "http://ads.example/inline.xml");
    const std::string inlineDocument = fixture("inline.xml");
    if (wrapper.empty() || inlineDocument.empty()) state.SkipWithError("fixtures not found");
    for (auto _ : state) {
        XVASTAd::resetInstance();
        XVASTXMLParser parser;
        parser.loadXMLContentFromString(first);
        parser.parseXMLData(second);
        std::shared_ptr<XVASTAd> root = parser.parseXMLData(inlineDocument);
        benchmark::DoNotOptimize(root->wrapperAd->size());
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * (first.size() + second.size() + inlineDocument.size())));
}
BENCHMARK(BM_ReadWrapperChainOfThreeDocuments);

}  // namespace

// Our own main: the test harness linked into every bench program brings one
// of its own, which would otherwise be the one picked.
BENCHMARK_MAIN();
