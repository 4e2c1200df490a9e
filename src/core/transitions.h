// The one rule for who may act while the screen changes. Every change that takes time (a slide
// of the bar, the pictures moving between levels, the move after a right answer, a popup growing
// or shrinking, an ad over the game) is begun and ended here; controllers ask here before they
// start a change of their own, and input that would cross a running change is refused at once.
// The flags that other code reads (`canTouch`, `swipe`) are written from here, by listeners that
// their controllers register, whenever a change begins or ends.
#pragma once

#include <functional>
#include <vector>

enum class Change {
    BarSlide,       // the bar moves between panels, or folds two overlays at once
    PictureSlide,   // the pictures slide to a neighbouring level
    AnswerMove,     // from a right answer to the end of the move that follows it
    PopupOpening,   // a popup grows
    PopupClosing,   // a popup shrinks
    OverlayClosing, // the settings window shrinks away
};

class Node;

class Transitions {
public:
    using Id = int;

    // A change starts; returns its handle. A window that is closing names itself as `region`:
    // nothing inside it takes a tap until the change ends.
    Id Begin(Change kind, const Node* region = nullptr);
    void End(Id id);                        // it ended; ending an ended or unknown handle does nothing
    bool Running(Change kind) const;        // a change of that kind runs now
    // The callback runs `done` and ends a change begun now; for a tween's completion.
    std::function<void()> Until(Change kind, std::function<void()> done = {}, const Node* region = nullptr);
    bool Closing(const Node& n) const;      // n lies inside a window that is closing

    // An ad covers the game (asked of the ad networks; none when no probe is set).
    void SetAdProbe(std::function<bool()> probe) { adProbe_ = std::move(probe); }
    bool AdOnScreen() const { return adProbe_ && adProbe_(); }

    // The questions. Each says whether input of that kind may act now.
    // Letter keys, delete, the hints, a grid card: no slide of the bar or of the pictures, no move
    // after an answer pending, no ad over the game.
    bool BoardMayAct() const;
    bool PopupsStill() const;               // no popup grows or shrinks

    // Runs after every Begin and End, so that flags read elsewhere follow the changes.
    void OnChanged(std::function<void()> listener);

private:
    void Notify();

    struct Running_ {
        Id id;
        Change kind;
        const Node* region;
    };
    std::vector<Running_> running_;
    std::vector<std::function<void()>> listeners_;
    std::function<bool()> adProbe_;
    Id next_ = 1;
};
