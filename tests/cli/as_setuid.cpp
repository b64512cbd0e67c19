// icvconv built with getauxval(AT_SECURE) answering 1, as the loader
// answers in a setuid or setgid program, without installing one.
#include <dlfcn.h>
#include <sys/auxv.h>

extern "C" unsigned long getauxval(unsigned long type)
{
    if (type == AT_SECURE)
        return 1;
    using fn = unsigned long (*)(unsigned long);
    static const fn real = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "getauxval"));
    return real ? real(type) : 0;
}
