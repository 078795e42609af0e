/* The floor of reading a workbook: its sheet (and shared strings, when it has
 * them) unpacked with libzip and parsed with expat, counting the cells and
 * adding up the digits of their values, nothing else.
 *
 *   cc -O2 -o workbook_floor workbook_floor.c -lzip -lexpat
 *   workbook_floor FILE.xlsx xl/worksheets/sheet1.xml */
#include <expat.h>
#include <stdio.h>
#include <string.h>
#include <zip.h>

static long cells, sum;
static void XMLCALL start(void *data, const char *name, const char **attributes) {
  (void)data, (void)attributes;
  if (strcmp(name, "c") == 0) ++cells;
}
static void XMLCALL end(void *data, const char *name) { (void)data, (void)name; }
static void XMLCALL text(void *data, const char *s, int length) {
  (void)data;
  for (int i = 0; i < length; ++i)
    if (s[i] >= '0' && s[i] <= '9') sum += s[i] - '0';
}

static int parse(zip_t *zip, const char *name) {
  zip_file_t *file = zip_fopen(zip, name, 0);
  if (file == NULL) return 0;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetElementHandler(parser, start, end);
  XML_SetCharacterDataHandler(parser, text);
  static char block[64 * 1024];
  zip_int64_t n;
  while ((n = zip_fread(file, block, sizeof block)) > 0) XML_Parse(parser, block, (int)n, 0);
  XML_Parse(parser, block, 0, 1);
  XML_ParserFree(parser);
  zip_fclose(file);
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  int error = 0;
  zip_t *zip = zip_open(argv[1], ZIP_RDONLY, &error);
  if (zip == NULL) return 1;
  parse(zip, "xl/sharedStrings.xml");
  if (!parse(zip, argv[2])) return 1;
  zip_discard(zip);
  printf("%ld cells, digits %ld\n", cells, sum);
  return 0;
}
