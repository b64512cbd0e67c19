// A program that exports a function named `gconv` (it is linked with
// -rdynamic): it decodes and encodes through glibc's iconv(3) and prints each
// result in hex, one line a conversion. The adapter is the last step for
// UTF-8, WCHAR_T and UTF-16LE; a step glibc loaded follows it for ISO-8859-1.
#include <iconv.h>
#include <stdio.h>
#include <string.h>

#include <string>

extern "C" __attribute__((visibility("default"), noinline)) int gconv()
{
    return 0;
}

namespace
{

void convert(const char *to, const char *from, const std::string &in)
{
    printf("%s <- %s:", to, from);
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        printf(" iconv_open fails\n");
        return;
    }
    char out[64];
    char *i = const_cast<char *>(in.data());
    char *o = out;
    size_t il = in.size(), ol = sizeof out;
    if (iconv(cd, &i, &il, &o, &ol) == static_cast<size_t>(-1))
        printf(" iconv fails:");
    for (const char *p = out; p < o; p++)
        printf(" %02X", static_cast<unsigned char>(*p));
    printf("\n");
    iconv_close(cd);
}

} // namespace

int main()
{
    const std::string big5 = "A\xA4\x40\x88\x62\x9C\x71";
    convert("UTF-8", "BIG5-HKSCS2008", big5);
    convert("WCHAR_T", "BIG5-HKSCS2008", big5);
    convert("UTF-16LE", "BIG5-HKSCS2008", big5);
    convert("ISO-8859-1", "BIG5-HKSCS2008", "A\x88\x66");
    convert("BIG5-HKSCS2008", "UTF-8", "\xE4\xB8\x80\xC3\x8A\xCC\x84");
    return gconv();
}
