#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brontalzel::test {

using HeaderField = std::pair<std::string, std::string>;

enum class BodyEncoding { Identity, Gzip, Deflate };

// What the server answers on one path.
struct ScriptedAnswer {
    int status = 200;
    // Sent in order; a name may repeat (several Set-Cookie lines).
    std::vector<HeaderField> headers;
    std::string body;  // not sent for 1xx, 204 and 304, which have none
    std::string contentType = "text/plain";  // empty: no Content-Type header
    // Encodes the body and sets Content-Encoding.
    BodyEncoding encoding = BodyEncoding::Identity;
    // Redirect: Location with this text (resolved by the client); the status
    // becomes 302 unless a 3xx is given.
    std::optional<std::string> redirectTo;
    // Waits this long (real seconds) before answering; cut short when the
    // server stops.
    double delaySeconds = 0;
    // Closes the connection without sending anything.
    bool dropConnection = false;

    static ScriptedAnswer text(std::string body, int status = 200);
    static ScriptedAnswer json(std::string body);
    static ScriptedAnswer redirect(std::string location, int status = 302);
};

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // path and query as sent
    std::string host;    // the Host header
    std::vector<HeaderField> headers;  // sorted by name, as the server library keeps them
    std::string body;

    std::optional<std::string> header(std::string_view name) const;  // first, case-insensitive
    std::vector<std::string> headerValues(std::string_view name) const;
};

// An HTTP server on 127.0.0.1 with a free port, for tests and the demo.
// Each path answers as scripted (404 with an empty body when unscripted);
// every request is logged with its headers. Thread-safe.
class LoopbackServer {
public:
    LoopbackServer();   // listening when constructed
    ~LoopbackServer();  // stops, cutting delays short, and joins
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const;
    // "http://127.0.0.1:PORT" + path; urlOnHost("localhost", path) names the
    // same server as another host.
    std::string url(std::string_view path) const;
    std::string urlOnHost(std::string_view host, std::string_view path) const;

    // Every later request to `path` (the query ignored) gets this answer.
    void answer(const std::string& path, ScriptedAnswer answer);
    // The answers in turn, then the last one for good.
    void answerInTurn(const std::string& path, std::vector<ScriptedAnswer> answers);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(std::string_view path) const;
    size_t requestCount() const;
    // Blocks until `count` requests were logged or `realTimeoutSeconds` passed.
    bool waitForRequests(size_t count, double realTimeoutSeconds) const;
    void clearLog();

    // Encoders for bodies (also used for hand-made answers).
    static std::string gzip(std::string_view data);
    static std::string deflate(std::string_view data);  // zlib stream, as HTTP "deflate" means

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brontalzel::test
