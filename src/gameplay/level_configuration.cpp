// Skeleton: the behaviour of Level_Configuration is written here.
#include "gameplay/level_configuration.h"

void Level_Configuration::Reflect(Fields& f) {
    f.Field("pack", pack);
    f.Field("catalogue", catalogue);
}
std::string Level_Configuration::Prepare() { return {}; }
