// The level grid: each card shows its level as locked (the scene's own look), open or
// completed, from the stored progress; and the bar's badge counts the completed levels.
#include <string>

#include "core/engine.h"
#include "core/store_keys.h"
#include "gameplay/gameplay_controller.h"
#include "gameplay/level_configuration.h"
#include "menus/decor_controller.h"

void Decor_Controller::Levels() {
    if (!bridge || !bridge->LEVELS || !bridge->GAMEPLAY) return;
    const std::vector<Pack>& packs = bridge->LEVELS->pack;
    const std::vector<Node*>& cards = bridge->GAMEPLAY->prewieCards;
    const SettingsStore& store = engine->Store();

    int completed = 0, total = 0;
    std::size_t base = 0;
    for (std::size_t p = 0; p < packs.size(); ++p) {
        const auto& levels = packs[p].levels;
        for (std::size_t l = 0; l < levels.size(); ++l) {
            const std::size_t at = base + l;
            if (at >= cards.size() || !cards[at]) break;
            Node& card = *cards[at];
            Node* prewie = card.Find("Image/Prewie");
            if (store.HasKey(store_keys::Complete(static_cast<int>(p), static_cast<int>(l)))) {
                Show(prewie, true);
                if (prewie && prewie->image) prewie->image->sprite = levels[l].picture;
                Show(card.Find("Image/Complete"), true);
                Show(card.Find("Image/Lock"), false);
                Show(card.Find("Image/Unlock"), false);
                ++completed;
            } else if (store.HasKey(store_keys::Unlock(static_cast<int>(p), static_cast<int>(l)))) {
                Show(prewie, true);
                if (prewie && prewie->image) prewie->image->sprite = levels[l].picture;
                Show(card.Find("Image/Unlock"), true);
                Show(card.Find("Image/Lock"), false);
            } else {
                // Packs open whole and in order: the rest of this pack is locked too.
                break;
            }
            Show(card.Find("Image/Shadow"), false);
            if (levels[l].eyes) Show(card.Find("Eyes"), true);
        }
        // The next pack's first card is the one after this pack's last, however far the loop
        // got: card 4 × p + l always belongs to level l of pack p, which is what a tap opens.
        base += levels.size();
        total += static_cast<int>(levels.size());
    }
    ShowProgress(completed, total);
}

void Decor_Controller::ShowProgress(int completed, int total) {
    Node* label = node ? node->Find("Progress/Text") : nullptr;
    if (label && label->text) label->text->value = std::to_string(completed) + "/" + std::to_string(total);
}
