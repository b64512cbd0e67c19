#include "loaded_module.h"

#include <map>
#include <mutex>

const icvh_entries *load_module_entries(const std::string &path, std::string *error)
{
    // Loaded modules stay loaded until the process ends.
    static std::mutex lock;
    static std::map<std::string, icvh_module *> loaded;
    std::lock_guard<std::mutex> hold(lock);
    icvh_module *&m = loaded[path];
    if (m == nullptr)
        m = icvh_module_load(path.c_str());
    if (m == nullptr) {
        *error = std::string("cannot load ") + path + ": " + icvh_error();
        return nullptr;
    }
    return icvh_module_entries(m);
}
