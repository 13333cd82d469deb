#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace demo {

// One request the server received, and what it made of it.
struct ServerHit {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;
    std::string kind;    // "ad request", "tracking", "creative", ...
    std::string served;  // what went back, for a person
};

// The embedded ad server, on 127.0.0.1: it answers the ad request the URL
// builder makes ("/sdk/<page>/@<position>") with the ad record of the
// position, serves the creatives, the VAST documents and the media file, and
// records every request, impressions and tracking hits included.
// Its own threads answer; everything it records is read from any thread.
class DemoAdServer {
public:
    // Listening when it returns; none with `problem` set when the port
    // cannot be had (0 asks for a free one).
    static std::unique_ptr<DemoAdServer> start(int port, std::string& problem);
    ~DemoAdServer();
    DemoAdServer(const DemoAdServer&) = delete;
    DemoAdServer& operator=(const DemoAdServer&) = delete;

    int port() const { return port_; }
    // The domain name the library is given: "127.0.0.1:<port>".
    std::string domain() const;
    std::string url(const std::string& path) const;

    // What arrived since the last call, in order of arrival.
    std::vector<ServerHit> takeHits();
    // Requests being answered now.
    int busy() const { return busy_.load(); }

private:
    DemoAdServer();
    void handle(const httplib::Request& request, httplib::Response& response);
    std::string answer(const httplib::Request& request, httplib::Response& response, std::string& kind);
    std::string answerAdRequest(const std::string& position, httplib::Response& response);

    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = 0;
    std::atomic<int> busy_{0};
    std::mutex mutex_;
    std::vector<ServerHit> hits_;
};

}  // namespace demo
