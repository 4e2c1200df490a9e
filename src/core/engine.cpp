// The engine: the game clock and the controllers' registry.
#include "core/engine.h"

#include <algorithm>
#include <limits>

Engine::Engine(SettingsStore& store, Platform platform, TextAssets assets, nlohmann::json config)
    : root_(""), store_(store), audio_(platform.audio ? std::make_unique<CoveredAudio>(platform.audio, adHost_) : nullptr),
      platform_(platform), assets_(std::move(assets)), config_(std::move(config)), input_(root_) {
    root_.width = 720;
    root_.height = 1280;
    if (audio_) platform_.audio = audio_.get();
    // Input and the board ask whether an ad covers the game; the networks say so through the seam.
    changes_.SetAdProbe([this] { return adHost_.Covered(); });
    // The transition guard decides which taps a closing window refuses.
    input_.SetRefusal([this](const Node& n) { return changes_.Closing(n); });
}

Engine::~Engine() = default;

void Engine::EnterGameThread() {
    const std::thread::id here = std::this_thread::get_id();
    if (gameThread_ == std::thread::id()) gameThread_ = here;
    else if (here != gameThread_) ++offThread_;
}

void Engine::Tick(double dt) {
    EnterGameThread();
    // What the networks said since the last frame comes first, on this thread, in their order.
    const bool told = adHost_.Deliver() > 0;
    if (adHost_.ClockHeld()) {
        // A full-screen ad stands in front of the game: nothing of the game moves until it goes.
        worked_ = told;
        return;
    }
    now_ += dt;
    worked_ = told || !Idle() || sequences_.NextWake() <= now_ + 1e-9;
    sequences_.Update(now_);
    tweens_.Update(dt);
    input_.Update(dt);
    for (auto& c : controllers_)
        if (c->WantsFrames()) c->Update();
    // Progress that a full disk held back goes out as soon as the disk takes it, not only at the
    // next change; once a second is often enough and costs nothing while all is written.
    if (store_.Unsaved() && now_ >= nextStoreRetry_) {
        nextStoreRetry_ = now_ + 1.0;
        store_.Retry();
    }
}

bool Engine::Idle() const {
    if (adHost_.Pending()) return false;
    if (adHost_.ClockHeld()) return true;   // the frozen tweens need no frame until the ad goes
    if (tweens_.Busy() || input_.Busy()) return false;
    for (auto& c : controllers_)
        if (c->WantsFrames()) return false;
    return true;
}

double Engine::NextWake() const {
    return adHost_.ClockHeld() ? std::numeric_limits<double>::infinity() : sequences_.NextWake();
}

Controller& Engine::AddController(std::unique_ptr<Controller> c, Node& on) {
    c->node = &on;
    c->engine = this;
    on.components.push_back(c.get());
    Methods m;
    c->Bind(m);
    methods_.push_back(std::move(m));
    controllers_.push_back(std::move(c));
    return *controllers_.back();
}

Controller* Engine::ControllerByClass(const std::string& className) const {
    for (auto& c : controllers_)
        if (className == c->ClassName()) return c.get();
    return nullptr;
}

const Methods* Engine::MethodsOf(const Controller& c) const {
    for (std::size_t i = 0; i < controllers_.size(); ++i)
        if (controllers_[i].get() == &c) return &methods_[i];
    return nullptr;
}

void Engine::StartAll() {
    if (started_) return;
    started_ = true;
    EnterGameThread();
    // What the start-up hooks store (the level it starts on and its pack's unlocks) reaches the
    // file as one write: a power cut between two of them would keep a level without its pack.
    store_.Transaction([this] {
        for (std::size_t i = 0; i < controllers_.size(); ++i) controllers_[i]->Start();
    });
}

bool Engine::Call(const std::string& className, const std::string& method, std::optional<int> argument) {
    EnterGameThread();
    Controller* c = ControllerByClass(className);
    if (!c) return false;
    const Methods::Handler* h = MethodsOf(*c)->Find(method);
    if (!h || h->takesInt != argument.has_value()) return false;
    h->call(argument.value_or(0));
    return true;
}
