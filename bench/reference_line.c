/* The least a door must do to serve a caller the screens of a visit: each
 * screen in one write, then a wait for the caller's answer up to its CR, and
 * the last screen without a wait. The remote benchmarks measure the door
 * against it on the same line, with the screens the door sent in a visit.
 * Usage: reference_line SCREENS LINE
 *   SCREENS  the screens, each a 4-byte little-endian length and its bytes
 *   LINE     a descriptor number passed on to it (a socket), or a device
 *            path (a pseudo-terminal), which it puts in raw mode */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static int WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written <= 0) return -1;
    bytes += written;
    size -= (size_t)written;
  }
  return 0;
}

static int ReadAnswer(int fd) {
  char buffer[512];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return -1;
    if (memchr(buffer, '\r', (size_t)got)) return 0;
  }
}

static int OpenLine(const char* name) {
  char* end;
  long number = strtol(name, &end, 10);
  if (*name != '\0' && *end == '\0') return (int)number;
  int fd = open(name, O_RDWR | O_NOCTTY);
  struct termios settings;
  if (fd >= 0 && tcgetattr(fd, &settings) == 0) {
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
  }
  return fd;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s SCREENS LINE\n", argv[0]);
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (!file) {
    perror(argv[1]);
    return 1;
  }
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  char* screens = malloc((size_t)size + 1);
  if (!screens || fread(screens, 1, (size_t)size, file) != (size_t)size) return 1;
  fclose(file);
  int fd = OpenLine(argv[2]);
  if (fd < 0) {
    perror(argv[2]);
    return 1;
  }
  for (long at = 0; at + 4 <= size;) {
    const unsigned char* header = (const unsigned char*)screens + at;
    uint32_t length = header[0] | header[1] << 8 | header[2] << 16 | (uint32_t)header[3] << 24;
    at += 4;
    if (length > (uint32_t)(size - at)) return 1;
    if (WriteAll(fd, screens + at, length)) return 1;
    at += length;
    if (at < size && ReadAnswer(fd)) return 1;
  }
  free(screens);
  return 0;
}
