// The menu and popup texts in English or Russian: the language is chosen at start from the
// stored choice or the system language, and every text is looked up by section and key.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/bridge_configuration.h"
#include "core/controller.h"

class Localization : public Controller {
public:
    Bridge_Configuration* bridge = nullptr;
    Node* buttons = nullptr;
    std::string locstring;
    // The parsed texts of the language loaded last live in the engine's texts service
    // (Engine::Texts), which every controller reads; the dump shows them here as "jsonNode".

    const char* ClassName() const override { return "Localization"; }
    void Reflect(Fields& f) override;
    void Bind(Methods& m) override;
    void Start() override;

    void Language(int number);      // loads the texts of language 0 (English) or 1 (Russian)
    void Buttons();                 // labels the bottom bar
    std::string GetStringMenu(const std::string& key) const;      // "" when absent
    std::string GetStringPopups(const std::string& key) const;    // "" when absent
};
