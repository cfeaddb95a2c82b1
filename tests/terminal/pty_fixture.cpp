#include "pty_fixture.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace term_test {

Pty::Pty(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  path_ = name;
  StartReader();
}

void Pty::StartReader() {
  stop_.store(false);
  reader_ = std::thread([this] {
    char buf[4096];
    while (!stop_.load()) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) {
        usleep(5000);  // EIO while no one holds the slave open
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buf, static_cast<size_t>(n));
    }
  });
}

pid_t Pty::Fork() {
  // The reader stops first, so the child is the copy of a one-thread process: no lock of the
  // allocator (or any other) can be held by a thread that the child does not have.
  stop_.store(true);
  reader_.join();
  std::fflush(nullptr);  // a child that calls exit() must not write the parent's output again
  const pid_t pid = fork();
  if (pid != 0) StartReader();
  return pid;
}

Pty::~Pty() {
  stop_.store(true);
  if (reader_.joinable()) reader_.join();
  close(slave_);
  if (master_ >= 0) close(master_);
}

void Pty::Hangup() {
  stop_.store(true);
  reader_.join();
  close(master_);
  master_ = -1;
}

void Pty::Type(const std::string& bytes) {
  const ssize_t n = write(master_, bytes.data(), bytes.size());
  (void)n;
}

void Pty::SetSize(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

termios Pty::Settings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

std::string Pty::Output() {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

bool Pty::WaitOutput(const std::string& text, int timeoutMs, size_t from) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (Output().find(text, from) != std::string::npos) return true;
    usleep(5000);
  }
  return false;
}

}  // namespace term_test
