/*
 * Plays one scenario at a time on the main run loop and merges what the host, the page, the server
 * and the logs report into a single timeline. Every report goes through tell, while collect
 * fetches what the others have buffered and runs after each pumped step. The waiting methods pump
 * against a real-time deadline and then settle, so late consequences are told before the scenario
 * moves on. begin has to come before each scenario, because hits, errors and host calls are judged
 * per scenario.
 */
#include "Stage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace demo {

using namespace brontalzel;

namespace {

constexpr double kWaitLimit = 15;       // real seconds for one expected answer
constexpr double kQuietMoment = 0.15;   // real seconds without news that count as settled
constexpr double kStep = 0.5;           // app seconds per step of a wait

// Monotonic real time for the deadlines, kept apart from the run loop's now(), which stamps the
// entries and can jump ahead when the loop is advanced.
double realNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The debug log's entries come as "\nDebug:\n<file>:<line>\n<function> \n<text>": one line here.
std::string oneLine(const std::string& text) {
    // A run of line breaks becomes one space, and none is put at the start or left at the end:
    // "\nDebug:\na.cpp:12\nf \ntext" turns into "Debug: a.cpp:12 f text".
    std::string line;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

}  // namespace

// The callbacks given to the page, and below to the host, capture `this`, so the stage must stay
// at one address for as long as they can be called.
Stage::Stage(Settings settings, DemoAdServer* server, Timeline::Printer printer)
    : settings_(std::move(settings)),
      server_(server),
      printer_(std::move(printer)),
      page_([this](const std::string& who, const std::string& what, const std::string& detail, nlohmann::json facts) {
          tell(who, what, detail, std::move(facts));
      }) {
    platform::LogSink::captureSystemLog(true);
    platform::LogSink::captureDebugLog(true);
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(settings_.debug);
    host_ = std::make_unique<HostApp>(
        [this](const std::string& who, const std::string& what, const std::string& detail, nlohmann::json facts) {
            tell(who, what, detail, std::move(facts));
        },
        [this](const std::shared_ptr<platform::WebView>& webView) {
            page_.watch(webView);
            page_.reportStatements();
        });
    timeline_ = std::make_unique<Timeline>([] { return platform::RunLoop::main().now(); }, printer_);
}

Stage::~Stage() {
    // The host goes first, while the page and the timeline that its callbacks use still exist. The
    // loop is drained before log capture ends.
    host_.reset();
    platform::RunLoop::main().drain();
    platform::LogSink::captureSystemLog(false);
    platform::LogSink::captureDebugLog(false);
}

void Stage::begin(const std::string& scenario) {
    // What the last scenario's teardown still causes is no part of the next story.
    timeline_ = std::make_unique<Timeline>([] { return platform::RunLoop::main().now(); }, nullptr);
    host_->clearSlots();
    settle();
    // The resets come after settle, since the leftovers it collects can still add hits or set an
    // error code. Hits and log lines that arrived after its last collect are discarded below.
    page_.forget();
    names_.clear();
    hits_.clear();
    lastErrorCode_.reset();
    scenario_ = scenario;
    snapshotCount_ = 0;
    if (server_) server_->takeHits();
    platform::LogSink::clear();
    // A timeline reads the clock when it is made, so the new scenario's times start at zero here.
    timeline_ = std::make_unique<Timeline>([] { return platform::RunLoop::main().now(); }, printer_);
}

// The one place that adds to the timeline. collectServer and collectLogs report under names that
// do not trigger another collect, so the two do not call each other without end.
void Stage::tell(const std::string& who, const std::string& what, const std::string& detail, nlohmann::json facts) {
    // What led up to a call from the library (its requests, the server's
    // answers) is told before the call.
    if (who == "host" || who == "handler" || who == "sibling") collect();
    // Read before `facts` is moved into the timeline on the next line. A later error replaces an
    // earlier one.
    if (who == "host" && facts.contains("code")) lastErrorCode_ = facts["code"].get<int64_t>();
    timeline_->add(who, what, detail, std::move(facts));
}

void Stage::user(const std::string& what, const std::string& detail) {
    // tell does not collect for "user", so it is done here to keep earlier events ahead of the
    // user's action.
    collect();
    tell("user", what, detail, nlohmann::json::object());
}

// The logs come first so that the library's request line stands before the server's record of the
// same request.
void Stage::collect() {
    collectLogs();
    page_.reportStatements();
    collectServer();
}

void Stage::collectServer() {
    if (!server_) return;
    for (const ServerHit& hit : server_->takeHits()) {
        nlohmann::json facts = {{"method", hit.method}, {"path", hit.path}, {"kind", hit.kind}};
        // Other kinds of request appear in the timeline but do not count as hits, so waitForHits
        // cannot wait for them.
        if (hit.kind == "tracking" || hit.kind == "click") hits_.push_back(hit.path);
        tell("server", hit.method + " " + hit.target, hit.kind + ": " + hit.served, std::move(facts));
    }
}

// The request URL is the library's own line; the rest only with --debug.
void Stage::collectLogs() {
    // Both lists are copied and the log cleared before anything is told, so the next collect does
    // not tell these lines again.
    const std::vector<std::string> system = platform::LogSink::systemLines();
    const std::vector<std::string> debug = platform::LogSink::debugLines();
    platform::LogSink::clear();
    for (const std::string& line : system) {
        const std::string text = oneLine(line);
        if (text.rfind("URL: ", 0) == 0) {
            tell("sdk", "requests " + text.substr(5), {}, {{"url", text.substr(5)}});
        } else if (settings_.debug && !text.empty()) {
            tell("log", text, {}, nlohmann::json::object());
        }
    }
    if (!settings_.debug) return;
    for (const std::string& entry : debug) {
        const std::string text = oneLine(entry);
        if (!text.empty()) tell("debug", text, {}, nlohmann::json::object());
    }
}

// collect runs before the test because the conditions look at the timeline and at hits_, which
// only change there or through a callback. One last test after the deadline decides the result.
bool Stage::pumpUntil(const std::function<bool()>& done, double realSeconds) {
    const double deadline = realNow() + realSeconds;
    platform::RunLoop& loop = platform::RunLoop::main();
    while (realNow() < deadline) {
        loop.runOnce(0.005);
        collect();
        if (done()) return true;
    }
    return done();
}

bool Stage::waitForHost(const std::string& call) { return waitForAnyHost({call}); }

bool Stage::heard(const std::string& call) const {
    const std::vector<std::string> calls = timeline_->hostCalls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A call heard at any time since begin counts, so waiting for a call that has already come returns
// after one pump and a settle; it does not wait for a second one. On a timeout the stage still
// settles and the result is false.
bool Stage::waitForAnyHost(const std::vector<std::string>& calls) {
    const auto heardOne = [&] {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return heard(call); });
    };
    const bool done = pumpUntil(heardOne, kWaitLimit);
    settle();
    return done;
}

