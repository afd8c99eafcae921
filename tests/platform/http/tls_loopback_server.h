// A TLS server on 127.0.0.1 for the HTTP client's certificate checks: a key and a self-signed
// certificate made at start (for the names the test gives), one HTTPS answer per connection.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace platform::http_testing {

// Makes a key and a self-signed certificate in memory, listens on a loopback port the kernel
// picks, and answers HTTPS requests from one background thread, one connection at a time. The
// constructor finishes the certificate, the TLS context, the socket and the stop pipe before it
// starts the thread, because Serve() uses them without a lock. After that the handshake count is
// the only member that changes, and it is atomic. The destructor writes to the stop pipe, joins
// the thread and only then frees what the thread was using.
class TlsLoopbackServer {
public:
    // `altNames` as in a certificate's subjectAltName: "IP:127.0.0.1", "DNS:localhost".
    explicit TlsLoopbackServer(const std::string& altNames, std::string body) : body_(std::move(body)) {
        key_ = EVP_RSA_gen(2048);
        cert_ = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
        // Offsets in seconds from now: valid from an hour ago, so it already holds at the first
        // handshake, until an hour ahead.
        X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME* name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tarvonix test"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate needs.
        X509_set_issuer_name(cert_, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert_, cert_, nullptr, nullptr, 0);
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, altNames.c_str())) {
            // X509_add_ext stores a copy, so the extension made here is still ours to free.
            X509_add_ext(cert_, ext, -1);
            X509_EXTENSION_free(ext);
        }
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE")) {
            X509_add_ext(cert_, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Signed last: the signature covers the dates, names and extensions above, and a change
        // after it would make it invalid.
        X509_sign(cert_, key_, EVP_sha256());

        ssl_ = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to the certificate and the key, so the destructor
        // still frees both members.
        SSL_CTX_use_certificate(ssl_, cert_);
        SSL_CTX_use_PrivateKey(ssl_, key_);

        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 8);
        socklen_t length = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length);
        // The address left its port at 0, so bind chose a free one; getsockname reports it in
        // network byte order.
        port_ = ntohs(addr.sin_port);
        ::pipe2(stop_, O_CLOEXEC);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TlsLoopbackServer() {
        const char byte = 0;
        (void)!::write(stop_[1], &byte, 1);
        // The stop pipe is looked at only between connections, so this waits until the current
        // client is done with.
        thread_.join();
        ::close(listen_);
        ::close(stop_[0]);
        ::close(stop_[1]);
        SSL_CTX_free(ssl_);
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    TlsLoopbackServer(const TlsLoopbackServer&) = delete;
    TlsLoopbackServer& operator=(const TlsLoopbackServer&) = delete;

    std::string Url(const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(port_) + "/";
    }
    // Writes the certificate as PEM, to be trusted by a client that is told to.
    void WriteCertificate(const std::string& path) const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert_);
        char* data = nullptr;
        // `data` points into the BIO's own memory, so the file is written before BIO_free.
        const long size = BIO_get_mem_data(bio, &data);
        std::ofstream(path, std::ios::binary).write(data, size);
        BIO_free(bio);
    }
    int handshakes() const { return handshakes_; }

private:
    void Serve() {
        // A client that refuses the certificate hangs up: writing to it must fail, not kill the tests.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // SSL_write has no place for MSG_NOSIGNAL, so the signal is blocked, for this thread
        // alone; the write then returns an error instead.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            pollfd fds[2] = {{stop_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            // The stop byte is never read and is checked first, so stopping wins even when a
            // client is waiting to be accepted.
            if (::poll(fds, 2, -1) <= 0 || (fds[0].revents & POLLIN)) return;
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // A client that connects and stays silent would hold the only thread; each blocked
            // read gives up after five seconds, during the handshake too.
            timeval timeout{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            SSL* ssl = SSL_new(ssl_);
            SSL_set_fd(ssl, client);
            if (SSL_accept(ssl) == 1) {
                ++handshakes_;
                char buffer[4096];
                std::string head;
                // The whole of `head` is searched each time, so a blank line split between two
                // reads is still found.
                while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
                    const int got = SSL_read(ssl, buffer, sizeof buffer);
                    if (got <= 0) break;
                    head.append(buffer, static_cast<std::size_t>(got));
                }
                if (head.find("\r\n\r\n") == std::string::npos) {
                    SSL_free(ssl);
                    ::close(client);
                    continue;
                }
                const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                             "\r\nConnection: close\r\n\r\n" + body_;
                SSL_write(ssl, response.data(), static_cast<int>(response.size()));
                // Sends TLS's closing alert, which tells the client that the answer ended and was
                // not cut off.
                SSL_shutdown(ssl);
            }
            ERR_clear_error();
            SSL_free(ssl);
            ::close(client);
        }
    }

    std::string body_;
    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
    SSL_CTX* ssl_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    int stop_[2] = {-1, -1};
    std::atomic<int> handshakes_{0};
    std::thread thread_;
};

}  // namespace platform::http_testing
