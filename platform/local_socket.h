#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace aph {

// One end of a unix stream connection between two programs on this host.
// Its handle is closed on exec, and the connection closes with the object.
class LocalConnection {
 public:
  LocalConnection() = default;
  LocalConnection(LocalConnection&& other) noexcept;
  LocalConnection& operator=(LocalConnection&& other) noexcept;
  ~LocalConnection() { Close(); }

  // To the program listening at `path`; not open when none does.
  static LocalConnection To(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  // What a wait watches; -1 once closed.
  int Handle() const { return fd_; }
  // The program at the other end runs as this program's user.
  bool FromSameUser() const;
  // Sends what the other end takes now, never held up and never signalled:
  // how much went (0: no room now), -1 once the other end is gone.
  long Send(std::string_view bytes);
  // Sends all of `bytes`, waiting for room as long as it takes (a signal cuts
  // the wait short and drops the rest); false once the other end is gone.
  bool SendWhole(std::string_view bytes);
  // Takes what has arrived, waiting up to `waitMs` (-1: as long as it takes)
  // for the first of it: how much came (0: nothing in time), -1 once the
  // other end has closed the connection or it failed.
  long Receive(std::span<char> into, int waitMs = 0);
  void Close();

 private:
  explicit LocalConnection(int fd) : fd_(fd) {}
  friend class LocalListener;

  int fd_ = -1;
};

// A listening unix socket only its owner may reach (mode 0600), for
// connections taken in without blocking. Only this listener removes it.
class LocalListener {
 public:
  enum class Outcome {
    Listening,
    Taken,    // a live program listens at the path
    Refused,  // something else is there, or no socket can be made there
  };

  LocalListener() = default;
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;
  ~LocalListener() { Close(); }

  // Listens at `path`, replacing a socket a program that is gone left there.
  Outcome Listen(const std::string& path);
  // What a wait watches; -1 while not listening.
  int Handle() const { return fd_; }
  // The next connection waiting; not open when none waits.
  LocalConnection Accept();
  // Stops listening and removes the socket, unless another program has put
  // its own at the path since.
  void Close();

 private:
  int fd_ = -1;
  std::string path_;
  std::uint64_t inode_ = 0;
};

}  // namespace aph
