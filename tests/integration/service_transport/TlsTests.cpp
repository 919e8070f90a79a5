#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>
#include <thread>

#include "host/async/AsyncContext.h"
#include "host/async/Start.h"
#include "service/DefaultHttpClient.h"

namespace orbilan {
namespace {

// A certificate for 127.0.0.1 that nobody vouches for, as an attacker in the middle would present.
struct SelfSigned {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();

    SelfSigned() {
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

TEST(TlsTest, APeerWithAnUntrustedCertificateIsRefusedBeforeTheRequestIsSent) {
    host::AsyncContext context{1};
    SelfSigned identity;
    httplib::SSLServer server(identity.cert, identity.key);
    ASSERT_TRUE(server.is_valid());
    std::atomic<int> served{0};
    server.Post("/accounts/login/ajax/", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("{}", "application/json");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    DefaultHttpClient client;
    const std::string origin = "https://127.0.0.1:" + std::to_string(port);
    EXPECT_THROW(host::SyncWait(client.PostAsync(origin + "/accounts/login/ajax/", "password=canary", std::nullopt)),
                 HttpRequestException);
    EXPECT_THROW(host::SyncWait(client.GetAsyncImage(origin + "/picture.jpg")), HttpRequestException);
    EXPECT_EQ(served.load(), 0);

    server.stop();
    thread.join();
}

}  // namespace
}  // namespace orbilan
