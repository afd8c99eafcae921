// A tiny HTTP server on 127.0.0.1 for the HTTP client's tests: a thread of the test serves one
// connection at a time, each with the next scripted reply (the last one repeats). A held reply
// waits for the test's Release() before its delay, so a test can answer at a moment of its own
// clock (the game's time) rather than the wall clock's.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::http_testing {

struct Reply {
    enum class Kind {
        Respond,  // after the delay, write the response and close
        Close,    // after the delay, close without a word
        Stall,    // say nothing until the client goes
    };
    Kind kind = Kind::Respond;
    int delayMs = 0;
    std::string response;
    bool held = false;  // waits for Release() once the request has arrived
};

inline Reply Ok(std::string body, int delayMs = 0) {
    return {Reply::Kind::Respond, delayMs,
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
}

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<Reply> replies) : replies_(std::move(replies)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 8);
        socklen_t length = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        ::pipe2(stop_, O_CLOEXEC);
        ::pipe2(release_, O_CLOEXEC);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        const char byte = 0;
        (void)!::write(stop_[1], &byte, 1);
        thread_.join();
        ::close(listen_);
        ::close(stop_[0]);
        ::close(stop_[1]);
        ::close(release_[0]);
        ::close(release_[1]);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int connections() const { return connections_; }
    // Lets the next held reply go (one release per held reply; early releases are kept).
    void Release() {
        const char byte = 0;
        (void)!::write(release_[1], &byte, 1);
    }
    // Requests whose whole head has arrived.
    int requestsRead() const { return requestsRead_; }
    // The first line of each request served, in order.
    std::vector<std::string> requestLines() const {
        std::lock_guard lock(mutex_);
        return requestLines_;
    }

private:
    // Waits for `fd` to be readable, the stop pipe, or the time; true when `fd` is readable.
    bool WaitFor(int fd, int timeoutMs) {
        pollfd fds[2] = {{stop_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        const int n = ::poll(fds, fd >= 0 ? 2 : 1, timeoutMs);
        if (n <= 0 || (fds[0].revents & POLLIN)) return false;
        return fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
    }
    bool Stopping() {
        pollfd fd{stop_[0], POLLIN, 0};
        return ::poll(&fd, 1, 0) > 0;
    }

    void Serve() {
        std::size_t next = 0;
        while (WaitFor(listen_, -1)) {
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            ++connections_;
            const Reply& reply = replies_[std::min(next++, replies_.size() - 1)];
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 && WaitFor(client, 5000)) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                head.append(buffer, static_cast<std::size_t>(got));
            }
            {
                std::lock_guard lock(mutex_);
                requestLines_.push_back(head.substr(0, head.find("\r\n")));
            }
            ++requestsRead_;
            if (reply.held) {
                char released = 0;
                if (WaitFor(release_[0], -1)) (void)!::read(release_[0], &released, 1);
            }
            if (reply.delayMs > 0) WaitFor(-1, reply.delayMs);
            if (reply.kind == Reply::Kind::Respond && !Stopping()) {
                std::size_t sent = 0;
                while (sent < reply.response.size()) {
                    const ssize_t n = ::send(client, reply.response.data() + sent, reply.response.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<std::size_t>(n);
                }
            } else if (reply.kind == Reply::Kind::Stall) {
                // Until the client hangs up (a recv of 0) or the test ends.
                while (WaitFor(client, -1) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
                }
            }
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    std::vector<Reply> replies_;
    int listen_ = -1;
    int port_ = 0;
    int stop_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    std::atomic<int> connections_{0};
    std::atomic<int> requestsRead_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requestLines_;
    std::thread thread_;
};

}  // namespace platform::http_testing
