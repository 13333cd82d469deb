#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Url.h"
#include "richmedia/DuktapeHarness.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgentTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;

// The agent's page in a real JavaScript engine: the script the page names is
// run, then every statement the agent sent into its web view.
class WebViewAgentScriptTest : public test::WebViewAgentTest {
protected:
    std::string eval(const std::string& source) {
        const auto result = page.evaluate(source);
        EXPECT_TRUE(result.ok) << source << " -> " << result.value;
        return result.value;
    }

    // Runs the script element of the loaded page, as the browser would.
    void runPageScript() {
        const Strings& sources = agentWebView()->loadedScriptSources();
        ASSERT_EQ(sources.size(), 1u);
        const auto url = platform::Url::parse(sources[0]);
        ASSERT_TRUE(url && url->filePath());
        std::ifstream file(*url->filePath());
        ASSERT_TRUE(file) << *url->filePath();
        std::stringstream text;
        text << file.rdbuf();
        const auto loaded = page.evaluate(text.str());
        ASSERT_TRUE(loaded.ok) << loaded.value;
    }

    // Plays what the agent sent, as the web view evaluates it; the page's own
    // reads (its text) are left out.
    void playStatements() {
        for (const std::string& statement : agentWebView()->evaluatedScripts()) {
            if (statement.rfind("mraid.", 0) != 0) continue;
            const auto result = page.evaluate(statement);
            EXPECT_TRUE(result.ok) << statement << " -> " << result.value;
        }
        agentWebView()->clearEvaluatedScripts();
    }

    test::DuktapeHarness page;
};

TEST_F(WebViewAgentScriptTest, ThePageTakesTheStartUpAndIsReadyInTheDefaultState) {
    load(std::string("<div>ad</div>"));
    runPageScript();
    EXPECT_EQ(page.locations(), Strings{"mraid://init"});
    eval("var heard = []; mraid.addEventListener('ready', function () { heard.push('ready'); });"
         "mraid.addEventListener('stateChange', function (s) { heard.push('state ' + s); });");

    playStatements();
    EXPECT_EQ(eval("mraid.getState()"), "default");
    EXPECT_EQ(eval("mraid.isViewable()"), "true");
    EXPECT_EQ(eval("mraid.getPlacementType()"), "inline");
    EXPECT_EQ(eval("JSON.stringify(mraid.getScreenSize())"), R"({"width":320,"height":480})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getCurrentPosition())"), R"({"x":0,"y":0,"width":320,"height":50})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getExpandProperties())"),
              R"({"width":320,"height":480,"useCustomClose":false,"isModal":true})");
    EXPECT_EQ(eval("heard.join()"), "state default,ready");
}

TEST_F(WebViewAgentScriptTest, AFrameLoadWhileExpandedLeavesThePageExpanded) {
    load(std::string("<div>ad</div>"));
    runPageScript();
    playStatements();

    agent->eventEmitter()->setState(XMRAIDStateExpanded, agentWebView());
    playStatements();
    ASSERT_EQ(eval("mraid.getState()"), "expanded");

    agentWebView()->navigate("http://ads.example/frame.html", platform::kWebViewNavigationTypeOther, false);
    platform::RunLoop::main().drain();
    playStatements();
    EXPECT_EQ(eval("mraid.getState()"), "expanded");
    EXPECT_EQ(eval("JSON.stringify(mraid.getScreenSize())"), R"({"width":320,"height":480})");
    page.runTimers();
    EXPECT_EQ(page.locations(), Strings{"mraid://init"}) << "the page asked for nothing more";
}

}  // namespace
}  // namespace brontalzel
