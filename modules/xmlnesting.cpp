/*
 * Counts how deeply elements nest by walking the text from one '<' to the next. At each '<',
 * skipMarkup reports how the depth changes and where to resume, and the scan stops at the first
 * point deeper than MaxDepth.
 */
#include "modules/xmlnesting.h"

#include <cstring>

bool XmlNesting::isTooDeep(const std::string& text)
{
    int depth = 0;
    std::size_t at = text.find('<');
    while (at != std::string::npos) {
        int change = 0;
        // Unterminated markup yields npos, and find from npos also yields npos, so the loop ends
        // there.
        at = skipMarkup(text, at, change);
        depth += change;
        if (depth > MaxDepth)
            return true;
        at = text.find('<', at);
    }
    return false;
}

std::size_t XmlNesting::skipMarkup(const std::string& text, std::size_t open, int& change)
{
    change = 0;
    if (text.compare(open, 4, "<!--") == 0)
        return skipPast(text, open + 4, "-->");
    if (text.compare(open, 9, "<![CDATA[") == 0)
        return skipPast(text, open + 9, "]]>");
    if (text.compare(open, 2, "<?") == 0)
        return skipPast(text, open + 2, "?>");
    const bool endTag = text.compare(open, 2, "</") == 0;
    const bool declaration = text.compare(open, 2, "<!") == 0;
    char quote = 0;
    // A '>' inside a quoted attribute value does not end the tag. For "<a x='>'/>" the first '>'
    // is quoted and the last follows '/', so change stays 0.
    for (std::size_t at = open + 1; at < text.size(); ++at) {
        const char c = text[at];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            if (endTag)
                change = -1;
            else if (!declaration && text[at - 1] != '/')
                change = 1;
            return at + 1;
        }
    }
    return std::string::npos;
}

std::size_t XmlNesting::skipPast(const std::string& text, std::size_t from, const char* end)
{
    const std::size_t found = text.find(end, from);
    // A missing terminator passes npos through, ending the caller's scan.
    return found == std::string::npos ? found : found + std::strlen(end);
}
