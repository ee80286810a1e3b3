/* The least a door must do to serve a caller the screens of a visit: each
 * screen in one write, then a wait for the caller's answer up to its CR, and
 * the last screen without a wait. The remote benchmarks measure the door
 * against it on the same line, with the screens the door sent in a visit.
 * Given the bulletins and the entries, it saves as durably as the door does
 * before the screen the door sent after its save (AT, counted from 1; the
 * last screen without it): under an exclusive lock on the ANSI bulletin's lock
 * file (waiting in F_OFD_SETLKW, so the kernel hands the lock over), an
 * intent record written there and synced, each entry appended and synced,
 * the record cleared: three fsyncs.
 * Usage: reference_line SCREENS LINE [ANSI PLAIN ENTRIES [AT]]
 *   SCREENS  the screens, each a 4-byte little-endian length and its bytes
 *   LINE     a descriptor number passed on to it (a socket), or a device
 *            path (a pseudo-terminal), which it puts in raw mode
 *   ANSI, PLAIN  the bulletins' paths
 *   ENTRIES  the two entries, ANSI then plain, in the form of SCREENS
 *   AT       the number of the screen it saves before */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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

/* A whole file in memory; its size in *size. */
static char* ReadFile(const char* path, long* size) {
  FILE* file = fopen(path, "rb");
  if (!file) {
    perror(path);
    return NULL;
  }
  fseek(file, 0, SEEK_END);
  *size = ftell(file);
  fseek(file, 0, SEEK_SET);
  char* bytes = malloc((size_t)*size + 1);
  if (!bytes || fread(bytes, 1, (size_t)*size, file) != (size_t)*size) {
    fclose(file);
    free(bytes);
    return NULL;
  }
  fclose(file);
  return bytes;
}

/* The next length-prefixed piece at *at of bytes[0, size); NULL at the end. */
static const char* NextPiece(const char* bytes, long size, long* at, uint32_t* length) {
  if (*at + 4 > size) return NULL;
  const unsigned char* header = (const unsigned char*)bytes + *at;
  *length = header[0] | header[1] << 8 | header[2] << 16 | (uint32_t)header[3] << 24;
  *at += 4;
  if (*length > (uint32_t)(size - *at)) return NULL;
  const char* piece = bytes + *at;
  *at += *length;
  return piece;
}

struct Save {
  const char* paths[2];
  const char* entries[2];
  uint32_t lengths[2];
};

static int Append(const char* path, const char* entry, uint32_t length) {
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || WriteAll(fd, entry, length) || fsync(fd)) return -1;
  return close(fd);
}

static int SaveDurably(const struct Save* save) {
  char lockPath[4096];
  snprintf(lockPath, sizeof lockPath, "%s.lock", save->paths[0]);
  int lock = open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return -1;
  struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fcntl(lock, F_OFD_SETLKW, &whole)) return -1;
  /* The record: each bulletin's path, size before and entry. */
  size_t recordSize = 0;
  char* record = NULL;
  FILE* out = open_memstream(&record, &recordSize);
  for (int i = 0; i < 2; ++i) {
    struct stat st;
    long long before = stat(save->paths[i], &st) == 0 ? (long long)st.st_size : 0;
    fprintf(out, "%s\n%lld\n%u\n", save->paths[i], before, save->lengths[i]);
    fwrite(save->entries[i], 1, save->lengths[i], out);
  }
  fclose(out);
  int failed = pwrite(lock, record, recordSize, 0) != (ssize_t)recordSize || fsync(lock);
  free(record);
  for (int i = 0; i < 2 && !failed; ++i)
    failed = Append(save->paths[i], save->entries[i], save->lengths[i]);
  if (!failed) failed = ftruncate(lock, 0);
  whole.l_type = F_UNLCK;
  fcntl(lock, F_OFD_SETLK, &whole);
  close(lock);
  return failed ? -1 : 0;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 6 && argc != 7) {
    fprintf(stderr, "usage: %s SCREENS LINE [ANSI PLAIN ENTRIES [AT]]\n", argv[0]);
    return 2;
  }
  long size = 0;
  char* screens = ReadFile(argv[1], &size);
  if (!screens) return 1;
  struct Save save;
  char* entries = NULL;
  long saveAt = argc == 7 ? strtol(argv[6], NULL, 10) : 0; /* 0: the last */
  if (argc >= 6) {
    long entriesSize = 0, at = 0;
    entries = ReadFile(argv[5], &entriesSize);
    if (!entries) return 1;
    for (int i = 0; i < 2; ++i) {
      save.paths[i] = argv[3 + i];
      save.entries[i] = NextPiece(entries, entriesSize, &at, &save.lengths[i]);
      if (!save.entries[i]) return 1;
    }
  }
  int fd = OpenLine(argv[2]);
  if (fd < 0) {
    perror(argv[2]);
    return 1;
  }
  long at = 0;
  uint32_t length;
  long number = 0;
  for (const char* screen; (screen = NextPiece(screens, size, &at, &length));) {
    ++number;
    const int saveHere = saveAt > 0 ? number == saveAt : at >= size;
    if (saveHere && entries && SaveDurably(&save)) {
      perror("the save");
      return 1;
    }
    if (WriteAll(fd, screen, length)) return 1;
    if (at < size && ReadAnswer(fd)) return 1;
  }
  free(entries);
  free(screens);
  return 0;
}
