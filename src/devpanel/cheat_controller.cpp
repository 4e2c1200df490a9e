// Skeleton: the behaviour of Cheat_Controller is written here.
#include "devpanel/cheat_controller.h"

void Cheat_Controller::Reflect(Fields& f) {
    f.Field("bridge", bridge);
}
void Cheat_Controller::Bind(Methods& m) {}
