// The level catalogue's reader and checkers on any text: a broken file is refused with a
// message naming it, and whatever is read is checked without a fault.
#include "fuzz_support.h"
#include "gameplay/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CatalogueLoad load = ParseCatalogue(text, "fuzz/levels.json");
    if (!load.ok()) {
        if (load.error.find("fuzz/levels.json") == std::string::npos || !load.packs.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& problem : CheckCatalogue(load.packs)) (void)problem.Describe();
    for (const auto& problem : CheckCatalogueContent(load.packs)) (void)problem.Describe();
    for (const auto& pack : load.packs)
        for (const auto& level : pack.levels) (void)AnswerLetters(level.trueAnswer);
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded()) (void)CheckPictureRecipes(json);
    return 0;
}
