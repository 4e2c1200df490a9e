// Tweens: timed interpolations of one property of a scene object, owned by one runner.
// The default easing is out-quad. A later tween on the same property of the same object takes
// over from an earlier one; the earlier one still runs out its time and its completion still runs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class Node;

enum class TweenProperty { Scale, AnchoredX, AnchoredY, Alpha };

struct TweenOptions {
    bool snap = false;                  // round to whole units while running (anchored X and Y)
    std::function<void()> onComplete;   // runs on the main thread, in a later frame, at the end
};

class Tweens {
public:
    // Starts a tween from the property's present value to `to` over `seconds`.
    void To(Node& node, TweenProperty property, float to, double seconds, TweenOptions options = {});
    // Advances every tween by dt seconds, then runs the completions of those that ended.
    void Update(double dt);
    bool Busy() const { return !running_.empty(); }     // some tween is still running
    std::size_t Count() const { return running_.size(); }

    static float Read(const Node& node, TweenProperty property);
    static void Write(Node& node, TweenProperty property, float value);

private:
    struct Running {
        Node* node;
        TweenProperty property;
        float from, to;
        double seconds, elapsed;
        bool snap;
        bool overridden;
        std::function<void()> onComplete;
    };
    std::vector<Running> running_;
};
