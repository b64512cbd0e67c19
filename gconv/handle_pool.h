/*
 * Module handles kept for the descriptors of one glibc step.
 *
 * glibc shares a step among all descriptors that use it and tells the step
 * neither when a descriptor opens nor when it closes, so no handle can belong
 * to a descriptor. Opening a handle per call would cost an allocation and the
 * engine's attempt to load the transliteration module every time; instead a
 * call borrows one of the step's handles, brings it to its descriptor's state,
 * and gives it back empty. Each slot's handle is opened at its first use and
 * closed with the step; when every slot is in use (more threads converting at
 * once than slots), the call opens a handle of its own for the call.
 * Borrowing takes no lock: a slot is claimed with one atomic exchange.
 */
#ifndef ICV_GCONV_HANDLE_POOL_H
#define ICV_GCONV_HANDLE_POOL_H

#include <atomic>

#include "gconv/routes.h"
#include "icv/host.h"

namespace icv_gconv
{

class handle_pool
{
public:
    handle_pool(const icvh_module *module, const route &r) : module_(module), route_(r) {}
    ~handle_pool();
    handle_pool(const handle_pool &) = delete;
    handle_pool &operator=(const handle_pool &) = delete;

    struct loan {
        void *cd; // nullptr: no handle could be opened (lack of memory)
        int slot; // -1: a handle of the call's own
    };

    // Opens the first slot's handle; false when the module gives none or not
    // the engine's handle.
    bool open_first();
    // A handle in its initial state, holding nothing.
    loan borrow();
    // Gives back a handle that holds nothing.
    void give_back(const loan &l);

    const icvh_entries &entries() const { return *icvh_module_entries(module_); }

private:
    static constexpr int slot_count = 16;

    void *open_handle() const;

    const icvh_module *module_;
    const route &route_;
    std::atomic<bool> busy_[slot_count] = {};
    void *handles_[slot_count] = {};
};

} // namespace icv_gconv

#endif
