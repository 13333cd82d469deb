/*
 * Checks cookies all the way from a raw Set-Cookie line to the file on disk. The parser tests hand
 * a line, a URL and a time straight to parseSetCookie, while the storage tests send lines through
 * the shared store and read them back as a Cookie header or a list. A hand-set clock decides
 * expiry and age. To imitate a restart, a test calls reset(), sets the clock again and looks at
 * what the file brings back. The last tests add damaged files, a blocked write and several
 * threads.
 */
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "NetTest.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Url.h"
#include "platform/net/CookieFile.h"
#include "platform/net/CookieLimits.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/SetCookieParser.h"

namespace brontalzel::test {
namespace {

using platform::Cookie;
using platform::CookieStorage;
using platform::Url;

// Serves both as the store's starting clock and as the parser's time, so Max-Age=60 must give
// 1700000060.
constexpr double kNow = 1700000000;  // 2023-11-14T22:13:20Z

// The text must be a URL that parses, since the result is dereferenced without a check.
Url url(const char* text) { return *Url::parse(text); }

// Works on the one shared store rather than an instance of its own, so a test that wants a fresh
// start has to call reset() or removeAllCookies().
class CookieStorageTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        useClock(kNow);
    }

    // Stores the time first, then installs a lambda that reads it, so a later call moves the clock
    // for the store as well. The lambda captures the fixture and must not run after it is gone.
    // Tests call this again after each reset().
    void useClock(double now) {
        clock_ = now;
        storage().setClock([this] { return clock_.load(); });
    }

    static CookieStorage& storage() { return CookieStorage::shared(); }

    // Joins lookup and formatting, so a comparison checks which cookies match and also their
    // order. No match gives an empty string.
    static std::string header(const char* target) {
        return CookieStorage::headerFor(storage().cookiesForURL(url(target)));
    }

    // One call stands for one response from that URL carrying several Set-Cookie lines.
    static void set(const char* from, std::vector<std::string> lines) {
        storage().setCookiesFromHeaders(lines, url(from));
    }

    // Atomic because the clock lambda may be called from other threads while a test changes the
    // time.
    std::atomic<double> clock_{kNow};
};

// --- Parsing and acceptance, one Set-Cookie line at a time ---

struct Accepted {
    // URL of the response that carries the line; its host and path supply the defaults.
    const char* from;
    const char* line;
    const char* domain;
    // False once a Domain attribute is accepted, even one equal to the host. The localhost row is
    // the exception and stays true.
    bool hostOnly;
    const char* path;
    // Left empty for a session cookie, one with no usable Max-Age or Expires.
    std::optional<double> expires;
};

