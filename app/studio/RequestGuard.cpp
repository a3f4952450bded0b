/*
 * Decides whether a studio request is answered, and makes random session tokens. check looks at
 * Host, Origin, Sec-Fetch-Site and the token in that order and returns the first refusal, 403 for
 * the request's source and 401 for its token, or nullopt to let it through.
 */
#include "studio/RequestGuard.h"

#include <random>

namespace welltest::app {

namespace {

// Compared in time that does not depend on where the first difference is.
bool sameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered without leaving the loop, so diff stays 0 just when all bytes
    // match.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

RequestGuard::RequestGuard(std::string token, int port) : token_(std::move(token)), port_(port) {}

std::optional<Refusal> RequestGuard::check(const RequestFacts& r) const {
    const std::string port = std::to_string(port_);
    const std::string ownHost = "127.0.0.1:" + port, localHost = "localhost:" + port;
    // The match is exact: on port 8080 a Host of "localhost" without the port is refused.
    if (r.host != ownHost && r.host != localHost)
        return Refusal{403, "refused: the request's Host \"" + r.host + "\" is not this server's (" + ownHost +
                                "); open the URL that `welltest studio` printed"};
    if (!r.origin.empty() && r.origin != "http://" + ownHost && r.origin != "http://" + localHost)
        return Refusal{403, "refused: a request from another origin (" + r.origin +
                                "); the studio answers only its own page"};
    if (!r.fetchSite.empty() && r.fetchSite != "same-origin" && r.fetchSite != "none")
        return Refusal{403, "refused: a " + r.fetchSite + " request; the studio answers only its own page"};
    // A header token takes precedence, so a wrong one is refused even beside a right query token.
    const std::string& given = r.headerToken.empty() ? r.queryToken : r.headerToken;
    if (given.empty())
        return Refusal{401, "refused: no token; open the URL that `welltest studio` printed (it ends in ?token=…)"};
    if (!sameSecret(given, token_))
        return Refusal{401, "refused: the token is not this session's; open the URL that `welltest studio` printed"};
    return std::nullopt;
}

std::string randomToken() {
    std::random_device source;  // the kernel's random source on Linux
    static const char digits[] = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 4; ++i) {
        const unsigned int word = source();
        // Lowest four bits first: the word 0x1234abcd adds "dcba4321". Four words give the 32
        // digits.
        for (int b = 0; b < 8; ++b) t += digits[(word >> (4 * b)) & 0xf];
    }
    return t;
}

}  // namespace welltest::app
