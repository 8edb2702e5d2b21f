#pragma once
// A keyed list as the control's device collections keep them: items in the order they were
// added, each under a unique text key, reached by key or by 1-based position. Adding a key that
// is there already, or asking for a key or position that is not, is an error (IpAdminError).

#include <string>
#include <utility>
#include <vector>

#include "ipAssign/ErrorTrap.h"

namespace ipassign {

template <class T>
class KeyedList {
public:
    void Add(const std::string& key, T item) {
        if (Has(key)) throw IpAdminError("the key " + key + " is already in the list");
        m_items.emplace_back(key, std::move(item));
    }
    bool Has(const std::string& key) const { return Find(key) != m_items.end(); }
    const T& Item(const std::string& key) const {
        const auto it = Find(key);
        if (it == m_items.end()) throw IpAdminError("the key " + key + " is not in the list");
        return it->second;
    }
    // Position 1 to Count().
    const T& Item(size_t position) const {
        if (position < 1 || position > m_items.size())
            throw IpAdminError("no item at position " + std::to_string(position));
        return m_items[position - 1].second;
    }
    // False when the key is not there.
    bool Remove(const std::string& key) {
        const auto it = Find(key);
        if (it == m_items.end()) return false;
        m_items.erase(it);
        return true;
    }
    size_t Count() const { return m_items.size(); }
    void Clear() { m_items.clear(); }

private:
    using Items = std::vector<std::pair<std::string, T>>;
    typename Items::const_iterator Find(const std::string& key) const {
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (it->first == key) return it;
        return m_items.end();
    }
    Items m_items;
};

}  // namespace ipassign
