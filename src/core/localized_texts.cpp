// Looking a text up by section and key: a section or key that is absent, or not of the expected
// type, gives an empty label rather than an error.
#include "core/localized_texts.h"

std::string LocalizedTexts::Lookup(const char* section, const std::string& key) const {
    const auto s = table_.find(section);
    if (s == table_.end() || !s->is_object()) return {};
    const auto v = s->find(key);
    if (v == s->end() || !v->is_string()) return {};
    return v->get<std::string>();
}