TEST(SetCookieParserTest, AcceptedLinesGetDomainPathAndExpiry) {
    // Without a usable Path the request path is cut at its last slash: /a/b/c gives /a/b, and /a/b
    // with Path=relative gives /a. Max-Age beats Expires in either order, but an unreadable one
    // such as "soon" leaves Expires in force.
    const Accepted cases[] = {
        {"http://ads.example.com/a/b/c", "id=1", "ads.example.com", true, "/a/b", std::nullopt},
        {"http://ads.example.com/", "id=1", "ads.example.com", true, "/", std::nullopt},
        {"http://ads.example.com", "id=1", "ads.example.com", true, "/", std::nullopt},
        {"http://ads.example.com/x", "id=1; Path=/p/", "ads.example.com", true, "/p/", std::nullopt},
        {"http://ads.example.com/a/b", "id=1; Path=relative", "ads.example.com", true, "/a", std::nullopt},
        {"http://ads.example.com/", "id=1; Domain=example.com", "example.com", false, "/", std::nullopt},
        {"http://ads.example.com/", "id=1; domain=.EXAMPLE.com", "example.com", false, "/", std::nullopt},
        {"http://ADS.Example.COM/", "id=1; Domain=ads.example.com", "ads.example.com", false, "/", std::nullopt},
        {"http://localhost/", "id=1; Domain=localhost", "localhost", true, "/", std::nullopt},
        {"http://ads.example.com/", "id=1; Max-Age=60", "ads.example.com", true, "/", kNow + 60},
        {"http://ads.example.com/", "id=1; Expires=Wed, 01 Jan 2070 00:00:00 GMT", "ads.example.com", true, "/",
         3155760000},
        {"http://ads.example.com/", "id=1; Expires=Wed, 01 Jan 2070 00:00:00 GMT; Max-Age=60", "ads.example.com",
         true, "/", kNow + 60},
        {"http://ads.example.com/", "id=1; Max-Age=60; Expires=Wed, 01 Jan 2070 00:00:00 GMT", "ads.example.com",
         true, "/", kNow + 60},
        {"http://ads.example.com/", "id=1; Max-Age=soon; Expires=Wed, 01 Jan 2070 00:00:00 GMT",
         "ads.example.com", true, "/", 3155760000},
        {"http://ads.example.com/", "id=1; Expires=not a date", "ads.example.com", true, "/", std::nullopt},
        {"http://ads.example.com/", "id=1; Domain=", "ads.example.com", true, "/", std::nullopt},
        {"http://127.0.0.1/", "id=1", "127.0.0.1", true, "/", std::nullopt},
    };
    for (const Accepted& c : cases) {
        auto cookie = platform::parseSetCookie(c.line, url(c.from), kNow);
        // Must stop the test here, because the checks below dereference the result.
        ASSERT_TRUE(cookie.has_value()) << c.from << " " << c.line;
        EXPECT_EQ(cookie->name, "id") << c.line;
        EXPECT_EQ(cookie->value, "1") << c.line;
        EXPECT_EQ(cookie->domain, c.domain) << c.from << " " << c.line;
        EXPECT_EQ(cookie->hostOnly, c.hostOnly) << c.from << " " << c.line;
        EXPECT_EQ(cookie->path, c.path) << c.from << " " << c.line;
        EXPECT_EQ(cookie->expiresDate, c.expires) << c.line;
    }
}

TEST(SetCookieParserTest, RefusedLines) {
    const std::pair<const char*, std::string> cases[] = {
        {"http://ads.example.com/", "id=1; Domain=other.com"},          // another site
        {"http://ads.example.com/", "id=1; Domain=le.com"},              // a suffix of the text, not a domain
        {"http://ads.example.com/", "id=1; Domain=sub.ads.example.com"},  // a subdomain of the host
        {"http://ads.example.com/", "id=1; Domain=com"},                 // public suffix
        {"http://ads.example.co.uk/", "id=1; Domain=co.uk"},             // public suffix of two labels
        {"http://127.0.0.1/", "id=1; Domain=0.0.1"},                     // IP addresses have no parents
        {"http://ads.example.com/", "no-equals-sign"},
        {"http://ads.example.com/", "=value"},
        {"http://ads.example.com/", "  ; Path=/"},
        {"http://ads.example.com/", std::string("id=a\x01z")},
        {"http://ads.example.com/", std::string("id=a\nb")},
        {"http://ads.example.com/", std::string("id=caf\xE9")},  // not UTF-8: could not be kept as sent
        {"http://ads.example.com/", std::string("caf\xE9=1")},
        {"http://ads.example.com/", "id=" + std::string(5000, 'v')},
        // A Path or Domain that could not be kept as sent: after a restart its
        // server could no longer replace or delete the cookie.
        {"http://ads.example.com/", std::string("id=1; Path=/a\x01b")},
        {"http://ads.example.com/", std::string("id=1; Path=/a\tb\x7f")},
        {"http://ads.example.com/", std::string("id=1; Path=/caf\xE9")},
        {"http://ads.example.com/", std::string("id=1; Domain=ads.example.com\x01")},
        {"file:///tmp/x", "id=1"},  // no host to belong to
    };
    // A refusal is an empty result, so the parser need not say which rule a line broke.
    for (const auto& [from, line] : cases) {
        EXPECT_FALSE(platform::parseSetCookie(line, url(from), kNow).has_value()) << from << " " << line;
    }
}

