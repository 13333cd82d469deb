/*
 * Runs an HTTP server inside the test process that answers from per-path scripts and keeps a log
 * of what it received. A request reaches State::handle on one of the server library's threads, is
 * logged, matched with its path's Script, held back if a delay is scripted, and then written out
 * or cut off. Test threads use the same scripts and log through the public methods, so one mutex
 * guards both, and one condition variable announces new log entries as well as the stop. The
 * encoders wrap one raw deflate stream as gzip or zlib. Sockets the server library keeps to itself
 * are found through /proc/self/fd.
 */
#include "support/LoopbackServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

namespace brontalzel::test {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: std::tolower is undefined for negative values, which a plain
               // char above 127 may be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// --- A small deflate encoder: fixed Huffman codes, literals and runs of one
// byte (distance 1), enough for test bodies and for compression bombs. ---

class BitWriter {
public:
    // Deflate stores header fields with the low bit first but Huffman codes with the high bit
    // first, hence two methods over the same put().
    void bits(uint32_t value, int count) {  // least significant bit first
        for (int i = 0; i < count; ++i) put((value >> i) & 1U);
    }
    void huffman(uint32_t code, int length) {  // most significant bit first
        for (int i = length - 1; i >= 0; --i) put((code >> i) & 1U);
    }
    // Pads the last byte with zero bits and moves the buffer out, so it is called once, after the
    // final code.
    std::string finish() {
        if (used_ > 0) out_.push_back(static_cast<char>(current_));
        used_ = 0;
        current_ = 0;
        return std::move(out_);
    }

private:
    // Fills each byte from its lowest bit up: the first bit put lands in bit 0, the ninth in bit 0
    // of the next byte.
    void put(uint32_t bit) {
        current_ |= static_cast<uint8_t>(bit << used_);
        if (++used_ == 8) {
            out_.push_back(static_cast<char>(current_));
            current_ = 0;
            used_ = 0;
        }
    }
    std::string out_;
    uint8_t current_ = 0;
    int used_ = 0;
};

// The fixed code has two ranges of literals. 'A' (65) becomes 0x30 + 65 = 0x71 in 8 bits; 200
// becomes 0x190 + 56 = 0x1C8 in 9 bits.
void writeLiteral(BitWriter& writer, uint8_t byte) {
    if (byte < 144) {
        writer.huffman(0x30U + byte, 8);
    } else {
        writer.huffman(0x190U + (byte - 144U), 9);
    }
}

// Emits a byte as a literal, then covers its repeats with matches of exactly 258 bytes; a shorter
// rest goes out as literals. For 600 equal bytes: one literal leaves a run of 599, two matches
// take 516, and the last 83 are written one by one. Empty input gives just the block header and
// the end code.
std::string deflateRaw(std::string_view data) {
    constexpr size_t kLongestMatch = 258;
    BitWriter writer;
    writer.bits(1, 1);  // the final block
    writer.bits(1, 2);  // fixed Huffman codes
    size_t i = 0;
    while (i < data.size()) {
        auto byte = static_cast<uint8_t>(data[i]);
        writeLiteral(writer, byte);
        ++i;
        size_t run = 0;
        while (i + run < data.size() && data[i + run] == data[i - 1]) ++run;
        // Each match copies from one byte back, so the literal before it must already be written;
        // that is why the run is counted against data[i - 1].
        while (run >= kLongestMatch) {
            writer.huffman(0xC5, 8);  // length code 285: 258 bytes
            writer.huffman(0, 5);     // distance code 0: one byte back
            i += kLongestMatch;
            run -= kLongestMatch;
        }
    }
    writer.huffman(0, 7);  // end of block (code 256)
    return writer.finish();
}

// The CRC-32 that the gzip trailer needs, in its bit-reversed form. The table is built on the
// first call, and C++ makes that initialization safe when several threads get here together. Empty
// data gives 0, as the two inversions cancel out.
uint32_t crc32(std::string_view data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> values{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    uint32_t crc = 0xFFFFFFFFU;
    for (char c : data) crc = table[(crc ^ static_cast<uint8_t>(c)) & 0xFFU] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFU;
}

// The checksum that ends a zlib stream. For the single byte 'a' (97), a = 1 + 97 = 98 and b = 0 +
// 98 = 98, giving 0x00620062. Reducing at every step keeps both sums within 16 bits, so they pack
// into one value.
uint32_t adler32(std::string_view data) {
    uint32_t a = 1, b = 0;
    for (char c : data) {
        a = (a + static_cast<uint8_t>(c)) % 65521U;
        b = (b + a) % 65521U;
    }
    return (b << 16) | a;
}

void appendLittleEndian(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
}

// Calls `visit` with every socket of this process bound to `serverPort`.
template <typename Visit>
void forEachSocketOnPort(int serverPort, Visit visit) {
    // With the error code given, a folder that cannot be opened yields an empty loop instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int descriptor = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{};
        socklen_t localLength = sizeof(local);
        // Descriptors that are not sockets fail getsockname and are skipped. Accepted connections
        // share the listener's local port, so both kinds match; a client socket in this same
        // process has the port as its peer's and does not.
        if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
            local.sin_family == AF_INET && ntohs(local.sin_port) == serverPort) {
            visit(descriptor);
        }
    }
}

