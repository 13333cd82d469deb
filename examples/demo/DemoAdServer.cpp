/*
 * Runs an HTTP server on the loopback address that answers ad requests and serves what those
 * answers link to. Starting binds the port first and then runs the accept loop on its own thread;
 * requests are handled on a pool. Each handled request gets its reply chosen by path, ad requests
 * by the position named in the path, and is then added to a list that the demo collects. The
 * pool's threads share that list under a mutex. Links in the ads are built from the bound port, so
 * the port has to be known before the first request.
 */
#include "DemoAdServer.h"

#include <chrono>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "DemoCreatives.h"

namespace demo {
namespace {

// A backward search that starts at index 0 can match only there, so the rest of the text isn't
// searched.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

void sendJson(httplib::Response& response, const nlohmann::json& record) {
    response.set_content(record.dump(), "application/json");
}

// The explicit array keeps the list form for a single ad: {"Ad": [{...}]}.
nlohmann::json oneAd(nlohmann::json ad) { return nlohmann::json{{"Ad", nlohmann::json::array({std::move(ad)})}}; }

}  // namespace

// Binding is separate from listening, so a port that is taken is reported before a thread exists.
// On that early return the destructor runs with no thread to join.
std::unique_ptr<DemoAdServer> DemoAdServer::start(int port, std::string& problem) {
    std::unique_ptr<DemoAdServer> server(new DemoAdServer());
    httplib::Server& http = *server->server_;
    // The handlers keep a plain pointer. The object stays at its heap address when the unique_ptr
    // moves to the caller, and the destructor joins the listener before the members go.
    DemoAdServer* self = server.get();
    // One pattern matches every path, so unknown ones are recorded too and get their 404 from
    // answer.
    http.Get(".*", [self](const httplib::Request& request, httplib::Response& response) {
        self->handle(request, response);
    });
    // httplib takes ownership of the queue, hence the plain new. A kept-alive connection occupies
    // a pool thread, so the one-second timeout below gives idle threads back soon.
    http.new_task_queue = [] { return new httplib::ThreadPool(16); };
    http.set_keep_alive_timeout(1);
    http.set_tcp_nodelay(true);
    if (port == 0) {
        server->port_ = http.bind_to_any_port("127.0.0.1");
    } else if (http.bind_to_port("127.0.0.1", port)) {
        server->port_ = port;
    }
    // A failed bind leaves port_ at 0 for a named port, or below 0 when httplib looked for a free
    // one.
    if (server->port_ <= 0) {
        problem = port == 0 ? "no free port on 127.0.0.1 for the embedded ad server"
                            : "port " + std::to_string(port) + " on 127.0.0.1 is in use (choose another with --port)";
        return nullptr;
    }
    server->listener_ = std::thread([self] { self->server_->listen_after_bind(); });
    // Looks about once a millisecond, up to 5000 times, for the accept loop to run, so that the
    // caller can normally send requests at once.
    for (int i = 0; i < 5000 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server;
}

DemoAdServer::DemoAdServer() : server_(std::make_unique<httplib::Server>()) {}

// Stopping makes listen_after_bind return, which lets the join finish. The join has to come before
// the members are destroyed, because the handlers use the mutex and the list, and destroying a
// joinable thread ends the program.
DemoAdServer::~DemoAdServer() {
    server_->stop();
    if (listener_.joinable()) listener_.join();
}

std::string DemoAdServer::domain() const { return "127.0.0.1:" + std::to_string(port_); }

std::string DemoAdServer::url(const std::string& path) const { return "http://" + domain() + path; }

std::vector<ServerHit> DemoAdServer::takeHits() {
    std::lock_guard lock(mutex_);
    std::vector<ServerHit> taken;
    // The swap empties the list under the lock, so a hit is handed out once and the copying
    // doesn't hold up the handlers.
    taken.swap(hits_);
    return taken;
}

void DemoAdServer::handle(const httplib::Request& request, httplib::Response& response) {
    // The count drops only after the hit is stored, so a caller that reads 0 can collect the hits
    // of the requests that had entered here. httplib sends the response after this returns, so a
    // hit is on record before the client has its reply.
    ++busy_;
    std::string kind;
    const std::string served = answer(request, response, kind);
    {
        // The reply is built outside the lock, so slow answers don't wait for one another.
        std::lock_guard lock(mutex_);
        hits_.push_back(ServerHit{request.method, request.target, request.path, kind, served});
    }
    --busy_;
}

// Fills in the response and sets the kind for the record; the returned text describes the reply to
// a person.
std::string DemoAdServer::answer(const httplib::Request& request, httplib::Response& response, std::string& kind) {
    const std::string& path = request.path;
    const creatives::UrlOf at = [this](const std::string& p) { return url(p); };
    if (startsWith(path, "/sdk/") || startsWith(path, "/sdkl/")) {
        kind = "ad request";
        // The position follows the "/@": "/sdk/home/@preroll" gives "preroll". Without the marker
        // it is empty, which leads to an empty ad list.
        const size_t marker = path.find("/@");
        return answerAdRequest(marker == std::string::npos ? std::string() : path.substr(marker + 2), response);
    }
    if (startsWith(path, "/track/")) {
        kind = "tracking";
        // A tracking hit needs no body. The record that handle makes of it is what counts.
        response.status = 204;
        return "recorded";
    }
    if (path == "/creatives/banner.png") {
        kind = "creative";
        response.set_content(creatives::bannerPng(), "image/png");
        return "the banner image (image/png, 320x50)";
    }
    if (startsWith(path, "/vast/inline/")) {
        kind = "vast document";
        // 13 is the length of "/vast/inline/". The rest names the scenario, so the video's
        // tracking is filed under the placement that led here.
        response.set_content(creatives::vastInline(at, path.substr(13), "/media/ad.mp4"), "text/xml");
        return "VAST in-line ad (30 s linear video)";
    }
    if (path == "/media/ad.mp4") {
        kind = "media file";
        // 1024 zero bytes under a video type: the fetch succeeds, but there is no film in them.
        response.set_content(std::string(1024, '\0'), "video/mp4");
        return "the video file (video/mp4)";
    }
    if (startsWith(path, "/click/")) {
        kind = "click";
        // "/click/redirect" leads to "/landing/redirect", so a followed click shows up as two
        // hits, the click and the page.
        response.set_redirect(url("/landing/" + path.substr(7)));
        return "302 to the landing page";
    }
    if (startsWith(path, "/landing/")) {
        kind = "landing page";
        response.set_content(creatives::landingPageHtml(path.substr(9)), "text/html");
        return "the advertiser's page (text/html)";
    }
    kind = "unknown";
    response.status = 404;
    return "404 not found";
}

// The server's placements: each position names one kind of answer.
std::string DemoAdServer::answerAdRequest(const std::string& position, httplib::Response& response) {
    const creatives::UrlOf at = [this](const std::string& p) { return url(p); };
    // Each placement has its own impression path. The mediation and empty answers leave it out of
    // their records.
    const std::string impression = at("/track/" + position + "/impression");
    if (position == "html-banner") {
        sendJson(response, oneAd({{"AdType", "text/html"},
                                  {"Text", creatives::mraidBannerHtml(at)},
                                  {"ImpUrl", impression},
                                  {"W", "320"},
                                  {"H", "50"}}));
        return "HTML banner with MRAID (text/html)";
    }
    if (position == "image-banner") {
        sendJson(response, oneAd({{"AdType", "image/png"},
                                  {"FileUrl", at("/creatives/banner.png")},
                                  {"ClkUrl", at("/click/image-banner")},
                                  {"ImpUrl", impression}}));
        return "image banner (image/png)";
    }
    if (position == "vast-interstitial") {
        // The wrapper holds no video itself; it points to /vast/inline/vast-interstitial, so the
        // client has to fetch a second document. The preroll below gets the in-line document at
        // once.
        sendJson(response, oneAd({{"AdType", "text/xml"},
                                  {"Text", creatives::vastWrapper(at, position, "/vast/inline/" + position)},
                                  {"ImpUrl", impression}}));
        return "VAST wrapper (text/xml)";
    }
    if (position == "preroll") {
        sendJson(response, oneAd({{"AdType", "text/xml"},
                                  {"Text", creatives::vastInline(at, position, "/media/ad.mp4")},
                                  {"ImpUrl", impression}}));
        return "VAST in-line ad (text/xml)";
    }
    if (position == "redirect") {
        sendJson(response, oneAd({{"AdType", "redirect"},
                                  {"FileUrl", at("/creatives/banner.png")},
                                  {"ClkUrl", at("/click/redirect")},
                                  {"ImpUrl", impression}}));
        return "redirect to the banner image";
    }
    if (position == "mediation") {
        sendJson(response, oneAd({{"AdType", "text/html"}, {"Text", creatives::mediationMarker("demo-sibling-320x50")}}));
        return "client-side mediation marker";
    }
    if (position == "empty") {
        sendJson(response, oneAd({{"AdType", "text/html"}, {"Text", creatives::emptyMarker(at)}}));
        return "no ad (the empty.gif marker)";
    }
    if (position == "server-error") {
        // Here the HTTP status itself reports the failure, while an unknown position gets a normal
        // response with an empty list.
        response.status = 500;
        response.set_content("The ad server failed.", "text/plain");
        return "500 Internal Server Error";
    }
    sendJson(response, nlohmann::json{{"Ad", nlohmann::json::array()}});
    return "no placement of that name: an empty ad list";
}

}  // namespace demo
