/*
 * Plays a browser's loading sequence with no network and no script engine, on tasks posted to the
 * main run loop. A main-page load is held in one pending slot, passes the policy question, starts,
 * then finishes or fails; only a finished one changes the page, the history and the script lists.
 * The delegate can stop or replace a load in the middle of any callback, so the steps carry the
 * load's id and check it again after asking or telling the delegate. Frame navigations go around
 * the slot. Scripts are recorded as text, and a few known statements are answered from the view's
 * own state.
 */
#include "platform/ui/WebView.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace brontalzel::platform {

namespace {

constexpr const char* kDefaultUserAgent =
    "Mozilla/5.0 (Linux; BrontalZel Headless 7_1) AppleWebKit/537.51.2 (KHTML, like Gecko) Mobile/11D167";
constexpr const char* kBlankPage = "<html><head></head><body></body></html>";
constexpr const char* kAboutBlank = "about:blank";

std::atomic<uint64_t> webViewsCreated{0};

struct UserAgentSetting {
    std::mutex mutex;
    std::string text = kDefaultUserAgent;
};
UserAgentSetting& userAgentSetting() {
    static UserAgentSetting setting;
    return setting;
}

Error cancelledError() {
    return Error::make(kURLErrorDomain, kURLErrorCancelled, "The operation couldn't be completed. (NSURLErrorDomain error -999.)");
}

Error cannotShowError() { return Error::make(kWebKitErrorDomain, kWebKitErrorCannotShowURL, "The URL can't be shown"); }

// The statement without the blanks around it and its closing semicolons; a
// view into the script, as every statement the bridge sends is looked at.
std::string_view normalisedScript(std::string_view script) {
    // Trimmed on both sides of the semicolon loop: " document.title ; " becomes "document.title
    // ;", then "document.title ", and only the second trim makes it equal to the known statement.
    std::string_view text = trimmedWhitespaceAndNewlines(script);
    while (!text.empty() && text.back() == ';') text.remove_suffix(1);
    return trimmedWhitespaceAndNewlines(text);
}

std::optional<std::filesystem::path> mraidScriptPath() {
    auto bundle = Bundle::library().pathForResource("BrontalZelSDKMRAID", "bundle");
    if (!bundle) return std::nullopt;
    std::error_code ec;
    // Canonical form resolves links and dot segments, so two spellings of one place compare equal.
    // The error code overload turns a file system error into "not found" instead of an exception.
    auto path = std::filesystem::weakly_canonical(*bundle / "XMraid.js", ec);
    if (ec) return std::nullopt;
    return path;
}

// The library's script as last found, for one place of the library's bundle:
// a canonical path costs a look at every folder on the way, and every ad page
// names the same script.
struct LibraryScript {
    std::mutex mutex;
    std::filesystem::path bundlePlace;
    std::optional<std::filesystem::path> canonical;
    std::string lastAcceptedSource;  // the script source text, as a page wrote it, that led there
};
LibraryScript& libraryScript() {
    static LibraryScript script;
    return script;
}

// Brings the record up to the bundle's present place; false when the
// library's script is not there. Under the record's lock.
bool libraryScriptFound(LibraryScript& script) {
    const std::filesystem::path place = Bundle::library().resourcePath();
    // A lookup that found nothing is tried again on each call; one that succeeded is kept until
    // the bundle's resource path changes.
    if (!script.canonical || script.bundlePlace != place) {
        script.canonical = mraidScriptPath();
        script.bundlePlace = place;
        // The remembered source was matched against the old path, so it must not outlive it.
        script.lastAcceptedSource.clear();
    }
    return script.canonical.has_value();
}

// The source text that last named the library's script names it again, with
// no URL to read: every ad page names it the same way.
bool namesLibraryScriptAsBefore(const std::string& source) {
    LibraryScript& script = libraryScript();
    std::lock_guard lock(script.mutex);
    // The record is refreshed first, since that may clear the remembered source. The emptiness
    // test keeps a script tag with an empty src from matching a record that holds nothing yet.
    return libraryScriptFound(script) && !script.lastAcceptedSource.empty() && source == script.lastAcceptedSource;
}

// `source` is the text the page wrote, `url` what it reads as.
bool isLibraryMraidScript(const std::string& source, const Url& url) {
    const auto file = url.filePath();
    if (!file) return false;
    LibraryScript& script = libraryScript();
    std::lock_guard lock(script.mutex);
    if (!libraryScriptFound(script)) return false;
    std::error_code ec;
    // The page's path gets the same canonical treatment as the stored one, so a route through ".."
    // or a link is judged by where it ends.
    const auto path = std::filesystem::weakly_canonical(*file, ec);
    if (ec || path != *script.canonical) return false;
    // Remembered only after a full match, as namesLibraryScriptAsBefore lets this exact text in
    // without looking at the path again.
    script.lastAcceptedSource = source;
    return true;
}

}  // namespace

