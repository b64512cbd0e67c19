/* Converts its argument from UTF-8 to BIG5-HKSCS2008 (or to the encoding the
 * second argument names) with iconv(3) and prints the bytes in hex: run as a
 * setuid program, glibc ignores GCONV_PATH, so only the system-wide
 * registration can find the encoding. */
#include <iconv.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    iconv_t cd = iconv_open(argc == 3 ? argv[2] : "BIG5-HKSCS2008", "UTF-8");
    if (cd == (iconv_t)-1) {
        perror("iconv_open");
        return 1;
    }
    char out[256];
    char *in = argv[1], *o = out;
    size_t in_left = strlen(in), out_left = sizeof out;
    if (iconv(cd, &in, &in_left, &o, &out_left) == (size_t)-1) {
        perror("iconv");
        return 1;
    }
    for (char *p = out; p < o; p++)
        printf("%02x", (unsigned char)*p);
    putchar('\n');
    return iconv_close(cd);
}
