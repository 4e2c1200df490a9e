// The developer panel: opened by two stages of taps, it unlocks every level, shows the ads'
// readiness and shows each ad format on demand.
#pragma once

#include "core/bridge_configuration.h"
#include "core/controller.h"

class Cheat_Controller : public Controller {
public:
    Bridge_Configuration* bridge = nullptr;

    const char* ClassName() const override { return "Cheat_Controller"; }
    void Reflect(Fields& f) override;
    void Bind(Methods& m) override;
};