TEST(SetCookieParserTest, ValuesKeepInnerBlanksAndQuotesAndAttributesLastOneWins) {
    auto cookie = platform::parseSetCookie(" id = \"a b\" ; Path=/one; Path=/two; Secure; HttpOnly",
                                           url("https://x.example.com/"), kNow);
    ASSERT_TRUE(cookie.has_value());
    EXPECT_EQ(cookie->name, "id");
    // Blanks around the value are trimmed, but the quotes belong to it and the blank between them
    // stays.
    EXPECT_EQ(cookie->value, "\"a b\"");
    // Of two Path attributes the later one counts.
    EXPECT_EQ(cookie->path, "/two");
    EXPECT_TRUE(cookie->secure);
    EXPECT_TRUE(cookie->httpOnly);
}

TEST(SetCookieParserTest, PathAndDomainMatchingRules) {
    // Each row is request path, cookie path, result. A prefix counts only if it ends at a slash:
    // /foobar starts with /foo but goes on with "b", so it is refused, while /foo/bar passes.
    const std::tuple<const char*, const char*, bool> paths[] = {
        {"/foo", "/foo", true},   {"/foo/", "/foo", true},  {"/foo/bar", "/foo", true},
        {"/foobar", "/foo", false}, {"/foo/bar", "/foo/", true}, {"/", "/foo", false},
        {"/anything", "/", true},
    };
    for (const auto& [request, cookie, matches] : paths) {
        EXPECT_EQ(platform::pathMatches(request, cookie), matches) << request << " " << cookie;
    }
    // Each row is host, cookie domain, result. The shared ending must begin after a dot, which
    // rules out badexample.com, and a parent host never matches its subdomain. An IP address gets
    // no such suffix match.
    const std::tuple<const char*, const char*, bool> domains[] = {
        {"example.com", "example.com", true}, {"a.example.com", "example.com", true},
        {"badexample.com", "example.com", false}, {"example.com", "a.example.com", false},
        {"1.2.3.4", "2.3.4", false},
    };
    for (const auto& [host, domain, matches] : domains) {
        EXPECT_EQ(platform::domainMatches(host, domain), matches) << host << " " << domain;
    }
}

// --- The storage ---

TEST_F(CookieStorageTest, CookiesGoWhereTheirDomainPathAndSecureFlagAllow) {
    set("https://ads.example.com/a/b", {"hostonly=1; Path=/", "domainwide=2; Domain=example.com; Path=/",
                                        "deep=3; Path=/a", "secure=4; Secure; Path=/"});

    // The path /a is longer than "/", so "deep" leads; the other three share a path and keep the
    // order they were set in.
    EXPECT_EQ(header("https://ads.example.com/a/x"), "deep=3; hostonly=1; domainwide=2; secure=4");
    EXPECT_EQ(header("http://ads.example.com/a/x"), "deep=3; hostonly=1; domainwide=2");
    // /ab is not below /a, so "deep" drops out.
    EXPECT_EQ(header("http://ads.example.com/ab"), "hostonly=1; domainwide=2");
    // The path would allow "deep" here, but it was set without a Domain and so stays with
    // ads.example.com.
    EXPECT_EQ(header("http://sub.ads.example.com/a"), "domainwide=2");
    EXPECT_EQ(header("http://example.com/"), "domainwide=2");
    EXPECT_EQ(header("http://other.com/"), "");
}

TEST_F(CookieStorageTest, LongerPathsComeFirstThenOlderCookies) {
    set("http://h.example.com/", {"old=1"});
    // Each step of the clock gives the next cookies a later creation time, which makes the order
    // by age testable.
    useClock(kNow + 1);
    set("http://h.example.com/", {"new=2", "deepest=3; Path=/x/y"});
    useClock(kNow + 2);
    set("http://h.example.com/", {"deeper=4; Path=/x", "old=5"});  // replacing keeps the creation time

    // /x/y comes before /x, and both before the two cookies on "/". There "old" has its new value
    // 5 but still the creation time kNow, so it precedes "new" from kNow + 1.
    EXPECT_EQ(header("http://h.example.com/x/y/z"), "deepest=3; deeper=4; old=5; new=2");
}

