/* A program built against the installed libicvhost through pkg-config:
 * converts A, U+00EA U+0304, U+4E00 and prints the result in hex and the
 * module that served it. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <icv/host.h>

int main(void)
{
    icvh_t cd = icvh_open("BIG5-HKSCS2008", "UCS-2BE");
    if (cd == NULL) {
        fprintf(stderr, "consumer: %s\n", icvh_error());
        return 1;
    }
    char in[] = {0x00, 0x41, 0x00, (char)0xEA, 0x03, 0x04, 0x4E, 0x00};
    char out[16];
    char *ip = in, *op = out;
    size_t in_left = sizeof in, out_left = sizeof out;
    if (icvh_iconv(cd, &ip, &in_left, &op, &out_left) == (size_t)-1 ||
        icvh_iconv(cd, NULL, NULL, &op, &out_left) == (size_t)-1) {
        fprintf(stderr, "consumer: %s\n", strerror(errno));
        return 1;
    }
    for (char *p = out; p < op; ++p)
        printf("%s%02x", p == out ? "" : " ", (unsigned char)*p);
    printf("\n%s\n", icvh_module_path(icvh_conv_module(cd)));
    icvh_close(cd);
    return 0;
}
