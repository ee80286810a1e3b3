/* The least a pager must do to show SGPT.TXT as the door pages it: after one
 * byte to start, 18 lines at a time, each page followed by the door's More
 * prompt and a wait for one byte, and the closing prompt at the end. The
 * benchmark measures the door against it.
 * Usage: reference_pager FILE */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kLinesPerPage = 18 };

static const char kMore[] = "\r\nMore: (Enter) or (C)ontinue, or (N)onstop? ";
static const char kEnd[] = "\r\nPress [ENTER] to continue...";

static int WriteAll(const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, size);
    if (written <= 0) return -1;
    bytes += written;
    size -= (size_t)written;
  }
  return 0;
}

static int WaitForByte(void) {
  char byte;
  return read(STDIN_FILENO, &byte, 1) == 1 ? 0 : -1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  size_t size = 0, capacity = 1 << 16;
  char* text = malloc(capacity);
  for (ssize_t got; text && (got = read(fd, text + size, capacity - size)) > 0;) {
    size += (size_t)got;
    if (size == capacity) text = realloc(text, capacity *= 2);
  }
  close(fd);
  if (!text) return 1;
  static const char kReady[] = "ready ";
  if (WriteAll(kReady, sizeof kReady - 1) || WaitForByte()) return 1;
  size_t start = 0;
  int lines = 0;
  for (size_t at = 0; at < size; ++at) {
    if (text[at] != '\n' || ++lines < kLinesPerPage) continue;
    if (WriteAll(text + start, at + 1 - start) || WriteAll(kMore, sizeof kMore - 1) ||
        WaitForByte())
      return 1;
    start = at + 1;
    lines = 0;
  }
  if (WriteAll(text + start, size - start) || WriteAll(kEnd, sizeof kEnd - 1)) return 1;
  free(text);
  return WaitForByte() ? 1 : 0;
}
