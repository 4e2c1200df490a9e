// The wrapper of the device's vibration service.
#pragma once

class Engine;

class Vibrator {
public:
    static void Vibrate(Engine& engine, long milliseconds);    // asks the device to vibrate
};