std::shared_ptr<WebView> WebView::create(const Rect& frame) {
    ++webViewsCreated;
    // The view must be owned by a shared_ptr from the start, because loading and delegate calls go
    // through shared_from_this. The constructor is protected, which rules out make_shared.
    return std::shared_ptr<WebView>(new WebView(frame));
}

WebView::WebView(const Rect& frame) : View(frame) {}

WebView::~WebView() = default;

// Returns a copy made under the lock, so a later setUserAgent on another thread cannot change the
// text in the caller's hands.
std::string WebView::userAgent() {
    auto& setting = userAgentSetting();
    std::lock_guard lock(setting.mutex);
    return setting.text;
}

void WebView::setUserAgent(const std::string& userAgent) {
    auto& setting = userAgentSetting();
    std::lock_guard lock(setting.mutex);
    setting.text = userAgent;
}

uint64_t WebView::instancesCreated() { return webViewsCreated.load(); }

void WebView::reset() {
    setUserAgent(kDefaultUserAgent);
    webViewsCreated = 0;
}

// ---- Loading ----

void WebView::loadHTMLString(std::string html, const std::optional<Url>& baseURL) {
    const std::string url = baseURL ? baseURL->absoluteString() : kAboutBlank;
    beginLoad({WebRequest(url, url), std::make_shared<const std::string>(std::move(html))},
              kWebViewNavigationTypeOther, true, 0, false, false);
}

void WebView::loadRequest(const WebRequest& request) {
    WebRequest r = request;
    // With no document address given, the request becomes its own main document and
    // isMainDocument() holds.
    if (r.mainDocumentURLText.empty()) r.mainDocumentURLText = r.urlText;
    beginLoad({r, nullptr}, kWebViewNavigationTypeOther, true, 0, false, false);
}

const std::string& WebView::pageText() const {
    static const std::string nothing;
    return page_ ? *page_ : nothing;
}

void WebView::reload() {
    // The index is -1 until a main page has been committed, so reloading during the very first
    // load does nothing and leaves that load running.
    if (historyIndex_ < 0) return;
    beginLoad(history_[historyIndex_], kWebViewNavigationTypeReload, true, 0, true, false);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    // The index itself moves in commit, not here, so a step back that is refused, stopped or
    // failed leaves the history position as it was.
    beginLoad(history_[historyIndex_ - 1], kWebViewNavigationTypeBackForward, true, -1, false, false);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    beginLoad(history_[historyIndex_ + 1], kWebViewNavigationTypeBackForward, true, +1, false, false);
}

bool WebView::canGoBack() const { return historyIndex_ > 0; }

// The size is cast to int to keep the comparison signed. With three entries, index 1 gives 2 < 3
// and can go forward; index 2 gives 3 < 3 and cannot.
bool WebView::canGoForward() const { return historyIndex_ >= 0 && historyIndex_ + 1 < int(history_.size()); }

bool WebView::isLoading() const { return pending_.has_value(); }

std::optional<WebRequest> WebView::request() const {
    // A load counts as the current request only once it has started; while the policy is still
    // open, the last committed page answers.
    if (pending_ && pending_->started && pending_->mainDocument) return pending_->entry.request;
    if (historyIndex_ < 0) return std::nullopt;
    return history_[historyIndex_].request;
}

void WebView::stopLoading() { cancelInProgress(); }

