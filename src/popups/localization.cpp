// Skeleton: the behaviour of Localization is written here.
#include "popups/localization.h"

void Localization::Reflect(Fields& f) {
    f.Field("bridge", bridge);
    f.Field("buttons", buttons);
    f.State("locstring", locstring);
    f.State("jsonNode", jsonNode);
}
void Localization::Bind(Methods& m) {}
void Localization::Start() {}
void Localization::Language(int number) {}
void Localization::Buttons() {}
nlohmann::json Localization::jsonNode;
std::string Localization::GetStringMenu(const std::string& key) { return {}; }
std::string Localization::GetStringPopups(const std::string& key) { return {}; }
