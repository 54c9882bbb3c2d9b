// A TCP proxy on the loopback interface that holds every piece of data for a while before it
// passes it on, in both directions: a link to a far-away server, for the printing benchmark.
//
//   delay_proxy LISTEN_PORT TARGET_PORT DELAY_MS
//
// Listens on 127.0.0.1:LISTEN_PORT; every connection is joined to 127.0.0.1:TARGET_PORT, and
// what one side sends reaches the other DELAY_MS milliseconds later (order kept, nothing held
// back longer than that). Runs until it is killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// One direction of one connection: a reader that stamps what arrives, a writer that sends it
// when its time has come.
class Pipe {
 public:
  Pipe(int from, int to, std::chrono::milliseconds delay) : from_(from), to_(to), delay_(delay) {}

  void Read() {
    char buffer[65536];
    for (;;) {
      ssize_t got = recv(from_, buffer, sizeof(buffer), 0);
      std::lock_guard<std::mutex> lock(mutex_);
      if (got <= 0) {
        queue_.push_back({Clock::now() + delay_, std::string(), true});
        ready_.notify_one();
        return;
      }
      queue_.push_back(
          {Clock::now() + delay_, std::string(buffer, static_cast<size_t>(got)), false});
      ready_.notify_one();
    }
  }

  void Write() {
    for (;;) {
      Piece piece;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty(); });
        piece = std::move(queue_.front());
        queue_.pop_front();
      }
      std::this_thread::sleep_until(piece.due);
      if (piece.end) {
        shutdown(to_, SHUT_WR);
        return;
      }
      size_t sent = 0;
      while (sent < piece.data.size()) {
        ssize_t n = send(to_, piece.data.data() + sent, piece.data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
          shutdown(from_, SHUT_RD);
          return;
        }
        sent += static_cast<size_t>(n);
      }
    }
  }

 private:
  struct Piece {
    Clock::time_point due;
    std::string data;
    bool end = false;
  };
  int from_;
  int to_;
  std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Piece> queue_;
};

// The two sockets of a joined connection, closed when the last of its four threads is done.
struct Joined {
  Joined(int c, int s) : client(c), server(s) {}
  Joined(const Joined&) = delete;
  Joined& operator=(const Joined&) = delete;
  int client;
  int server;
  ~Joined() {
    close(client);
    close(server);
  }
};

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void NoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: delay_proxy LISTEN_PORT TARGET_PORT DELAY_MS\n");
    return 2;
  }
  int listenPort = std::atoi(argv[1]);
  int targetPort = std::atoi(argv[2]);
  std::chrono::milliseconds delay(std::atoi(argv[3]));

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(listenPort));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 64) != 0) {
    std::perror("delay_proxy: listen");
    return 1;
  }
  for (;;) {
    int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    int server = Connect(targetPort);
    if (server < 0) {
      close(client);
      continue;
    }
    NoDelay(client);
    NoDelay(server);
    auto joined = std::make_shared<Joined>(client, server);
    auto up = std::make_shared<Pipe>(client, server, delay);
    auto down = std::make_shared<Pipe>(server, client, delay);
    for (const auto& pipe : {up, down}) {
      std::thread([pipe, joined] { pipe->Read(); }).detach();
      std::thread([pipe, joined] { pipe->Write(); }).detach();
    }
  }
}
