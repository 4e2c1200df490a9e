// Every controller and button class that the game's scene may name, the ad-network backends
// that its configuration may name, and the bridge's fields, which need every controller's type.
#include "ads/ads_controller.h"
#include "ads/simulated/simulated_ads.h"
#include "core/bridge_configuration.h"
#include "devpanel/cheat_controller.h"
#include "game.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "gameplay/swipe_controller.h"
#include "menus/custom_button.h"
#include "menus/decor_controller.h"
#include "popups/localization.h"
#include "popups/popups_controller.h"
#include "popups/sound_controller.h"

void Bridge_Configuration::Reflect(Fields& f) {
    f.Required("LEVELS", LEVELS);
    f.Field("POPUP", POPUP);
    f.Field("DECOR", DECOR);
    f.Field("GAMEPLAY", GAMEPLAY);
    f.Field("SOUND", SOUND);
    f.Field("CHEATS", CHEATS);
    f.Field("ADS", ADS);
}

void RegisterGameTypes(SceneTypes& types) {
    auto& c = types.controllers;
    c.Register<Bridge_Configuration>("Bridge_Configuration");
    c.Register<Level_Configuration>("Level_Configuration");
    c.Register<Gameplay_Controller>("Gameplay_Controller");
    c.Register<Swipe_Controller>("Swipe_Controller");
    c.Register<Decor_Controller>("Decor_Controller");
    c.Register<Popups_Controller>("Popups_Controller");
    c.Register<Localization>("Localization");
    c.Register<Sound_Controller>("Sound_Controller");
    c.Register<ADS_Controller>("ADS_Controller");
    c.Register<Cheat_Controller>("Cheat_Controller");
    types.buttons.Register<Custom_Button>("Custom_Button");
    types.adNetworks.Register("simulated", [](Engine& engine) { return std::make_unique<SimulatedAds>(engine); });
}
