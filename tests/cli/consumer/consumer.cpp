// A program built against the installed libicvhost through find_package:
// the same conversion as consumer.c, through the C++ wrapper.
#include <cstdio>
#include <string>

#include <icv/host.hpp>

int main()
{
    try {
        icv::host::converter conv("BIG5-HKSCS2008", "UCS-2BE");
        const std::string in("\x00\x41\x00\xEA\x03\x04\x4E\x00", 8);
        char out[16];
        const char *ip = in.data();
        std::size_t in_left = in.size(), out_left = sizeof out;
        char *op = out;
        if (!conv.convert(ip, in_left, op, out_left) || !conv.finish(op, out_left))
            return 1;
        for (char *p = out; p < op; ++p)
            std::printf("%s%02x", p == out ? "" : " ", static_cast<unsigned char>(*p));
        std::printf("\n%s\n", conv.module_path().c_str());
        return 0;
    } catch (const icv::host::error &e) {
        std::fprintf(stderr, "consumer: %s\n", e.what());
        return 1;
    }
}
