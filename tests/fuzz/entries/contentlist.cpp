// The content list: the XML document as the content reader loads it, and
// every attribute it turns into a value through the name tables. Creating
// the resources needs OpenGL and is left out.
#include "../fuzzentries.h"

#include "contentdocument.h"
#include "contentnames.h"

#include <tinyxml.h>

namespace
{
// Starting width and height that parseSize receives for texture, cubemap and renderbuffer
// elements, so it has a value to work from where an attribute is missing or relative, as in
// "screen/2" in the second content-list seed.
const int WINDOW_WIDTH = 640;
const int WINDOW_HEIGHT = 400;

// Reads only this element's own attributes and leaves its children to readTree. Every parsed value
// is thrown away, so only the parse runs. TinyXML's Attribute gives null for an attribute that is
// absent, and each parser receives that pointer as it stands. Element names not listed here, such
// as fbo or program, are passed over.
void readElement(const TiXmlElement* element)
{
    const std::string kind = element->ValueStr();
    if (kind == "song")
    {
        int bpm = 0;
        float start = 0.0f, stop = 0.0f;
        // TinyXML's Query calls leave the variable untouched when the attribute is missing or not
        // a number, so the zero starting values keep every read defined.
        element->QueryIntAttribute("bpm", &bpm);
        element->QueryFloatAttribute("start", &start);
        element->QueryFloatAttribute("stop", &stop);
        parseBoolean(element->Attribute("looping"));
    }
    else if (kind == "texture" || kind == "cubemap" || kind == "renderbuffer")
    {
        int width = WINDOW_WIDTH, height = WINDOW_HEIGHT;
        parseSize(element->Attribute("width"), element->Attribute("height"), width, height);
        parsePixelFormat(element->Attribute("format"));
    }
    else if (kind == "filtering")
    {
        // A new TextureState for each element, so one element's modes never carry into the next.
        TextureState state;
        parseFilterModes(element->Attribute("mag"), element->Attribute("min"), state);
    }
    else if (kind == "wrap")
    {
        TextureState state;
        parseWrapModes(element->Attribute("s"), element->Attribute("t"), element->Attribute("r"), state);
    }
    else if (kind == "attachment")
    {
        parseAttachmentType(element->Attribute("type"));
    }
    else if (kind == "feedback")
    {
        parseVaryingBufferMode(element->Attribute("type"));
    }
}

// Depth-first: each element is read before its own children, so the deepest nesting in the input
// sets how deep this recursion goes.
void readTree(const TiXmlElement* parent)
{
    for (const TiXmlElement* e = parent->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
    {
        readElement(e);
        readTree(e);
    }
}
}

bool fuzzContentList(const uint8_t* data, size_t size)
{
    std::string path = writeFuzzFile("demo.xml", data, size);
    TiXmlDocument document;
    if (!loadContentDocument(path, document))
        return false;
    // Only the first "demo" root element is walked. A document without one counts as refused, even
    // though it loaded.
    const TiXmlElement* demo = document.FirstChildElement("demo");
    if (demo == nullptr)
        return false;
    readTree(demo);
    return true;
}
