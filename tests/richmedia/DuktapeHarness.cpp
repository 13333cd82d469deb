/*
 * Builds a Duktape heap, connects page navigations to the C++ object and runs scripts in it. The
 * constructor puts the harness's address into the global stash, registers recordLocation and
 * evaluates the page prelude, whose location setters call it. The prelude, the MRAID script and
 * the timers all go through evaluate(), while dispatchWindowEvent() calls its page function
 * directly. Both pop what they push, so the value stack does not grow between calls.
 */
#include "richmedia/DuktapeHarness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <duktape.h>

namespace brontalzel::test {
namespace {

// The leading 0xFF byte makes this a hidden symbol in Duktape, which script code cannot name with
// an ordinary string.
constexpr const char* kHarnessKey = "\xff" "harness";

// The page around the script. Kept to what a browser would offer and the
// script may touch.
constexpr const char* kPagePrelude = R"JS(
var window = this;
(function (w) {
    var timers = [];
    var listeners = {};
    var location = {};
    Object.defineProperty(location, 'href', {
        get: function () { return 'about:blank'; },
        set: function (url) { __recordLocation(String(url)); }
    });
    Object.defineProperty(w, 'location', {
        get: function () { return location; },
        set: function (url) { __recordLocation(String(url)); }
    });
    w.setTimeout = function (callback) { timers.push(callback); return timers.length; };
    w.clearTimeout = function () {};
    w.addEventListener = function (name, listener) {
        (listeners[name] = listeners[name] || []).push(listener);
    };
    w.__runTimers = function (limit) {
        var count = 0, callback;
        while (timers.length > 0 && count < limit) {
            callback = timers.shift();
            count += 1;
            if (typeof callback === 'function') { callback(); }
        }
        return count;
    };
    w.__dispatchWindowEvent = function (name) {
        var list = (listeners[name] || []).slice(0), i;
        for (i = 0; i < list.length; i += 1) { list[i](); }
    };
    w.document = { readyState: 'complete', addEventListener: function () {} };
}(window));
)JS";

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives empty text, so the
// caller checks for it beforehand.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

DuktapeHarness::DuktapeHarness() : context_(duk_create_heap_default()) {
    duk_push_global_stash(context_);
    duk_push_pointer(context_, this);
    // Index -2 is the stash, below the pointer just pushed. The call takes the pointer off,
    // leaving the stash for the pop.
    duk_put_prop_string(context_, -2, kHarnessKey);
    duk_pop(context_);

    // A fixed argument count of 1 makes Duktape fill a missing argument with undefined, so index 0
    // exists in the callback.
    duk_push_c_function(context_, &DuktapeHarness::recordLocation, 1);
    duk_put_global_string(context_, "__recordLocation");
    evaluate(kPagePrelude);
}

DuktapeHarness::~DuktapeHarness() {
    duk_destroy_heap(context_);
}

DuktapeHarness::Result DuktapeHarness::evaluate(const std::string& source) {
    Result result;
    // Success and failure both leave one entry on the stack, the value or the error, so the lines
    // below serve both.
    result.ok = duk_peval_lstring(context_, source.data(), source.size()) == 0;
    // Converts without throwing, even for an error object. The text is copied before the pop
    // because the heap owns it.
    result.value = duk_safe_to_string(context_, -1);
    duk_pop(context_);
    return result;
}

DuktapeHarness::Result DuktapeHarness::loadMraidScript() {
    const std::string path = mraidScriptPath();
    // A missing script must fail with its path here, since empty text would evaluate without an
    // error.
    if (!std::filesystem::exists(path)) {
        return {false, "no script at " + path};
    }
    return evaluate(readFile(path));
}

int DuktapeHarness::runTimers(int limit) {
    const Result result = evaluate("__runTimers(" + std::to_string(limit) + ")");
    // Three callbacks run give the text "3" and so 3. If a callback throws, the result is -1. That
    // callback has already left the queue and the later ones stay in it.
    return result.ok ? std::atoi(result.value.c_str()) : -1;
}

void DuktapeHarness::dispatchWindowEvent(const std::string& name) {
    duk_get_global_string(context_, "__dispatchWindowEvent");
    duk_push_lstring(context_, name.data(), name.size());
    // Takes the function and its argument off the stack and leaves one result or error, so the
    // single pop fits either outcome.
    duk_pcall(context_, 1);
    duk_pop(context_);
}

std::string DuktapeHarness::mraidScriptPath() {
    const char* resources = std::getenv("BRONTALZEL_RESOURCES");
    // An unset or empty variable falls back to the resources folder two levels above this source
    // file's folder.
    const std::filesystem::path folder = resources != nullptr && *resources != '\0'
                                             ? std::filesystem::path(resources)
                                             : std::filesystem::path(__FILE__).parent_path() / "../../resources";
    return (folder / "BrontalZelSDKMRAID.bundle" / "XMraid.js").string();
}

int DuktapeHarness::recordLocation(duk_hthread* context) {
    duk_size_t length = 0;
    // The converted text stays at index 0 until the function returns, so the pointer remains valid
    // while the stash entries are pushed and popped. The length keeps embedded NULs.
    const char* url = duk_safe_to_lstring(context, 0, &length);
    duk_push_global_stash(context);
    duk_get_prop_string(context, -1, kHarnessKey);
    auto* harness = static_cast<DuktapeHarness*>(duk_get_pointer(context, -1));
    duk_pop_2(context);
    if (harness != nullptr) {
        harness->locations_.emplace_back(url, length);
    }
    // Zero tells Duktape that there is no return value, and the script sees undefined.
    return 0;
}

}  // namespace brontalzel::test
