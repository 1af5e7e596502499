// The floor of the benchmark rows: only the system calls that any tool doing the same job
// must make (open, read, write, close), in large blocks, with no other work on the bytes.
//
//   veskan_floor page LIST OUT   the files named in LIST (one a line) into OUT, each after a
//                                header of the size a paged file's costs
//   veskan_floor pack LIST OUT   the same with each header holding the file's size (made once,
//                                untimed, as the input of unpage)
//   veskan_floor unpage IN       the files of a pack back into the current folder
//   veskan_floor read FILE       reads FILE to its end
//   veskan_floor include PAGED LIST OUT
//                                reads PAGED to its end and writes the names in LIST to OUT:
//                                the names an include file holds, which the floor cannot find
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Large enough that the calls cost little against the copying, small enough to stay in cache.
enum { BLOCK = 1 << 20, NAME_MAX_BYTES = 4096 };

static char buffer[BLOCK + NAME_MAX_BYTES + 64];

static void fail(const char* what) {
  perror(what);
  exit(1);
}

static int openOrFail(const char* path, int flags) {
  int fd = open(path, flags, 0644);
  if (fd < 0) fail(path);
  return fd;
}

static void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) fail("write");
    data += n;
    size -= (size_t)n;
  }
}

// The whole of a small file (the list of names), in memory.
static char* slurp(const char* path, size_t* size) {
  int fd = openOrFail(path, O_RDONLY);
  size_t capacity = 1 << 16, used = 0;
  char* data = malloc(capacity);
  for (;;) {
    if (used == capacity) data = realloc(data, capacity *= 2);
    ssize_t n = read(fd, data + used, capacity - used);
    if (n < 0) fail(path);
    if (n == 0) break;
    used += (size_t)n;
  }
  close(fd);
  *size = used;
  return data;
}

// Each input is read straight into the output block after its header, so no byte is copied
// twice; the block is written whenever it is full.
static int page(const char* list_path, const char* out_path, int with_sizes) {
  size_t list_size;
  char* list = slurp(list_path, &list_size);
  int out = openOrFail(out_path, O_WRONLY | O_CREAT | O_TRUNC);
  size_t used = 0;
  for (char* name = list; name < list + list_size;) {
    char* end = memchr(name, '\n', (size_t)(list + list_size - name));
    if (end == NULL) end = list + list_size;
    *end = '\0';
    if (*name != '\0' && end - name < NAME_MAX_BYTES) {
      if (used > BLOCK) {
        writeAll(out, buffer, used);
        used = 0;
      }
      if (with_sizes) {
        struct stat st;
        if (stat(name, &st) != 0) fail(name);
        used += (size_t)sprintf(buffer + used, "%s\n%lld\n", name, (long long)st.st_size);
      } else {
        used += (size_t)sprintf(buffer + used, "--::::::::::\r\n--%s\r\n--::::::::::\r\n", name);
      }
      int in = openOrFail(name, O_RDONLY);
      for (;;) {
        if (used >= BLOCK) {
          writeAll(out, buffer, used);
          used = 0;
        }
        ssize_t n = read(in, buffer + used, BLOCK - used);
        if (n < 0) fail(name);
        if (n == 0) break;
        used += (size_t)n;
      }
      close(in);
    }
    name = end + 1;
  }
  writeAll(out, buffer, used);
  if (close(out) != 0) fail(out_path);
  free(list);
  return 0;
}

// Reads the pack a block at a time; a header cut by the end of a block is moved to the front
// before the next read.
static int unpage(const char* in_path) {
  int in = openOrFail(in_path, O_RDONLY);
  size_t start = 0, end = 0;
  int at_end = 0;
  for (;;) {
    char* name = buffer + start;
    char* name_end = memchr(name, '\n', end - start);
    char* size_end = name_end ? memchr(name_end + 1, '\n', (size_t)(buffer + end - name_end - 1)) : NULL;
    if (size_end == NULL) {
      if (at_end) break;
      memmove(buffer, buffer + start, end - start);
      end -= start;
      start = 0;
      ssize_t n = read(in, buffer + end, BLOCK - end);
      if (n < 0) fail(in_path);
      at_end = n == 0;
      end += (size_t)n;
      continue;
    }
    *name_end = '\0';
    unsigned long long left = strtoull(name_end + 1, NULL, 10);
    start = (size_t)(size_end + 1 - buffer);
    int out = openOrFail(name, O_WRONLY | O_CREAT | O_TRUNC);
    while (left > 0) {
      if (start == end) {
        ssize_t n = read(in, buffer, BLOCK);
        if (n <= 0) fail(in_path);
        start = 0;
        end = (size_t)n;
      }
      size_t part = end - start < left ? end - start : (size_t)left;
      writeAll(out, buffer + start, part);
      start += part;
      left -= part;
    }
    if (close(out) != 0) fail(name);
  }
  close(in);
  return 0;
}

static int readAll(const char* path) {
  int fd = openOrFail(path, O_RDONLY);
  ssize_t n;
  while ((n = read(fd, buffer, BLOCK)) > 0) {
  }
  if (n < 0) fail(path);
  close(fd);
  return 0;
}

// The paged file read through, then the list of its names written as the include file.
static int include(const char* paged_path, const char* list_path, const char* out_path) {
  readAll(paged_path);
  size_t list_size;
  char* list = slurp(list_path, &list_size);
  int out = openOrFail(out_path, O_WRONLY | O_CREAT | O_TRUNC);
  writeAll(out, list, list_size);
  if (close(out) != 0) fail(out_path);
  free(list);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "page") == 0) return page(argv[2], argv[3], 0);
  if (argc == 4 && strcmp(argv[1], "pack") == 0) return page(argv[2], argv[3], 1);
  if (argc == 3 && strcmp(argv[1], "unpage") == 0) return unpage(argv[2]);
  if (argc == 3 && strcmp(argv[1], "read") == 0) return readAll(argv[2]);
  if (argc == 5 && strcmp(argv[1], "include") == 0) return include(argv[2], argv[3], argv[4]);
  fputs("usage: veskan_floor page|pack LIST OUT | unpage IN | read FILE | include PAGED LIST OUT\n",
        stderr);
  return 2;
}