// Shuts down the server side of the connections whose peer port is
// `peerPort` (every connection when none).
void shutDownConnections(int serverPort, std::optional<int> peerPort) {
    forEachSocketOnPort(serverPort, [&](int descriptor) {
        sockaddr_in peer{};
        socklen_t peerLength = sizeof(peer);
        // The listening socket has no peer, so it drops out here and goes on listening.
        if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return;
        // Shut down rather than closed: the descriptor still belongs to the server library, and
        // closing it here could let its number be reused while the library holds it.
        if (!peerPort || ntohs(peer.sin_port) == *peerPort) ::shutdown(descriptor, SHUT_RDWR);
    });
}

// The server library listens with a tiny backlog; a burst of connections
// beyond it waits for a SYN retry (a second). Listening again raises it.
void raiseListenBacklog(int serverPort) {
    forEachSocketOnPort(serverPort, [](int descriptor) {
        int listening = 0;
        socklen_t flagLength = sizeof(listening);
        // SO_ACCEPTCONN picks out the listener among the sockets on the port; accepted connections
        // are left alone.
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) == 0 && listening) {
            ::listen(descriptor, 512);
        }
    });
}

// The answers of one path and the place reached in them. It has no lock of its own; State's mutex
// covers it.
struct Script {
    std::vector<ScriptedAnswer> answers;
    size_t next = 0;

    ScriptedAnswer take() {
        // With answers A and B the calls give A, B, B, B: the index is held at the last answer.
        // The list must not be empty, or size() - 1 would wrap around; scriptFor checks that
        // first.
        ScriptedAnswer answer = answers[std::min(next, answers.size() - 1)];
        if (next < answers.size()) ++next;
        return answer;
    }
};

}  // namespace

ScriptedAnswer ScriptedAnswer::text(std::string body, int status) {
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

ScriptedAnswer ScriptedAnswer::json(std::string body) {
    ScriptedAnswer answer = text(std::move(body));
    answer.contentType = "application/json";
    return answer;
}

ScriptedAnswer ScriptedAnswer::redirect(std::string location, int status) {
    ScriptedAnswer answer;
    answer.status = status;
    answer.redirectTo = std::move(location);
    // Without a body there is no type to announce, so the default "text/plain" is cleared.
    answer.contentType.clear();
    return answer;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::headerValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (sameIgnoringCase(key, name)) values.push_back(value);
    }
    return values;
}

struct LoopbackServer::State {
    httplib::Server server;
    std::thread listener;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, Script> scripts;
    std::vector<RecordedRequest> log;
    bool stopping = false;

