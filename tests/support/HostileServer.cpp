/*
 * Serves canned answers on the loopback interface, some of them as a bad server would: a byte a
 * second, nothing at all, a reset or a body without end. One thread accepts connections and starts
 * a thread for each, which reads the request headers, looks up the path in a table and plays the
 * answer found there, or a 404. The table, the counts per path and the list of sockets are shared
 * under one mutex. The threads use the state through a plain pointer, so the destructor wakes and
 * joins them before the state goes.
 */
#include "support/HostileServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brontalzel::test {

namespace {

constexpr size_t kMaxRequestBytes = 64 * 1024;

// The path of a request's first line, without its query; empty when none.
std::string requestPath(const std::string& request) {
    // "GET /ad?id=7 HTTP/1.1" gives a start of 3 and an end of 7, hence "/ad".
    size_t start = request.find(' ');
    if (start == std::string::npos) return {};
    size_t end = request.find_first_of(" ?", start + 1);
    if (end == std::string::npos) return {};
    return request.substr(start + 1, end - start - 1);
}

bool sendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // The flag turns a write to a closed connection into an error return; without it SIGPIPE
        // would end the test process.
        ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

}  // namespace

RawAnswer RawAnswer::http(int status, std::string fields, std::string body, Pacing pacing) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " Hostile\r\n" + fields;
    // A length passed in `fields` stays as given, so a test can announce one that does not fit the
    // body.
    if (fields.find("Content-Length:") == std::string::npos) {
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    return RawAnswer{head + body, pacing};
}

struct HostileServer::State {
    int listener = -1;
    int port = 0;
    std::thread acceptor;
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::string, RawAnswer> answers;
    std::map<std::string, size_t, std::less<>> requests;
    std::vector<std::thread> connections;
    std::vector<int> sockets;
    std::atomic<size_t> accepted{0};

    // Waits `seconds` unless the server stops first; false when it stopped.
    bool pause(double seconds) {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping too, so a stop announced earlier is not missed.
        return !stopped.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping; });
    }

    bool isStopping() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void acceptLoop() {
        for (;;) {
            int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) return;  // the listener was shut down
            ++accepted;
            // Lets a single byte go out at once instead of waiting to be joined with later ones.
            int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // One lock covers the check and the entry: either the destructor finds this socket in
            // the list, or it is closed here.
            std::lock_guard lock(mutex);
            if (stopping) {
                ::close(client);
                return;
            }
            sockets.push_back(client);
            connections.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
            ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            request.append(buffer, static_cast<size_t>(count));
        }
        std::string path = requestPath(request);
        RawAnswer answer = RawAnswer::http(404, "", "");
        {
            // Counted before anything is sent, so a client that has its answer finds the count
            // right. The answer is copied, so slow play does not hold the lock.
            std::lock_guard lock(mutex);
            if (!path.empty()) ++requests[path];
            auto found = answers.find(path);
            if (found != answers.end()) answer = found->second;
        }
        play(client, answer);
        // Forgotten before it is closed, because the next connection may get the same number and
        // the destructor would then shut down the wrong one.
        if (answer.pacing == Pacing::ResetAfter) {
            forget(client);
            ::close(client);  // with a zero linger: the peer gets a reset
        } else {
            ::shutdown(client, SHUT_RDWR);
        }
    }

    void forget(int client) {
        std::lock_guard lock(mutex);
        std::replace(sockets.begin(), sockets.end(), client, -1);
    }

    void play(int client, const RawAnswer& answer) {
        switch (answer.pacing) {
            case Pacing::AtOnce:
                sendAll(client, answer.bytes);
                return;
            case Pacing::OneByteASecond:
                for (char byte : answer.bytes) {
                    if (!sendAll(client, std::string_view(&byte, 1)) || !pause(1.0)) return;
                }
                return;
            case Pacing::Never:
                pause(3600);
                return;
            case Pacing::ResetAfter: {
                sendAll(client, answer.bytes);
                linger reset{1, 0};  // closing now sends a reset
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                return;
            }
            case Pacing::Endless: {
                if (!sendAll(client, answer.bytes)) return;
                const std::string zeros(64 * 1024, '\0');
                // A client that stops reading can leave `sendAll` blocked; the destructor's
                // shutdown of the socket makes it fail and ends the loop.
                while (!isStopping() && sendAll(client, zeros)) {
                }
                return;
            }
        }
    }
};

HostileServer::HostileServer() : state_(std::make_unique<State>()) {
    state_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; `getsockname` reads it back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (state_->listener < 0 || ::bind(state_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state_->listener, 64) != 0 ||
        ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("HostileServer: cannot listen on 127.0.0.1");
    }
    state_->port = ntohs(address.sin_port);
    state_->acceptor = std::thread([state = state_.get()] { state->acceptLoop(); });
}

HostileServer::~HostileServer() {
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        // Shut down, not closed: this wakes blocked reads and sends while the threads still use
        // the descriptors.
        for (int socket : state_->sockets) {
            if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
        }
    }
    state_->stopped.notify_all();
    ::shutdown(state_->listener, SHUT_RDWR);
    // Only the acceptor adds connections, so the list is final once it has been joined.
    state_->acceptor.join();
    {
        std::lock_guard lock(state_->mutex);
        connections.swap(state_->connections);
    }
    // Joined without the mutex, which the connection threads may need to finish.
    for (auto& connection : connections) connection.join();
    for (int socket : state_->sockets) {
        if (socket >= 0) ::close(socket);
    }
    ::close(state_->listener);
}

int HostileServer::port() const { return state_->port; }

std::string HostileServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

void HostileServer::answer(const std::string& path, RawAnswer answer) {
    std::lock_guard lock(state_->mutex);
    state_->answers[path] = std::move(answer);
}

size_t HostileServer::connections() const { return state_->accepted.load(); }

// Expects the path without a query, as requests are counted: "/ad?id=7" counts for "/ad".
size_t HostileServer::requestsTo(std::string_view path) const {
    std::lock_guard lock(state_->mutex);
    auto found = state_->requests.find(path);
    return found == state_->requests.end() ? 0 : found->second;
}

}  // namespace brontalzel::test
