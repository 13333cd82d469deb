/*
 * Turns the command line into a set of options, or into one sentence that says why it was refused.
 * The arguments are read once from left to right; each value is checked as it is taken, and the
 * first error ends the parse. After that the combination is checked, because an option can belong
 * to the embedded server or to a real one. Two flags remember which sort was seen, so the order of
 * the options makes no difference. The problem text is written only on failure.
 */
#include "DemoOptions.h"

#include <cerrno>
#include <cstdlib>

namespace demo {
namespace {

// With digits only and at most five of them, atoi can't overflow: the largest input, 99999, is
// then refused by the range. Leading zeros pass, so "00080" is 80. The port is written even when
// it is out of range, so use it only after a true result.
bool validPort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::atoi(text.c_str());
    return port >= 1 && port <= 65535;
}

// HOST or HOST:PORT, without a scheme or a path: the library builds the URL.
bool validDomain(const std::string& text, std::string& problem) {
    if (text.empty()) {
        problem = "--domain needs a host name";
        return false;
    }
    if (text.find("://") != std::string::npos || text.find('/') != std::string::npos) {
        problem = "--domain takes HOST or HOST:PORT, not a URL (the library adds http:// and the path): " + text;
        return false;
    }
    const size_t colon = text.rfind(':');
    int port = 0;
    // What follows the last colon must be a port: "localhost:8080" passes, "localhost:" does not.
    // The number is only checked here; the caller keeps the whole text.
    if (colon != std::string::npos && !validPort(text.substr(colon + 1), port)) {
        problem = "--domain " + text + ": the port must be a number from 1 to 65535";
        return false;
    }
    return true;
}

}  // namespace

std::string usage() {
    return "usage: scripts/demo [--scenario NAME]... [--list] [--json] [--snapshots DIR] [--debug] [--port N]\n"
           "       scripts/demo --domain HOST[:PORT] --page PAGE --position POSITION [--keywords K]\n"
           "                    [--slot banner|interstitial|preroll] [--json] [--snapshots DIR] [--debug]\n"
           "\n"
           "Without --domain the demo starts its own ad server on 127.0.0.1 and runs every scenario\n"
           "(or the ones named). With --domain it loads one ad from that ad server instead.\n"
           "\n"
           "  --scenario NAME   run this scenario (may be given more than once); --list names them\n"
           "  --list            list the scenarios and stop\n"
           "  --json            print the timeline as JSON lines\n"
           "  --snapshots DIR   write a PNG of the screen at each step into DIR\n"
           "  --debug           show the library's system and debug logs in the timeline\n"
           "  --port N          the embedded ad server's port (default: a free one)\n"
           "  --domain H[:P]    the ad server to load from, as the library's domain name\n"
           "  --page P, --position POS, --keywords K   the placement to load\n"
           "  --slot KIND       banner (default), interstitial or preroll\n"
           "\n"
           "Exit status: 0 when every scenario reached its expected outcome, 1 when one did not,\n"
           "2 for a bad command line, 3 when the ad server cannot be reached or started.\n";
}

std::optional<DemoOptions> parseOptions(const std::vector<std::string>& arguments, std::string& problem) {
    DemoOptions options;
    // These flags are needed because the options alone can't show what was typed: the slot is
    // "banner" both by default and after --slot banner.
    bool embeddedOnly = false;
    bool realOnly = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Takes the next argument and moves the loop's index past it, so that the value isn't read
        // as an option. One that starts with "--" counts as missing: "--page --json" is an error,
        // not a page named "--json".
        const auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0) {
                problem = option + " needs a value";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        std::string text;
        // Help doesn't end the parse, so a bad option after it is still reported.
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--list") {
            options.list = true;
        } else if (option == "--json") {
            options.json = true;
        } else if (option == "--debug") {
            options.debug = true;
        } else if (option == "--scenario") {
            if (!value(text)) return std::nullopt;
            // Names are kept in the order given, repeats included, and are not compared with the
            // known scenarios here.
            options.scenarios.push_back(text);
            embeddedOnly = true;
        } else if (option == "--snapshots") {
            if (!value(text)) return std::nullopt;
            options.snapshotFolder = text;
        } else if (option == "--port") {
            if (!value(text)) return std::nullopt;
            // A port of 0 is refused when typed; asking for a free port means leaving the option
            // out.
            if (!validPort(text, options.port)) {
                problem = "--port " + text + ": the port must be a number from 1 to 65535";
                return std::nullopt;
            }
            embeddedOnly = true;
        } else if (option == "--domain") {
            // The second check runs only when there is a value, and whichever of the two fails has
            // set the problem text.
            if (!value(text) || !validDomain(text, problem)) return std::nullopt;
            options.domain = text;
        } else if (option == "--page") {
            if (!value(options.page)) return std::nullopt;
            realOnly = true;
        } else if (option == "--position") {
            if (!value(options.position)) return std::nullopt;
            realOnly = true;
        } else if (option == "--keywords") {
            if (!value(text)) return std::nullopt;
            options.keywords = text;
            realOnly = true;
        } else if (option == "--slot") {
            if (!value(options.slot)) return std::nullopt;
            // The value is already stored when it is checked, which does no harm because a refused
            // command line returns no options.
            if (options.slot != "banner" && options.slot != "interstitial" && options.slot != "preroll") {
                problem = "--slot " + options.slot + ": choose banner, interstitial or preroll";
                return std::nullopt;
            }
            realOnly = true;
        } else {
            // Arguments without dashes end up here too, unless an option before them took them as
            // its value.
            problem = "unknown option: " + option;
            return std::nullopt;
        }
    }
    // These checks wait until the loop is done because --domain may come after the options it
    // conflicts with. Options that set neither flag, such as --json and --snapshots, go with both
    // servers.
    if (options.usesRealServer() && embeddedOnly) {
        problem = "--scenario and --port belong to the embedded ad server; they do not go with --domain";
        return std::nullopt;
    }
    if (!options.usesRealServer() && realOnly) {
        problem = "--page, --position, --keywords and --slot need --domain (a real ad server)";
        return std::nullopt;
    }
    // Testing for empty text catches a missing option and one given an empty value alike.
    if (options.usesRealServer() && (options.page.empty() || options.position.empty())) {
        problem = "--domain needs --page and --position too";
        return std::nullopt;
    }
    return options;
}

}  // namespace demo
