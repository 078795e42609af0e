/* The floor of the table benchmark: the least a program must do with a table
 * of answers, reading it and adding up every number in it. Reads the file in
 * 64 KiB blocks, takes each run of digits with an optional point as one
 * number, and prints the sum, so that nothing of the work can be left out. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  static char buffer[1 << 16];
  double sum = 0, number = 0, scale = 0;
  int in_number = 0;
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      const char c = buffer[i];
      if (c >= '0' && c <= '9') {
        if (scale > 0) {
          number += (c - '0') / scale;
          scale *= 10;
        } else {
          number = number * 10 + (c - '0');
        }
        in_number = 1;
      } else if (c == '.' && in_number && scale == 0) {
        scale = 10;
      } else if (in_number) {
        sum += number;
        number = 0;
        scale = 0;
        in_number = 0;
      }
    }
  }
  sum += number;
  close(fd);
  printf("%.17g\n", sum);
  return 0;
}
