// Runs the demo program over every scenario, as a person would run it, and
// reads what it printed: its exit status, the host's delegate calls and the
// tracking hits of each scenario, and one of the pictures it wrote.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

namespace {

using Strings = std::vector<std::string>;

// A status of -1 means the run gave no exit status: the pipe could not be opened, or the shell
// behind it was ended by a signal. No expected status is -1, so such a run fails its test.
struct DemoRun {
    int status = -1;
    std::string out;
};

// BZ_DEMO gives the path of the program; without it the bare name goes to the shell, which looks
// it up on PATH.
std::string demoProgram() {
    const char* path = std::getenv("BZ_DEMO");
    return path ? path : "demo";
}

// The demo with these arguments; standard error joins standard output.
DemoRun runDemo(const std::string& arguments) {
    DemoRun run;
    // The program's path is quoted so that it may hold spaces, but the arguments go in bare for
    // the shell to split, so a caller quotes its own paths. The redirection is needed because
    // popen pipes standard output only, and the tests also look for error messages in `out`.
    const std::string command = "'" + demoProgram() + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), count);
    // The output is read to its end before this call. Closing earlier could end a demo that is
    // still writing, through a broken pipe.
    const int raw = pclose(pipe);
    // The raw value is a wait status, not the exit status: on Linux an exit with 2 arrives as 512.
    // WEXITSTATUS has a meaning only after WIFEXITED has said yes.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// mkdtemp writes the chosen name over the six X's, so the pattern has to be a string of its own
// that can be changed. A failure gives an empty path.
std::filesystem::path freshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bz-demo-test-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

// What one run of every scenario printed as JSON lines.
class DemoScenariosTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the demo is started a single time and all
    // the fixture's tests read the same output.
    static void SetUpTestSuite() {
        folder_ = new std::filesystem::path(freshFolder());
        run_ = new DemoRun(runDemo("--json --snapshots '" + folder_->string() + "'"));
        lines_ = new std::vector<nlohmann::json>();
        std::istringstream in(run_->out);
        for (std::string line; std::getline(in, line);) {
            // With exceptions off, text that is not JSON comes back as a discarded value instead
            // of throwing. Standard error is mixed into the output, so a plain message line is
            // skipped here rather than ending the set-up.
            nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            if (!parsed.is_discarded()) lines_->push_back(std::move(parsed));
        }
    }
    // The folder stays until the last test has run, because the snapshot test opens pictures in
    // it. The error code overload keeps a failed removal from throwing.
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(*folder_, ignored);
        delete folder_;
        delete run_;
        delete lines_;
    }

    // Keeps the printed order, which the call and statement checks depend on. A line without one
    // of the two keys reads as an empty text and so does not match a named scenario.
    static std::vector<nlohmann::json> linesOf(const std::string& scenario, const std::string& who) {
        std::vector<nlohmann::json> found;
        for (const auto& line : *lines_) {
            if (line.value("scenario", "") == scenario && line.value("who", "") == who) found.push_back(line);
        }
        return found;
    }
    static Strings calls(const std::string& scenario) {
        Strings names;
        for (const auto& line : linesOf(scenario, "host")) {
            if (line.contains("call")) names.push_back(line["call"]);
        }
        return names;
    }
    // The tracking and click requests the server received, sorted.
    static Strings hits(const std::string& scenario) {
        Strings paths;
        for (const auto& line : linesOf(scenario, "server")) {
            const std::string kind = line.value("kind", "");
            if (kind == "tracking" || kind == "click") paths.push_back(line["path"]);
        }
        // Sorting takes arrival order out of the comparison but keeps duplicates, so a tracking
        // hit sent twice still fails.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    static Strings statements(const std::string& scenario) {
        Strings sent;
        for (const auto& line : linesOf(scenario, "page")) {
            if (line.contains("statement")) sent.push_back(line["statement"]);
        }
        return sent;
    }

    // Static because GoogleTest makes a new fixture object for each test, while these results are
    // shared by them all. They are set in SetUpTestSuite and freed in TearDownTestSuite.
    static std::filesystem::path* folder_;
    static DemoRun* run_;
    static std::vector<nlohmann::json>* lines_;
};

