// Fuzzes the module descriptor reader with any bytes: it must never crash (the parser recurses
// per level), and it always yields a list of real descriptors, the built-in ones for a file it
// cannot use.
#include "modules/moduledescriptorreader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& descriptor : ModuleDescriptorReader::parse(text, QStringLiteral("/opt/app"))) {
        if (!descriptor)
            std::abort();
    }
    return 0;
}