    // Copies the request before taking the lock, so the mutex is held just for the append. The
    // notification wakes waitForRequests; handlers sleeping in wait() wake too, find `stopping`
    // still false and sleep on.
    void record(const httplib::Request& request) {
        RecordedRequest recorded;
        recorded.method = request.method;
        recorded.path = request.path;
        recorded.target = request.target;
        recorded.host = request.get_header_value("Host");
        for (const auto& [name, value] : request.headers) {
            // The server library adds these of its own; they were not sent.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") {
                continue;
            }
            recorded.headers.emplace_back(name, value);
        }
        recorded.body = request.body;
        std::lock_guard lock(mutex);
        log.push_back(std::move(recorded));
        changed.notify_all();
    }

    std::optional<ScriptedAnswer> scriptFor(const std::string& path) {
        std::lock_guard lock(mutex);
        auto found = scripts.find(path);
        // A path scripted with an empty list counts as unscripted and gets the 404.
        if (found == scripts.end() || found->second.answers.empty()) return std::nullopt;
        return found->second.take();
    }

    // False when the server stopped during the wait.
    bool wait(double seconds) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so true means `stopping` was set; the negation
        // turns a full, undisturbed wait into true.
        return !changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
    }

    // Logs first, so that unscripted, delayed and dropped requests are in the log as well, and a
    // test can see a request arrive while its answer is still held back.
    void handle(const httplib::Request& request, httplib::Response& response) {
        record(request);
        std::optional<ScriptedAnswer> scripted = scriptFor(request.path);
        if (!scripted) {
            response.status = 404;
            return;
        }
        if (scripted->delaySeconds > 0 && !wait(scripted->delaySeconds)) return;
        if (scripted->dropConnection) {
            // The peer's port singles out this one connection; others to the same server stay
            // open.
            shutDownConnections(port, request.remote_port);
            return;
        }
        write(*scripted, response);
    }

    static void write(const ScriptedAnswer& scripted, httplib::Response& response) {
        response.status = scripted.status;
        if (scripted.redirectTo) {
            // A redirect scripted with status 200 goes out as 302, while 307 stays 307.
            if (scripted.status < 300 || scripted.status > 399) response.status = 302;
            response.set_header("Location", *scripted.redirectTo);
        }
        for (const auto& [name, value] : scripted.headers) response.set_header(name, value);
        // HTTP gives these no body; one sent anyway would poison the connection.
        bool bodyless = response.status == 204 || response.status == 304 || response.status < 200;
        std::string body = bodyless ? std::string() : scripted.body;
        if (scripted.encoding == BodyEncoding::Gzip) {
            body = gzip(body);
            response.set_header("Content-Encoding", "gzip");
        } else if (scripted.encoding == BodyEncoding::Deflate) {
            body = deflate(body);
            response.set_header("Content-Encoding", "deflate");
        }
        if (body.empty()) {
            if (!scripted.contentType.empty()) response.set_header("Content-Type", scripted.contentType);
            return;
        }
        // Served through a provider so that the server library never
        // compresses on its own: the body goes out exactly as scripted.
        // The provider sets Content-Type itself; a type scripted among the
        // headers would otherwise go out twice.
        std::string type = scripted.contentType;
        // The scripted contentType wins; a Content-Type among the headers is used when contentType
        // is empty.
        if (type.empty() && response.has_header("Content-Type")) type = response.get_header_value("Content-Type");
        response.headers.erase("Content-Type");
        // The library asks for the body after this function has returned, so the provider shares
        // ownership of it rather than pointing at a local.
        auto shared = std::make_shared<std::string>(std::move(body));
        response.set_content_provider(
            shared->size(), type.empty() ? "application/octet-stream" : type.c_str(),
            [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(shared->data() + offset, std::min(length, shared->size() - offset));
            });
        // The provider call needs some type, so a placeholder was passed; removing the header
        // afterwards keeps the promise that an empty contentType sends none.
        if (type.empty()) response.headers.erase("Content-Type");
    }
};

