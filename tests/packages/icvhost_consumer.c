/* A program built against the installed libicvhost with pkg-config: converts
 * UTF-8 to BIG5-HKSCS2008 through the installed modules and prints the hex. */
#include <icv/host.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    icvh_t cd = icvh_open("BIG5-HKSCS2008", "UTF-8");
    if (cd == NULL) {
        perror("icvh_open");
        return 1;
    }
    char out[256];
    char *in = argv[1], *o = out;
    size_t in_left = strlen(in), out_left = sizeof out;
    if (icvh_iconv(cd, &in, &in_left, &o, &out_left) == (size_t)-1) {
        perror("icvh_iconv");
        return 1;
    }
    for (char *p = out; p < o; p++)
        printf("%02x", (unsigned char)*p);
    putchar('\n');
    return icvh_close(cd);
}