void Stage::waitForHits(const std::vector<std::string>& paths) {
    const auto arrived = [&] {
        // Each hit cancels one entry, so a path listed twice needs two hits: with paths /a, /a and
        // hits /a, /b, one /a is still missing. A timeout is not reported; the caller has to
        // compare hits() itself.
        std::vector<std::string> missing = paths;
        for (const std::string& hit : hits_) {
            const auto found = std::find(missing.begin(), missing.end(), hit);
            if (found != missing.end()) missing.erase(found);
        }
        return missing.empty();
    };
    if (!arrived()) pumpUntil(arrived, kWaitLimit);
    settle();
}

// The quiet period starts again whenever the loop ran something, the timeline grew or the server
// is busy. It ends after 0.15 real seconds without any of these, or at the 15-second limit even if
// things are still happening.
void Stage::settle() {
    platform::RunLoop& loop = platform::RunLoop::main();
    double quietSince = realNow();
    const double deadline = quietSince + kWaitLimit;
    size_t entries = timeline_ ? timeline_->entries().size() : 0;
    while (realNow() < deadline) {
        const bool ran = loop.runOnce(0.005);
        if (timeline_) collect();
        const size_t now = timeline_ ? timeline_->entries().size() : 0;
        if (ran || now != entries || (server_ && server_->busy() > 0)) {
            quietSince = realNow();
            entries = now;
        } else if (realNow() - quietSince >= kQuietMoment) {
            return;
        }
    }
}

void Stage::wait(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    tell("user", "waits", text, nlohmann::json::object());
    platform::RunLoop& loop = platform::RunLoop::main();
    for (double passed = 0; passed < seconds; passed += kStep) {
        // The last step is cut to what remains, so wait(1.2) advances by 0.5, 0.5 and 0.2.
        // Collecting after each step stamps entries with a time near the event and not with the
        // end of the whole wait.
        loop.advance(std::min(kStep, seconds - passed));
        loop.runOnce(0.002);
        collect();
    }
    settle();
}

// Does nothing without a snapshot folder. The first picture of scenario "banner" at step "ad
// shown" is named "banner-01-ad-shown.png"; the number keeps pictures in order and rises even when
// writing fails.
void Stage::snapshot(const std::string& step) {
    if (!settings_.snapshotFolder) return;
    collect();
    char number[16];
    std::snprintf(number, sizeof number, "%02d", ++snapshotCount_);
    std::string file = scenario_ + "-" + number + "-" + step + ".png";
    std::replace(file.begin(), file.end(), ' ', '-');
    const std::filesystem::path path = *settings_.snapshotFolder / file;
    const Canvas picture = ScreenSnapshot::render(names_);
    if (!picture.writePng(path)) {
        tell("screen", "could not write " + path.string(), {}, nlohmann::json::object());
        return;
    }
    tell("screen", "snapshot " + path.string(), step,
         {{"snapshot", path.string()}, {"width", picture.width()}, {"height", picture.height()}});
}

}  // namespace demo
