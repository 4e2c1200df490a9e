// The registry of controllers: every controller reaches every other one through it.
// It has no behaviour; the scene wires its fields.
#pragma once

#include "core/controller.h"

class Level_Configuration;
class Popups_Controller;
class Decor_Controller;
class Gameplay_Controller;
class Sound_Controller;
class Cheat_Controller;
class ADS_Controller;

class Bridge_Configuration : public Controller {
public:
    Level_Configuration* LEVELS = nullptr;
    Popups_Controller* POPUP = nullptr;
    Decor_Controller* DECOR = nullptr;
    Gameplay_Controller* GAMEPLAY = nullptr;
    Sound_Controller* SOUND = nullptr;
    Cheat_Controller* CHEATS = nullptr;     // wired, read by no controller
    ADS_Controller* ADS = nullptr;

    const char* ClassName() const override { return "Bridge_Configuration"; }
    void Reflect(Fields& f) override;       // in game_types.cpp, where every controller is known
};
