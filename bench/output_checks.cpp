/*
 * Runs each available input through the converters of its direction and prints how the results
 * compare. check_outputs keeps the outputs by converter kind, has print_module_allocs repeat our
 * conversion under the allocation counter, and then sets each peer's output against ours. When a
 * peer other than our reference module differs, explain_difference narrows the mismatch down to
 * single characters. The return value turns false only for a failed conversion or one that wrote
 * replacements; differing outputs are just printed. Our own converter must come first in a run's
 * list, as it is taken with front().
 */
#include "output_checks.h"

#include <cstdio>
#include <map>
#include <string>

#include "alloc_counter.h"

namespace
{

// Two digits per byte without spaces, so A4 40 becomes "A440"; no bytes at all become "nothing".
std::string hex(const std::vector<uint8_t> &bytes)
{
    std::string s;
    char b[4];
    for (uint8_t c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        s += b;
    }
    return s.empty() ? "nothing" : s;
}

// One character alone in a form: Big5 as our UCS-2BE module writes it.
std::vector<uint8_t> char_in(text_form f, char32_t cp, char_prober &probe)
{
    if (f != text_form::big5)
        return encode_unicode(f, std::u32string(1, cp));
    // Relies on our module having a mapping for cp, which holds for characters taken from a
    // corpus.
    const std::string &b = probe.forms(cp).ours.value();
    return std::vector<uint8_t>(b.begin(), b.end());
}

// A character alone through a converter: its output, or why it failed.
std::string convert_char(const converter_setup &s, const std::vector<uint8_t> &in)
{
    std::vector<uint8_t> out;
    const conversion_result r = convert_whole(s, in, 64, &out);
    if (!r.ok)
        return "fails (" + r.error + ")";
    // The suffix makes a replacement compare unequal to a true mapping that has the same bytes.
    return hex(out) + (r.non_identical ? " (a replacement)" : "");
}

// Where the whole outputs differ, finds the characters whose outputs alone differ, so
// that a broken run is told from a difference of mapping.
void explain_difference(const direction_run &run, const corpus &text, const converter_setup &peer,
                        char_prober &probe)
{
    // Each distinct character is converted once, however often the text repeats it; the counts
    // weigh the result afterwards.
    std::map<char32_t, size_t> count;
    for (char32_t cp : text.text)
        ++count[cp];
    const converter_setup &ours = run.converters.front();
    struct outputs {
        std::string in, ours, peer;
    };
    std::map<char32_t, outputs> differing;
    size_t occurrences = 0;
    for (const auto &[cp, n] : count) {
        const std::vector<uint8_t> in = char_in(run.d->from, cp, probe);
        std::string a = convert_char(ours, in), b = convert_char(peer, in);
        // Compares the descriptions, so two converters that fail with different errors count as
        // differing as well.
        if (a != b) {
            differing.emplace(cp, outputs{hex(in), std::move(a), std::move(b)});
            // A differing character that occurs 40 times adds 40 here but a single entry to
            // differing.
            occurrences += n;
        }
    }
    std::printf("%zu chars (%zu distinct) map differently", occurrences, differing.size());
    // Each character alone came out the same, so the mismatch arises only when they are converted
    // together and no mapping explains it.
    if (occurrences == 0)
        std::printf(" -- yet the outputs differ: BROKEN RUN?");
    std::printf("\n");
    int shown = 0;
    for (const auto &[cp, o] : differing) {
        // Six characters are listed, lowest code point first. The dots appear only when there is a
        // seventh.
        if (shown++ == 6) {
            std::printf("      ...\n");
            break;
        }
        std::printf("      U+%04X x%zu (in: %s): ours %s, %s %s\n", static_cast<unsigned>(cp),
                    count[cp], o.in.c_str(), o.ours.c_str(), converter_name(peer.kind),
                    o.peer.c_str());
    }
}

// Heap allocations of our conversion calls between open and close (those two not
// counted; the output is not kept, since keeping it allocates), and of the open
// itself, which shows that the hook sees the module's allocations.
void print_module_allocs(const converter_setup &ours, const std::vector<uint8_t> &in,
                         size_t out_buffer)
{
    if (!allocs_countable()) {
        std::printf("heap allocations not counted in a sanitizer build\n");
        return;
    }
    // Allocated before counting starts, so that this buffer is not charged to the module.
    std::vector<char> buffer(out_buffer);
    // The counter is a running total, so each figure is the difference between two readings.
    // Counting is switched on only around the one call being measured.
    size_t before = allocs_counted();
    alloc_counting(true);
    open_converter c = open_conversion(ours);
    alloc_counting(false);
    const size_t at_open = allocs_counted() - before;
    before = allocs_counted();
    alloc_counting(true);
    run_conversion(c, in, buffer, nullptr);
    alloc_counting(false);
    const size_t converting = allocs_counted() - before;
    close_conversion(c);
    std::printf("%zu heap allocations between open and close%s (open itself: %zu)\n", converting,
                converting == 0 ? "" : " -- the conversion path must allocate nothing", at_open);
}

} // namespace

bool check_outputs(const std::vector<direction_run> &runs, const input_texts &inputs,
                   size_t out_buffer, char_prober &probe)
{
    bool all_ok = true;
    std::printf("Checks (outside the timing):\n");
    for (const direction_run &run : runs) {
        const direction &d = *run.d;
        std::printf("%s (%s)\n", d.title().c_str(), d.module_file().c_str());
        for (const std::string &name : d.inputs) {
            // An input that was not made is skipped without affecting the result. One that was
            // made must also exist in the form d.from, or in() throws.
            const corpus *text = inputs.find(name);
            if (text == nullptr)
                continue;
            const std::vector<uint8_t> &in = inputs.in(name, d.from);
            std::map<converter, std::vector<uint8_t>> out;
            for (const converter_setup &s : run.converters) {
                const conversion_result r = convert_whole(s, in, out_buffer, &out[s.kind]);
                // Replacements count as failure even when the call succeeds, because the inputs
                // are meant to hold only characters that all converters map.
                if (!r.ok || r.non_identical != 0) {
                    std::printf("  %s: %s FAILED: %s (%zu replacements)\n", name.c_str(),
                                converter_name(s.kind),
                                r.ok ? "replacement characters written" : r.error.c_str(),
                                r.non_identical);
                    // The loop goes on after a failure, so one call reports on all converters and
                    // directions.
                    all_ok = false;
                }
            }
            // This reference stays valid through the lookups below, since inserting into a
            // std::map does not move its elements.
            const std::vector<uint8_t> &ours = out[converter::ours];
            std::printf("  %-13s: %zu bytes in, %zu out; ours: ", name.c_str(), in.size(),
                        ours.size());
            print_module_allocs(run.converters.front(), in, out_buffer);
            for (const converter_setup &s : run.converters) {
                if (s.kind == converter::ours)
                    continue;
                std::printf("    ours vs %-8s: ", converter_name(s.kind));
                if (out[s.kind] == ours)
                    std::printf("identical\n");
                else if (s.kind == converter::ours_ref)
                    std::printf("DIFFERENT (%zu bytes): the fast path changes the output\n",
                                out[s.kind].size());
                else
                    explain_difference(run, *text, s, probe);
            }
            // Decoding our own encoding of the text must give the text back.
            if (d.to != text_form::big5) {
                // The input bytes were written from this same text, so encoding it in the target
                // form gives the expected output without asking another converter.
                const bool same = ours == encode_unicode(d.to, text->text);
                std::printf("    ours vs the text: %s\n",
                            same ? "identical" : "DIFFERENT: the round trip loses characters");
            }
        }
    }
    return all_ok;
}
