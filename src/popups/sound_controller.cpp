// The game's clips and audio sources; a play goes straight to the device's audio.
#include "popups/sound_controller.h"

#include "core/engine.h"

void Sound_Controller::Reflect(Fields& f) {
    f.Field("click", click);
    f.Field("wrong", wrong);
    f.Field("right", right);
    f.Field("delete", delete_);
    f.Field("hint", hint);
    f.Field("audioHint", audioHint);
    f.Field("answersSounds", answersSounds);
    f.Field("bigVolumeSounds", bigVolumeSounds);
}

void Sound_Controller::PlayOnce(const AudioSource& source, const AudioClip& clip) {
    // A clip the scene left empty has nothing to play.
    if (clip.name.empty() || !engine) return;
    engine->Device().audio->PlayOnce(source, clip);
}
