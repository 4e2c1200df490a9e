// The level catalogue as a scene component: its packs come from the catalogue file that the
// scene names, and are checked before the game starts.
#pragma once

#include <string>
#include <vector>

#include "core/controller.h"
#include "gameplay/levels.h"

class Level_Configuration : public Controller {
public:
    std::vector<Pack> pack;
    std::string catalogue = "catalogue/levels.json";   // the file under the assets folder

    const char* ClassName() const override { return "Level_Configuration"; }
    void Reflect(Fields& f) override;
    std::string Prepare() override;    // loads and checks the catalogue
};
