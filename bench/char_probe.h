// Converts single characters with each of the three converters, outside any
// timing: which characters all three map (the inputs hold only those), and
// what each writes for them (to explain differences between the outputs).
#ifndef ICV_BENCH_CHAR_PROBE_H
#define ICV_BENCH_CHAR_PROBE_H

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "converters.h"
#include "module_loader.h"

struct char_forms {
    std::optional<std::string> ours, glibc, icu; // nullopt: that converter does not map it
    bool mapped_by_all() const { return ours && glibc && icu; }
};

struct char_prober {
    explicit char_prober(const loaded_module &module);
    ~char_prober();
    char_prober(const char_prober &) = delete;
    char_prober &operator=(const char_prober &) = delete;

    // Memoised. Code points outside the BMP, surrogates, U+FEFF, U+FFFE and U+FFFF
    // and NUL are never mapped: UCS-2 text for all three cannot hold them as one
    // ordinary character.
    const char_forms &forms(char32_t cp);

private:
    const loaded_module &module_;
    void *ours_ = nullptr;
    void *glibc_ = nullptr;
    UConverter *icu_ = nullptr;
    std::unordered_map<char32_t, char_forms> memo_;
};

#endif
