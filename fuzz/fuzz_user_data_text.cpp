// Pasted user data text.
#include <string_view>

#include "thematic/user_data_table.h"
#include "thematic/user_data_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CUserDataTable table;
    // The view has an explicit length, so NUL bytes in the input reach the parser too.
    ReadUserDataText(std::string_view(reinterpret_cast<const char*>(data), size), table);
    return 0;
}
