// The facades in a web browser: vibration through navigator.vibrate, reachability from
// navigator.onLine, the language from navigator.language, store pages in a new tab, and the save
// folder that keeps the settings store in the browser's IndexedDB. Audio is the desktop's
// SDL2_mixer player, which runs on Web Audio here.
#pragma once

#include <string>

#include "core/platform.h"

class BrowserVibration : public Vibration {
public:
    void Vibrate(int milliseconds) override;   // silently nothing where the browser cannot
};

class BrowserNetwork : public Network {
public:
    bool Reachable() override;
    void Override(int state) override { override_ = state; }

private:
    int override_ = -1;
};

class BrowserLanguage : public SystemLanguage {
public:
    std::string Code() override;               // the first preferred language, "en" if none
};

class BrowserStoreApp : public StoreApp {
public:
    void Open(const std::string& url) override;   // a new tab, with no way back to this page
};

// The game cannot close its tab: ending it restarts the page once the save folder is written.
class BrowserApplication : public Application {
public:
    void Quit() override { quit_ = true; }
    bool QuitRequested() const override { return quit_; }

private:
    bool quit_ = false;
};

// The save folder: an IndexedDB file system mounted at `path`, read back once before the game
// starts and written out after every durable write of the store.
namespace save_folder {

void Mount(const std::string& path);    // mounts it and starts reading it back from IndexedDB
bool Ready();                           // the read-back has finished (or failed, with a message)
void WaitUntilReady();                  // blocks a thread off the page's until Ready(); never on the page's
void Sync();                            // writes it out; a write asked for during one follows it
void RestartWhenSynced();               // reloads the page once every write has reached IndexedDB

}  // namespace save_folder
