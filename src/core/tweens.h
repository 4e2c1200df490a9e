// Tweens: timed interpolations of one property of a scene object, owned by one runner.
// The default easing is out-quad. A later tween on the same property of the same object takes
// over from an earlier one; the earlier one still runs out its time and its completion still runs.
// Each tween started gets a handle through which its starter can ask whether it runs or stop it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class Node;
class Tweens;

enum class TweenProperty { Scale, AnchoredX, AnchoredY, Alpha };

struct TweenOptions {
    bool snap = false;                  // round to whole units while running (anchored X and Y)
    std::function<void()> onComplete;   // runs on the main thread, in a later frame, at the end
};

// One started tween as its starter sees it. A default handle names no tween.
class TweenHandle {
public:
    TweenHandle() = default;
    bool Running() const;   // started, and neither ended nor stopped
    void Stop();            // leaves the property where it stands; the completion never runs

private:
    friend class Tweens;
    TweenHandle(Tweens* owner, unsigned long long id) : owner_(owner), id_(id) {}
    Tweens* owner_ = nullptr;
    unsigned long long id_ = 0;
};

class Tweens {
public:
    // Starts a tween from the property's present value to `to` over `seconds`.
    TweenHandle To(Node& node, TweenProperty property, float to, double seconds, TweenOptions options = {});
    // Advances every tween by dt seconds, then runs the completions of those that ended.
    void Update(double dt);
    bool Busy() const { return !running_.empty(); }     // some tween is still running
    std::size_t Count() const { return running_.size(); }

    bool Runs(unsigned long long id) const;   // the tween of that handle is still running
    void Stop(unsigned long long id);         // drops it without its completion

    static float Read(const Node& node, TweenProperty property);
    static void Write(Node& node, TweenProperty property, float value);

private:
    struct Running {
        unsigned long long id;
        Node* node;
        TweenProperty property;
        float from, to;
        double seconds, elapsed;
        bool snap;
        bool overridden;
        std::function<void()> onComplete;
    };
    std::vector<Running> running_;
    unsigned long long nextId_ = 1;
};
