#pragma once
// How deeply the elements of an XML text nest, found without parsing it. The property-tree
// reader parses recursively, one stack frame per level; a file nested a hundred thousand levels
// deep (damaged, or made so on purpose) would overflow the stack and kill the program at every
// start. Project and descriptor files are a handful of levels deep, so the readers refuse any
// text deeper than MaxDepth before handing it to the parser.
//
// The scan is a forgiving one: it counts start and end tags and skips comments, CDATA sections,
// processing instructions, declarations and quoted attribute values. Malformed text is left for
// the parser to reject.
//
// Thread: any (no state). Owner: none; the functions are static.
#include <string>

class XmlNesting
{
public:
    static constexpr int MaxDepth = 64;

    // Whether some element of the text lies deeper than MaxDepth levels.
    static bool isTooDeep(const std::string& text);

private:
    // The index just past the markup that starts at `open` (a '<'), and its effect on the depth:
    // +1 for a start tag, -1 for an end tag, 0 for anything else.
    static std::size_t skipMarkup(const std::string& text, std::size_t open, int& change);
    static std::size_t skipPast(const std::string& text, std::size_t from, const char* end);
};
