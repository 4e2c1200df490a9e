// Every controller and button class that the game's scene may name.
#include "game.h"

void RegisterGameTypes(SceneTypes& types) {
    (void)types;
}