TEST_F(CookieStorageTest, ExpiredCookieDeletesTheStoredOneAndExpiryIsHonoured) {
    set("http://h.example.com/", {"a=1; Max-Age=100", "b=2", "c=3", "d=4"});
    set("http://h.example.com/", {"a=gone; Max-Age=0", "b=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
                                  "c=gone; Max-Age=-5", "never=1; Max-Age=0"});
    // A zero Max-Age, a past Expires and a negative Max-Age each removed the stored cookie of that
    // name. "never" had nothing to replace and must not be stored either.
    EXPECT_EQ(header("http://h.example.com/"), "d=4");

    set("http://h.example.com/", {"short=1; Max-Age=10"});
    useClock(kNow + 9);
    EXPECT_EQ(header("http://h.example.com/"), "d=4; short=1");
    // The expiry moment itself counts as expired: the cookie is sent at kNow + 9 and gone at kNow
    // + 10.
    useClock(kNow + 10);
    EXPECT_EQ(header("http://h.example.com/"), "d=4");
}

TEST_F(CookieStorageTest, MalformedAndForeignLinesStoreNothing) {
    set("http://ads.example.com/", {"", ";", "novalue", "=x", "a=1; Domain=evil.com", "b=2; Domain=com",
                                    std::string("c=\x7f"), "d=" + std::string(5000, 'x')});
    // Looks at the whole store instead of one URL, so a cookie wrongly filed under evil.com or com
    // would be noticed too.
    EXPECT_TRUE(storage().allCookies().empty());
}

TEST_F(CookieStorageTest, ProgrammaticCookiesDeleteAndRemoveAll) {
    auto made = Cookie::make("DAPROPS", "v", "ads.example.com");
    ASSERT_TRUE(made.has_value());
    EXPECT_FALSE(Cookie::make("", "v", "a.com").has_value());
    EXPECT_FALSE(Cookie::make("n", "v", "").has_value());
    EXPECT_TRUE(Cookie::make("n", "v", "a.com")->hostOnly);
    // A leading dot asks for a domain-wide cookie, so the same name without the dot stays
    // host-only.
    EXPECT_FALSE(Cookie::make("n", "v", ".a.com")->hostOnly);

    storage().setCookie(*made);
    set("http://ads.example.com/", {"x=1"});
    EXPECT_EQ(header("http://ads.example.com/"), "DAPROPS=v; x=1");

    // Removes just this cookie; "x" on the same host has to survive.
    storage().deleteCookie(*made);
    EXPECT_EQ(header("http://ads.example.com/"), "x=1");
    storage().removeAllCookies();
    EXPECT_TRUE(storage().allCookies().empty());
}

TEST_F(CookieStorageTest, OneDomainCannotFillTheStore) {
    std::vector<std::string> lines;
    // 400 cookies are twice the 200 allowed below, so the store has to drop some.
    for (int i = 0; i < 400; ++i) lines.push_back("c" + std::to_string(i) + "=v");
    set("http://flood.example.com/", lines);
    set("http://other.example.com/", {"kept=1"});

    auto flood = storage().cookiesForURL(url("http://flood.example.com/"));
    EXPECT_LE(flood.size(), 200u);
    // They all share one path, so the list runs from oldest to newest and ends with the last line
    // set.
    EXPECT_EQ(flood.back().name, "c399");  // the newest stay
    EXPECT_EQ(header("http://other.example.com/"), "kept=1");
}

// --- Persistence ---

