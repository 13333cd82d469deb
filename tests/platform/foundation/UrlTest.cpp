/*
 * Checks how text becomes a Url, how its parts read back, how references resolve against a base
 * and how file paths turn into URLs and back. Parsing and resolving return an optional, so the
 * tests assert that a value exists before they read its parts. The text given to parse is kept as
 * written, and both absoluteString and equality work on that text, while scheme gives a lower-case
 * form.
 */
#include "platform/foundation/Url.h"

#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

namespace brontalzel::platform {
namespace {

using std::nullopt;
using std::optional;
using std::string;

struct UrlParts {
    const char* text;
    string scheme;
    optional<string> host;
    optional<int> port;
    string path;
    optional<string> query;
    optional<string> fragment;
};

TEST(UrlParse, SplitsAnAbsoluteUrlIntoItsPartsAsWritten) {
    const UrlParts cases[] = {
        {"http://Example.com:8080/p/a%20th?q=1&r=%2F#frag", "http", "Example.com", 8080, "/p/a%20th",
         "q=1&r=%2F", "frag"},
        {"HTTPS://x.y", "https", "x.y", nullopt, "", nullopt, nullopt},
        {"mraid://open?url=http%3A%2F%2Fa", "mraid", "open", nullopt, "", "url=http%3A%2F%2Fa", nullopt},
        {"http://h/?", "http", "h", nullopt, "/", "", nullopt},
        {"http://h/#", "http", "h", nullopt, "/", nullopt, ""},
        {"http://user:pw@[::1]:80/x", "http", "::1", 80, "/x", nullopt, nullopt},
        {"http://h:/x", "http", "h", nullopt, "/x", nullopt, nullopt},
        {"file:///tmp/a", "file", nullopt, nullopt, "/tmp/a", nullopt, nullopt},
        {"tel:123", "tel", nullopt, nullopt, "123", nullopt, nullopt},
        {"mailto:a@b.c?subject=x", "mailto", nullopt, nullopt, "a@b.c", "subject=x", nullopt},
    };
    for (const UrlParts& c : cases) {
        SCOPED_TRACE(c.text);
        optional<Url> url = Url::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
        EXPECT_TRUE(url->isAbsolute());
    }
}

TEST(UrlParse, TextThatFormsNoAbsoluteUrlGivesNone) {
    // Covers raw spaces and control characters, non-ASCII bytes, a broken escape, a port above
    // 65535, an unclosed bracket and text without a scheme.
    const char* bad[] = {
        "",          "http://a b/", "http://a/b c", " http://a/", "http://a/\n", "(null)",
        "/relative", "page.html",   "http://a/%zz", "http://a/\xC3\xA9", "http://a:99999/",
        "http://a/<x>", ":no-scheme", "http://a/\"", "ht tp://a", "http://a/{x}", "http://[::1/",
    };
    for (const char* text : bad) {
        EXPECT_EQ(Url::parse(text), nullopt) << text;
    }
}

TEST(UrlParse, ReferencesMayBeRelative) {
    // The same text is refused by parse. As a reference it is an ordinary relative path, so the
    // scheme is empty rather than missing.
    optional<Url> null = Url::parseReference("(null)");
    ASSERT_TRUE(null);
    EXPECT_EQ(null->absoluteString(), "(null)");
    EXPECT_EQ(null->scheme(), "");
    EXPECT_FALSE(null->isAbsolute());
    EXPECT_EQ(null->path(), "(null)");

    optional<Url> relative = Url::parseReference("../a/b?c#d");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->path(), "../a/b");
    EXPECT_EQ(relative->query(), "c");
    EXPECT_EQ(relative->fragment(), "d");

    EXPECT_EQ(Url::parseReference("a b"), nullopt);
    EXPECT_TRUE(Url::parseReference("http://a/")->isAbsolute());
}

TEST(UrlResolve, ResolvesReferencesAgainstTheUrl) {
    const Url base = *Url::parse("http://a/b/c/d;p?q");
    struct Case {
        const char* reference;
        const char* expected;
    };
    // A relative path replaces what follows the last slash of the base path, so "g" turns /b/c/d;p
    // into /b/c/g. "?y" keeps the path, and "#s" keeps the query as well. "../../../g" climbs past
    // the two folders b and c and stops at the root.
    const Case cases[] = {
        {"g", "http://a/b/c/g"},       {"../g", "http://a/b/g"},   {"/g", "http://a/g"},
        {"//x/y", "http://x/y"},       {"?y", "http://a/b/c/d;p?y"}, {"#s", "http://a/b/c/d;p?q#s"},
        {"https://o/", "https://o/"},  {"", "http://a/b/c/d;p?q"}, {"../../../g", "http://a/g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        optional<Url> resolved = base.resolve(c.reference);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->absoluteString(), c.expected);
    }
    EXPECT_EQ(base.resolve("a b"), nullopt);
    EXPECT_EQ(Url::parseReference("x/y")->resolve("z"), nullopt) << "a relative base resolves nothing";
}

TEST(UrlFile, MakesAFileUrlThatEscapesEveryByteOfThePath) {
    // Left raw, '#' and '?' would start a fragment and a query, and '%' would read as an escape.
    // Escaped, the whole text stays in the path, and filePath decodes it back.
    Url url = Url::fileUrl("/tmp/a b#c?d%e\xC3\xA9");
    EXPECT_EQ(url.absoluteString(), "file:///tmp/a%20b%23c%3Fd%25e%C3%A9");
    EXPECT_TRUE(url.isFileUrl());
    EXPECT_EQ(url.scheme(), "file");
    EXPECT_EQ(url.host(), nullopt);
    EXPECT_EQ(url.filePath(), "/tmp/a b#c?d%e\xC3\xA9");
    EXPECT_EQ(Url::parse(url.absoluteString()), url);
    EXPECT_EQ(Url::parse("http://a/")->filePath(), nullopt);
}

TEST(UrlFile, MakesRelativePathsAbsoluteAndMarksFolders) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bz-url-" + std::to_string(getpid()));
    // The folder must exist before fileUrl is called, since the trailing slash is given to a path
    // that is a folder on disk.
    std::filesystem::create_directories(folder);
    Url folderUrl = Url::fileUrl(folder.string());
    EXPECT_EQ(folderUrl.filePath(), folder.string() + "/");
    // Depends on that slash: without it, resolving would replace the folder's own name with
    // page.html.
    EXPECT_EQ(folderUrl.resolve("page.html")->filePath(), (folder / "page.html").string());
    std::filesystem::remove_all(folder);

    Url relative = Url::fileUrl("some/file.txt");
    EXPECT_EQ(relative.filePath(), (std::filesystem::current_path() / "some/file.txt").string());
}

TEST(UrlEquality, ComparesTheTextAsWritten) {
    EXPECT_EQ(Url::parse("http://a/b"), Url::parse("http://a/b"));
    // Both read "http" from scheme(), but their written texts differ.
    EXPECT_NE(Url::parse("http://a/b"), Url::parse("HTTP://a/b"));
}

}  // namespace
}  // namespace brontalzel::platform
