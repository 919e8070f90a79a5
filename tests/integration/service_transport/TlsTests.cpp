/*
 * Checks which TLS peers DefaultHttpClient accepts, using an in-process HTTPS server whose
 * self-signed certificate is made at run time. Without that certificate among its trusted roots
 * the client has to refuse the connection; with it the client gets answers, but must still not
 * follow a redirect to plain http. Handlers count the requests that reach them, because an
 * exception alone would not show that nothing was sent. Routes are added before the servers start,
 * and URLs are built only afterwards, when the port is known.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>
#include <thread>

#include "host/async/AsyncContext.h"
#include "host/async/Start.h"
#include "TestServers.h"
#include "service/DefaultHttpClient.h"

namespace orbilan {
namespace {

// A certificate for 127.0.0.1 that nobody vouches for, as an attacker in the middle would present.
struct SelfSigned {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();

    SelfSigned() {
        // The version field counts from zero, so 2 means X.509 version 3, the one that allows the
        // extension added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago until an hour from now, so the dates cannot be the reason for a
        // refusal.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which together with signing by its own key lets
        // the certificate act as its own root when a client is told to trust it.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // The address goes in as an IP entry of the subject alternative name, where clients look
        // when the URL holds an address and not a host name. X509_add_ext stores a copy, so the
        // extension is freed here.
        if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        // Has to come last, as the signature covers all the fields set above; a later change would
        // make it invalid.
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    std::string Pem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        long size = BIO_get_mem_data(bio, &data);
        // Copied out before BIO_free, because data points into the buffer that the BIO owns.
        std::string pem(data, static_cast<size_t>(size));
        BIO_free(bio);
        return pem;
    }
};

// cpp-httplib over TLS on 127.0.0.1 with the given identity.
class TlsServer {
public:
    explicit TlsServer(const SelfSigned& identity) : server(identity.cert, identity.key) {}
    ~TlsServer() {
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }
    void Start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

    httplib::SSLServer server;

private:
    int port_ = 0;
    std::thread thread_;
};

TEST(TlsTest, APeerWithAnUntrustedCertificateIsRefusedBeforeTheRequestIsSent) {
    host::AsyncContext context{1};
    SelfSigned identity;
    TlsServer tls(identity);
    ASSERT_TRUE(tls.server.is_valid());
    std::atomic<int> served{0};
    tls.server.Post("/accounts/login/ajax/", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("{}", "application/json");
    });
    tls.Start();

    DefaultHttpClient client;
    EXPECT_THROW(host::SyncWait(client.PostAsync(tls.Url("/accounts/login/ajax/"), "password=canary", std::nullopt)),
                 HttpRequestException);
    // The server has no route for this picture and needs none, since the connection should fail
    // before any routing takes place.
    EXPECT_THROW(host::SyncWait(client.GetAsyncImage(tls.Url("/picture.jpg"))), HttpRequestException);
    EXPECT_EQ(served.load(), 0);

    // Another authority's certificate does not vouch for this peer either.
    SelfSigned stranger;
    HttpClientOptions options;
    // The stranger's certificate has the same subject and address as the server's but another key,
    // so a name mismatch cannot explain the refusal.
    options.trustedRootsPem = stranger.Pem();
    DefaultHttpClient pinned(options);
    EXPECT_THROW(host::SyncWait(pinned.GetAsync(tls.Url("/"))), HttpRequestException);
    EXPECT_EQ(served.load(), 0);
}

TEST(TlsTest, ATrustedPeerAnswersButCannotRedirectTheRequestToPlainHttp) {
    host::AsyncContext context{1};
    SelfSigned identity;
    TlsServer tls(identity);
    testing::LocalServer plain;
    std::atomic<int> plainServed{0};
    plain.server.Get("/final", [&](const httplib::Request&, httplib::Response& res) {
        ++plainServed;
        res.set_content("in the clear", "text/plain");
    });
    // Answers POST as well as GET, so a followed redirect is counted whether the client repeats
    // the POST or turns it into a GET.
    plain.server.Post("/final", [&](const httplib::Request&, httplib::Response& res) {
        ++plainServed;
        res.set_content("in the clear", "text/plain");
    });
    plain.Start();
    tls.server.Get("/home", [](const httplib::Request&, httplib::Response& res) {
        res.headers.emplace("Set-Cookie", "sid=secret; Path=/; Secure");
        res.set_content("home", "text/plain");
    });
    tls.server.Get("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.Url("/final"), 302);
    });
    tls.server.Post("/login", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.Url("/final"), 307);  // 307 would repeat the POST with its body
    });
    tls.server.Get("/same", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/home", 302); });
    tls.Start();

    HttpClientOptions options;
    options.trustedRootsPem = identity.Pem();
    DefaultHttpClient client(options);
    EXPECT_EQ(host::SyncWait(client.GetStringAsync(tls.Url("/home"))), "home");
    // A redirect that stays on https is followed, which shows that /moved below fails because of
    // where it points and not because it is a redirect.
    EXPECT_EQ(host::SyncWait(client.GetAsync(tls.Url("/same"))).ResponseBody, "home");
    EXPECT_THROW(host::SyncWait(client.GetAsync(tls.Url("/moved"))), HttpRequestException);
    EXPECT_THROW(host::SyncWait(client.PostAsync(tls.Url("/login"), "password=canary", std::nullopt)),
                 HttpRequestException);
    EXPECT_EQ(plainServed.load(), 0);
    // The secure cookie stays with https.
    EXPECT_EQ(client.GetCookieByName(tls.Url("/"), "sid"), "secret");
    // Cookies are not kept apart by port, so the different port is no reason to withhold this one;
    // the Secure attribute is.
    EXPECT_EQ(client.GetCookieByName(plain.Url("/"), "sid"), std::nullopt);
}

}  // namespace
}  // namespace orbilan
