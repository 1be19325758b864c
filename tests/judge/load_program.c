/* A program under test that loads the machine in one way, then writes the
 * correct answer of the hostile tests' sets as korlane.out and exits 0:
 *   load_program reserve MB TOUCHED_MB   reserves MB, touches TOUCHED_MB
 *   load_program allocate MB             one malloc of MB, all touched
 *   load_program children N MB           N children hold MB each, at once
 *   load_program threads N               N threads at once
 *   load_program burn N SECONDS          N children spin, never reaped
 *   load_program connect PORT            answers only if 127.0.0.1:PORT
 *                                        cannot be reached
 *   load_program static                  a 300 MB static array, 10 MB touched
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static char big_array[300 << 20];

static void answer(void) {
  FILE* out = fopen("korlane.out", "wb");
  if (out == NULL) exit(3);
  fputs("1\r\nSolo 50\r\n50\r\n", out);
  if (fclose(out) != 0) exit(3);
}

static void touch(char* memory, size_t bytes) {
  for (size_t at = 0; at < bytes; at += 4096) memory[at] = 1;
}

static void* sleeper(void* argument) {
  (void)argument;
  usleep(200000);
  return NULL;
}

static void spin(double seconds) {
  struct timespec start, now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  do {
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  } while ((double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9 < seconds);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* mode = argv[1];
  size_t mebibyte = (size_t)1 << 20;
  if (strcmp(mode, "reserve") == 0 && argc == 4) {
    size_t reserved = (size_t)atol(argv[2]) * mebibyte;
    char* memory = mmap(NULL, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 4;
    touch(memory, (size_t)atol(argv[3]) * mebibyte);
  } else if (strcmp(mode, "allocate") == 0 && argc == 3) {
    size_t bytes = (size_t)atol(argv[2]) * mebibyte;
    char* memory = malloc(bytes);
    if (memory == NULL) return 4;
    touch(memory, bytes);
  } else if (strcmp(mode, "children") == 0 && argc == 4) {
    int count = atoi(argv[2]);
    size_t bytes = (size_t)atol(argv[3]) * mebibyte;
    for (int i = 0; i < count; ++i) {
      if (fork() == 0) {
        char* memory = malloc(bytes);
        if (memory == NULL) _exit(4);
        touch(memory, bytes);
        sleep(2);
        _exit(0);
      }
    }
    for (int i = 0; i < count; ++i) wait(NULL);
  } else if (strcmp(mode, "threads") == 0 && argc == 3) {
    int count = atoi(argv[2]);
    pthread_t threads[256];
    for (int i = 0; i < count && i < 256; ++i) {
      if (pthread_create(&threads[i], NULL, sleeper, NULL) != 0) return 4;
    }
    for (int i = 0; i < count && i < 256; ++i) pthread_join(threads[i], NULL);
  } else if (strcmp(mode, "burn") == 0 && argc == 4) {
    int count = atoi(argv[2]);
    double seconds = atof(argv[3]);
    for (int i = 0; i < count; ++i) {
      if (fork() == 0) {
        spin(seconds);
        pause();
        _exit(0);
      }
    }
    usleep((useconds_t)(seconds * 1e6) + 300000);
  } else if (strcmp(mode, "connect") == 0 && argc == 3) {
    int connection = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(argv[2]));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connection >= 0 && connect(connection, (struct sockaddr*)&address, sizeof address) == 0) {
      return 5;
    }
  } else if (strcmp(mode, "static") == 0) {
    touch(big_array, 10 * mebibyte);
  } else {
    return 2;
  }
  answer();
  return 0;
}
