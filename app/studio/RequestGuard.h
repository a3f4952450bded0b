// Which requests the studio's server answers. It listens on 127.0.0.1
// only, and a page of another site in the same browser can still reach
// that address: a request is answered only when
//   - it carries the session's token (header X-Welltest-Token, or the query
//     parameter token), which only the URL printed by `welltest studio` has;
//   - its Host is this server's own address (127.0.0.1:PORT or
//     localhost:PORT), which a DNS-rebinding page's requests do not have;
//   - it comes from this server's own page: an Origin header, when there is
//     one, names this server, and Sec-Fetch-Site, when there is one, is
//     same-origin or none (a typed or printed URL).
// Every refusal says what was wrong, with the HTTP status to answer it with.
#pragma once

#include <optional>
#include <string>

namespace welltest::app {

struct RequestFacts {
    std::string host;           // the Host header
    std::string origin;         // the Origin header, empty when absent
    std::string fetchSite;      // Sec-Fetch-Site, empty when absent
    std::string headerToken;    // X-Welltest-Token
    std::string queryToken;     // ?token=
};

struct Refusal {
    int status = 403;
    std::string message;
};

class RequestGuard {
public:
    RequestGuard(std::string token, int port);

    std::optional<Refusal> check(const RequestFacts& request) const;

    const std::string& token() const { return token_; }

private:
    std::string token_;
    int port_;
};

// 32 hexadecimal digits from the system's random source.
std::string randomToken();

}  // namespace welltest::app
