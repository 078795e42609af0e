/*
 * Runs an HTTP server, with TLS when a certificate is given, on Boost.Asio. The thread in serve()
 * takes connections and does their reading, writing and timers; each admitted one becomes a
 * Session that reads a head, lets the shell refuse it, reads the body, and hands the request to
 * one of two thread pools. The pool's answer is posted back to the serving thread, so a Session's
 * changing state needs no lock. Pending steps hold the Session alive, and its end frees its
 * address's slot. prepare() comes before serve(), and the pools are joined before the state they
 * use is destroyed.
 */
#include "form/network.h"

#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <map>
#include <mutex>
#include <optional>

namespace form {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

/// Reads one request into plain values, within the bounds: a head line past
/// the count or the length ends the reading at once, as does a body past its bound.
class RequestParser final : public http::basic_parser<true> {
 public:
  explicit RequestParser(const RequestBounds& bounds) : bounds_(bounds) {
    header_limit(static_cast<std::uint32_t>(bounds.headBytes));
    body_limit(bounds.bodyBytes);
  }
  Request request;
  // Set together with ec, since several causes share one library error: too many lines and a line
  // too long both arrive as header_limit.
  std::optional<HeadProblem> problem;

 private:
  void on_request_impl(http::verb, beast::string_view method, beast::string_view target, int,
                       beast::error_code&) override {
    request.method = std::string(method);
    request.target = std::string(target);
  }
  void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}
  void on_field_impl(http::field, beast::string_view name, beast::string_view value, beast::error_code& ec) override {
    if (request.headers.size() >= bounds_.headerLines) {
      problem = HeadProblem::TooManyLines;
      ec = http::error::header_limit;
    } else if (name.size() + value.size() + 4 > bounds_.lineBytes) {
      problem = HeadProblem::LineTooLong;
      ec = http::error::header_limit;
    } else {
      request.headers.emplace_back(std::string(name), std::string(value));
    }
  }
  void on_header_impl(beast::error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, beast::error_code& ec) override {
    // A declared length is refused before any body byte is stored. A chunked body declares none,
    // so on_body_impl counts what arrives as well.
    if (length && *length > bounds_.bodyBytes) {
      problem = HeadProblem::BodyTooLarge;
      ec = http::error::body_limit;
    }
  }
  std::size_t on_body_impl(beast::string_view body, beast::error_code& ec) override {
    if (request.body.size() + body.size() > bounds_.bodyBytes) {
      problem = HeadProblem::BodyTooLarge;
      ec = http::error::body_limit;
      return 0;
    }
    request.body.append(body.data(), body.size());
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, beast::error_code& ec) override {
    return on_body_impl(body, ec);
  }
  void on_finish_impl(beast::error_code&) override {}

  RequestBounds bounds_;
};

/// What a read error means for the answer: a refusal to send, or none (the connection just ends).
std::optional<HeadProblem> problemOf(const beast::error_code& ec, const RequestParser& parser) {
  // The parser's own verdict goes first: by ec alone a TooManyLines would be answered as
  // HeadTooLarge.
  if (parser.problem) return parser.problem;
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return HeadProblem::HeadTooLarge;
  if (ec == http::error::body_limit) return HeadProblem::BodyTooLarge;
  if (ec == http::error::end_of_stream || ec == http::error::partial_message) return std::nullopt;
  // Any other error of the parser is a request that is none; the connection's own errors end it.
  if (ec.category() == http::make_error_code(http::error::bad_method).category()) return HeadProblem::Malformed;
  return std::nullopt;
}

}  // namespace

struct NetworkServer::Impl {
  HttpShell& shell;
  NetworkSettings settings;
  LogLine log;
  std::mutex countLock;
  std::map<std::string, int> perAddress;  ///< open connections by client address
  std::optional<asio::ssl::context> tls;
  // Declared after countLock and perAddress so that it is destroyed before them: handlers still
  // waiting in io can hold the last pointer to a Session, whose destructor calls release().
  asio::io_context io{1};
  std::optional<tcp::acceptor> acceptor;
  asio::steady_timer acceptPause{io};
  asio::thread_pool workers;
  asio::thread_pool viewers;
  std::atomic<bool> stopped{false};

