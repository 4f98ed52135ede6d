// Compiled into every test executable of the ThreadSanitizer build (./zep tsan) only.
//
// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory, on the parent thread's sanitizer state, until it calls exec. The sanitizer's hooks that
// the child passes through on its way to exec never return, so their bookkeeping stays half done
// in the parent: from then on the thread that started the process has its mutex locks ignored,
// and every peer a test starts (a simulated tool, a second database process) turns correct
// locking into reported races. Here such a clone becomes a fork, which the sanitizer knows, with
// the child running the same function and the parent getting the same answers (pid, and the
// pidfd when asked for). Every other clone goes to the C library as it is.
#include <dlfcn.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>

namespace {

using CLONE = int (*)(int (*)(void *), void *, int, void *, ...);

// What a fork can stand in for: a vfork-like clone, with at most a pidfd and the exit signal.
bool IsVforkLike(int flags) {
  constexpr int VFORK = CLONE_VM | CLONE_VFORK;
  return (flags & VFORK) == VFORK && (flags & ~(VFORK | CLONE_PIDFD | CSIGNAL)) == 0;
}

}  // namespace

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...) {
  va_list rest;
  va_start(rest, arg);
  pid_t *parentTid = va_arg(rest, pid_t *);
  void *tls = va_arg(rest, void *);
  pid_t *childTid = va_arg(rest, pid_t *);
  va_end(rest);
  if (IsVforkLike(flags) && (flags & CSIGNAL) == SIGCHLD) {
    const pid_t pid = fork();
    if (pid == 0) _exit(fn(arg));
    if (pid < 0) return -1;
    if (flags & CLONE_PIDFD) {
      const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
      if (pidfd < 0) {
        kill(pid, SIGKILL);
        return -1;
      }
      *reinterpret_cast<int *>(parentTid) = pidfd;
    }
    return pid;
  }
  static const CLONE real = reinterpret_cast<CLONE>(dlsym(RTLD_NEXT, "clone"));
  return real(fn, stack, flags, arg, parentTid, tls, childTid);
}