std::filesystem::path* DemoScenariosTest::folder_ = nullptr;
DemoRun* DemoScenariosTest::run_ = nullptr;
std::vector<nlohmann::json>* DemoScenariosTest::lines_ = nullptr;

// Builds the paths the hits are compared with: "preroll" with "start" gives
// "/track/preroll/start".
Strings track(const std::string& scenario, const Strings& events) {
    Strings paths;
    for (const auto& event : events) paths.push_back("/track/" + scenario + "/" + event);
    return paths;
}

struct Expectation {
    std::string scenario;
    Strings calls;  // in order
    Strings hits;   // any order
};

// One row for each scenario the demo runs. A new scenario needs its row here, since the number of
// outcome lines is compared with the number of rows. Calls are compared by name alone, so the
// quartile calls appear as three equal entries.
const std::vector<Expectation>& expectations() {
    static const std::vector<Expectation> table = {
        {"html-banner",
         {"xAdViewShouldDisplayAdOnWebViewFinishRender", "xAdViewDidLoad", "xAdDidExpand",
          "xAdViewWillLeaveApplication", "xAdDidCollapse"},
         track("html-banner", {"impression"})},
        {"image-banner",
         {"xAdViewDidLoad", "xAdViewWillOpenInInAppBrowser", "xAdViewWillCloseInAppBrowser"},
         {"/click/image-banner", "/track/image-banner/impression"}},
        {"vast-interstitial",
         {"xAdInterstitialDidLoad", "xAdInterstitialDidFinishQuartile", "xAdInterstitialDidFinishQuartile",
          "xAdInterstitialDidFinishQuartile", "xAdInterstitialDismissed"},
         track("vast-interstitial", {"complete", "firstQuartile", "impression", "midpoint", "start", "thirdQuartile",
                                     "vast-impression", "wrapper-impression", "wrapper-start"})},
        {"preroll",
         {"xAdViewDidLoad", "xAdViewDidFinishQuartile", "xAdViewDidFinishQuartile", "xAdViewDidFinishQuartile",
          "xAdViewPrerollDidFinishWithPlayer"},
         track("preroll", {"complete", "firstQuartile", "impression", "midpoint", "start", "thirdQuartile",
                           "vast-impression"})},
        {"redirect", {"xAdViewDidLoad"}, track("redirect", {"impression"})},
        {"mediation", {"xAdViewDidLoad"}, {}},
        {"empty", {"xAdViewDidFailWithError"}, {}},
        {"server-error", {"xAdViewDidFailWithError"}, {}},
    };
    return table;
}

TEST_F(DemoScenariosTest, EveryScenarioReachesItsOutcomeAndTheDemoSaysSo) {
    EXPECT_EQ(run_->status, 0) << run_->out;
    std::vector<nlohmann::json> outcomes;
    for (const auto& line : *lines_) {
        if (line.value("who", "") == "outcome") outcomes.push_back(line);
    }
    // Without this check a demo that printed no outcome at all would pass, as the loop below would
    // have nothing to test.
    ASSERT_EQ(outcomes.size(), expectations().size()) << run_->out;
    // An outcome that lacks "reached" counts as not reached.
    for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.value("reached", false)) << outcome.dump();
}

TEST_F(DemoScenariosTest, HostHearsEachScenariosCallsInOrderAndTheServerItsHits) {
    for (const Expectation& expected : expectations()) {
        SCOPED_TRACE(expected.scenario);
        EXPECT_EQ(calls(expected.scenario), expected.calls);
        // The table is constant and shared between tests, so a copy is sorted. Whole paths are
        // compared, which puts "/click/..." before "/track/...".
        Strings sortedHits = expected.hits;
        std::sort(sortedHits.begin(), sortedHits.end());
        EXPECT_EQ(hits(expected.scenario), sortedHits);
    }
}

