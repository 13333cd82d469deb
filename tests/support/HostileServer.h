#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace brontalzel::test {

// How a HostileServer sends an answer's bytes.
enum class Pacing {
    AtOnce,          // all of them, then the connection closes
    OneByteASecond,  // one byte, a second's pause, the next...
    Never,           // reads the request and sends nothing until it stops
    ResetAfter,      // all of them, then a reset (RST) instead of an orderly close
    Endless,         // all of them, then zero bytes for as long as the client reads
};

// What one path answers, written as raw bytes on the wire (status line,
// header fields and body as given: any header, however malformed).
struct RawAnswer {
    std::string bytes;
    Pacing pacing = Pacing::AtOnce;

    // "HTTP/1.1 <status>" with the fields given (each "Name: value\r\n"), a
    // Content-Length for the body unless the fields carry one, and the body.
    static RawAnswer http(int status, std::string fields, std::string body, Pacing pacing = Pacing::AtOnce);
};

// A TCP server on 127.0.0.1 that misbehaves on purpose, one answer a path
// (the query ignored; 404 for any other path). Each connection is served by
// a thread of its own and closed after one answer. Stopping cuts every
// connection and joins. Thread-safe.
class HostileServer {
public:
    HostileServer();
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    int port() const;
    // "http://127.0.0.1:PORT" + path.
    std::string url(std::string_view path) const;
    void answer(const std::string& path, RawAnswer answer);

    // Connections accepted so far, whatever came on them (HTTP or not).
    size_t connections() const;
    // Requests read whose path is `path`.
    size_t requestsTo(std::string_view path) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brontalzel::test
