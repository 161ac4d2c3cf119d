/*
 * Reads the members of a JSON object by key and type, reporting a wrong type and handing back a
 * fallback or an empty list. The typed readers go through raw, which notes each key asked for in
 * m_seen. reportUnknownKeys compares the object with that set, so it must come after the last
 * read.
 */
#include "JsonFields.h"

#include <cmath>
#include <limits>

namespace qh::storycheck {

bool jsonInteger(const picojson::value& v, int& out)
{
    if (!v.is<double>())
        return false;
    double d = v.get<double>();
    // 2.0 is accepted as 2, while 2.5 is refused. The range test must precede the cast, which is
    // undefined for a value an int cannot hold. On failure out keeps its old value.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(d);
    return true;
}

// The object and the report are held by reference and must outlive this reader.
JsonFields::JsonFields(const picojson::object& object, std::string file, std::string where, ProblemReport& report)
    : m_object(object)
    , m_file(std::move(file))
    , m_where(std::move(where))
    , m_report(report)
{
}

bool JsonFields::has(const std::string& key) const
{
    // Unlike raw, this does not mark the key, so a key that is only tested here is still reported
    // as unknown.
    return m_object.find(key) != m_object.end();
}

const picojson::value* JsonFields::raw(const std::string& key)
{
    m_seen.insert(key);
    auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &it->second;
}

void JsonFields::typeError(const std::string& key, const char* expected)
{
    m_report.error(m_file, m_where, "\"" + key + "\" must be " + expected);
}

std::string JsonFields::text(const std::string& key, const std::string& fallback)
{
    const picojson::value* v = raw(key);
    if (!v)
        return fallback;
    if (!v->is<std::string>()) {
        typeError(key, "a string");
        return fallback;
    }
    return v->get<std::string>();
}

int JsonFields::integer(const std::string& key, int fallback)
{
    const picojson::value* v = raw(key);
    if (!v)
        return fallback;
    int out = 0;
    if (!jsonInteger(*v, out)) {
        typeError(key, "a whole number");
        return fallback;
    }
    return out;
}

std::vector<int> JsonFields::integers(const std::string& key)
{
    std::vector<int> out;
    const picojson::value* v = raw(key);
    if (!v)
        return out;
    if (!v->is<picojson::array>()) {
        typeError(key, "an array of whole numbers");
        return out;
    }
    for (const picojson::value& e : v->get<picojson::array>()) {
        int n = 0;
        if (!jsonInteger(e, n)) {
            typeError(key, "an array of whole numbers");
            // One bad element discards the whole list: [1, "x", 3] reads as empty, not as [1, 3].
            return {};
        }
        out.push_back(n);
    }
    return out;
}

std::vector<std::string> JsonFields::texts(const std::string& key)
{
    std::vector<std::string> out;
    const picojson::value* v = raw(key);
    if (!v)
        return out;
    if (!v->is<picojson::array>()) {
        typeError(key, "an array of strings");
        return out;
    }
    for (const picojson::value& e : v->get<picojson::array>()) {
        if (!e.is<std::string>()) {
            typeError(key, "an array of strings");
            return {};
        }
        out.push_back(e.get<std::string>());
    }
    return out;
}

void JsonFields::reportUnknownKeys()
{
    for (const auto& [key, value] : m_object) {
        (void)value;
        if (!m_seen.count(key))
            m_report.warning(m_file, m_where, "unknown key \"" + key + "\" is ignored");
    }
}

} // namespace qh::storycheck