  Impl(HttpShell& s, NetworkSettings n, LogLine l)
      : shell(s), settings(std::move(n)), log(std::move(l)), workers(static_cast<std::size_t>(settings.workers)),
        viewers(static_cast<std::size_t>(settings.viewers)) {}

  void accept();
  void release(const std::string& address) {
    std::lock_guard<std::mutex> guard(countLock);
    // Erasing at zero keeps the map as small as the number of addresses connected now.
    if (--perAddress[address] <= 0) perAddress.erase(address);
  }
  bool admit(const std::string& address) {
    std::lock_guard<std::mutex> guard(countLock);
    int& count = perAddress[address];
    // With a limit of 32, the 33rd open connection of an address is refused and not counted. Each
    // true has to be matched by one release(), which ~Session makes.
    if (count >= settings.connectionsPerAddress) return false;
    ++count;
    return true;
  }
};

namespace {

// One connection, over plain TCP or TLS; get_lowest_layer finds the tcp_stream with the deadlines
// in both. Apart from lifetime_, one step is pending at a time: a read, a write, a job in a pool
// or the delay.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  Session(NetworkServer::Impl& server, Stream stream, std::string remote)
      : server_(server), stream_(std::move(stream)), remote_(std::move(remote)),
        buffer_(server.settings.bounds.headBytes + server.settings.bounds.bodyBytes), lifetime_(server.io),
        delay_(server.io) {}
  ~Session() { server_.release(remote_); }

