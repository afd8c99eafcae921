// The HTTP client checks certificates: an unknown authority or a certificate for another name
// is refused; the same server is reached once its certificate is trusted.
#include <gtest/gtest.h>

#include "platform/http/http_client.h"
#include "tests/platform/http/tls_loopback_server.h"
#include "tests/platform/service_testing.h"

namespace platform {
namespace {

using http_testing::TlsLoopbackServer;
using service_testing::DrainUntil;
using service_testing::TempDir;

HttpResult Fetch(CurlHttpClient& http, MainLoopQueue& queue, const HttpRequest& request) {
    std::optional<HttpResult> result;
    http.Get(request, [&](const HttpResult& r) { result = r; });
    EXPECT_TRUE(DrainUntil(queue, [&] { return result.has_value(); }, std::chrono::seconds(30)));
    return result.value_or(HttpResult{});
}

TEST(CurlHttpClientTls, RefusesAnUnknownAuthorityAndAnotherNamesCertificate) {
    TempDir dir;
    MainLoopQueue queue;
    CurlHttpClient http(queue);

    TlsLoopbackServer server("IP:127.0.0.1", "secure");
    const HttpResult untrusted = Fetch(http, queue, {.url = server.Url()});
    EXPECT_FALSE(untrusted.completed);
    EXPECT_EQ(untrusted.bytes, 0u);
    EXPECT_FALSE(untrusted.error.empty());

    server.WriteCertificate(dir.File("server.pem"));
    const HttpResult trusted = Fetch(http, queue, {.url = server.Url(), .caFile = dir.File("server.pem")});
    EXPECT_TRUE(trusted.ok()) << trusted.error;
    EXPECT_EQ(trusted.body, "secure");

    // Trusted, but issued for another name than the one asked for.
    TlsLoopbackServer other("DNS:elsewhere.invalid", "wrong host");
    other.WriteCertificate(dir.File("other.pem"));
    const HttpResult mismatch = Fetch(http, queue, {.url = other.Url(), .caFile = dir.File("other.pem")});
    EXPECT_FALSE(mismatch.completed);
    EXPECT_EQ(mismatch.bytes, 0u);
    EXPECT_FALSE(mismatch.error.empty());
}

}  // namespace
}  // namespace platform
