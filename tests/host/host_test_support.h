// Shared helpers of the host tests: scratch folders, environment, modules.
#ifndef ICV_HOST_TEST_SUPPORT_H
#define ICV_HOST_TEST_SUPPORT_H

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace host_test
{

namespace fs = std::filesystem;

inline const std::string fake_dir = ICV_FAKE_MODULE_DIR;
inline const std::string copy_module = "TEST-IN%TEST-OUT.so";

// A fresh folder, removed with everything in it.
class scratch_dir
{
public:
    scratch_dir()
    {
        std::string templ = (fs::temp_directory_path() / "icvhost-test-XXXXXX").string();
        path_ = mkdtemp(templ.data());
    }
    ~scratch_dir() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }
    // A sub-folder, created.
    std::string sub(const std::string &name) const
    {
        fs::create_directories(path_ / name);
        return (path_ / name).string();
    }

private:
    fs::path path_;
};

// Copies stand-in module `module` into `dir` under `as` (default: its own name).
inline std::string place_module(const std::string &dir, const std::string &module,
                                const std::string &as = std::string())
{
    const fs::path to = fs::path(dir) / (as.empty() ? module : as);
    fs::copy_file(fs::path(fake_dir) / module, to, fs::copy_options::overwrite_existing);
    return to.string();
}

// Sets ICV_MODULE_PATH (or unsets it, for nullopt) for one test.
class module_path_env
{
public:
    explicit module_path_env(const std::optional<std::string> &value)
    {
        if (const char *old = getenv("ICV_MODULE_PATH"))
            old_ = old;
        if (value)
            setenv("ICV_MODULE_PATH", value->c_str(), 1);
        else
            unsetenv("ICV_MODULE_PATH");
    }
    ~module_path_env()
    {
        if (old_)
            setenv("ICV_MODULE_PATH", old_->c_str(), 1);
        else
            unsetenv("ICV_MODULE_PATH");
    }

private:
    std::optional<std::string> old_;
};

} // namespace host_test

#endif
