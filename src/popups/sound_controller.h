// The game's clips and the audio sources they play on; the play screen plays them through the
// bridge, only while sound is on.
#pragma once

#include "core/bridge_configuration.h"
#include "core/controller.h"
#include "core/platform.h"

class Sound_Controller : public Controller {
public:
    AudioClip click;
    AudioClip wrong;
    AudioClip right;
    AudioClip delete_;          // "delete" in the scene
    AudioClip hint;
    AudioSource audioHint;
    AudioSource answersSounds;
    AudioSource bigVolumeSounds;

    const char* ClassName() const override { return "Sound_Controller"; }
    void Reflect(Fields& f) override;
    void PlayOnce(const AudioSource& source, const AudioClip& clip);   // a one-shot play on the device
};
