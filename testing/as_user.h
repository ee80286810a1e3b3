#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace sgpt {

// The user "nobody", the other user tests play.
inline constexpr unsigned kNobody = 65534;

// Runs `body` in a child process as user `uid` (the tests run as root: what
// another user meets shows only so); its result is the child's exit status,
// or -1 when the child did not end by itself.
inline int AsUser(unsigned uid, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(99);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace sgpt