LoopbackServer::LoopbackServer() : state_(std::make_unique<State>()) {
    // The handlers and the listener thread hold this plain pointer. It stays valid because State
    // lives on the heap and the destructor joins before State is freed.
    State* state = state_.get();
    auto handler = [state](const httplib::Request& request, httplib::Response& response) {
        state->handle(request, response);
    };
    state->server.Get(".*", handler);
    state->server.Post(".*", handler);
    state->server.Put(".*", handler);
    state->server.Delete(".*", handler);
    state->server.Options(".*", handler);
    // Idle keep-alive connections hold a thread each; leave room for many loads at once.
    state->server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    // An idle connection gives its thread back after a second.
    state->server.set_keep_alive_timeout(1);
    // A client keeps its connection for many requests, as a real ad server lets it.
    state->server.set_keep_alive_max_count(10000);
    // Without it every answer on a reused connection waits for the peer's delayed ACK.
    state->server.set_tcp_nodelay(true);
    state->port = state->server.bind_to_any_port("127.0.0.1");
    // Needs the bound port, and comes before the accept loop starts, so that the first burst
    // already finds the longer queue.
    raiseListenBacklog(state->port);
    state->listener = std::thread([state] { state->server.listen_after_bind(); });
    // A stop() before the accept loop runs would be lost; wait for it.
    for (int i = 0; i < 5000 && !state->server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The order matters: delayed handlers are woken first, then the accept loop is stopped, then open
// connections are cut so that blocked reads return, and the join comes last. Joining earlier could
// wait for a scripted delay or an idle connection to run out.
LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->changed.notify_all();
    }
    state_->server.stop();
    // Idle keep-alive connections would hold the server's threads a while.
    shutDownConnections(state_->port, std::nullopt);
    if (state_->listener.joinable()) state_->listener.join();
}

int LoopbackServer::port() const { return state_->port; }

std::string LoopbackServer::url(std::string_view path) const { return urlOnHost("127.0.0.1", path); }

std::string LoopbackServer::urlOnHost(std::string_view host, std::string_view path) const {
    return "http://" + std::string(host) + ":" + std::to_string(state_->port) + std::string(path);
}

void LoopbackServer::answer(const std::string& path, ScriptedAnswer answer) {
    answerInTurn(path, {std::move(answer)});
}

void LoopbackServer::answerInTurn(const std::string& path, std::vector<ScriptedAnswer> answers) {
    std::lock_guard lock(state_->mutex);
    // Replaces the whole script, so scripting a path again starts from the first new answer even
    // if the old ones were not used up.
    state_->scripts[path] = Script{std::move(answers), 0};
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->log;
}

std::vector<RecordedRequest> LoopbackServer::requestsTo(std::string_view path) const {
    std::lock_guard lock(state_->mutex);
    std::vector<RecordedRequest> found;
    for (const auto& request : state_->log) {
        if (request.path == path) found.push_back(request);
    }
    return found;
}

size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->log.size();
}

// Returns at once when the log is already long enough, and false on a timeout. The count is of
// entries now in the log, so requests removed by clearLog no longer count.
bool LoopbackServer::waitForRequests(size_t count, double realTimeoutSeconds) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::duration<double>(realTimeoutSeconds),
                                    [&] { return state_->log.size() >= count; });
}

void LoopbackServer::clearLog() {
    std::lock_guard lock(state_->mutex);
    state_->log.clear();
}

std::string LoopbackServer::gzip(std::string_view data) {
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += deflateRaw(data);
    appendLittleEndian(out, crc32(data));
    // The trailer's length field has 32 bits, so it holds the size modulo 2^32.
    appendLittleEndian(out, static_cast<uint32_t>(data.size() & 0xFFFFFFFFU));
    return out;
}

std::string LoopbackServer::deflate(std::string_view data) {
    std::string out("\x78\x01", 2);
    out += deflateRaw(data);
    uint32_t checksum = adler32(data);
    // zlib wants its checksum with the high byte first, the reverse of the gzip trailer.
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((checksum >> (8 * i)) & 0xFFU));
    return out;
}

}  // namespace brontalzel::test