void WebView::cancelInProgress() {
    if (!pending_) return;
    const bool started = pending_->started;
    // The slot is emptied at once, but the -999 report is posted, so the caller is never
    // re-entered by its own delegate. A load that had not started ends without a report, as the
    // delegate never heard it start.
    pending_.reset();
    if (!started) return;
    std::weak_ptr<WebView> weak = sharedWebView();
    RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate();
        if (d && d->webViewDidFailLoadWithError) d->webViewDidFailLoadWithError(self, cancelledError());
    });
}

void WebView::beginLoad(HistoryEntry entry, int navigationType, bool mainDocument, int historyMove, bool isReload,
                        bool policyAlreadyAllowed) {
    // Must come before the slot is refilled: it ends the earlier load and posts its failure ahead
    // of the new load's first step.
    cancelInProgress();
    PendingLoad load;
    // Ids are not reused within a view, so a task posted for a replaced load finds another id in
    // the slot and does nothing.
    load.id = nextLoadId_++;
    load.entry = std::move(entry);
    load.navigationType = navigationType;
    load.mainDocument = mainDocument;
    load.policyAsked = policyAlreadyAllowed;
    load.historyMove = historyMove;
    load.isReload = isReload;
    const uint64_t id = load.id;
    pending_ = std::move(load);
    std::weak_ptr<WebView> weak = sharedWebView();
    RunLoop::main().post([weak, id] {
        if (auto self = weak.lock()) self->runPending(id);
    });
}

void WebView::runPending(uint64_t id) {
    if (!pending_ || pending_->id != id) return;
    if (!pending_->policyAsked) {
        // Marked before asking, so a delegate that calls finishLoad or failLoad from inside the
        // question does not get asked a second time.
        pending_->policyAsked = true;
        // A copy, because the delegate may replace or clear the pending load while it still holds
        // the reference.
        const WebRequest request = pending_->entry.request;
        const bool allowed = askPolicy(request, pending_->navigationType);
        if (!pending_ || pending_->id != id) return;  // the delegate started another load
        if (!allowed) {
            pending_.reset();  // a cancel is not a failure
            return;
        }
    }
    startPending(id);
}

void WebView::startPending(uint64_t id) {
    // The started check matters when finishLoad or failLoad runs these steps on a load that the
    // run loop has already started: the delegate hears of the start once.
    if (!pending_ || pending_->id != id || pending_->started) return;
    auto self = sharedWebView();
    if (!canShow(pending_->entry.request)) {
        // An address that cannot be shown fails without a start report, after the policy has
        // allowed it.
        failPending(id, cannotShowError());
        return;
    }
    // Set before the delegate is told, so that inside the callback request() gives the new address
    // and stopLoading() reports a failure.
    pending_->started = true;
    if (auto d = delegate(); d && d->webViewDidStartLoad) d->webViewDidStartLoad(self);
    // The start callback may have stopped, replaced or finished this load. With automatic
    // completion off, the load stays in the slot until finishLoad or failLoad.
    if (!pending_ || pending_->id != id || !autoFinish_) return;
    std::weak_ptr<WebView> weak = self;
    RunLoop::main().post([weak, id] {
        if (auto view = weak.lock()) view->completePending(id, std::nullopt);
    });
}

void WebView::completePending(uint64_t id, const std::optional<std::string>& pageText) {
    if (!pending_ || pending_->id != id) return;
    // The load is taken out of the slot before the commit and the callback, so the delegate sees
    // isLoading() false and can begin another load without cancelling this one.
    const PendingLoad load = std::move(*pending_);
    pending_.reset();
    commit(load, pageText);
    auto self = sharedWebView();
    if (auto d = delegate(); d && d->webViewDidFinishLoad) d->webViewDidFinishLoad(self);
}

void WebView::failPending(uint64_t id, const Error& error) {
    if (!pending_ || pending_->id != id) return;
    pending_.reset();
    auto self = sharedWebView();
    if (auto d = delegate(); d && d->webViewDidFailLoadWithError) d->webViewDidFailLoadWithError(self, error);
}

