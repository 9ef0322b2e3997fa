// Fuzzes the project reader with any bytes: it must never crash (the parser recurses per
// level), never accept text nested deeper than its limit, and a project it accepts must survive
// being written and read again, as every save does.
#include "modules/xmlnesting.h"
#include "projects/projectfile.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    boost::property_tree::ptree tree;
    QString reason;
    const bool read = ProjectFile::parse(text, tree, &reason);
    check(read != !reason.isEmpty());
    if (!read)
        return 0;
    check(!XmlNesting::isTooDeep(text));
    boost::property_tree::ptree again;
    check(ProjectFile::parse(ProjectFile::serialise(tree), again));
    return 0;
}
