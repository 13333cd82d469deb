// The ad server the installed-package check runs examples/consumer against:
// one HTML ad for the consumer's slot, on 127.0.0.1. Prints the port, then
// serves until its standard input closes. The ad shows only when the
// installed library found its MRAID script, so the consumer hears "loaded"
// only from a package that is whole.
#include <iostream>
#include <string>

#include "support/LoopbackServer.h"

int main() {
    brontalzel::test::LoopbackServer server;
    server.answer("/sdk/consumer/@top",
                  brontalzel::test::ScriptedAnswer::json(
                      R"({"Ad":[{"AdType":"text/html","Text":"<div>Consumer ad</div>"}]})"));
    std::cout << server.port() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}