void WebView::commit(const PendingLoad& load, const std::optional<std::string>& pageText) {
    if (!load.mainDocument) return;  // a frame leaves the page and the history alone
    // Text from loadHTMLString wins over any text passed to finishLoad. A request load's text is
    // not kept in its history entry, so returning to it shows the blank page unless finishLoad
    // supplies text again.
    if (load.entry.html)
        page_ = load.entry.html;
    else
        page_ = std::make_shared<const std::string>(pageText.value_or(kBlankPage));
    if (load.historyMove != 0) {
        historyIndex_ += load.historyMove;
    } else if (!load.isReload) {
        // A new page drops everything ahead of the current one: with A, B, C and index 1, loading
        // D cuts the list to A, B and appends D, leaving index 2. From index -1 the list is cut to
        // nothing first. Reloads and history moves keep the entries.
        history_.resize(static_cast<size_t>(historyIndex_ + 1));
        history_.push_back(load.entry);
        historyIndex_ = int(history_.size()) - 1;
    }
    // Reads page_, so it has to follow the assignment above.
    scanScripts();
}

bool WebView::askPolicy(const WebRequest& request, int navigationType) {
    auto d = delegate();
    if (!d || !d->webViewShouldStartLoadWithRequestNavigationType) return true;
    return d->webViewShouldStartLoadWithRequestNavigationType(sharedWebView(), request, navigationType);
}

bool WebView::canShow(const WebRequest& request) const {
    // scheme() keeps the case as written, so "HTTP" is lowered before comparing. A text without a
    // scheme gives an empty one and is refused.
    const std::string scheme = toLower(request.scheme());
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "about" || scheme == "data";
}

void WebView::scanScripts() {
    loadedScripts_.clear();
    blockedScripts_.clear();
    // Compiled once and shared by all views. Group 1 holds a double-quoted source and group 2 a
    // single-quoted one, so <script src='a.js'> fills group 2 with a.js; a source without quotes
    // is not listed.
    static const auto pattern =
        Regex::compile(R"re(<\s*script\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'))re", /*caseInsensitive=*/true);
    if (!pattern) return;
    for (const auto& match : pattern->allMatches(this->pageText())) {
        std::string source;
        if (match.groups.size() > 1 && match.groups[1]) source = *match.groups[1];
        else if (match.groups.size() > 2 && match.groups[2]) source = *match.groups[2];
        if (namesLibraryScriptAsBefore(source)) {
            loadedScripts_.push_back(source);
            continue;
        }
        // Only file URLs can be kept out. A source that forms no URL, or has another scheme, is
        // listed as let in.
        const auto url = Url::parse(source);
        if (url && url->isFileUrl() && !isLibraryMraidScript(source, *url))
            blockedScripts_.push_back(source);
        else
            loadedScripts_.push_back(source);
    }
}

// ---- Scripts ----

std::string WebView::evaluateJavaScript(const std::string& script) {
    const size_t needed = scriptRecord_.size() + script.size();
    if (needed > scriptRecord_.capacity()) {
        // A quarter more each time, not twice as much: a live ad keeps its record.
        std::string grown;
        // With a capacity of 1000, 990 characters held and 20 more coming, 1010 are needed and
        // 1250 are reserved. A script larger than the extra quarter gets exactly what it needs.
        grown.reserve(std::max(needed, scriptRecord_.capacity() + scriptRecord_.capacity() / 4));
        grown += scriptRecord_;
        scriptRecord_.swap(grown);
    }
    scriptRecord_ += script;
    // Stores the end offset, not the length; evaluatedScripts cuts the record at these marks.
    // Offsets have 32 bits, which bounds the whole record.
    scriptEnds_.push_back(static_cast<uint32_t>(scriptRecord_.size()));
    return answerKnownScript(script);
}

const std::vector<std::string>& WebView::evaluatedScripts() const {
    // Only statements added since the last call are cut out. For "ab" and "cde" the record is
    // "abcde" with ends 2 and 5, so the second begins at 2 and has 3 characters.
    for (size_t i = scriptsRead_.size(); i < scriptEnds_.size(); ++i) {
        const uint32_t begin = i == 0 ? 0 : scriptEnds_[i - 1];
        scriptsRead_.emplace_back(scriptRecord_, begin, scriptEnds_[i] - begin);
    }
    return scriptsRead_;
}

