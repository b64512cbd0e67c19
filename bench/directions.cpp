#include "directions.h"

#include <stdexcept>

namespace
{

const std::vector<std::string> every_input = {"real_text", "zipf_cjk", "ascii", "random_mapped"};
// Decoding reads Big5 text as found in files; uniformly random codes add nothing to Zipf.
const std::vector<std::string> text_inputs = {"real_text", "zipf_cjk", "ascii"};
// The byte-order twins and the wider forms differ from their main form only in the
// reader or writer: real text and ASCII show it.
const std::vector<std::string> short_inputs = {"real_text", "ascii"};

} // namespace

std::string direction::label() const
{
    return std::string(names_of(from).label) + "_to_" + names_of(to).label;
}

std::string direction::title() const
{
    return std::string(names_of(from).label) + " -> " + names_of(to).label;
}

std::string direction::module_file() const
{
    return std::string(names_of(from).module) + "%" + names_of(to).module + ".so";
}

const std::vector<direction> &measured_directions()
{
    using f = text_form;
    static const std::vector<direction> all = {
        {f::ucs2be, f::big5, every_input},   {f::utf8, f::big5, every_input},
        {f::utf16le, f::big5, short_inputs}, {f::utf16be, f::big5, short_inputs},
        {f::utf32le, f::big5, short_inputs}, {f::utf32be, f::big5, short_inputs},
        {f::big5, f::utf8, text_inputs},     {f::big5, f::utf16le, text_inputs},
        {f::big5, f::ucs2be, short_inputs},  {f::big5, f::utf16be, short_inputs},
        {f::big5, f::utf32le, short_inputs}, {f::big5, f::utf32be, short_inputs},
    };
    return all;
}

const converter_setup *direction_run::find(converter c) const
{
    for (const converter_setup &s : converters)
        if (s.kind == c)
            return &s;
    return nullptr;
}

const corpus *input_texts::find(const std::string &name) const
{
    for (const corpus &c : corpora)
        if (c.name == name)
            return &c;
    return nullptr;
}

const std::vector<uint8_t> &input_texts::in(const std::string &name, text_form f) const
{
    auto it = bytes.find({name, f});
    if (it == bytes.end())
        throw std::logic_error(name + " was not written in " + names_of(f).module);
    return it->second;
}
