/*
 * Checks a content list's bytes for well-formed UTF-8 and then parses it with TinyXML.
 * loadContentDocument reads the whole file into memory for findInvalidUtf8, and TinyXML loads the
 * file by name only after that scan passes. Each failure logs the file name.
 */
#include "contentdocument.h"

#include "core/logger.h"
#include "core/regularfile.h"

#include <fstream>
#include <sstream>
#include <tinyxml.h>

size_t findInvalidUtf8(const std::string& text)
{
    const size_t size = text.size();
    size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length;
        // Only the first continuation byte uses the narrowed range set below; later ones need 0x80
        // to 0xbf.
        unsigned char low = 0x80, high = 0xbf; // range of the first continuation byte
        // Leads 0x80 to 0xc1 and above 0xf4 match no branch: stray continuation bytes, the
        // overlong 0xc0/0xc1 leads and leads past U+10FFFF.
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            if (lead == 0xe0)
                low = 0xa0; // no overlong forms
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            if (lead == 0xf0)
                low = 0x90; // no overlong forms
            else if (lead == 0xf4)
                high = 0x8f; // nothing past U+10FFFF
        }
        else
            return i;
        // Written as size - i, which cannot wrap because i < size; "A\xC3" returns 1, the position
        // of the cut-short lead byte.
        if (length > size - i)
            return i;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xbf))
                return i;
        }
        i += length;
    }
    return std::string::npos;
}

bool loadContentDocument(const std::string& file, TiXmlDocument& document)
{
    Logger* logger = Logger::getInstance();
    // The XML library takes a directory's size for the file's and asks for that much memory.
    if (refuseNonRegularFile(file))
    {
        logger->logf("Unable to load %s", file.c_str());
        return false;
    }
    std::ifstream stream(file, std::ios::in | std::ios::binary);
    // If the file cannot be opened, the scan is skipped and LoadFile below reports the failure.
    if (stream)
    {
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        size_t bad = findInvalidUtf8(bytes.str());
        if (bad != std::string::npos)
        {
            logger->logf("Unable to load %s: not UTF-8 text at byte %zu", file.c_str(), bad);
            return false;
        }
    }
    if (!document.LoadFile(file.c_str()))
    {
        logger->logf("Unable to load %s", file.c_str());
        if (document.Error())
            logger->logf("XML: %s", document.ErrorDesc());
        return false;
    }
    return true;
}