TEST_F(CookieStorageTest, CookiesWithAnExpirySurviveARestartSessionCookiesDoNot) {
    set("http://h.example.com/", {"session=1", "kept=2; Max-Age=3600", "later=3; Max-Age=7200; Secure"});
    // Writing happens on the store's own thread, so the file can be examined only after this call.
    storage().flush();
    std::filesystem::path file = storage().persistenceFile();
    EXPECT_EQ(file, platform::dataFolder() / CookieStorage::kFileName);

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask keeps just the permission bits: the owner may read and write, and nobody else has
    // access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Stands for a restart: what the store returns next has to come from the file.
    storage().reset();
    useClock(kNow + 3600);  // "kept" has expired meanwhile
    auto cookies = storage().allCookies();
    // "session" had no expiry and was not kept, and "kept" ends exactly at kNow + 3600, so only
    // "later" remains.
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, "later");
    EXPECT_TRUE(cookies[0].secure);
    EXPECT_EQ(cookies[0].expiresDate, kNow + 7200);
    // The creation time must come back as well, or the order by age would change after a restart.
    EXPECT_EQ(cookies[0].creationTime, kNow);
}

TEST_F(CookieStorageTest, PersistedCookieComesBackWithTheSameBytes) {
    // Valid UTF-8 with multi-byte characters and a blank inside. The "latin" cookie set next to it
    // holds a lone \xE9, which is not UTF-8, so it is refused and one cookie is left.
    const std::string value = "caf\xC3\xA9 \xE2\x82\xAC";
    set("http://h.example.com/", {"kept=" + value + "; Max-Age=3600", std::string("latin=caf\xE9; Max-Age=3600")});
    // No flush() comes first: the test expects reset() not to lose a change still waiting to be
    // written.
    storage().reset();
    useClock(kNow);
    auto cookies = storage().allCookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, "kept");
    EXPECT_EQ(cookies[0].value, value);
}

TEST_F(CookieStorageTest, DeletingAPersistedCookieRemovesItFromTheFile) {
    set("http://h.example.com/", {"kept=2; Max-Age=3600"});
    set("http://h.example.com/", {"kept=2; Max-Age=0"});
    // Had the deletion reached only the memory, the cookie would be read back from the file here.
    storage().reset();
    useClock(kNow);
    EXPECT_TRUE(storage().allCookies().empty());
}

TEST_F(CookieStorageTest, UnreadableFileGivesAnEmptyStore) {
    std::filesystem::path folder = temporaryFolder() / "cookies";
    std::filesystem::create_directories(folder);
    const char* contents[] = {"not json", "[]", "{\"cookies\": 5}",
                              "{\"cookies\": [{\"name\": 1}, {\"name\": \"ok\", \"value\": \"v\", \"domain\": "
                              "\"h.example.com\", \"path\": \"/\", \"expires\": 1e12}]}"};
    // Only the last text holds a usable entry. Its neighbour with a number as name is skipped
    // without spoiling it, and an expiry of 1e12 lies far beyond kNow.
    size_t expected[] = {0, 0, 0, 1};
    for (size_t i = 0; i < std::size(contents); ++i) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the store looks.
        std::ofstream(folder / CookieStorage::kFileName) << contents[i];
        // The folder is the same in each round, yet it has to be read afresh, or the last text
        // would still give 0.
        storage().setPersistenceFolder(folder);
        EXPECT_EQ(storage().allCookies().size(), expected[i]) << contents[i];
    }
}

