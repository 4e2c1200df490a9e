// The fields of Popups_Controller, in declaration order, for the scene and the dump.
#include "popups/localization.h"
#include "popups/popups_controller.h"

void Popups_Controller::Reflect(Fields& f) {
    f.Field("bridge", bridge);
    f.Field("blackOut", blackOut);
    f.Field("blackOut2", blackOut2);
    f.Field("blackOut3", blackOut3);
    f.Field("blackOut4", blackOut4);
    f.Field("popups", popups);
    f.State("activePopup", activePopup);
    f.Field("popupInPopup", popupInPopup);
    f.State("activePopupinPopup", activePopupinPopup);
    f.Field("speedPopups", speedPopups);
    f.State("closedOK", closedOK);
    f.State("offer", offer);
    f.Field("localization", localization);
    f.Field("stroke", stroke);
    f.Field("russianLanguage", russianLanguage);
    f.Field("englishLanguage", englishLanguage);
    f.Field("portugeseLanguage", portugeseLanguage);
    f.Field("soundOn", soundOn);
    f.Field("soundOff", soundOff);
    f.Field("vibrationOn", vibrationOn);
    f.Field("vibrationOff", vibrationOff);
    f.State("sound", sound);
    f.State("vibration", vibration);
    f.Field("progress", progress);
    f.State("soundOFF", soundOFF);
    f.State("musicOFF", musicOFF);
    f.State("vibrationOFF", vibrationOFF);
    f.Field("noConnect", noConnect);
}
