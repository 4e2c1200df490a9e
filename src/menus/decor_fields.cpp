// The fields of Decor_Controller, in declaration order, for the scene and the dump.
#include "menus/decor_controller.h"

void Decor_Controller::Reflect(Fields& f) {
    f.Field("bridge", bridge);
    f.Field("speed", speed);
    f.Field("gameplayPanel", gameplayPanel);
    f.Field("levelPanel", levelPanel);
    f.Field("choseBlock", choseBlock);
    f.Field("choseNumb", choseNumb);
    f.Field("canTouch", canTouch);
    f.Field("buttons", buttons);
    f.Field("SettingsPopup", SettingsPopup);
    f.Field("settingsPanel", settingsPanel);
    f.Field("SettingsFade", SettingsFade);
    f.State("memorizationChose", memorizationChose);
    f.Field("darkFromHints", darkFromHints);
    f.Field("hints", hints);
    f.State("click", click);
    f.Field("hintInfoButton", hintInfoButton);
}
