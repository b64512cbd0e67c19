// C++ wrapper of libicvhost (icv/host.h): owners for a loaded module and for
// an open conversion, and exceptions for failures to find, load or open.
// Conversion calls themselves report E2BIG, EINVAL and EILSEQ as values,
// since those are ordinary events of a streaming conversion.
// Needs C++17 or later; the CMake target icvhost::icvhost asks for it.
#ifndef ICV_HOST_HPP
#define ICV_HOST_HPP

#include <cerrno>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "icv/host.h"

namespace icv::host
{

// A failure of the library: errno as its code, icvh_error()'s message as what().
class error : public std::runtime_error
{
public:
    error(int err, const std::string &message)
        : std::runtime_error(message), code_(err, std::generic_category())
    {
    }
    const std::error_code &code() const noexcept { return code_; }

private:
    std::error_code code_;
};

[[noreturn]] inline void throw_last_error(int err)
{
    const char *message = icvh_error();
    throw error(err, message && *message ? message : "icvhost");
}

// A loaded module; unloads it when destroyed.
class module
{
public:
    static module load(const std::string &path)
    {
        icvh_module *m = icvh_module_load(path.c_str());
        if (m == nullptr)
            throw_last_error(errno);
        return module(m);
    }

    // The module for `fromcode` to `tocode` in the search path (icv/host.h).
    static module find(const std::string &fromcode, const std::string &tocode,
                       const std::string &module_dir = std::string())
    {
        icvh_module *m = icvh_module_find(fromcode.c_str(), tocode.c_str(),
                                          module_dir.empty() ? nullptr : module_dir.c_str());
        if (m == nullptr)
            throw_last_error(errno);
        return module(m);
    }

    const icvh_entries &entries() const { return *icvh_module_entries(m_.get()); }
    std::string path() const { return icvh_module_path(m_.get()); }

    // One-shot conversion (icvh_module_iconvstr); `in_left` and `out_left` are updated.
    std::size_t iconvstr(const char *in, std::size_t &in_left, char *out, std::size_t &out_left,
                         int conv_flags = 0) const noexcept
    {
        return icvh_module_iconvstr(m_.get(), in, &in_left, out, &out_left, conv_flags);
    }

    icvh_module *get() const noexcept { return m_.get(); }
    // Gives up ownership.
    icvh_module *release() noexcept { return m_.release(); }

private:
    struct closer {
        void operator()(icvh_module *m) const noexcept { icvh_module_close(m); }
    };
    explicit module(icvh_module *m) : m_(m) {}
    std::unique_ptr<icvh_module, closer> m_;
};

// What one conversion call did: `error` is 0 on success, else E2BIG, EINVAL
// or EILSEQ (or another errno value); `non_identical` is the call's count of
// characters not converted identically, meaningful only on success.
struct step {
    std::size_t non_identical = 0;
    int error = 0;
    explicit operator bool() const noexcept { return error == 0; }
};

struct open_options {
    std::string module_dir; // first folder of the search path; empty for none
    unsigned flags = 0;     // CVB_* behaviour flags
};

// An open conversion; owns the module's handle and the loaded module.
class converter
{
public:
    // As icvh_open: the arguments in iconv_open's order, target first.
    converter(const std::string &tocode, const std::string &fromcode,
              const open_options &options = {})
        : cd_(icvh_open_in(tocode.c_str(), fromcode.c_str(),
                           options.module_dir.empty() ? nullptr : options.module_dir.c_str(),
                           options.flags))
    {
        if (!cd_)
            throw_last_error(errno);
    }

    explicit converter(module m, unsigned flags = 0) : cd_(icvh_open_module(m.release(), flags))
    {
        if (!cd_)
            throw_last_error(errno);
    }

    // Converts from `in` into `out`, advancing both and lowering the counts, restartably.
    step convert(const char *&in, std::size_t &in_left, char *&out, std::size_t &out_left) noexcept
    {
        char *p = const_cast<char *>(in); // the module only reads its input
        const step s = result(icvh_iconv(cd_.get(), &p, &in_left, &out, &out_left));
        in = p;
        return s;
    }

    // Converts the last input of the text, as convert: a character that its
    // end cuts short is illegal input, which the handle's illegal flags
    // (CVB_ILLEGAL_DROP, _SUBST, _TO_HEX) take, consuming it. Without such a
    // flag, or on a module without control requests, it stays EINVAL. The
    // handle is told with CVB_LAST_INPUT for this call only.
    step convert_last(const char *&in, std::size_t &in_left, char *&out,
                      std::size_t &out_left) noexcept
    {
        int flags = 0;
        int last = 0;
        bool marked = icvh_ctl(cd_.get(), CVCTL_GET_FLAGS, &flags) == 0;
        if (marked) {
            last = flags | static_cast<int>(CVB_LAST_INPUT);
            marked = icvh_ctl(cd_.get(), CVCTL_SET_FLAGS, &last) == 0;
        }
        const step s = convert(in, in_left, out, out_left);
        if (marked)
            icvh_ctl(cd_.get(), CVCTL_SET_FLAGS, &flags);
        return s;
    }

    // Ends the input: writes what the handle still holds and resets the state.
    // E2BIG when that does not fit; repeat with more room.
    step finish(char *&out, std::size_t &out_left) noexcept
    {
        return result(icvh_iconv(cd_.get(), nullptr, nullptr, &out, &out_left));
    }

    // Resets the conversion state without writing (pending characters stay).
    void reset() noexcept { icvh_iconv(cd_.get(), nullptr, nullptr, nullptr, nullptr); }

    // Control requests; throw icv::host::error on failure.
    int query(int request) const
    {
        int value = 0;
        if (icvh_ctl(cd_.get(), request, &value) != 0)
            throw error(errno, "control request " + std::to_string(request) + " failed");
        return value;
    }
    void control(int request, int value)
    {
        if (icvh_ctl(cd_.get(), request, &value) != 0)
            throw error(errno, "control request " + std::to_string(request) + " failed");
    }
    unsigned flags() const { return static_cast<unsigned>(query(CVCTL_GET_FLAGS)); }
    void set_flags(unsigned flags) { control(CVCTL_SET_FLAGS, static_cast<int>(flags)); }

    std::string module_path() const { return icvh_module_path(icvh_conv_module(cd_.get())); }
    icvh_t native_handle() const noexcept { return cd_.get(); }

private:
    static step result(std::size_t r) noexcept
    {
        if (r == static_cast<std::size_t>(-1))
            return step{0, errno};
        return step{r, 0};
    }
    struct closer {
        void operator()(icvh_t cd) const noexcept { icvh_close(cd); }
    };
    std::unique_ptr<icvh_conv, closer> cd_;
};

} // namespace icv::host

#endif
