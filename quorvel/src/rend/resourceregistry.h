#pragma once

#include "core/logger.h"
#include "core/reference.h"

#include <string>
#include <unordered_map>

// A by-name table of shared resources: the first registration of a name
// stays, lookups of unknown names give a null reference, and every entry is
// held until the table is emptied.
template <class T>
class ResourceRegistry
{
public:
    typedef std::unordered_map<std::string, Reference<T>> Map;

    void terminate()
    {
        m_map.clear();
        m_null = nullptr;
    }

    void add(const std::string& name, const Reference<T>& object) { m_map.emplace(name, object); }

    void remove(const std::string& name) { m_map.erase(name); }

    Reference<T>& get(const std::string& name)
    {
        typename Map::iterator it = m_map.find(name);
        if (it != m_map.end())
            return it->second;
        // Handed out by reference: a caller that wrote into it must not
        // turn later misses into hits.
        m_null = nullptr;
        return m_null;
    }

    // Logs prefix + name for every entry that nothing but the table holds.
    void reportUnheld(const std::string& prefix) const
    {
        for (const typename Map::value_type& entry : m_map)
        {
            if (entry.second->getReferenceCount() == 1)
                Logger::getInstance()->log(prefix + entry.first);
        }
    }

    int getCount() const { return static_cast<int>(m_map.size()); }
    const Map& getMap() const { return m_map; }

private:
    Map m_map;
    Reference<T> m_null;
};
