// See handle_pool.h.
#include "gconv/handle_pool.h"

#include "gconv/installed_module.h"
#include "host/translit_fallback.h"

namespace icv_gconv
{

// Lends handles from fixed slots: borrow claims a busy flag and opens the slot's handle if it has
// none, and give_back clears the flag but leaves the handle open. A loan with slot -1 is closed on
// return instead. The destructor checks no flags, so every loan must be back by then.
handle_pool::~handle_pool()
{
    for (void *cd : handles_)
        if (cd != nullptr)
            entries().icv_close(cd);
}

void *handle_pool::open_handle() const
{
    void *cd = entries().icv_open();
    if (cd == nullptr || cd == reinterpret_cast<void *>(-1))
        return nullptr;
    if (!is_engine_handle(module_, route_, cd)) {
        entries().icv_close(cd);
        return nullptr;
    }
    icv_translit_fallback::adopt(static_cast<generic_iconv_state *>(cd), own_translit_module());
    return cd;
}

bool handle_pool::open_first()
{
    handles_[0] = open_handle();
    return handles_[0] != nullptr;
}

handle_pool::loan handle_pool::borrow()
{
    for (int i = 0; i < slot_count; i++) {
        // Acquire pairs with the release in give_back, making the previous borrower's writes
        // visible.
        if (busy_[i].exchange(true, std::memory_order_acquire))
            continue;
        if (handles_[i] == nullptr)
            handles_[i] = open_handle();
        if (handles_[i] == nullptr) {
            busy_[i].store(false, std::memory_order_release);
            return {nullptr, -1};
        }
        return {handles_[i], i};
    }
    return {open_handle(), -1};
}

void handle_pool::give_back(const loan &l)
{
    if (l.slot < 0) {
        if (l.cd != nullptr)
            entries().icv_close(l.cd);
        return;
    }
    busy_[l.slot].store(false, std::memory_order_release);
}

} // namespace icv_gconv
