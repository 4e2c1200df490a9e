// The menu and popup texts of the language loaded last: the one table that `Localization` fills
// and that every controller reads through the engine, as it reads the store or the assets.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

class LocalizedTexts {
public:
    // The parsed text asset ("Localization/EN" or "/RU"); anything but an object reads as empty.
    void Set(nlohmann::json doc) { table_ = doc.is_object() ? std::move(doc) : nlohmann::json::object(); }
    nlohmann::json& Table() { return table_; }                  // the whole table, for the dump
    std::string Menu(const std::string& key) const { return Lookup("menu", key); }       // "" when absent
    std::string Popups(const std::string& key) const { return Lookup("popups", key); }   // "" when absent

private:
    std::string Lookup(const char* section, const std::string& key) const;
    nlohmann::json table_ = nlohmann::json::object();
};