  // Kept out of the constructor because weak_from_this and shared_from_this work only once a
  // shared_ptr owns the Session.
  void begin() {
    lifetime_.expires_after(server_.settings.connectionLimit);
    // The weak pointer lets a finished connection die at once and not live on until its limit. The
    // timer is set once and not renewed by a request, unlike the stream's deadlines.
    lifetime_.async_wait([weak = this->weak_from_this()](const beast::error_code& ec) {
      if (ec) return;
      if (auto self = weak.lock()) {
        self->server_.log("a connection open longer than " +
                          std::to_string(self->server_.settings.connectionLimit.count() / 1000) + " s dropped, from " +
                          self->remote_);
        self->closeNow();
      }
    });
    if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
      beast::get_lowest_layer(stream_).expires_after(server_.settings.headDeadline);
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](const beast::error_code& ec) {
                                if (ec) return self->closeNow();
                                self->readHead();
                              });
    } else {
      readHead();
    }
  }

 private:
  // Closing the socket ends a pending read or write with an error, which lets go of the Session.
  // If a pool still has its request, that is handled to the end and the write afterwards fails.
  void closeNow() {
    beast::error_code ignored;
    lifetime_.cancel();
    delay_.cancel();
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }

  void readHead() {
    // A Beast parser serves one message, so each request gets a new one. buffer_ stays, as it may
    // already hold the start of the next request.
    parser_.emplace(server_.settings.bounds);
    beast::get_lowest_layer(stream_).expires_after(served_ == 0 ? server_.settings.headDeadline
                                                                : server_.settings.nextHeadDeadline);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](const beast::error_code& ec, std::size_t) {
                              self->onHead(ec);
                            });
  }

  void onHead(const beast::error_code& ec) {
    if (ec) return onReadError(ec);
    parser_->request.remote = remote_;
    if (std::optional<Response> refused = server_.shell.refuseHead(parser_->request)) {
      // With its body unread the connection cannot go on: the body's bytes would be taken for the
      // next head.
      if (!parser_->is_done()) refused->close = true;
      return write(std::move(*refused));
    }
    if (parser_->is_done()) return dispatch();
    beast::get_lowest_layer(stream_).expires_after(server_.settings.bodyDeadline);
    http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](const beast::error_code& e, std::size_t) {
      if (e) return self->onReadError(e);
      self->dispatch();
    });
  }

  void onReadError(const beast::error_code& ec) {
    if (ec == beast::error::timeout) {
      server_.log("a request not read whole in time, connection dropped, from " + remote_);
      return closeNow();
    }
    const std::optional<HeadProblem> problem = problemOf(ec, *parser_);
    if (!problem) return closeNow();
    write(server_.shell.refusal(*problem, remote_));
  }

  void dispatch() {
    ++served_;
    // With a limit of 5, the answers to requests 1 to 4 may keep the connection and the 5th closes
    // it.
    keepAlive_ = parser_->keep_alive() && served_ < server_.settings.requestsPerConnection;
    beast::get_lowest_layer(stream_).expires_never();
    auto& pool = parser_->request.method == "POST" ? server_.workers : server_.viewers;
    asio::post(pool, [self = this->shared_from_this(), request = std::move(parser_->request)]() mutable {
      Response response;
      // An exception leaving a pool thread would end the program. The answer borrows the Malformed
      // refusal and changes its status to 500.
      try {
        response = self->server_.shell.handle(request);
      } catch (const std::exception&) {
        self->server_.log("internal error while serving a request");
        response = self->server_.shell.refusal(HeadProblem::Malformed, self->remote_);
        response.status = 500;
      }
      // Taken before self is moved into the handler, which leaves self null. The post goes back to
      // the io thread because streams and timers must not be used from two threads at once.
      auto executor = self->stream_.get_executor();
      asio::post(executor, [self = std::move(self), response = std::move(response)]() mutable {
        self->answer(std::move(response));
      });
    });
  }

  void answer(Response response) {
    if (response.delayMilliseconds <= 0) return write(std::move(response));
    // A wrong guess waits on a timer: nothing but the connection's memory is held meanwhile.
    delay_.expires_after(std::chrono::milliseconds(response.delayMilliseconds));
    delay_.async_wait([self = this->shared_from_this(), response = std::move(response)](const beast::error_code& ec) mutable {
      if (!ec) self->write(std::move(response));
    });
  }

  void write(Response response) {
    const bool close = response.close || !keepAlive_;
    // A member because async_write needs the message alive until it is done, and emptied so that
    // no header of the previous answer stays.
    message_ = {};
    message_.result(static_cast<unsigned>(response.status));
    message_.reason(std::string(reasonOf(response.status)));
    message_.version(11);
    // insert keeps repeated names, such as two Set-Cookie lines; set below replaces any
    // Content-Type given among them.
    for (const auto& [name, value] : response.headers) message_.insert(name, value);
    message_.set(http::field::content_type, response.contentType);
    message_.body() = std::move(response.body);
    message_.keep_alive(!close);
    message_.prepare_payload();
    beast::get_lowest_layer(stream_).expires_after(server_.settings.bodyDeadline);
    // The head and the body leave in one write: no wait for the client's delayed acknowledgement.
    http::async_write(stream_, message_, [self = this->shared_from_this(), close](const beast::error_code& ec, std::size_t) {
      if (ec) return self->closeNow();
      if (close) return self->drain();
      self->readHead();
    });
  }

  /// Ends the sending side and reads what the client still sends (a body that was refused),
  /// so that the answer is not lost to a reset; for a bounded time and a bounded amount.
  void drain() {
    beast::error_code ignored;
    auto& lowest = beast::get_lowest_layer(stream_);
    lowest.socket().shutdown(tcp::socket::shutdown_send, ignored);
    lowest.expires_after(std::chrono::seconds(2));
    // Reads beneath TLS, as bytes thrown away need no decrypting. 256 * 1024 is 262144, so 64 full
    // reads of 4096 bytes pass and the 65th closes.
    lowest.async_read_some(asio::buffer(scratch_), [self = this->shared_from_this()](const beast::error_code& ec,
                                                                                      std::size_t got) {
      self->drained_ += got;
      if (ec || self->drained_ > 256 * 1024) return self->closeNow();
      self->drain();
    });
  }

  NetworkServer::Impl& server_;
  Stream stream_;
  std::string remote_;
  beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  http::response<http::string_body> message_;
  asio::steady_timer lifetime_;
  asio::steady_timer delay_;
  int served_ = 0;
  bool keepAlive_ = true;
  std::array<char, 4096> scratch_{};
  std::size_t drained_ = 0;
};

}  // namespace

