// The device's vibration service, reached through the running game's platform.
#include "popups/vibrator.h"

#include <climits>

#include "core/engine.h"

void Vibrator::Vibrate(Engine& engine, long milliseconds) {
    // A zero or negative duration asks for nothing; the service takes an int.
    if (milliseconds <= 0) return;
    const int ms = milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
    engine.Device().vibration->Vibrate(ms);
}
