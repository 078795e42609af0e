// Helper for bench/run_bench.sh, built by the script with g++ -O2 into a temporary folder.
//   bench_helper run INPUT -- PROGRAM [ARGS...]
//       runs PROGRAM with INPUT fed through a pipe to its standard input and standard output
//       on /dev/null; prints "<wall seconds> <peak resident KiB> <exit status> <user s> <system s>"
//       from wait4's rusage of the child.
//   bench_helper floor DIR N PREFIX [same]
//       the floor of a save: N times a 90-line file of " 3 \r\n" lines written to a new file
//       in DIR, fsynced, renamed over PREFIX<i> (PREFIX1 every time with "same"), and the
//       directory fsynced: the durability that the program's save guarantees, and nothing else.
//   bench_helper fill DIR N
//       N empty files OTHER1 .. OTHERN in DIR.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int runFloor(const std::string& dir, long count, const std::string& prefix, bool same) {
  std::string bytes;
  for (int i = 0; i < 90; ++i) bytes += " 3 \r\n";
  // The directory is opened once: a save's floor is its four steps alone.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) die("open dir");
  for (long i = 1; i <= count; ++i) {
    const std::string name = prefix + std::to_string(same ? 1 : i);
    const std::string temp = "." + name + ".tmp";
    // Write the 90 lines to a new file, fsync it, rename it over the target, fsync the directory.
    int fd = ::openat(dfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) die("open");
    if (!writeAll(fd, bytes.data(), bytes.size())) die("write");
    if (::fsync(fd) != 0) die("fsync");
    if (::renameat(dfd, temp.c_str(), dfd, name.c_str()) != 0) die("rename");
    if (::fsync(dfd) != 0) die("fsync dir");
    ::close(fd);
  }
  ::close(dfd);
  return 0;
}

// Fills a directory with N empty files OTHER1 .. OTHERN, the other subjects of a clinic's folder.
int runFill(const std::string& dir, long count) {
  for (long i = 1; i <= count; ++i) {
    const std::string path = dir + "/OTHER" + std::to_string(i);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) die("fill");
    ::close(fd);
  }
  return 0;
}

int runChild(const char* inputPath, char** argv) {
  std::string input;
  {
    int fd = ::open(inputPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) die("open input");
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) die("read input");
      if (n == 0) break;
      input.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }
  ::signal(SIGPIPE, SIG_IGN);  // a program that stops reading early must not kill the runner
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) die("pipe");
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull < 0 || ::dup2(pipeFds[0], 0) < 0 || ::dup2(devNull, 1) < 0) _exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(argv[0], argv);
    _exit(127);
  }
  ::close(pipeFds[0]);
  writeAll(pipeFds[1], input.data(), input.size());
  ::close(pipeFds[1]);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) < 0) die("wait4");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  std::printf("%.6f %ld %d %.6f %.6f\n", seconds, usage.ru_maxrss, code, cpu(usage.ru_utime), cpu(usage.ru_stime));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "run") == 0 && std::strcmp(argv[3], "--") == 0)
    return runChild(argv[2], argv + 4);
  if (argc == 4 && std::strcmp(argv[1], "fill") == 0) return runFill(argv[2], std::strtol(argv[3], nullptr, 10));
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "floor") == 0)
    return runFloor(argv[2], std::strtol(argv[3], nullptr, 10), argv[4], argc == 6 && std::strcmp(argv[5], "same") == 0);
  std::fprintf(stderr, "usage: %s run INPUT -- PROGRAM [ARGS...] | floor DIR N PREFIX [same] | fill DIR N\n", argv[0]);
  return 2;
}
