#pragma once
// The form's network layer: an event-driven HTTP/1.1 server (Boost.Beast on
// Asio) in which a connection costs memory and a timer, never a thread. One
// thread reads and writes every connection; a request read whole goes to one
// of two small pools of workers (the shell: one pool for the POSTs with their
// durable saves, one for the GETs) and comes back to be written; a wrong guess's delay is a timer. Bounds: the head's lines and
// bytes as it is read, the body, a deadline for each head, the requests and
// the age of a connection, the connections of one address.

#include <chrono>
#include <memory>
#include <string>

#include "form/http_shell.h"

namespace form {

struct NetworkSettings {
  RequestBounds bounds;
  std::chrono::milliseconds headDeadline{10000};   ///< a connection's first head (after TLS), whole
  std::chrono::milliseconds nextHeadDeadline{5000}; ///< the next request's head after an answer, whole
  std::chrono::milliseconds bodyDeadline{10000};    ///< the body after its head
  std::chrono::milliseconds connectionLimit{60000}; ///< a connection open longer is shut down
  int requestsPerConnection = 5;
  int connectionsPerAddress = 32;
  int workers = 64;   ///< for the requests that may save (POST)
  int viewers = 16;   ///< for the others (GET): a page shown never waits behind others' saves
  std::string tlsCert, tlsKey;  ///< PEM files; both empty: plain HTTP
};

class NetworkServer {
 public:
  NetworkServer(HttpShell& shell, NetworkSettings settings, LogLine log);
  ~NetworkServer();
  NetworkServer(const NetworkServer&) = delete;
  NetworkServer& operator=(const NetworkServer&) = delete;

  /// Reads the certificate and key when TLS is asked for; the failure's text, empty when usable.
  std::string prepare();

  /// Serves the listening socket (owned from here on) until stop(); false when it cannot.
  bool serve(int listeningFd, bool tcp6);

  /// Ends serve(); safe from any thread, also before serve() began.
  void stop();

  struct Impl;  ///< the layer's inside, seen by its connections

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace form
