// The Big5-HKSCS:2008 mapping as the committed data file records it, read
// by the tests themselves: an oracle that shares no code with the module.
#ifndef ICV_TESTS_SUPPORT_BIG5_DATA_FILE_H
#define ICV_TESTS_SUPPORT_BIG5_DATA_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

struct big5_row {
    uint32_t code_point;
    uint32_t code;
};

// Every row of the file, in the file's order.
const std::vector<big5_row> &big5_file_rows();

// The Big5 code that encoding `code_point` gives (ASCII as itself), or none.
std::optional<uint32_t> big5_code_of(uint32_t code_point);

#endif
