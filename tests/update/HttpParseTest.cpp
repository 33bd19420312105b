// Addresses, dates and the cookie rules: tables of cases.
#include <gtest/gtest.h>

#include "update/CookieJar.h"
#include "update/HttpDate.h"
#include "update/HttpUrl.h"

namespace {

// One row per address. When ok is false only the refusal is checked, so the other fields of
// rejected rows are never read.
struct UrlRow {
    const char* text;
    bool ok;
    bool https;
    const char* host;
    const char* port;
    const char* path;
    // Rows show that HostHeader() keeps the case and the port as written and brackets an IPv6
    // host, while Host is lower-cased and unbracketed.
    const char* hostHeader;
};

// The rows fix the normalisation rules. Scheme and host are matched without regard to case. A
// query with no path gets "/" in front and a fragment is dropped. A space in the path is kept, to
// be escaped later by RequestPath.
TEST(HttpUrl, ParsesAbsoluteAddresses) {
    const UrlRow rows[] = {
        {"http://example.com", true, false, "example.com", "80", "/", "example.com"},
        {"HTTPS://Example.com/a/b?x=1", true, true, "example.com", "443", "/a/b?x=1", "Example.com"},
        {"http://host:8080/p q", true, false, "host", "8080", "/p q", "host:8080"},
        {"http://host:/x", true, false, "host", "80", "/x", "host:"},
        {"https://127.0.0.1:4443/f", true, true, "127.0.0.1", "4443", "/f", "127.0.0.1:4443"},
        {"http://[::1]:81/", true, false, "::1", "81", "/", "[::1]:81"},
        {"http://host?q=1", true, false, "host", "80", "/?q=1", "host"},
        {"http://host/a#frag", true, false, "host", "80", "/a", "host"},
        // rejected: no scheme, other schemes, no host, bad port, credentials, control bytes
        {"ftp://host/", false, false, "", "", "", ""},
        {"host/path", false, false, "", "", "", ""},
        {"http:///path", false, false, "", "", "", ""},
        {"http://host:99999/", false, false, "", "", "", ""},
        {"http://host:8o/", false, false, "", "", "", ""},
        {"http://user:pw@host/", false, false, "", "", "", ""},
        {"http://host/a\r\nX-Injected: 1", false, false, "", "", "", ""},
        {"http://ho st/", false, false, "", "", "", ""},
    };
    for (const UrlRow& row : rows) {
        SCOPED_TRACE(row.text);
        THttpUrl url;
        // ASSERT ends the whole test at the first row whose acceptance differs, and SCOPED_TRACE
        // names that row's address.
        ASSERT_EQ(ParseHttpUrl(row.text, url), row.ok);
        if (!row.ok) continue;
        EXPECT_EQ(url.Https, row.https);
        EXPECT_EQ(url.Host, row.host);
        EXPECT_EQ(url.Port, row.port);
        EXPECT_EQ(url.Path, row.path);
        EXPECT_EQ(url.HostHeader(), row.hostHeader);
    }
}

TEST(HttpUrl, RedirectTargets) {
    THttpUrl current;
    ASSERT_TRUE(ParseHttpUrl("https://a.example:444/dir/page", current));
    struct Row {
        const char* location;
        const char* expected;  // scheme://hostheader path, or null when refused
    } rows[] = {
        {"/other", "https://a.example:444/other"},
        {"relative", "https://a.example:444/relative"},
        {"http://b.example/x", "http://b.example/x"},
        {"//c.example/y", "https://c.example/y"},
        {"", nullptr},
        {"/a\nb", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location);
        THttpUrl target;
        const bool ok = ResolveRedirect(current, row.location, target);
        ASSERT_EQ(ok, row.expected != nullptr);
        if (ok) {
            EXPECT_EQ(target.Scheme() + "://" + target.HostHeader() + target.Path, row.expected);
        }
    }
    // Each space becomes %20 and the slashes stay as they are.
    EXPECT_EQ(RequestPath("/a b/c d"), "/a%20b/c%20d");
}

// Every row but the marked ones must reach t. Offsets are traced back to GMT: 09:49:37 +0100 minus
// one hour, or 03:19:37 -0530 plus 5:30, each gives 08:49:37. PM adds 12 hours, giving t + 43200.
// Forms without a weekday or zone, with a space-padded day, or in month-day order are accepted
// too.
TEST(HttpDate, ReadsEveryServerForm) {
    const std::time_t t = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    struct Row {
        const char* text;
        std::time_t expected;  // -1: no date
    } rows[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", t},
        {"Sunday, 06-Nov-94 08:49:37 GMT", t},
        {"Sun Nov  6 08:49:37 1994", t},
        {"06 nov 1994 08:49:37", t},
        {"Nov 6 1994 08:49:37", t},
        {"Sun, 06 Nov 1994 09:49:37 +0100", t},
        {"Sun, 06 Nov 1994 03:19:37 -0530", t},
        {"Sun, 06 Nov 1994 08:49:37 AM GMT", t},
        {"Sun, 06 Nov 1994 08:49:37 PM GMT", t + 12 * 3600},
        {"Thu, 01 Jan 70 00:00:00 GMT", 3155760000},  // two-digit years below 80 are 20xx
        {"Sat, 01 Jan 2000 00:00:00 GMT", 946684800},
        {"01-Jan-00 00:00:00 GMT", 946684800},
        {"", -1},
        {"yesterday", -1},
        {"Sun, 32 Nov 1994 08:49:37 GMT", -1},
        {"Sun, 06 Foo 1994 08:49:37 GMT", -1},
        {"Sun, 06 Nov 1994 25:49:37 GMT", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto parsed = ParseHttpDate(row.text);
        // A day of 32, an unknown month or an hour of 25 gives no date rather than rolling over
        // into the next unit.
        if (row.expected < 0) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, row.expected);
        }
    }
    // FormatHttpDate writes the same GMT form the first row reads, and the following check is a
    // round trip through ParseHttpDate for another instant.
    EXPECT_EQ(FormatHttpDate(t), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(ParseHttpDate(FormatHttpDate(1700000000)), std::optional<std::time_t>(1700000000));
}

class CookieJarTest : public ::testing::Test {
protected:
    TCookieManager jar;
    // A fixed clock, so expiry is tested against chosen instants rather than real time.
    const std::time_t now = 1700000000;
};

TEST_F(CookieJarTest, DomainAndPathMatching) {
    struct Row {
        const char* host;
        const char* domain;
        bool match;
    } domains[] = {
        {"example.com", "example.com", true},     {"www.example.com", "example.com", true},
        {"EXAMPLE.com", "example.COM", true},     {"badexample.com", "example.com", false},
        {"example.com", "www.example.com", false}, {"10.0.0.1", "0.0.1", false},
    };
    for (const Row& row : domains) {
        SCOPED_TRACE(std::string(row.host) + " / " + row.domain);
        EXPECT_EQ(TCookieManager::DomainMatches(row.host, row.domain), row.match);
    }
    struct PathRow {
        const char* request;
        const char* cookie;
        bool match;
    } paths[] = {
        {"/", "/", true},         {"/docs", "/docs", true},     {"/docs/a", "/docs", true},
        {"/docs/a", "/docs/", true}, {"/docsx", "/docs", false}, {"/Docs", "/docs", false},
        {"/docs?x=1", "/docs", true},
    };
    // A cookie path matches the same path, or a longer one whose next character is "/", or any
    // extension when the cookie path already ends in "/". "/docsx" fails, the match is
    // case-sensitive, and a query after the path is ignored.
    for (const PathRow& row : paths) {
        SCOPED_TRACE(std::string(row.request) + " / " + row.cookie);
        EXPECT_EQ(TCookieManager::PathMatches(row.request, row.cookie), row.match);
    }
    // Drops the last segment: "/a/b/c" gives "/a/b". One segment, or no leading slash, gives "/".
    EXPECT_EQ(TCookieManager::DefaultPath("/a/b/c"), "/a/b");
    EXPECT_EQ(TCookieManager::DefaultPath("/a"), "/");
    EXPECT_EQ(TCookieManager::DefaultPath("x"), "/");
}

TEST_F(CookieJarTest, StoresAndSendsByTheRules) {
    // Of these eight stores only sid, wide, nopath and sec are kept, hence four in All(). evil
    // names a domain that does not cover the host, "com" is refused, plainsec arrived over plain
    // http, and big exceeds kMaxValueLength.
    jar.Store("sid=1; Path=/", "www.example.com", "/login", false, now);
    jar.Store("wide=2; Domain=.example.com; Path=/", "www.example.com", "/", false, now);
    jar.Store("evil=3; Domain=other.com; Path=/", "www.example.com", "/", false, now);  // not our domain
    jar.Store("tld=4; Domain=com; Path=/", "www.example.com", "/", false, now);          // public suffix
    jar.Store("nopath=5", "www.example.com", "/app/set", false, now);                    // default path /app
    jar.Store("sec=6; Secure; Path=/", "www.example.com", "/", true, now);
    jar.Store("plainsec=7; Secure; Path=/", "www.example.com", "/", false, now);  // secure from http: dropped
    jar.Store(std::string("big=") + std::string(TCookieManager::kMaxValueLength + 1, 'x'), "www.example.com", "/",
              false, now);

    EXPECT_EQ(jar.CookieHeader("www.example.com", "/", false, now), "wide=2; sid=1");
    // sec=6 is added only when the request is secure. nopath=5 appears only under its default path
    // /app.
    EXPECT_EQ(jar.CookieHeader("www.example.com", "/", true, now), "wide=2; sid=1; sec=6");
    EXPECT_EQ(jar.CookieHeader("www.example.com", "/app/page", false, now), "wide=2; sid=1; nopath=5");
    // Host-only cookies stay with their host; the Domain cookie reaches subdomains.
    EXPECT_EQ(jar.CookieHeader("api.example.com", "/", false, now), "wide=2");
    EXPECT_EQ(jar.CookieHeader("other.com", "/", false, now), "");
    EXPECT_EQ(jar.All().size(), 4u);
}

TEST_F(CookieJarTest, UpdatesExpiresAndDeletes) {
    jar.Store("a=1; Path=/", "h.example", "/", false, now);
    // The same name, host and path replaces the stored value instead of adding a second cookie.
    jar.Store("a=2; Path=/", "h.example", "/", false, now);
    EXPECT_EQ(jar.CookieHeader("h.example", "/", false, now), "a=2");
    jar.Store("b=1; Path=/; Max-Age=60", "h.example", "/", false, now);
    jar.Store("c=1; Path=/; Expires=" + FormatHttpDate(now + 30), "h.example", "/", false, now);
    EXPECT_EQ(jar.CookieHeader("h.example", "/", false, now), "a=2; b=1; c=1");
    // c expires at now+30 from Expires and b at now+60 from Max-Age=60. So at now+31 only c is
    // gone, and at now+61 b is gone as well.
    EXPECT_EQ(jar.CookieHeader("h.example", "/", false, now + 31), "a=2; b=1");
    EXPECT_EQ(jar.CookieHeader("h.example", "/", false, now + 61), "a=2");
    // An expiry in the past deletes; Max-Age wins over Expires.
    jar.Store("a=x; Path=/; Expires=" + FormatHttpDate(now - 1), "h.example", "/", false, now);
    // d carries both an Expires in the past and Max-Age=10, and it is still sent below.
    jar.Store("d=1; Path=/; Max-Age=10; Expires=" + FormatHttpDate(now - 1), "h.example", "/", false, now);
    // (b and c were deleted when the later sends found them expired.)
    EXPECT_EQ(jar.CookieHeader("h.example", "/", false, now), "d=1");
}

}  // namespace