// A host under a deep domain spreads kept cookies of 4 KB over many hosts of
// its site: the site's bounds hold, the file stays readable whole, and the
// ad server's cookie is there after a restart.
TEST_F(CookieStorageTest, ADeepDomainFloodKeepsItsSiteBoundAndTheAdServersCookie) {
    set("http://ads.example.com/", {"KTQ_ID=mine; Max-Age=86400"});
    // 30 hosts with 100 cookies of 4000 bytes offer about 12 MB to a single site.
    const std::string big(4000, 'x');
    for (int host = 0; host < 30; ++host) {
        std::string from = "http://h" + std::to_string(host) + ".a.b.c.d.flood.example.co.uk/";
        std::vector<std::string> lines;
        for (int i = 0; i < 100; ++i) {
            lines.push_back("c" + std::to_string(i) + "=" + big + "; Max-Age=86400; Domain=" + from.substr(7, from.size() - 8));
        }
        set(from.c_str(), lines);
    }
    storage().flush();
    std::error_code error;
    // If the file is missing, this overload returns the largest possible value instead of
    // throwing, so the check fails.
    EXPECT_LE(std::filesystem::file_size(storage().persistenceFile(), error), platform::kMaxCookieFileBytes);

    storage().reset();
    useClock(kNow);
    auto cookies = storage().allCookies();
    size_t floodCount = 0;
    size_t floodBytes = 0;
    bool adServerCookie = false;
    for (const auto& cookie : cookies) {
        if (cookie.name == "KTQ_ID") adServerCookie = true;
        if (cookie.domain.ends_with("flood.example.co.uk")) {
            ++floodCount;
            // Measures the encoded entry, which is what takes up room in the file, not just the
            // value.
            floodBytes += platform::CookieFile::encode(cookie).size();
        }
    }
    EXPECT_TRUE(adServerCookie);
    // Without this, a store that dropped the whole flood would pass the two upper bounds.
    EXPECT_GT(floodCount, 0u);
    EXPECT_LE(floodCount, platform::kMaxCookiesPerSite);
    EXPECT_LE(floodBytes, platform::kMaxCookieBytesPerSite);
}

