#pragma once

#include "core/object.h"

#include <string>

// Base of the file loaders: knows which file-name extensions its subclass takes.
class Loader : public Object
{
public:
    // extensions: the accepted extensions without the dot, separated by ':'
    // (case-sensitive; an empty piece after a final ':' is no entry).
    explicit Loader(const std::string& extensions);
    ~Loader() override;

    // True when the text after the last '.' of the name is one of the extensions.
    bool canLoad(const std::string& fileName) const;

    const std::string& getExtensions() const { return m_extensions; }

private:
    std::string m_extensions;
};