TEST_F(DemoScenariosTest, FailuresCarryTheirCodes) {
    for (const std::string scenario : {"empty", "server-error"}) {
        SCOPED_TRACE(scenario);
        const auto heard = linesOf(scenario, "host");
        // Stops the test before `heard[0]` is read from an empty list, and also proves that the
        // host heard the failure once and nothing else.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].value("code", 0), 1002);
    }
}

TEST_F(DemoScenariosTest, ThePageHearsItsStateChangeWhenExpandedAndClosed) {
    const Strings sent = statements("html-banner");
    const auto expanded = std::find(sent.begin(), sent.end(), "mraid.setState('expanded');");
    ASSERT_NE(expanded, sent.end());
    // The search starts at the expanded statement, not at the beginning, so a default state set
    // before the expansion does not count as the close.
    EXPECT_NE(std::find(expanded, sent.end(), "mraid.setState('default');"), sent.end())
        << "the close puts the page back in its default state";
    EXPECT_NE(std::find(sent.begin(), sent.end(), "mraid.fireEvent('ready');"), sent.end());
}

TEST_F(DemoScenariosTest, SnapshotsDecodeAndHaveTheScreensSize) {
    std::vector<nlohmann::json> pictures;
    for (const auto& line : *lines_) {
        if (line.contains("snapshot")) pictures.push_back(line);
    }
    ASSERT_FALSE(pictures.empty());
    // The screen is 320 by 568 points at scale 2.
    for (const auto& picture : {pictures.front(), pictures.back()}) {
        int width = 0, height = 0, channels = 0;
        const std::string path = picture["snapshot"];
        // The 4 asks for four channels in the pixels whatever the file holds. Width and height are
        // still the file's own: 320 * 2 = 640 and 568 * 2 = 1136.
        unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(pixels, nullptr) << path;
        stbi_image_free(pixels);
        EXPECT_EQ(width, 640) << path;
        EXPECT_EQ(height, 1136) << path;
    }
}

// A port of the loopback that another program listens on.
class TakenPort {
public:
    TakenPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // The zeroed address leaves the port at 0, which lets the system pick a free one, so the
        // test needs no fixed port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The order matters: getsockname can tell the chosen port only after bind. If a step
        // fails, `port_` stays 0, which the test checks for.
        if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(socket_, 1) == 0 && ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~TakenPort() {
        if (socket_ >= 0) ::close(socket_);
    }
    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

TEST(DemoCommandLineTest, BadCommandsEndWithStatusAndAClearMessage) {
    // Has to outlive the loop below: its destructor closes the socket, and the port would then no
    // longer be in use.
    const TakenPort taken;
    const int port = taken.port();
    ASSERT_GT(port, 0);
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // Status 2 goes with a command line that is wrong in itself, status 3 with a well-formed one
    // that fails on the network, by a taken port or an unreachable server.
    const Case cases[] = {
        {"--frobnicate", 2, "unknown option: --frobnicate"},
        {"--scenario nothing-of-that-name", 2, "no scenario named nothing-of-that-name"},
        {"--page p", 2, "need --domain"},
        {"--domain http://ads.example/x --page p --position 1", 2, "not a URL"},
        {"--domain 127.0.0.1:1 --scenario empty", 2, "do not go with --domain"},
        {"--port " + std::to_string(port), 3, "is in use"},
        // Nothing listens on port 1 of the loopback.
        {"--domain 127.0.0.1:1 --page p --position 1", 3, "cannot reach the ad server at 127.0.0.1:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const DemoRun run = runDemo(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    }
}

TEST(DemoCommandLineTest, ListNamesEveryScenario) {
    const DemoRun run = runDemo("--list");
    EXPECT_EQ(run.status, 0);
    for (const Expectation& expected : expectations()) {
        // The space after the name keeps a longer name that merely begins with this one from
        // passing as a match.
        EXPECT_NE(run.out.find(expected.scenario + " "), std::string::npos) << expected.scenario;
    }
}

}  // namespace
