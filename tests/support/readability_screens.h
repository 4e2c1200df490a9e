// The screens and popups the readability tests look at: how each is reached from a fresh start,
// which parts of the scene are in front, and what is drawn over those parts.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

struct Screen {
    const char* name;
    const char* script;                  // driver lines after the first second
    std::vector<const char*> parts;      // the scene paths in front, measured
    std::vector<const char*> over;       // drawn over the parts: what they cover is not measured
    std::map<std::string, int> stored = {};   // the store before the game starts
};

const std::vector<Screen>& Screens();
// A fresh game in `language` ("en", "ru") brought to the screen; null with a failure on a bad script.
std::unique_ptr<TestGame> StartScreen(const Screen& s, const std::string& language);