// A file that cannot be read whole (written by someone else beyond the
// store's bounds, cut short, or damaged in one entry) still gives every
// complete entry it holds within the readable bytes.
TEST_F(CookieStorageTest, AFileThatCannotBeReadWholeKeepsTheCookiesItCan) {
    std::vector<Cookie> written;
    const std::string big(4000, 'y');
    // 3000 entries of about 4 KB make some 12 MB. They are spread over 50 sites, about 60 each,
    // and the first is the small ad server cookie.
    for (int i = 0; i < 3000; ++i) {
        std::string site = "example" + std::to_string(i % 50) + ".com";
        Cookie cookie = *Cookie::make(i == 0 ? "KTQ_ID" : "c" + std::to_string(i), i == 0 ? "mine" : big,
                                      i == 0 ? "ads.example.com" : "s." + site);
        cookie.expiresDate = kNow + 3600;
        // Ages run from kNow - 3000 for the first entry to kNow - 1 for the last, so KTQ_ID is the
        // oldest of them all.
        cookie.creationTime = kNow - 3000 + i;
        written.push_back(cookie);
    }
    std::filesystem::path folder = temporaryFolder() / "salvage";
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / CookieStorage::kFileName;
    // Written through CookieFile directly, because the store would trim the list to its own
    // bounds.
    ASSERT_TRUE(platform::CookieFile(file).write(written));
    std::string whole;
    {
        std::ifstream in(file, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Makes sure the first case really exceeds the bound; otherwise it would test an ordinary
    // file.
    ASSERT_GT(whole.size(), platform::kMaxCookieFileBytes);

    struct Case {
        const char* what;
        std::string contents;
    };
    std::string damaged = whole.substr(0, 200000);
    // The closing quote in the search text keeps "c10" and the like from matching. Leaving it out
    // of the replacement makes the string run on.
    damaged.replace(damaged.find("\"c1\""), 4, "\"c1");  // breaks the second entry only
    const Case cases[] = {
        {"larger than the store can write", whole},
        {"cut short in an entry", whole.substr(0, 100000)},
        {"one entry damaged", damaged},
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.contents;
        // Reads with CookieFile alone first, so a failure here can be told from one in the store's
        // loading below.
        auto read = platform::CookieFile(file).read();
        ASSERT_FALSE(read.empty()) << c.what;
        EXPECT_EQ(read.front().name, "KTQ_ID") << c.what;
        // Even the shortest text, 100000 bytes, has room for more than 20 entries of about 4 KB,
        // so 10 leaves a margin.
        EXPECT_GT(read.size(), 10u) << c.what;

        storage().setPersistenceFolder(folder);
        auto loaded = storage().allCookies();
        ASSERT_FALSE(loaded.empty()) << c.what;
        EXPECT_EQ(loaded.front().name, "KTQ_ID") << c.what;
        // The oversized file may hold more than this, but loading must still respect the store's
        // own limit.
        EXPECT_LE(loaded.size(), platform::kMaxCookies) << c.what;
        // Empties the store before the next round replaces the file beneath it.
        storage().reset();
        useClock(kNow);
    }
}

// The file is written by the store's own thread, off its lock: while a write
// is stuck (here on a pipe nobody reads yet) every caller carries on, and the
// changes made meanwhile reach the file in the next write.
TEST_F(CookieStorageTest, AStuckFileWriteHoldsUpNoCaller) {
    std::filesystem::path folder = temporaryFolder() / "stuck";
    std::filesystem::create_directories(folder);
    storage().setPersistenceFolder(folder);
    // The store writes to this temporary name and then renames it. With a pipe in its place,
    // opening it for writing blocks until somebody opens it for reading.
    std::filesystem::path pipe = folder / (std::string(CookieStorage::kFileName) + ".tmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    // Runs on another thread so that the wait below can give up after 10 seconds instead of
    // hanging along with a blocked caller.
    auto callers = std::async(std::launch::async, [] {
        for (int i = 0; i < 50; ++i) {
            set("http://ads.example.com/", {"k" + std::to_string(i) + "=1; Max-Age=3600"});
            EXPECT_FALSE(storage().cookiesForURL(url("http://ads.example.com/")).empty());
        }
    });
    // Does not end the test on failure, because the pipe must still be opened below: the future's
    // destructor would otherwise wait for callers that are stuck.
    EXPECT_EQ(callers.wait_for(std::chrono::seconds(10)), std::future_status::ready);

    int reader = ::open(pipe.c_str(), O_RDONLY);  // lets the stuck write go on
    ASSERT_GE(reader, 0);
    char buffer[4096];
    // A pipe holds only a limited amount, so it is emptied until read() returns 0, which means the
    // writer has closed its end.
    while (::read(reader, buffer, sizeof buffer) > 0) {
    }
    ::close(reader);
    callers.wait();
    // The pipe may have been renamed into place: one more change writes a file.
    set("http://ads.example.com/", {"last=1; Max-Age=3600"});
    storage().flush();

    storage().reset();
    useClock(kNow);
    // The folder is named again after the reset so that the cookies are loaded from this test's
    // file.
    storage().setPersistenceFolder(folder);
    // 50 cookies set while the write was stuck, plus "last".
    EXPECT_EQ(storage().allCookies().size(), 51u);
}

// --- Threads (run under ThreadSanitizer too) ---

TEST_F(CookieStorageTest, StorageIsSafeFromSeveralThreads) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread has a host of its own, so its cookies can be counted afterwards without
            // interference from the others.
            std::string host = "http://t" + std::to_string(t) + ".example.com/";
            Url site = url(host.c_str());
            for (int i = 0; i < kRounds; ++i) {
                // i % 10 reuses ten names, so after the first ten rounds these lines replace
                // cookies instead of adding more. "shared" is one cookie for the whole domain,
                // which all threads overwrite.
                storage().setCookiesFromHeaders(
                    {"n" + std::to_string(i % 10) + "=" + std::to_string(i), "shared=1; Domain=example.com",
                     "p=1; Max-Age=100"},
                    site);
                auto cookies = storage().cookiesForURL(site);
                EXPECT_FALSE(cookies.empty());
                // Happens in rounds 0, 50, 100 and 150, so deletions mix with the other threads'
                // reads and writes. The next round sets "p" again.
                if (i % 50 == 0) storage().deleteCookie(*Cookie::make("p", "", site.host().value()));
                (void)storage().allCookies();
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        std::string host = "http://t" + std::to_string(t) + ".example.com/";
        // n0 to n9, "shared" and "p" make 12. "p" was last deleted in round 150 and set again up
        // to round 199, and the clock stands still, so its Max-Age does not run out.
        EXPECT_EQ(storage().cookiesForURL(url(host.c_str())).size(), 12u) << host;
    }
}

}  // namespace
}  // namespace brontalzel::test
