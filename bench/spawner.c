/* spawner JOBS RUNS DIRECTORY STATUS COMMAND [ARGUMENTS...]
 *         [--then STATUS2 COMMAND2 [ARGUMENTS...]]: the baseline
 * that judge run's throughput is measured against. JOBS independent
 * single-threaded processes each start COMMAND in DIRECTORY, one run after
 * another, with standard output and standard error on /dev/null, until RUNS
 * runs are done in all; each run must exit with STATUS. With --then, each
 * run starts COMMAND2 after COMMAND (a program, then the checker), and it
 * must exit with STATUS2. A job runs in DIRECTORY/<job> (0, 1, ...) where
 * that exists, else in DIRECTORY. Prints the runs per second over the wall time of
 * the whole, then the number of runs that did not exit as they must. No
 * harness around the runs: no files placed, no limits, no capture. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now(void) {
  struct timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return (double)time.tv_sec + (double)time.tv_nsec / 1e9;
}

/* Runs command, then second when given, count times; the number of runs
 * that did not end with status (second_status). */
static int spawn_runs(long count, char** command, int status, char** second, int second_status) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int wrong = 0;
  for (long i = 0; i < count; ++i) {
    pid_t child;
    int ended = 0;
    if (posix_spawn(&child, command[0], &actions, NULL, command, environ) != 0 ||
        waitpid(child, &ended, 0) != child || !WIFEXITED(ended) || WEXITSTATUS(ended) != status)
      ++wrong;
    if (second != NULL &&
        (posix_spawn(&child, second[0], &actions, NULL, second, environ) != 0 ||
         waitpid(child, &ended, 0) != child || !WIFEXITED(ended) ||
         WEXITSTATUS(ended) != second_status))
      ++wrong;
  }
  posix_spawn_file_actions_destroy(&actions);
  return wrong;
}

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: spawner JOBS RUNS DIRECTORY STATUS COMMAND [ARGUMENTS...] [--then STATUS2 COMMAND2...]\n");
    return 2;
  }
  long jobs = atol(argv[1]), runs = atol(argv[2]);
  int status = atoi(argv[4]);
  if (jobs < 1 || runs < jobs || chdir(argv[3]) != 0) {
    fprintf(stderr, "spawner: bad jobs, runs or directory\n");
    return 2;
  }
  char** second = NULL;
  int second_status = 0;
  for (int i = 5; i < argc; ++i) {
    if (strcmp(argv[i], "--then") == 0 && i + 2 < argc) {
      argv[i] = NULL;
      second_status = atoi(argv[i + 1]);
      second = argv + i + 2;
      break;
    }
  }
  double started = now();
  for (long job = 0; job < jobs; ++job) {
    long count = runs / jobs + (job < runs % jobs ? 1 : 0);
    pid_t worker = fork();
    if (worker == 0) {
      /* A job's own directory DIRECTORY/<job>, where there is one, so that
       * jobs that write do not write over each other's files. */
      char own[32];
      snprintf(own, sizeof own, "%ld", job);
      if (chdir(own) != 0) { /* the directory shared by every job */ }
      _exit(spawn_runs(count, argv + 5, status, second, second_status) > 0 ? 1 : 0);
    }
    if (worker < 0) return 2;
  }
  int failed = 0, ended;
  while (wait(&ended) > 0) failed += !WIFEXITED(ended) || WEXITSTATUS(ended) != 0;
  printf("%.1f %d\n", (double)runs / (now() - started), failed);
  return failed != 0;
}
