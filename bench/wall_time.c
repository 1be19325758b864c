/* wall_time COMMAND [ARGUMENTS...]: runs the command with standard output
 * and standard error thrown away and prints the seconds from just before
 * its start to just after its end, then its exit status. judge run and the
 * bare spawners are both timed by it, so that each figure holds the whole
 * of its command, start and end included, measured the same way. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return (double)time.tv_sec + (double)time.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: wall_time COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  double started = now();
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    int null_output = open("/dev/null", O_WRONLY);
    dup2(null_output, 1);
    dup2(null_output, 2);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 2;
  printf("%.6f %d\n", now() - started, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
