// The level catalogue as a scene component: it loads the catalogue file before the game starts
// and refuses to start on one that the play screen's keys and slots cannot show.
#include "gameplay/level_configuration.h"

#include <cmath>
#include <string>

#include "core/engine.h"
#include "gameplay/catalogue.h"
#include "gameplay/gameplay_controller.h"

void Level_Configuration::Reflect(Fields& f) {
    f.Field("pack", pack);
    f.Field("catalogue", catalogue);
}

namespace {

// The scene's keyboard and slots, as the board on this node has them: the keys whose height is
// that of the first key make the upper row.
CatalogueLimits LimitsOf(const Gameplay_Controller* board) {
    CatalogueLimits limits;
    if (!board) return limits;
    const auto& keys = board->lettersInKeyboard;
    int up = 0;
    for (const Node* k : keys)
        if (std::fabs(k->position.y - keys.front()->position.y) < 0.5f && k->Parent() == keys.front()->Parent()) ++up;
    limits.keysUp = up;
    limits.keysDown = static_cast<int>(keys.size()) - up;
    limits.answerSlots = static_cast<int>(board->points.size());
    return limits;
}

}  // namespace

std::string Level_Configuration::Prepare() {
    const CatalogueLoad load = LoadCatalogue(engine->Assets().FilePath(catalogue));
    if (!load.ok()) return load.error;

    std::vector<CatalogueProblem> problems = CheckCatalogue(load.packs, LimitsOf(node->GetComponent<Gameplay_Controller>()));
    // The grid gives every pack one row of four cards, and the moves wrap from the fourth level
    // to the first: a pack of another size would send them to a level that is not there.
    if (load.packs.empty()) problems.insert(problems.begin(), {-1, -1, "pack-count", "the catalogue has no pack"});
    for (std::size_t p = 0; p < load.packs.size(); ++p)
        if (load.packs[p].levels.size() != static_cast<std::size_t>(kLevelsPerPack))
            problems.push_back({static_cast<int>(p), -1, "level-count",
                                std::to_string(load.packs[p].levels.size()) + " levels; a pack has " + std::to_string(kLevelsPerPack)});
    if (!problems.empty()) {
        std::string message = catalogue + ": " + problems.front().Describe();
        if (problems.size() > 1) message += " (and " + std::to_string(problems.size() - 1) + " more)";
        return message;
    }
    pack = load.packs;
    return {};
}