void NetworkServer::Impl::accept() {
  acceptor->async_accept([this](const beast::error_code& ec, tcp::socket socket) {
    if (stopped) return;
    if (ec) {
      // Out of descriptors or a connection gone before it was taken: wait a moment, never spin.
      acceptPause.expires_after(std::chrono::milliseconds(ec == asio::error::connection_aborted ? 0 : 100));
      acceptPause.async_wait([this](const beast::error_code& e) {
        if (!e && !stopped) accept();
      });
      return;
    }
    beast::error_code ignored;
    const std::string address = socket.remote_endpoint(ignored).address().to_string();
    if (admit(address)) {
      socket.set_option(tcp::no_delay(true), ignored);
      beast::tcp_stream stream(std::move(socket));
      if (tls) {
        std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
            *this, beast::ssl_stream<beast::tcp_stream>(std::move(stream), *tls), address)->begin();
      } else {
        std::make_shared<Session<beast::tcp_stream>>(*this, std::move(stream), address)->begin();
      }
    } else {
      socket.close(ignored);
    }
    accept();
  });
}

NetworkServer::NetworkServer(HttpShell& shell, NetworkSettings settings, LogLine log)
    : impl_(std::make_unique<Impl>(shell, std::move(settings), std::move(log))) {}

NetworkServer::~NetworkServer() {
  stop();
  // join() waits for the jobs already queued, so requests read whole are still handled, though
  // their answers are not written as io is stopped. The jobs use Impl, so this comes before its
  // destruction.
  impl_->workers.join();
  impl_->viewers.join();
}

std::string NetworkServer::prepare() {
  if (impl_->settings.tlsCert.empty()) return "";
  impl_->tls.emplace(asio::ssl::context::tls_server);
  asio::ssl::context& context = *impl_->tls;
  beast::error_code ec;
  context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::single_dh_use,
                      ec);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  if (!ec) context.use_certificate_chain_file(impl_->settings.tlsCert, ec);
  if (!ec) context.use_private_key_file(impl_->settings.tlsKey, asio::ssl::context::pem, ec);
  // Each load runs only if the steps before it worked; the last check is that the key belongs to
  // the certificate. After a failure tls is unset, which accept() takes as plain HTTP, so the
  // caller must not go on to serve().
  if (ec || SSL_CTX_check_private_key(context.native_handle()) != 1) {
    impl_->tls.reset();
    return "cannot use the TLS certificate and key given";
  }
  return "";
}

bool NetworkServer::serve(int listeningFd, bool tcp6) {
  Impl& s = *impl_;
  beast::error_code ec;
  s.acceptor.emplace(s.io);
  s.acceptor->assign(tcp6 ? tcp::v6() : tcp::v4(), listeningFd, ec);
  if (ec) return false;
  // run() returns when it has no work, so the first accept is started before it; after that it
  // blocks until stop().
  s.accept();
  s.io.run();
  return true;
}

void NetworkServer::stop() {
  // Set before io stops, so that an accept handler run after this returns early. A stopped
  // io_context makes a later run() return at once, which covers a stop() before serve(); it is not
  // restarted here, so serve() cannot be used again. This does not wait for serve() to return.
  impl_->stopped = true;
  impl_->io.stop();
}

}  // namespace form