void WebView::clearEvaluatedScripts() {
    // The three go together: the number of texts already read is where evaluatedScripts resumes,
    // so a leftover list would make it skip new statements.
    scriptRecord_.clear();
    scriptEnds_.clear();
    scriptsRead_.clear();
}

std::string WebView::answerKnownScript(const std::string& script) const {
    const std::string_view statement = normalisedScript(script);
    if (statement == "document.documentElement.outerHTML") return pageText();
    if (statement == "navigator.userAgent") return userAgent();
    if (statement == "document.title") {
        // [\s\S] lets the title run over line breaks, and the lazy match stops at the first
        // closing tag.
        static const auto title = Regex::compile(R"(<title[^>]*>([\s\S]*?)</title>)", true);
        if (title) {
            if (auto m = title->firstMatch(pageText()); m && m->groups.size() > 1 && m->groups[1]) return *m->groups[1];
        }
        return {};
    }
    if (scriptAnswerer_) {
        // The answerer receives the script as it was sent, not the normalised statement, and its
        // nullopt ends as an empty answer.
        if (auto answer = scriptAnswerer_(script)) return *answer;
    }
    return {};
}

// ---- Environment face ----

bool WebView::navigate(const std::string& urlText, int navigationType, bool mainDocument) {
    std::string documentURL = urlText;
    if (!mainDocument) {
        const auto current = request();
        // A frame's request names the page it sits in as its document, which is how the delegate
        // can tell it from a main navigation.
        documentURL = current ? current->urlText : kAboutBlank;
    }
    const WebRequest navigation(urlText, documentURL);
    if (!askPolicy(navigation, navigationType)) return false;
    if (mainDocument) {
        // The last argument marks the policy as answered, so runPending goes straight to the
        // start. The true returned here means allowed, not loaded: an unsuitable scheme still
        // fails later through the delegate.
        beginLoad({navigation, nullptr}, navigationType, true, 0, false, true);
        return true;
    }
    // A frame: reported like a load, the page stays.
    std::weak_ptr<WebView> weak = sharedWebView();
    // Frames never enter the pending slot, so they do not cancel a main load, isLoading() does not
    // show them and stopLoading() cannot end them.
    const bool showable = canShow(navigation);
    RunLoop::main().post([weak, showable] {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate();
        if (!showable) {
            if (d && d->webViewDidFailLoadWithError) d->webViewDidFailLoadWithError(self, cannotShowError());
            return;
        }
        if (d && d->webViewDidStartLoad) d->webViewDidStartLoad(self);
        // The finish gets its own task, and the view and delegate are looked up again, as either
        // may be gone after the start callback.
        RunLoop::main().post([weak] {
            auto view = weak.lock();
            if (!view) return;
            if (auto delegate = view->delegate(); delegate && delegate->webViewDidFinishLoad)
                delegate->webViewDidFinishLoad(view);
        });
    });
    return true;
}

bool WebView::tapPage() {
    bool taken = false;
    const auto recognizers = gestureRecognizers();
    // simulateTap stands left of the ||, so a recogniser is tapped even when an earlier one has
    // already taken the tap.
    for (const auto& recognizer : recognizers) taken = recognizer->simulateTap() || taken;
    return taken;
}

bool WebView::finishLoad(const std::optional<std::string>& pageText) {
    if (!pending_) return false;
    const uint64_t id = pending_->id;
    // Brings a load that is still waiting for the run loop through policy and start right now.
    // Tasks already posted for it later find the slot empty or under another id.
    runPending(id);
    // False also when the policy refused the load, its address could not be shown, or a callback
    // ended or replaced it.
    if (!pending_ || pending_->id != id || !pending_->started) return false;
    completePending(id, pageText);
    return true;
}

bool WebView::failLoad(const Error& error) {
    if (!pending_) return false;
    const uint64_t id = pending_->id;
    runPending(id);
    if (!pending_ || pending_->id != id || !pending_->started) return false;
    failPending(id, error);
    return true;
}

}  // namespace brontalzel::platform
