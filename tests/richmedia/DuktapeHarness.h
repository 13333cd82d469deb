#pragma once

#include <string>
#include <vector>

struct duk_hthread;

namespace brontalzel::test {

// A JavaScript engine (Duktape) with just enough of a browser page around it
// to run the library's MRAID script: `window` is the global object, every
// navigation (window.location = ..., location.href = ...) is recorded instead
// of followed, setTimeout queues its callbacks until runTimers(), and
// window.addEventListener listeners can be dispatched by name.
class DuktapeHarness {
public:
    struct Result {
        bool ok = false;
        std::string value;  // the value as text, or the error's text
    };

    DuktapeHarness();
    ~DuktapeHarness();
    DuktapeHarness(const DuktapeHarness&) = delete;
    DuktapeHarness& operator=(const DuktapeHarness&) = delete;

    // Evaluates global code, as a web view evaluates a statement.
    Result evaluate(const std::string& source);
    // Evaluates the library's XMraid.js from the resource folder.
    Result loadMraidScript();

    // Runs queued timer callbacks, oldest first, until none are left (at most
    // `limit`); the number run.
    int runTimers(int limit = 1000);
    void dispatchWindowEvent(const std::string& name);

    // Every URL the page navigated to, in order.
    const std::vector<std::string>& locations() const { return locations_; }
    void clearLocations() { locations_.clear(); }

    static std::string mraidScriptPath();

private:
    static int recordLocation(duk_hthread* context);

    duk_hthread* context_ = nullptr;
    std::vector<std::string> locations_;
};

}  // namespace brontalzel::test
