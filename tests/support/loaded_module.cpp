/*
 * Keeps a process-wide map from path to loaded module, so repeated requests for a path reuse the
 * first successful load.
 */
#include "loaded_module.h"

#include <map>
#include <memory>
#include <mutex>

const icvh_entries *load_module_entries(const std::string &path, std::string *error)
{
    // Loaded once and unloaded when the process ends.
    using module_ptr = std::unique_ptr<icvh_module, void (*)(icvh_module *)>;
    static std::mutex lock;
    static std::map<std::string, module_ptr> loaded;
    // Held during the load too, so two threads asking for the same path cannot both load it.
    std::lock_guard<std::mutex> hold(lock);
    auto it = loaded.find(path);
    if (it == loaded.end()) {
        icvh_module *m = icvh_module_load(path.c_str());
        if (m == nullptr) {
            *error = std::string("cannot load ") + path + ": " + icvh_error();
            // Nothing is stored on failure, so a later call tries again.
            return nullptr;
        }
        it = loaded.emplace(path, module_ptr(m, icvh_module_close)).first;
    }
    return icvh_module_entries(it->second.get());
}
