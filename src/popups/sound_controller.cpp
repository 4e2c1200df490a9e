// Skeleton: the behaviour of Sound_Controller is written here.
#include "popups/sound_controller.h"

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
void Sound_Controller::PlayOnce(const AudioSource& source, const AudioClip& clip) {}
